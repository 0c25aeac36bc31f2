/*
 * Decodes a playing sound ahead of the mixer, block by block. Fill moves frames from the decoder
 * into the ring, Window moves them on into the flat local buffer, and Consume drops what the mixer
 * has used. The two sides share the ring through two frame counters that only grow, plus a flag
 * that the decoder has ended. Fill advances one counter and Window the other, while Seek touches
 * both sides and so needs both locks.
 */
#include "sound/StreamVoice.h"

#include <cstring>

#include "sound/Memory.h"

namespace sound
{
StreamVoice::StreamVoice(Decoder* decoder, uint32_t ringFrames, bool loop, uint32_t loopStart, uint32_t loopEnd)
    : m_Decoder(decoder), m_Channels(decoder->Format().channels), m_RingFrames(ringFrames), m_Loop(loop),
      m_LoopStart(loopStart), m_LoopEnd(loopEnd), m_LocalCapacity(ringFrames)
{
    m_Ring = static_cast<float*>(KitAlloc(size_t(ringFrames) * m_Channels * sizeof(float), kMemoryStreamDecode));
    m_Local = static_cast<float*>(KitAlloc(size_t(ringFrames) * m_Channels * sizeof(float), kMemoryStreamDecode));
}

StreamVoice::~StreamVoice()
{
    KitFree(m_Ring, kMemoryStreamDecode);
    KitFree(m_Local, kMemoryStreamDecode);
    KitDelete(m_Decoder);
}

bool StreamVoice::Fill()
{
    if (m_DecoderDone.load(std::memory_order_relaxed))
        return false;
    bool worked = false;
    float chunk[1024 * 8];
    // The chunk holds 8192 floats, so stereo decodes up to 4096 frames a round and eight channels
    // 1024.
    const uint32_t chunkFrames = static_cast<uint32_t>(sizeof(chunk) / sizeof(float)) / m_Channels;
    bool sought = false;
    for (int round = 0; round < 8; ++round)
    {
        uint64_t written = m_Written.load(std::memory_order_relaxed);
        uint64_t read = m_Read.load(std::memory_order_acquire);
        // Counters are not wrapped, so their difference is the fill level: 5000 written and 1000
        // read in a ring of 4096 leave 96 free frames.
        uint32_t space = m_RingFrames - static_cast<uint32_t>(written - read);
        if (space == 0)
            break;
        uint32_t want = space < chunkFrames ? space : chunkFrames;
        // Cuts the read so that it stops just after the inclusive loop end. With the end at 999
        // and the position at 900, at most 100 frames are asked.
        if (m_Loop && m_LoopEnd > m_LoopStart && m_DecodePosition <= m_LoopEnd && m_LoopEnd + 1 - m_DecodePosition < want)
            want = static_cast<uint32_t>(m_LoopEnd + 1 - m_DecodePosition);
        uint32_t got = m_Decoder->Read(chunk, want);
        // A source with nothing ready yet is asked again by a later fill; the ring runs dry
        // meanwhile and the channel plays silence.
        const bool waiting = got < want && m_Decoder->Waiting();
        if (got > 0 || !waiting)
            worked = true;
        for (uint32_t i = 0; i < got; ++i)
        {
            uint64_t slot = (written + i) % m_RingFrames;
            std::memcpy(m_Ring + slot * m_Channels, chunk + size_t(i) * m_Channels, sizeof(float) * m_Channels);
        }
        m_DecodePosition += got;
        // Published after the copy, so the mixer never sees a count that covers unwritten slots.
        m_Written.store(written + got, std::memory_order_release);
        if (waiting)
            break;
        bool atLoopEnd = m_Loop && m_LoopEnd > m_LoopStart && m_DecodePosition > m_LoopEnd;
        if (got < want || atLoopEnd)
        {
            // A loop that gives nothing right after its seek back has nothing to loop.
            if (!m_Loop || m_DecodePosition == 0 || (got == 0 && sought) || m_Decoder->Seek(m_LoopStart) != kOK)
            {
                m_DecoderDone.store(true, std::memory_order_release);
                break;
            }
            m_DecodePosition = m_LoopStart;
            sought = true;
        }
        else
            sought = false;
    }
    return worked;
}

Result StreamVoice::Seek(uint64_t frame)
{
    const Result result = m_Decoder->Seek(frame);
    if (result != kOK)
        return result;
    m_DecodePosition = frame;
    // Jumping the read counter to the written one empties the ring, and the window is emptied too,
    // so no frame from before the seek is heard.
    m_Read.store(m_Written.load());
    m_LocalFrames = 0;
    m_DecoderDone.store(false);
    return kOK;
}

uint32_t StreamVoice::Window(uint32_t want)
{
    if (want > m_LocalCapacity)
        want = m_LocalCapacity;
    if (m_LocalFrames >= want)
        return m_LocalFrames;
    uint64_t read = m_Read.load(std::memory_order_relaxed);
    uint64_t written = m_Written.load(std::memory_order_acquire);
    uint32_t available = static_cast<uint32_t>(written - read);
    uint32_t take = want - m_LocalFrames;
    if (take > available)
        take = available;
    for (uint32_t i = 0; i < take; ++i)
    {
        uint64_t slot = (read + i) % m_RingFrames;
        std::memcpy(m_Local + size_t(m_LocalFrames + i) * m_Channels, m_Ring + slot * m_Channels,
                    sizeof(float) * m_Channels);
    }
    m_LocalFrames += take;
    // Frees the slots for Fill after they have been copied out.
    m_Read.store(read + take, std::memory_order_release);
    return m_LocalFrames;
}

void StreamVoice::Consume(uint32_t frames)
{
    if (frames >= m_LocalFrames)
    {
        m_LocalFrames = 0;
        return;
    }
    // The rest slides to the front, as Local answers the buffer's start: 100 of 300 frames
    // consumed leave 200 to move.
    std::memmove(m_Local, m_Local + size_t(frames) * m_Channels, sizeof(float) * (m_LocalFrames - frames) * m_Channels);
    m_LocalFrames -= frames;
}

bool StreamVoice::Drained() const
{
    // The flag is read before the counters. Fill sets it after its last write, so a set flag means
    // the written count is final.
    return m_DecoderDone.load(std::memory_order_acquire) &&
           m_Read.load(std::memory_order_relaxed) == m_Written.load(std::memory_order_acquire);
}

bool StreamVoice::Finished() const
{
    return Drained() && m_LocalFrames == 0;
}
} // namespace sound
