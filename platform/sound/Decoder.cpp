/*
 * Turns encoded bytes into interleaved float frames, and converts such floats to and from PCM. A
 * byte source, over memory or over one window of a file, is made first and handed to OpenDecoder,
 * which picks a decoder from the raw settings, the suggested type or the first bytes. From that
 * call on the source is no longer the caller's, and a failed open frees it too. Each Read
 * continues where the last Read or Seek stopped, so a decoder and its source serve one reader at a
 * time.
 */
#include "sound/Decoder.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include "sound/Memory.h"
#include "sound/Result.h"

namespace sound
{
namespace
{
// m_Position stays between 0 and m_Length, so the subtraction in Read cannot wrap, and a read at
// the end gives kOK with a count of 0.
class MemorySource final : public ByteSource
{
public:
    MemorySource(const void* data, uint32_t length) : m_Data(static_cast<const uint8_t*>(data)), m_Length(length) {}
    Result Read(void* buffer, uint32_t size, uint32_t* got) override
    {
        uint32_t left = m_Length - m_Position;
        uint32_t count = size < left ? size : left;
        if (count > 0)
            std::memcpy(buffer, m_Data + m_Position, count);
        m_Position += count;
        *got = count;
        return kOK;
    }
    Result Seek(uint32_t position) override
    {
        // Seeking to exactly the length is allowed and leaves nothing to read. A refused seek
        // keeps the old position.
        if (position > m_Length)
            return kErrFileCouldNotSeek;
        m_Position = position;
        return kOK;
    }
    uint32_t Tell() const override { return m_Position; }
    uint32_t Length() const override { return m_Length; }

private:
    const uint8_t* m_Data;
    uint32_t m_Length;
    uint32_t m_Position = 0;
};

// Positions are relative to the window: with an offset of 200, position 50 is byte 250 of the
// file. The source owns the open handle and closes it when destroyed. Reads pass no position to
// the callback, so the file's own cursor has to stay at m_Offset + m_Position.
class FileSource final : public ByteSource
{
public:
    FileSource(const FileCallbacks& callbacks, void* handle, void* userData, uint32_t offset, uint32_t length)
        : m_Callbacks(callbacks), m_Handle(handle), m_UserData(userData), m_Offset(offset), m_Length(length)
    {
    }
    ~FileSource() override { m_Callbacks.close(m_Handle, m_UserData); }
    Result Read(void* buffer, uint32_t size, uint32_t* got) override
    {
        *got = 0;
        uint32_t left = m_Length - m_Position;
        uint32_t count = size < left ? size : left;
        if (count == 0)
            return kOK;
        unsigned int read = 0;
        Result result = m_Callbacks.read(m_Handle, buffer, count, &read, m_UserData);
        // End of file is not an error here: the bytes that did arrive are counted and the short
        // read returns kOK. Other failures leave m_Position as it was.
        if (result != kOK && result != kErrFileEOF)
            return result;
        // A reported count above the request is cut, which keeps m_Position from passing m_Length
        // and the next subtraction from wrapping.
        if (read > count)
            read = count;
        m_Position += read;
        *got = read;
        return kOK;
    }
    Result Seek(uint32_t position) override
    {
        if (position > m_Length)
            return kErrFileCouldNotSeek;
        Result result = m_Callbacks.seek(m_Handle, m_Offset + position, m_UserData);
        if (result != kOK)
            return result;
        // Moves only after the callback accepted the seek, so a refusal does not change what Tell
        // reports.
        m_Position = position;
        return kOK;
    }
    uint32_t Tell() const override { return m_Position; }
    uint32_t Length() const override { return m_Length; }

private:
    FileCallbacks m_Callbacks;
    void* m_Handle;
    void* m_UserData;
    uint32_t m_Offset;
    uint32_t m_Length;
    uint32_t m_Position = 0;
};

// libsndfile reads through the source.
sf_count_t SourceLength(void* user)
{
    return static_cast<ByteSource*>(user)->Length();
}
// The target is computed in signed 64 bits, so a negative one is caught before narrowing. With 100
// bytes, SEEK_END and -10 gives 90; SEEK_CUR and -10 from position 4 gives -6 and returns -1.
sf_count_t SourceSeek(sf_count_t offset, int whence, void* user)
{
    ByteSource* source = static_cast<ByteSource*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->Tell() : source->Length();
    sf_count_t target = base + offset;
    if (target < 0 || target > source->Length() || source->Seek(static_cast<uint32_t>(target)) != kOK)
        return -1;
    return target;
}
sf_count_t SourceRead(void* buffer, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;
    uint32_t got = 0;
    // The 64-bit count is capped at 1 GiB before narrowing to 32 bits; a larger request comes back
    // as a short read.
    uint32_t ask = count > 0x40000000 ? 0x40000000u : static_cast<uint32_t>(count);
    // This callback can return only a byte count, so a failing source looks like the end of the
    // data to libsndfile.
    if (static_cast<ByteSource*>(user)->Read(buffer, ask, &got) != kOK)
        return 0;
    return got;
}
sf_count_t SourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t SourceTell(void* user)
{
    return static_cast<ByteSource*>(user)->Tell();
}

// Owns the source from construction, whether or not Open succeeds, so deleting the decoder is the
// whole cleanup.
class SndfileDecoder final : public Decoder
{
public:
    explicit SndfileDecoder(ByteSource* source) : m_Source(source) {}
    ~SndfileDecoder() override
    {
        // The libsndfile handle reaches the source through the callbacks, so it is closed before
        // the source is deleted.
        if (m_File != nullptr)
            sf_close(m_File);
        KitDelete(m_Source);
    }
    Result Open(SoundType expected)
    {
        SF_VIRTUAL_IO io = {SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, m_Source);
        // A handle that opened but is refused here or below stays in m_File, and the destructor
        // closes it.
        if (m_File == nullptr || info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 ||
            info.samplerate > 384000 || info.frames < 0)
            return kErrFormat;
        int major = info.format & SF_FORMAT_TYPEMASK;
        int minor = info.format & SF_FORMAT_SUBMASK;
        SoundType type = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ? kSoundTypeWAV
                         : major == SF_FORMAT_OGG                                                   ? kSoundTypeOggVorbis
                         : major == SF_FORMAT_MPEG                                                  ? kSoundTypeMPEG
                                                                                                    : kSoundTypeUnknown;
        if (type == kSoundTypeUnknown || (expected != kSoundTypeUnknown && expected != type))
            return kErrFormat;
        m_Format.type = type;
        m_Format.channels = info.channels;
        m_Format.rate = info.samplerate;
        m_Format.frames = static_cast<uint64_t>(info.frames);
        if (type == kSoundTypeWAV)
        {
            // 32-bit integer and double files are listed as float, and any encoding not named here
            // as 16-bit. This only describes the data: Read gives floats in every case.
            m_Format.pcmFormat = minor == SF_FORMAT_PCM_U8 || minor == SF_FORMAT_PCM_S8 ? kFormatPCM8
                                 : minor == SF_FORMAT_PCM_24                           ? kFormatPCM24
                                 : minor == SF_FORMAT_FLOAT || minor == SF_FORMAT_DOUBLE || minor == SF_FORMAT_PCM_32
                                     ? kFormatPCMFloat
                                     : kFormatPCM16;
            m_Format.encodedFormat = m_Format.pcmFormat;
        }
        else
        {
            m_Format.pcmFormat = kFormatPCM16;
            m_Format.encodedFormat = type == kSoundTypeMPEG ? kFormatMPEG : kFormatVorbis;
        }
        // Decoded floats past full scale stay as they are.
        sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_FALSE);
        return kOK;
    }
    uint32_t Read(float* out, uint32_t count) override
    {
        // Counts frames, not samples: 100 stereo frames fill 200 floats of out.
        sf_count_t got = sf_readf_float(m_File, out, count);
        return got > 0 ? static_cast<uint32_t>(got) : 0;
    }
    Result Seek(uint64_t frame) override
    {
        return sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) >= 0 ? kOK : kErrFileCouldNotSeek;
    }

private:
    ByteSource* m_Source;
    SNDFILE* m_File = nullptr;
};

// Renders a module to stereo at a fixed rate. Its length comes from the duration the library
// reports, and m_Position never passes that length.
class TrackerDecoder final : public Decoder
{
public:
    ~TrackerDecoder() override
    {
        if (m_Module != nullptr)
            openmpt_module_destroy(m_Module);
    }
    // Takes over the source and deletes it once the bytes are in memory, on success and on failure
    // alike. The caller must not touch the source afterwards.
    Result Open(ByteSource* source, SoundType expected, int rate)
    {
        // Modules are small: read the whole source, then let the library parse it.
        uint32_t length = source->Length();
        std::vector<uint8_t, KitAllocator<uint8_t, kMemoryStreamFile>> bytes;
        bytes.resize(length);
        uint32_t got = 0;
        Result result = source->Seek(0);
        if (result == kOK && length > 0)
            result = source->Read(bytes.data(), length, &got);
        KitDelete(source);
        // Anything less than the full length is refused, as is an empty source, so the library
        // never parses a partly filled buffer.
        if (result != kOK || got != length || length == 0)
            return kErrFormat;
        int error = 0;
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                      openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
        if (m_Module == nullptr)
            return kErrFormat;
        const char* typeText = openmpt_module_get_metadata(m_Module, "type");
        SoundType type = kSoundTypeUnknown;
        if (typeText != nullptr)
        {
            if (std::strcmp(typeText, "it") == 0 || std::strcmp(typeText, "mptm") == 0)
                type = kSoundTypeIT;
            else if (std::strcmp(typeText, "xm") == 0)
                type = kSoundTypeXM;
            else if (std::strcmp(typeText, "s3m") == 0)
                type = kSoundTypeS3M;
            else if (std::strcmp(typeText, "mod") == 0)
                type = kSoundTypeMOD;
            // The string was allocated by libopenmpt and has to go back through its own free
            // function, after the last comparison.
            openmpt_free_string(typeText);
        }
        if (type == kSoundTypeUnknown || (expected != kSoundTypeUnknown && expected != type))
            return kErrFormat;
        double seconds = openmpt_module_get_duration_seconds(m_Module);
        // Written as a negated comparison so that NaN is refused as well; infinity fails the 24
        // hour limit.
        if (!(seconds >= 0.0) || seconds > 24.0 * 3600.0)
            return kErrFormat;
        m_Rate = rate > 0 ? rate : 48000;
        m_Format.type = type;
        m_Format.channels = 2;
        m_Format.rate = m_Rate;
        // The fraction of a frame is dropped: 2.5 seconds at 48000 gives 120000 frames.
        m_Format.frames = static_cast<uint64_t>(seconds * m_Rate);
        m_Format.pcmFormat = kFormatPCM16;
        m_Format.encodedFormat = kFormatPCM16;
        return kOK;
    }
    uint32_t Read(float* out, uint32_t count) override
    {
        // Cannot wrap, since Seek refuses frames past the end and each Read is cut to what is
        // left.
        uint64_t left = m_Format.frames - m_Position;
        if (count > left)
            count = static_cast<uint32_t>(left);
        uint32_t done = 0;
        while (done < count)
        {
            size_t got = openmpt_module_read_interleaved_float_stereo(m_Module, m_Rate, count - done, out + done * 2);
            // The module may end before the computed length. Stopping on 0 avoids an endless loop,
            // and the caller gets the shorter count.
            if (got == 0)
                break;
            done += static_cast<uint32_t>(got);
        }
        m_Position += done;
        return done;
    }
    Result Seek(uint64_t frame) override
    {
        if (frame > m_Format.frames)
            return kErrFileCouldNotSeek;
        // The library takes seconds: frame 96000 at 48000 becomes 2.0. m_Position follows so that
        // the next Read limits itself correctly.
        openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / m_Rate);
        m_Position = frame;
        return kOK;
    }

private:
    openmpt_module* m_Module = nullptr;
    int m_Rate = 48000;
    uint64_t m_Position = 0;
};

// Expects a format with a nonzero sample width and at least one channel, because the frame size is
// used as a divisor. OpenDecoder checks both before constructing it.
class RawDecoder final : public Decoder
{
public:
    RawDecoder(ByteSource* source, const RawFormat& raw) : m_Source(source)
    {
        m_Format.type = kSoundTypeRaw;
        m_Format.channels = raw.channels;
        m_Format.rate = raw.rate;
        m_Format.pcmFormat = raw.format;
        m_Format.encodedFormat = raw.format;
        m_FrameBytes = BytesPerSample(raw.format) * raw.channels;
        // A trailing partial frame is not counted: 1003 bytes of 16-bit stereo at 4 bytes a frame
        // make 250 frames.
        m_Format.frames = source->Length() / m_FrameBytes;
    }
    ~RawDecoder() override { KitDelete(m_Source); }
    uint32_t Read(float* out, uint32_t count) override
    {
        uint8_t chunk[4096];
        // Whole frames only, so no sample is split between chunks: 24-bit stereo takes 6 bytes a
        // frame, giving 682 frames or 4092 bytes. The largest frame, 8 channels of 4 bytes, still
        // fits 128 times.
        uint32_t perChunk = sizeof(chunk) / m_FrameBytes;
        uint32_t done = 0;
        while (done < count)
        {
            uint32_t want = count - done < perChunk ? count - done : perChunk;
            uint32_t got = 0;
            if (m_Source->Read(chunk, want * m_FrameBytes, &got) != kOK)
                break;
            uint32_t frames = got / m_FrameBytes;
            int width = BytesPerSample(m_Format.pcmFormat);
            for (uint32_t i = 0; i < frames * m_Format.channels; ++i)
                out[done * m_Format.channels + i] = PCMSampleToFloat(chunk + i * width, m_Format.pcmFormat);
            done += frames;
            // Fewer frames than asked for means the source has run dry, so the loop ends without
            // another read.
            if (frames < want)
                break;
        }
        return done;
    }
    Result Seek(uint64_t frame) override
    {
        if (frame > m_Format.frames)
            return kErrFileCouldNotSeek;
        // The product fits 32 bits because frame is at most the source length divided by the frame
        // size.
        return m_Source->Seek(static_cast<uint32_t>(frame * m_FrameBytes));
    }

private:
    ByteSource* m_Source;
    uint32_t m_FrameBytes;
};

// Rewinds after reading so that the chosen decoder starts at byte 0. A source that fails or has
// under 4 bytes counts as unknown.
SoundType SniffType(ByteSource* source)
{
    uint8_t head[4] = {};
    uint32_t got = 0;
    if (source->Seek(0) != kOK || source->Read(head, 4, &got) != kOK || source->Seek(0) != kOK || got < 4)
        return kSoundTypeUnknown;
    if (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0)
        return kSoundTypeWAV;
    if (std::memcmp(head, "OggS", 4) == 0)
        return kSoundTypeOggVorbis;
    // MPEG data starts with an ID3 tag or directly with a frame, whose first 11 bits are set:
    // 0xFF, then a byte such as 0xFB, where 0xFB & 0xE0 is 0xE0.
    if (std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
        return kSoundTypeMPEG;
    return kSoundTypeUnknown;  // trackers: the module library recognises them itself
}

bool IsTracker(SoundType type)
{
    return type == kSoundTypeIT || type == kSoundTypeXM || type == kSoundTypeS3M || type == kSoundTypeMOD;
}
} // namespace

ByteSource* CreateMemorySource(const void* data, uint32_t length)
{
    return KitNew<MemorySource>(data, length);
}

Result CreateFileSource(const FileCallbacks& callbacks, const char* name, uint32_t offset, uint32_t length,
                        ByteSource** out)
{
    *out = nullptr;
    if (callbacks.open == nullptr || callbacks.close == nullptr || callbacks.read == nullptr ||
        callbacks.seek == nullptr)
        return kErrFileNotFound;
    unsigned int fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    Result result = callbacks.open(name, 0, &fileSize, &handle, &userData);
    if (result != kOK)
        return result;
    // Testing the offset first keeps fileSize - offset from wrapping, and no sum can overflow. In
    // a 1000 byte file, offset 200 with length 900 is refused, as only 800 bytes remain.
    if (offset > fileSize || (length != 0 && length > fileSize - offset))
    {
        callbacks.close(handle, userData);
        return kErrFileBad;
    }
    uint32_t windowLength = length != 0 ? length : fileSize - offset;
    // Places the file's cursor at the window's start, matching the new source's position of 0.
    // Until the source exists, each failure has to close the handle itself.
    if (offset != 0 && callbacks.seek(handle, offset, userData) != kOK)
    {
        callbacks.close(handle, userData);
        return kErrFileCouldNotSeek;
    }
    *out = KitNew<FileSource>(callbacks, handle, userData, offset, windowLength);
    return kOK;
}

Result OpenDecoder(ByteSource* source, SoundType suggested, const RawFormat* raw, int outputRate, Decoder** out)
{
    *out = nullptr;
    // Raw settings win over the suggested type, and the bytes are not sniffed.
    if (raw != nullptr)
    {
        if (raw->channels <= 0 || raw->channels > 8 || raw->rate <= 0 || BytesPerSample(raw->format) == 0)
        {
            KitDelete(source);
            return kErrFormat;
        }
        *out = KitNew<RawDecoder>(source, *raw);
        return kOK;
    }
    SoundType type = suggested != kSoundTypeUnknown ? suggested : SniffType(source);
    if (type == kSoundTypeWAV || type == kSoundTypeOggVorbis || type == kSoundTypeMPEG)
    {
        SndfileDecoder* decoder = KitNew<SndfileDecoder>(source);
        // The type is passed on even when it was sniffed, so data that libsndfile identifies as
        // another kind is refused.
        Result result = decoder->Open(type);
        if (result != kOK)
        {
            KitDelete(decoder);
            return result;
        }
        *out = decoder;
        return kOK;
    }
    if (type != kSoundTypeUnknown && !IsTracker(type))
    {
        KitDelete(source);
        return kErrFormat;
    }
    // An unknown type also ends up here, and then any of the four tracker kinds is accepted.
    TrackerDecoder* decoder = KitNew<TrackerDecoder>();
    Result result = decoder->Open(source, type, outputRate);
    if (result != kOK)
    {
        // Open has already deleted the source, so only the decoder is freed; deleting the source
        // here would free it twice.
        KitDelete(decoder);
        return result;
    }
    *out = decoder;
    return kOK;
}

int BytesPerSample(SoundFormat format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32:
    case kFormatPCMFloat: return 4;
    // 0 marks a format without a fixed sample width, which OpenDecoder uses to refuse it as raw
    // data.
    default: return 0;
    }
}

namespace
{
// Rounds to the nearest integer, ties to even (lrint's rounding) without a library call.
inline long RoundToInt(float v)
{
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvt_ss2si(_mm_set_ss(v));
#else
    return std::lrint(v);
#endif
}
} // namespace

// count is in samples, channels included: 100 stereo frames are 200. Integer formats saturate at
// full scale, and a format without a case writes nothing.
void FloatToPCM(const float* in, void* out, uint64_t count, SoundFormat format)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // One loop per format: decoding whole clips passes millions of samples through here.
    switch (format)
    {
    case kFormatPCM8:
        for (uint64_t i = 0; i < count; ++i)
        {
            // 8-bit samples are signed here. Full scale is uneven: -1.0 becomes -128, but 1.0
            // would be 128 and is held at 127.
            const float s = std::min(std::max(in[i] * 128.0f, -128.0f), 127.0f);
            bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(RoundToInt(s)));
        }
        break;
    case kFormatPCM16:
        for (uint64_t i = 0; i < count; ++i)
        {
            const float s = std::min(std::max(in[i] * 32768.0f, -32768.0f), 32767.0f);
            const int16_t value = static_cast<int16_t>(RoundToInt(s));
            // Copied bytewise because out need not be aligned for 16-bit values.
            std::memcpy(bytes + i * 2, &value, 2);
        }
        break;
    case kFormatPCM24:
        for (uint64_t i = 0; i < count; ++i)
        {
            long s = std::lrint(static_cast<double>(in[i]) * 8388608.0);
            s = s < -8388608 ? -8388608 : s > 8388607 ? 8388607 : s;
            // Stored low byte first, in three bytes without padding: -1 becomes FF FF FF.
            bytes[i * 3] = static_cast<uint8_t>(s & 0xFF);
            bytes[i * 3 + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
            bytes[i * 3 + 2] = static_cast<uint8_t>((s >> 16) & 0xFF);
        }
        break;
    case kFormatPCM32:
        for (uint64_t i = 0; i < count; ++i)
        {
            const double d = static_cast<double>(in[i]) * 2147483648.0;
            // The limits are tested before the cast, since converting an out-of-range double to an
            // integer is undefined. Unlike the narrower formats, this one truncates toward zero.
            const int32_t value = d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d);
            std::memcpy(bytes + i * 4, &value, 4);
        }
        break;
    case kFormatPCMFloat: std::memcpy(bytes, in, size_t(count) * 4); break;
    default: break;
    }
}

float PCMSampleToFloat(const uint8_t* sample, SoundFormat format)
{
    switch (format)
    {
    case kFormatPCM8: return static_cast<int8_t>(sample[0]) * (1.0f / 128.0f);
    case kFormatPCM16:
    {
        int16_t value;
        std::memcpy(&value, sample, 2);
        return value * (1.0f / 32768.0f);
    }
    case kFormatPCM24:
    {
        uint32_t bits = static_cast<uint32_t>(sample[0]) | (static_cast<uint32_t>(sample[1]) << 8) |
                        (static_cast<uint32_t>(sample[2]) << 16);
        // Moves bit 23 up to the sign bit and shifts back to extend it: bytes 00 00 80 give
        // 0x800000, then -8388608, which scales to -1.0.
        int32_t value = static_cast<int32_t>(bits << 8) >> 8;
        return value * (1.0f / 8388608.0f);
    }
    case kFormatPCM32:
    {
        int32_t value;
        std::memcpy(&value, sample, 4);
        // Scaled in double, so rounding to float happens once, at the end.
        return static_cast<float>(value * (1.0 / 2147483648.0));
    }
    case kFormatPCMFloat:
    {
        float value;
        std::memcpy(&value, sample, 4);
        return value;
    }
    default: return 0.0f;
    }
}
} // namespace sound
