// The sound instance's format queries and its sample data access as floats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/core/SoundResultCheck.h"
#include "audio/sounds/SoundCheckSources.h"
#include "audio/sounds/SoundClipLink.h"
#include "audio/sounds/SoundHandle.h"
#include "core/logging/Log.h"
#include "sound/Result.h"
#include "sound/Sound.h"

namespace
{
// An unchecked downcast: it holds only while each SoundHandleAPI passed in is the base of a
// SoundHandle::Instance.
const SoundHandle::Instance& AsInstance(const SoundHandleAPI& api)
{
    return static_cast<const SoundHandle::Instance&>(api);
}

// Gives the instance ID that ties a log message to its clip, or 0 when the sound is bound to none.
int32_t ClipContext(const SoundHandle::Instance& instance)
{
    const SoundClipLink* clip = instance.GetSampleClip();
    return clip != nullptr ? clip->GetClipInstanceID() : 0;
}

void LogWithClip(int mode, const char* text, const SoundHandle::Instance& instance)
{
    LogMessage(text, 0, "", __LINE__, mode, ClipContext(instance));
}

// Bytes per sample of one channel. 0 stands for a format that cannot be read as plain samples;
// LockRange refuses it, which also keeps the divisions by this width in SetData and GetData valid.
int SampleWidth(sound::SoundFormat format)
{
    switch (format)
    {
        case sound::kFormatPCM8: return 1;
        case sound::kFormatPCM16: return 2;
        case sound::kFormatPCM24: return 3;
        case sound::kFormatPCMFloat: return 4;
        default: return 0;
    }
}

// A float scaled to a signed integer of the format, saturating at its limits: keeping only
// the low bits would turn a full-scale 1.0 into the most negative value, a loud click.
int32_t Saturate(float value, double scale, int32_t low, int32_t high)
{
    const double scaled = double(value) * scale;
    // Only NaN differs from itself. It would pass both limit checks below, and converting it to an
    // integer is undefined, so it becomes silence.
    if (!(scaled == scaled))
        return 0;
    if (scaled <= double(low))
        return low;
    // For 16 bits, 1.0 scales to 32768, one above the largest value, and is stored as 32767, while
    // -1.0 fits exactly as -32768.
    if (scaled >= double(high))
        return high;
    // The fraction is cut toward zero: 0.0001 * 32768 is about 3.28 and gives 3.
    return int32_t(scaled);
}

// Integer formats are scaled and limited; floats are stored unchanged, even beyond 1.0. Copying
// with memcpy avoids any demand on the alignment of out.
void WriteSample(uint8_t* out, sound::SoundFormat format, float value)
{
    switch (format)
    {
        case sound::kFormatPCM8: *reinterpret_cast<int8_t*>(out) = int8_t(Saturate(value, 128.0, -128, 127)); break;
        case sound::kFormatPCM16:
        {
            const int16_t sample = int16_t(Saturate(value, 32768.0, -32768, 32767));
            std::memcpy(out, &sample, 2);
            break;
        }
        case sound::kFormatPCM24:
        {
            const int32_t sample = Saturate(value, 8388608.0, -8388608, 8388607);
            // Three bytes, lowest first. For a negative sample the dropped top byte holds only
            // copies of the sign: -8388608 is stored as 00 00 80.
            out[0] = uint8_t(sample);
            out[1] = uint8_t(sample >> 8);
            out[2] = uint8_t(sample >> 16);
            break;
        }
        default: std::memcpy(out, &value, 4); break;
    }
}

// The reverse of WriteSample, dividing by the same scale. A 1.0 that was stored as 32767 in 16
// bits therefore reads back as about 0.99997.
float ReadSample(const uint8_t* in, sound::SoundFormat format)
{
    switch (format)
    {
        case sound::kFormatPCM8: return float(*reinterpret_cast<const int8_t*>(in)) * (1.0f / 128.0f);
        case sound::kFormatPCM16:
        {
            int16_t sample;
            std::memcpy(&sample, in, 2);
            return float(sample) * (1.0f / 32768.0f);
        }
        case sound::kFormatPCM24:
        {
            // The bytes are placed in the upper 24 bits and shifted down again, so the sign fills
            // the top byte: FF FF FF becomes FFFFFF00 and then -1. Assembling them in the low bits
            // would give 16777215.
            const int32_t sample = int32_t(uint32_t(in[0]) << 8 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 24) >> 8;
            return float(sample) * (1.0f / 8388608.0f);
        }
        default:
        {
            float value;
            std::memcpy(&value, in, 4);
            return value;
        }
    }
}

// What both directions check and lock; false (with the message logged) when refused.
struct LockedRange
{
    // The kit answers a lock with up to two regions. The second is used when the range runs past
    // the end of the sound and wraps to its start: in a 1000 frame mono PCM16 sound, 300 frames
    // from 800 give 400 bytes in the first and 200 in the second.
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned int len1 = 0;
    unsigned int len2 = 0;
    sound::SoundFormat format = sound::kFormatNone;
    // The length asked for, which GetData compares with what the kit actually locked.
    unsigned int lengthBytes = 0;
};

// On true the range is locked and the caller must pass it to Unlock; on false nothing is left
// locked. The frame count is changed in place when it exceeds the length of the sound.
bool LockRange(const SoundHandle::Instance& instance, bool write, unsigned int& frames, unsigned int offset,
               LockedRange& range)
{
    // This refusal comes without a message.
    if (instance.GetSound() == nullptr)
        return false;
    // A stream does not keep its whole content in memory, so there is no sample range to lock.
    if ((instance.GetMode() & sound::kCreateStream) != 0)
    {
        LogWithClip(kLogError,
                    write ? "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create "
                            "and no PCM read callback was provided, the 'stream' argument must be false. For a "
                            "disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
                            "allow modification of the data."
                          : "Cannot get data from streamed samples. If the AudioClip was created via "
                            "AudioClip.Create and no PCM read callback was provided, the 'stream' argument must be "
                            "false. For a disk-based AudioClip changing the load type to DecompressOnLoad on the "
                            "AudioClip will allow modification of the data.",
                    instance);
        return false;
    }
    if (write && (instance.GetFlags() & kSoundFlagExclusive) != 0)
    {
        LogWithClip(kLogError, "Cannot set data on shared sample", instance);
        return false;
    }
    // The kit's result is only reported, not acted on: if getFormat fails, the format stays
    // kFormatNone, its width is 0 and the check below refuses it.
    sound::SoundFormat format = sound::kFormatNone;
    int numChannels = 0, bitsPerSample = 0;
    CheckSoundResult(instance.GetSound()->getFormat(NULL, &format, &numChannels, &bitsPerSample), kSoundManagerSource, __LINE__,
                     "instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)");
    if (SampleWidth(format) == 0)
    {
        LogWithClip(kLogError,
                    write ? "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on "
                            "the AudioClip will fix this."
                          : "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on "
                            "the AudioClip will fix this.",
                    instance);
        return false;
    }
    // Starting at 0 makes a failed length query end in refusal, because any offset is then at or
    // past the end.
    unsigned int clipSampleCount = 0;
    CheckSoundResult(instance.GetSound()->getLength(&clipSampleCount, sound::kTimeUnitPCM), kSoundManagerSource, __LINE__,
                     "instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM)");
    // Only the frame count is compared, without the offset. For 1500 frames and a sound of 1000,
    // the count becomes 1000; a write reports 500 discarded, a read 1000 copied.
    if (clipSampleCount < frames)
    {
        const SoundClipLink* clip = instance.GetSampleClip();
        const char* name = clip != nullptr ? clip->GetClipName() : "[UNLOADED]";
        char text[512];
        if (write)
            std::snprintf(text, sizeof(text), "Data too long to fit the audioclip: %s. %i sample(s) discarded", name,
                          int(frames - clipSampleCount));
        else
            std::snprintf(text, sizeof(text), "Data longer than the AudioClip: %s. %i sample(s) copied", name,
                          int(clipSampleCount));
        LogWithClip(kLogWarning, text, instance);
        frames = clipSampleCount;
    }
    // 64-bit products: a range that does not start inside the sound, or does not fit the
    // kit's 32-bit range, is refused before anything is locked.
    const uint64_t bytesPerSample = uint64_t(bitsPerSample) / 8;
    // Offsets and counts are in frames, one sample for every channel: frame 100 of a stereo PCM16
    // sound starts at byte 100 * 2 * 2 = 400.
    const uint64_t offsetBytes = uint64_t(offset) * uint64_t(numChannels) * bytesPerSample;
    const uint64_t lengthBytes = uint64_t(frames) * uint64_t(numChannels) * bytesPerSample;
    if (offset >= clipSampleCount || offsetBytes + lengthBytes > 0xFFFFFFFFull)
    {
        // Reported with the text of the lock call below, so a refused range appears in the log
        // like a lock that the kit rejected.
        CheckSoundResult(sound::kErrInvalidParam, kSoundManagerSource, __LINE__,
                         "result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)");
        return false;
    }
    sound::Result result = instance.GetSound()->lock(unsigned(offsetBytes), unsigned(lengthBytes), &range.ptr1,
                                                   &range.ptr2, &range.len1, &range.len2);
    if (!CheckSoundResult(result, kSoundManagerSource, __LINE__,
                          "result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)"))
        return false;
    range.format = format;
    range.lengthBytes = unsigned(lengthBytes);
    return true;
}

// The kit needs back exactly the pointers and lengths its lock gave out, so the range must not be
// altered in between.
void Unlock(const SoundHandle::Instance& instance, const LockedRange& range)
{
    CheckSoundResult(instance.GetSound()->unlock(range.ptr1, range.ptr2, range.len1, range.len2), kSoundManagerSource, __LINE__,
                     "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
}
} // namespace

float SoundHandleAPI::GetFrequency() const
{
    AssertAudioMainThread("float SoundHandleAPI::GetFrequency() const");
    float frequency = 0.0f;
    // The getters here share this guard: before loading has finished, or without a sound, they
    // answer 0 and do not ask the kit. A caller that divides by the result has to expect that.
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    const SoundHandleAPI* instance = this;
    if (!SOUND_CHECK(kSoundManagerSource, instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)))
        return 0.0f;
    return frequency;
}

// Counts frames, not single samples: one second of stereo at 48000 Hz gives 48000. Multiply by the
// channel count for the size of a buffer for GetData.
unsigned int SoundHandleAPI::GetLengthPCM() const
{
    AssertAudioMainThread("unsigned int SoundHandleAPI::GetLengthPCM() const");
    unsigned int length = 0;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    const SoundHandleAPI* instance = this;
    if (!CheckSoundResult(instance->m_Sound->getLength(&length, sound::kTimeUnitPCM), kSoundManagerSource, __LINE__,
                          "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)"))
        return 0;
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    AssertAudioMainThread("float SoundHandleAPI::GetLengthMS() const");
    unsigned int length = 0;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    const SoundHandleAPI* instance = this;
    if (!CheckSoundResult(instance->m_Sound->getLength(&length, sound::kTimeUnitMS), kSoundManagerSource, __LINE__,
                          "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)"))
        return 0.0f;
    // The kit reports whole milliseconds, so the float carries no finer fraction.
    return float(length);
}

int SoundHandleAPI::GetNumChannels() const
{
    AssertAudioMainThread("int SoundHandleAPI::GetNumChannels() const");
    int channels = 0;
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    const SoundHandleAPI* instance = this;
    if (!SOUND_CHECK(kSoundManagerSource, instance->m_Sound->getFormat(NULL, NULL, &channels, NULL)))
        return 0;
    return channels;
}

// Expects interleaved floats, frames times channels of them: 100 stereo frames read 200 values
// from data. Returns false, with the sound untouched, for null data or a range LockRange refuses.
bool SoundHandleAPI::SetData(const float* data, unsigned int frames, unsigned int offset)
{
    AssertAudioMainThread("bool SoundHandleAPI::SetData(const float *, unsigned int, unsigned int)");
    const SoundHandle::Instance& instance = AsInstance(*this);
    LockedRange range;
    if (data == nullptr || !LockRange(instance, true, frames, offset, range))
        return false;
    const int width = SampleWidth(range.format);
    const float* value = data;
    // The value pointer runs on from the first region into the second, so a range that wraps stays
    // continuous in data. A null region is skipped.
    for (auto [region, bytes] : {std::pair<void*, unsigned int>{range.ptr1, range.len1}, {range.ptr2, range.len2}})
        for (unsigned int i = 0; region != nullptr && i < bytes / unsigned(width); ++i)
            WriteSample(static_cast<uint8_t*>(region) + size_t(i) * width, range.format, *value++);
    Unlock(instance, range);
    return true;
}

// Fills data with interleaved floats, frames times channels of them. If LockRange lowers the frame
// count, the rest of the array keeps its former content.
bool SoundHandleAPI::GetData(float* data, unsigned int frames, unsigned int offset) const
{
    AssertAudioMainThread("bool SoundHandleAPI::GetData(float *, unsigned int, unsigned int) const");
    const SoundHandle::Instance& instance = AsInstance(*this);
    LockedRange range;
    if (data == nullptr || !LockRange(instance, false, frames, offset, range))
        return false;
    const int width = SampleWidth(range.format);
    // When the two regions hold more than was asked for, copying them whole would run past the end
    // of data, so nothing is copied.
    if (range.ptr2 != nullptr && uint64_t(range.len1) + range.len2 > range.lengthBytes)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Array can not hold the number of samples (%d)",
                      int(uint64_t(range.len1) + range.len2 - range.lengthBytes));
        LogWithClip(kLogWarning, text, instance);
    }
    else
    {
        float* value = data;
        for (auto [region, bytes] : {std::pair<void*, unsigned int>{range.ptr1, range.len1}, {range.ptr2, range.len2}})
            for (unsigned int i = 0; region != nullptr && i < bytes / unsigned(width); ++i)
                *value++ = ReadSample(static_cast<const uint8_t*>(region) + size_t(i) * width, range.format);
    }
    // Reached from both branches, since the range is locked even when nothing was copied.
    Unlock(instance, range);
    return true;
}
