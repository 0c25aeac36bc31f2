#pragma once
// The decoding side of one playback of a sound that decodes while playing: the stream thread
// fills a ring of float frames from the decoder, the mixer takes them from the ring into a
// short local window it resamples from. One producer, one consumer.
#include <atomic>
#include <cstdint>

#include "sound/Decoder.h"

namespace sound
{
class StreamVoice
{
public:
    StreamVoice(Decoder* decoder, uint32_t ringFrames, bool loop, uint32_t loopStart, uint32_t loopEnd);
    ~StreamVoice();
    bool Valid() const { return m_Ring != nullptr && m_Local != nullptr; }
    int Channels() const { return m_Channels; }
    // Stream thread (stream lock held): decodes into the ring. True when it did any work.
    bool Fill();
    // Stream and graph locks held: restarts decoding at frame.
    Result Seek(uint64_t frame);
    // Mixer: makes at least want frames available in the local window (fewer at the end or
    // when the ring ran dry); answers how many are there.
    uint32_t Window(uint32_t want);
    const float* Local() const { return m_Local; }
    // Mixer: drops frames from the front of the window.
    void Consume(uint32_t frames);
    // The decoder has no more frames and the ring is empty (the window holds the rest).
    bool Drained() const;
    // Drained, and the window is empty too.
    bool Finished() const;

private:
    Decoder* m_Decoder;
    int m_Channels;
    uint32_t m_RingFrames;
    float* m_Ring = nullptr;
    std::atomic<uint64_t> m_Written{0};
    std::atomic<uint64_t> m_Read{0};
    std::atomic<bool> m_DecoderDone{false};
    bool m_Loop;
    uint64_t m_LoopStart;
    uint64_t m_LoopEnd;  // inclusive; 0 = to the end
    uint64_t m_DecodePosition = 0;
    float* m_Local = nullptr;
    uint32_t m_LocalCapacity;
    uint32_t m_LocalFrames = 0;
};
} // namespace sound
