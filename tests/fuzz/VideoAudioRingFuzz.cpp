// Fuzz target: the video audio ring driven from one input: the track format, then pushes of
// any size, flushes and mixer reads of any block size in any order. The positions must stay
// within the ring, the frames to drop never go negative and every sample read is a pushed
// value faded by at most one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/video/VideoAudioSourceData.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32_t channels = 1 + data[0] % 8;
    // Small rates keep the rings small; the sizing rule is the same for every rate.
    const uint32_t rate = 1 + ((uint32_t(data[1]) << 8) | data[2]) % 4000;
    VideoAudioSourceData ring(channels, rate);
    Check(ring.capacity != 0 && (ring.capacity & (ring.capacity - 1)) == 0);
    std::vector<float> buffer;
    for (size_t at = 3; at + 2 < size; at += 3)
    {
        const uint32_t amount = (uint32_t(data[at + 1]) << 8) | data[at + 2];
        switch (data[at] % 3)
        {
        case 0:
            buffer.assign(amount, 0.0f);
            for (uint32_t i = 0; i < amount; ++i)
                buffer[i] = float(int(i % 201) - 100) / 100.0f;
            Check(ring.WriteFrames(buffer.data(), amount, channels) <= amount);
            break;
        case 1:
            buffer.assign(amount, 5.0f);
            ring.Read(buffer.data(), amount);
            for (float sample : buffer)
                Check(std::isfinite(sample) && std::fabs(sample) <= 1.0f);
            break;
        default:
            ring.Flush();
            break;
        }
        Check(ring.writePosition.load() - ring.readPosition.load() <= ring.capacity);
        Check(ring.framesToSkip.load() >= 0);
    }
    return 0;
}
