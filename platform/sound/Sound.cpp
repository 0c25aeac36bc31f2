/*
 * Answers queries about a sound, edits its loop, opens decoders for its playback and lends out its
 * PCM bytes. Most queries first check the atomic open state and answer kErrNotReady until the
 * sound is ready, because its format and length are not settled before that. Loop points and PCM
 * bytes are shared with the mixer under the system's m_GraphLock. lock takes that mutex and
 * returns still holding it, and unlock gives it back, so the two must be paired.
 */
#include "sound/Sound.h"

#include <algorithm>
#include <cstring>

#include "sound/Memory.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace sound
{
// The encoded bytes are freed only when owned, since they may be the caller's memory used in
// place.
Sound::~Sound()
{
    KitFree(m_Data, kMemorySampleData);
    if (m_OwnsEncoded)
        KitFree(m_Encoded, kMemorySampleData);
    KitFree(m_Name, kMemoryNormal);
}

// Builds a new source on each call, so playbacks of one sound do not share a read position.
// Encoded memory is preferred over the file name; a sound with neither gives kErrInvalidParam.
Result Sound::OpenPlaybackDecoder(Decoder** decoder)
{
    *decoder = nullptr;
    ByteSource* source = nullptr;
    if (m_Encoded != nullptr)
        source = CreateMemorySource(m_Encoded, m_EncodedLength);
    else if (m_Name != nullptr)
    {
        Result result = CreateFileSource(m_FileCallbacks, m_Name, m_FileOffset, m_FileLength, &source);
        if (result != kOK)
            return result;
    }
    else
        return kErrInvalidParam;
    if (source == nullptr)
        return kErrMemory;
    return OpenDecoder(source, m_Type, m_Raw ? &m_RawFormat : nullptr, m_System->m_SampleRate, decoder);
}

Result Sound::getOpenState(OpenState* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy)
{
    // Read once, so that all the answers below describe the same moment.
    int current = m_OpenState.load(std::memory_order_acquire);
    if (state != nullptr)
        *state = static_cast<OpenState>(current);
    // No partial progress is tracked: the figure is 100 when ready and 0 in any other state.
    if (percentBuffered != nullptr)
        *percentBuffered = current == kOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    if (diskBusy != nullptr)
        *diskBusy = current == kOpenStateLoading;
    return kOK;  // a failed open answers its state, not a failed call
}

Result Sound::getNumSubSounds(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = 0;
    return kOK;
}

Result Sound::getSubSound(int, Sound** subSound)
{
    if (subSound != nullptr)
        *subSound = nullptr;
    return kErrInvalidParam;
}

// Returns from the calling method unless the sound is ready. The acquire load keeps the field
// reads that follow from moving ahead of this check.
#define TOLVA_SOUND_READY()                                                       \
    do                                                                             \
    {                                                                              \
        if (m_OpenState.load(std::memory_order_acquire) != kOpenStateReady)       \
            return kErrNotReady;                                                   \
    } while (0)

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    TOLVA_SOUND_READY();
    if (frequency != nullptr)
        *frequency = m_DefaultFrequency;
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = m_Priority;
    return kOK;
}

Result Sound::getLength(unsigned int* length, TimeUnit unit)
{
    if (length == nullptr)
        return kErrInvalidParam;
    TOLVA_SOUND_READY();
    switch (unit)
    {
    case kTimeUnitPCM: *length = m_Length; return kOK;
    // Widened to 64 bits because the product with 1000 can pass 32 bits; the floor of 1 Hz
    // prevents division by zero. 24000 frames at 48000 Hz give 500.
    case kTimeUnitMS:
        *length = static_cast<unsigned int>(uint64_t(m_Length) * 1000 / uint64_t(std::max(1.0f, m_DefaultFrequency)));
        return kOK;
    case kTimeUnitPCMBytes:
    {
        uint64_t bytes = uint64_t(m_Length) * m_Channels * std::max(BytesPerSample(m_Format), 2);
        *length = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(bytes);
        return kOK;
    }
    // Size of what is actually held: decoded data first, then encoded memory, then the file range.
    case kTimeUnitRawBytes:
        *length = m_Data != nullptr ? m_DataBytes : m_Encoded != nullptr ? m_EncodedLength : m_FileLength;
        return kOK;
    default: return kErrInvalidParam;
    }
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    TOLVA_SOUND_READY();
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = m_Format;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = BytesPerSample(m_Format) * 8;
    return kOK;
}

Result Sound::getLoopPoints(unsigned int* start, TimeUnit startUnit, unsigned int* end, TimeUnit endUnit)
{
    TOLVA_SOUND_READY();
    if (startUnit != kTimeUnitPCM || endUnit != kTimeUnitPCM)
        return kErrInvalidParam;
    // Taken so that start and end come from the same setLoopPoints call.
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (start != nullptr)
        *start = m_LoopStart;
    if (end != nullptr)
        *end = m_LoopEnd;
    return kOK;
}

Result Sound::setLoopPoints(unsigned int start, TimeUnit startUnit, unsigned int end, TimeUnit endUnit)
{
    TOLVA_SOUND_READY();
    // Converts to 64-bit frames and answers false for other units: 500 ms at 48000 Hz become
    // 24000.
    auto toFrames = [this](unsigned int value, TimeUnit unit, uint64_t* frames) {
        if (unit == kTimeUnitPCM)
            *frames = value;
        else if (unit == kTimeUnitMS)
            *frames = uint64_t(value) * uint64_t(m_DefaultFrequency) / 1000;
        else
            return false;
        return true;
    };
    uint64_t startFrame = 0;
    uint64_t endFrame = 0;
    if (!toFrames(start, startUnit, &startFrame) || !toFrames(end, endUnit, &endFrame))
        return kErrInvalidParam;
    // Ruling out an empty sound also keeps m_Length - 1 below from wrapping around.
    if (m_Length == 0 || startFrame >= endFrame)
        return kErrInvalidParam;
    // The end is inclusive, so an end equal to the length of 1000 becomes 999.
    if (endFrame >= m_Length)
        endFrame = m_Length - 1;
    // Tested again because the clamp can close the range: start 999 and end 1000 pass the first
    // test, then both are 999.
    if (startFrame >= endFrame)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    m_LoopStart = static_cast<uint32_t>(startFrame);
    m_LoopEnd = static_cast<uint32_t>(endFrame);
    return kOK;
}

Result Sound::setUserData(void* userData)
{
    m_UserData.store(userData, std::memory_order_relaxed);
    return kOK;
}

Result Sound::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData.load(std::memory_order_relaxed);
    return kOK;
}

// The outputs are cleared before the later checks, so a refused call leaves null pointers and zero
// lengths.
Result Sound::lock(unsigned int offset, unsigned int length, void** pointer1, void** pointer2, unsigned int* length1,
                   unsigned int* length2)
{
    if (pointer1 == nullptr || length1 == nullptr)
        return kErrInvalidParam;
    *pointer1 = nullptr;
    *length1 = 0;
    if (pointer2 != nullptr)
        *pointer2 = nullptr;
    if (length2 != nullptr)
        *length2 = 0;
    TOLVA_SOUND_READY();
    if (m_Data == nullptr)
        return kErrUnsupported;  // decoded while playing: no PCM to lock
    // A range must start inside the sound and end within 32 bits.
    if (offset >= m_DataBytes || length == 0 || uint64_t(offset) + length > 0xFFFFFFFFull)
        return kErrInvalidParam;
    uint64_t end = uint64_t(offset) + length;
    // A range that wraps needs somewhere to report its second part.
    if (end > m_DataBytes && (pointer2 == nullptr || length2 == nullptr))
        return kErrInvalidParam;
    if (m_Locked)
        return kErrInvalidParam;
    // The mutex stays held on return, so unlock must come from the same thread. Calling
    // getLoopPoints or setLoopPoints in between would wait on that thread's own lock.
    m_System->m_GraphLock.lock();  // the mixer stays away from the data until unlock
    m_Locked = true;
    *pointer1 = m_Data + offset;
    // With 1000 bytes, offset 900 and length 300 end at 1200: the first region gets 100 bytes and
    // the second 200. The second is capped at the whole sound.
    if (end <= m_DataBytes)
    {
        *length1 = length;
        return kOK;
    }
    *length1 = m_DataBytes - offset;
    *pointer2 = m_Data;
    *length2 = static_cast<unsigned int>(std::min<uint64_t>(end - m_DataBytes, m_DataBytes));
    return kOK;
}

Result Sound::unlock(void* pointer1, void*, unsigned int, unsigned int)
{
    if (pointer1 == nullptr)
        return kErrInvalidParam;
    // Any pointer inside the data is accepted; the second pointer and both lengths are ignored.
    if (!m_Locked || static_cast<uint8_t*>(pointer1) < m_Data || static_cast<uint8_t*>(pointer1) >= m_Data + m_DataBytes)
        return kErrInvalidParam;
    // Cleared while the mutex is still held, so the next holder finds the flag down.
    m_Locked = false;
    m_System->m_GraphLock.unlock();
    return kOK;
}

Result Sound::release()
{
    // The object is gone after this call, so no member may be used below it.
    m_System->DeleteSound(this);
    return kOK;
}

#undef TOLVA_SOUND_READY
} // namespace sound
