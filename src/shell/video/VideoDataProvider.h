#pragma once
// The data source of a clip served in byte ranges: the abstract provider, and the provider
// over a byte range of one of the application's files (a clip stored inside an archive).
// Offsets are the clip's: 0 is the clip's first byte, whatever its place in the file.
#include <cstdint>

#include "core/strings/String.h"

class File;

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;

    // Opens the file (made absolute) for reading; a size of 0 means up to the end of the file.
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    // Reads at the file cursor, never past the clip's end: 0 there and beyond.
    uint64_t Read(uint64_t count, void* buffer) override;
    // Reads at the clip position, never past the clip's end; the cursor ends after the bytes.
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;
    const core::string& GetPath() const { return m_Path; }

private:
    void CloseFile();

    File* m_File;
    core::string m_Path;
    uint64_t m_Size;
    uint64_t m_Offset;
};
