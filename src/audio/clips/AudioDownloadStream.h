#pragma once
// A download arriving in steps, as a stream clip reads it (the web request layer provides
// it). The clip holds a counted reference; the kit's threads read the arrived bytes under the
// stream's lock.
#include <cstdint>

class AudioDownloadStream
{
public:
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Under the lock: the bytes arrived so far, the download's whole size and its data.
    virtual uint32_t GetArrivedBytes() const = 0;
    virtual uint32_t GetTotalBytes() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual bool IsDone() const = 0;

protected:
    virtual ~AudioDownloadStream() = default;
};
