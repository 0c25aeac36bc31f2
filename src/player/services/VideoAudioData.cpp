#include <algorithm>
#include <cstring>

#include "player/services/VideoAudioServices.h"

uint32_t VideoAudioData::WriteFrames(const float* samples, uint32_t sampleCount, uint32_t channels)
{
    if (ring == nullptr || capacity == 0 || channels == 0 || sampleCount == 0)
        return 0;
    const uint32_t frameSize = channels * 4;
    const uint64_t bytes = uint64_t(sampleCount) * 4;
    uint64_t copied = 0;
    for (int piece = 0; piece < 2; piece++)
    {
        uint32_t write = writePosition.load(std::memory_order_relaxed);
        uint32_t used = write - readPosition.load(std::memory_order_acquire);
        uint32_t freeBytes = used < capacity ? capacity - used : 0;
        uint32_t at = write & (capacity - 1);
        uint32_t toEnd = capacity - at;
        uint64_t take = std::min<uint64_t>({toEnd, freeBytes, bytes - copied});
        uint64_t whole = take - take % frameSize;
        if (whole > 0)
            std::memcpy(ring + at, reinterpret_cast<const uint8_t*>(samples) + copied, size_t(whole));
        copied += whole;
        // A first piece that ends at the ring's end also skips the tail shorter than a frame
        // there, so the second piece starts at the ring's start; otherwise only whole frames
        // are published and the reader stays on frame boundaries.
        bool wrapped = piece == 0 && copied < bytes && take == toEnd;
        writePosition.fetch_add(uint32_t(wrapped ? take : whole), std::memory_order_release);
        if (!wrapped)
            break;
    }
    return uint32_t(copied / 4);
}

void VideoAudioData::SkipBufferedFrames()
{
    if (channelCount <= 0)
        return;
    uint32_t buffered = writePosition.load(std::memory_order_acquire) - readPosition.load(std::memory_order_acquire);
    framesToSkip.fetch_add(int64_t(buffered / (uint32_t(channelCount) * 4)), std::memory_order_acq_rel);
}
