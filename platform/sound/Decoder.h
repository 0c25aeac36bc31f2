#pragma once
// Reading encoded sound data: a byte source (memory or a file through the file callbacks)
// and a decoder over it that gives interleaved float frames. WAV, Ogg Vorbis and MPEG go
// through libsndfile; IT, XM, S3M and MOD through libopenmpt; raw PCM is read here.
#include <cstdint>

#include "sound/SoundTypes.h"

namespace sound
{
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; got is what was read (0 at the end).
    virtual Result Read(void* buffer, uint32_t size, uint32_t* got) = 0;
    virtual Result Seek(uint32_t position) = 0;
    virtual uint32_t Tell() const = 0;
    virtual uint32_t Length() const = 0;
};

// Bytes in memory; the source keeps a pointer, the caller keeps the bytes alive.
ByteSource* CreateMemorySource(const void* data, uint32_t length);

struct FileCallbacks
{
    FileOpenCallback open;
    FileCloseCallback close;
    FileReadCallback read;
    FileSeekCallback seek;
};
// A window of a file opened by name through the file callbacks; length 0 = to the end.
Result CreateFileSource(const FileCallbacks& callbacks, const char* name, uint32_t offset, uint32_t length,
                        ByteSource** out);

struct DecodedFormat
{
    SoundType type = kSoundTypeUnknown;
    // The PCM width the data decodes to (the file's for PCM WAV, 16-bit for compressed data).
    SoundFormat pcmFormat = kFormatPCM16;
    // The form the data is kept in when it is not decoded at load.
    SoundFormat encodedFormat = kFormatPCM16;
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    const DecodedFormat& Format() const { return m_Format; }
    // Reads up to count frames of interleaved floats; fewer at the end, 0 after it.
    virtual uint32_t Read(float* out, uint32_t count) = 0;
    // Moves to frame; the refusal of the source underneath (a stream not ready yet, say)
    // passes through, so the caller can try again.
    virtual Result Seek(uint64_t frame) = 0;
    // The last Read stopped short because its source had nothing ready yet (a user sound's
    // read callback answering not-ready), not at the end: reading later goes on.
    virtual bool Waiting() const { return false; }

protected:
    DecodedFormat m_Format;
};

struct RawFormat
{
    SoundFormat format;
    int channels;
    int rate;
};

// Opens a decoder that owns the source. suggested 0 detects the kind from the first bytes; a
// kind this kit does not decode answers 25, as does data no decoder accepts. raw (non-null)
// reads the bytes as PCM of that format. outputRate is the rate trackers render at.
Result OpenDecoder(ByteSource* source, SoundType suggested, const RawFormat* raw, int outputRate, Decoder** out);

int BytesPerSample(SoundFormat format);
// Converts interleaved floats to a PCM format and back (no clamping, as stored).
void FloatToPCM(const float* in, void* out, uint64_t count, SoundFormat format);
float PCMSampleToFloat(const uint8_t* sample, SoundFormat format);
} // namespace sound
