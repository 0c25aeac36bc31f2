#pragma once
// A sound: PCM data decoded at load (samples), or encoded data decoded while it plays
// (compressed samples and streams, on the kit's stream thread), or samples a user callback
// supplies. A non-blocking sound opens on the kit's loading thread; getOpenState tells when
// it is ready (0) or failed (2).
#include <atomic>
#include <cstdint>

#include "sound/Decoder.h"
#include "sound/Memory.h"
#include "sound/SoundTypes.h"

namespace sound
{
class Sound
{
public:
    Result getOpenState(OpenState* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy);
    // Sounds here have no sub-sounds: the count is 0 and getSubSound answers 37.
    Result getNumSubSounds(int* count);
    Result getSubSound(int index, Sound** subSound);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getLength(unsigned int* length, TimeUnit unit);
    // format is the PCM format samples are kept in (16-bit for decoded compressed data, the
    // file's width for PCM WAV); a sound decoded while playing answers its encoded format.
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    // Loop points, end inclusive, in PCM samples or milliseconds.
    Result setLoopPoints(unsigned int start, TimeUnit startUnit, unsigned int end, TimeUnit endUnit);
    // In PCM samples only.
    Result getLoopPoints(unsigned int* start, TimeUnit startUnit, unsigned int* end, TimeUnit endUnit);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // Byte range of the PCM data of a sample. A range that runs past the end continues at the
    // start in the second region. An offset at or past the end, or a range whose end does not
    // fit in 32 bits, answers 37 and locks nothing. Between lock and unlock the mixer waits
    // (it reads the same bytes), so the two are called back to back from one thread.
    Result lock(unsigned int offset, unsigned int length, void** pointer1, void** pointer2, unsigned int* length1,
                unsigned int* length2);
    Result unlock(void* pointer1, void* pointer2, unsigned int length1, unsigned int length2);
    // Stops the channels that play the sound and frees it.
    Result release();

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend class System;
    friend class Channel;

    explicit Sound(System* system) : m_System(system) {}
    ~Sound();
    bool PlaysDecoded() const { return m_Data == nullptr; }
    // A new decoder for one playback of a sound decoded while playing.
    Result OpenPlaybackDecoder(Decoder** decoder);

    System* m_System;
    Mode m_Mode = 0;
    std::atomic<int> m_OpenState{kOpenStateLoading};
    std::atomic<Result> m_OpenResult{0};
    std::atomic<void*> m_UserData{nullptr};
    SoundType m_Type = kSoundTypeUnknown;
    SoundFormat m_Format = kFormatPCM16;  // the stored PCM format, or the encoded one
    int m_Channels = 0;
    float m_DefaultFrequency = 48000.0f;
    int m_Priority = 128;
    uint32_t m_Length = 0;  // PCM frames
    uint32_t m_LoopStart = 0;
    uint32_t m_LoopEnd = 0;  // inclusive
    // Samples: the PCM data.
    uint8_t* m_Data = nullptr;
    uint32_t m_DataBytes = 0;
    bool m_Locked = false;
    // Decoded while playing: where the data comes from.
    uint8_t* m_Encoded = nullptr;  // a copy of memory data (or the caller's, when used in place)
    uint32_t m_EncodedLength = 0;
    bool m_OwnsEncoded = false;
    char* m_Name = nullptr;  // file name for streams from files
    uint32_t m_FileOffset = 0;
    uint32_t m_FileLength = 0;
    FileCallbacks m_FileCallbacks{};
    SoundType m_Suggested = kSoundTypeUnknown;
    bool m_Raw = false;
    RawFormat m_RawFormat{};
    SoundPCMReadCallback m_PCMRead = nullptr;
    SoundPCMSetPosCallback m_PCMSetPosition = nullptr;
    uint32_t m_DecodeBufferSize = 0;  // user streams: frames asked of the read callback at a time (0: as needed)
};
} // namespace sound
