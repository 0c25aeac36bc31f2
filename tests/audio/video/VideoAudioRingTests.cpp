// The video audio ring as the mixer reads it: sizes per track format, silence when empty,
// the fades around underruns and flushes, overflow on the writer's side, whole frames across
// the ring's end, and one producer thread against one mixer thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/video/VideoAudioSourceData.h"

namespace
{
std::vector<float> Frames(uint32_t frames, uint32_t channels, float value)
{
    return std::vector<float>(size_t(frames) * channels, value);
}

uint32_t Push(VideoAudioSourceData& data, const std::vector<float>& samples)
{
    return data.WriteFrames(samples.data(), uint32_t(samples.size()), uint32_t(data.channelCount));
}

std::vector<float> Read(VideoAudioSourceData& data, uint32_t frames)
{
    // Filled with a marker so untouched output shows.
    std::vector<float> out(size_t(frames) * uint32_t(data.channelCount), 7.0f);
    data.Read(out.data(), uint32_t(out.size()));
    return out;
}

float FadeIn(uint32_t i) { return float(0.5 - 0.5 * std::cos(i * M_PI / 64)); }
} // namespace

TEST(VideoAudioRing, CapacityIsTheLargestPowerOfTwoUnderEightSecondsOfBytesAndBadFormatsHaveNone)
{
    struct Case
    {
        uint32_t channels;
        uint32_t rate;
        uint32_t capacity;
    };
    const Case cases[] = {
        {2, 48000, 524288}, {1, 44100, 262144}, {8, 192000, 8388608}, {1, 1, 4}, {6, 48000, 2097152},
        {0, 48000, 0},      {9, 48000, 0},      {2, 0, 0},            {2, 192001, 0}, {65535, 4294967295u, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VideoAudioSourceData::RingCapacity(c.channels, c.rate), c.capacity) << c.channels << " x " << c.rate;
        if (c.capacity != 0)
        {
            VideoAudioSourceData data(c.channels, c.rate);
            EXPECT_EQ(data.capacity, c.capacity);
            EXPECT_NE(data.ring, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data.ring) % 16, 0u);
            EXPECT_TRUE(data.IsFadedOut());
        }
    }
}

TEST(VideoAudioRing, SilenceThenAFadeInAfterAGapThenAFadeOutWhenItRunsDry)
{
    VideoAudioSourceData data(2, 48000);
    for (float s : Read(data, 256))
        ASSERT_EQ(s, 0.0f);

    // After silence: 64 frames of silence, then the data fades in over its first 64 frames.
    ASSERT_EQ(Push(data, Frames(300, 2, 1.0f)), 600u);
    std::vector<float> out = Read(data, 256);
    for (uint32_t f = 0; f < 64; ++f)
        ASSERT_EQ(out[f * 2], 0.0f) << f;
    for (uint32_t i = 0; i < 64; ++i)
    {
        ASSERT_NEAR(out[(64 + i) * 2], FadeIn(i), 1e-6) << i;
        ASSERT_EQ(out[(64 + i) * 2], out[(64 + i) * 2 + 1]);
    }
    for (uint32_t f = 128; f < 256; ++f)
        ASSERT_EQ(out[f * 2], 1.0f) << f;
    EXPECT_FALSE(data.IsFadedOut());

    // 108 frames left: no gap (playing on), the last 64 fade out, the rest is silent.
    out = Read(data, 256);
    for (uint32_t f = 0; f < 44; ++f)
        ASSERT_EQ(out[f * 2], 1.0f) << f;
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_NEAR(out[(44 + i) * 2 + 1], FadeIn(63 - i), 1e-6) << i;
    EXPECT_EQ(out[107 * 2], 0.0f);
    for (uint32_t f = 108; f < 256; ++f)
        ASSERT_EQ(out[f * 2], 0.0f) << f;
    EXPECT_TRUE(data.IsFadedOut());

    // Fewer than 64 frames read fade in and out over what there is.
    ASSERT_EQ(Push(data, Frames(16, 2, 1.0f)), 32u);
    out = Read(data, 128);
    for (uint32_t f = 0; f < 64; ++f)
        ASSERT_EQ(out[f * 2], 0.0f);
    EXPECT_EQ(out[64 * 2], 0.0f);
    for (uint32_t f = 65; f < 80; ++f)
        ASSERT_GT(out[f * 2], 0.0f) << f;
    for (uint32_t f = 80; f < 128; ++f)
        ASSERT_EQ(out[f * 2], 0.0f) << f;
}

TEST(VideoAudioRing, AfterAFlushTheOldDataFadesOutIsDroppedAndTheNewDataFadesIn)
{
    VideoAudioSourceData data(2, 48000);
    ASSERT_EQ(Push(data, Frames(1000, 2, 1.0f)), 2000u);
    Read(data, 100); // 64 silent, 36 played: 964 frames buffered
    data.Flush();
    EXPECT_EQ(data.framesToSkip.load(), 964);
    ASSERT_EQ(Push(data, Frames(400, 2, 0.5f)), 800u);

    std::vector<float> out = Read(data, 300);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_NEAR(out[i * 2], FadeIn(63 - i), 1e-6) << i;
    EXPECT_EQ(data.framesToSkip.load(), 0);
    // No gap: the new data starts right after the faded-out frames, fading in.
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_NEAR(out[(64 + i) * 2], 0.5f * FadeIn(i), 1e-6) << i;
    for (uint32_t f = 128; f < 300; ++f)
        ASSERT_EQ(out[f * 2], 0.5f) << f;
    EXPECT_EQ(data.writePosition.load() - data.readPosition.load(), (400u - 236u) * 8u);

    // A flush of an empty ring asks for nothing.
    VideoAudioSourceData empty(1, 44100);
    empty.Flush();
    EXPECT_EQ(empty.framesToSkip.load(), 0);
}

TEST(VideoAudioRing, APushOfMoreThanFitsStoresWholeFramesUpToTheFreeSpace)
{
    struct Case
    {
        uint32_t channels;
        uint32_t rate;
        uint32_t framesFitting;
    };
    // Three channels: 12-byte frames do not divide the ring, so 4 bytes stay unused.
    for (const Case& c : {Case{1, 44100, 65536}, Case{2, 48000, 65536}, Case{3, 48000, 87381}})
    {
        VideoAudioSourceData data(c.channels, c.rate);
        std::vector<float> samples(size_t(c.framesFitting + 1000) * c.channels + 1, 0.25f);
        EXPECT_EQ(Push(data, samples), c.framesFitting * c.channels) << c.channels;
        EXPECT_EQ(Push(data, samples), 0u);
        EXPECT_LE(data.writePosition.load() - data.readPosition.load(), data.capacity);
        // The reader takes back exactly the frames stored, the unused tail included.
        std::vector<float> out(size_t(c.framesFitting + 64) * c.channels);
        data.Read(out.data(), uint32_t(out.size()));
        EXPECT_EQ(data.writePosition.load(), data.readPosition.load());
        EXPECT_EQ(out[size_t(c.framesFitting + 63) * c.channels], 0.0f);
        EXPECT_GT(out[size_t(c.framesFitting + 62) * c.channels], 0.0f);
    }
}

TEST(VideoAudioRing, FramesComeBackInOrderAcrossTheRingsEnd)
{
    for (uint32_t channels : {1u, 3u, 7u})
    {
        VideoAudioSourceData data(channels, 8000);
        const uint32_t ringFrames = data.capacity / (channels * 4);
        uint32_t next = 0, expected = 0;
        bool started = false;
        for (int round = 0; round < 6; ++round)
        {
            std::vector<float> samples;
            const uint32_t frames = ringFrames * 2 / 3;
            for (uint32_t f = 0; f < frames; ++f)
                for (uint32_t c = 0; c < channels; ++c)
                    samples.push_back(c == 0 ? float(1 + next + f) : 1.0f);
            const uint32_t written = Push(data, samples) / channels;
            ASSERT_EQ(written, frames) << channels << " round " << round;
            next += written;
            std::vector<float> out(size_t(frames) * channels + 64 * channels);
            data.Read(out.data(), uint32_t(out.size()));
            for (size_t f = 0; f < out.size() / channels; ++f)
            {
                const float weight = out[f * channels + (channels > 1 ? 1 : 0)];
                if (channels == 1 || weight == 0.0f)
                    continue;
                const uint32_t value = uint32_t(std::lround(out[f * channels] / weight));
                // Only the silent first frame of a fade-in and last of a fade-out go unheard.
                if (started)
                {
                    ASSERT_GT(value, expected) << channels << " frame " << f;
                    ASSERT_LE(value, expected + 3) << channels << " frame " << f;
                }
                started = true;
                expected = value;
            }
        }
        EXPECT_EQ(data.writePosition.load(), data.readPosition.load());
    }
}

// One producer thread pushing a counter, one mixer thread reading blocks: every frame the
// reader hears comes in order, and it hears all but the faded edges.
TEST(VideoAudioRing, AProducerThreadAndAMixerThreadShareTheRingWithoutLocks)
{
    VideoAudioSourceData data(2, 4000); // a small ring: 32768 bytes
    constexpr uint32_t kFrames = 200000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        uint32_t next = 0;
        std::vector<float> block;
        while (next < kFrames)
        {
            block.clear();
            const uint32_t count = std::min<uint32_t>(kFrames - next, 1 + next % 700);
            for (uint32_t f = 0; f < count; ++f)
            {
                block.push_back(float(next + f + 1));
                block.push_back(1.0f);
            }
            next += data.WriteFrames(block.data(), uint32_t(block.size()), 2) / 2;
            if (next % 5 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });
    uint32_t last = 0, heard = 0;
    bool ordered = true;
    std::vector<float> out(512 * 2);
    while (!done.load() || data.writePosition.load() != data.readPosition.load())
    {
        data.Read(out.data(), uint32_t(out.size()));
        for (size_t f = 0; f < 512; ++f)
            if (out[f * 2 + 1] > 0.0f)
            {
                const uint32_t value = uint32_t(std::lround(out[f * 2] / out[f * 2 + 1]));
                ordered = ordered && value > last;
                last = value;
                ++heard;
            }
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_GE(last, kFrames - 64);
    EXPECT_GT(heard, kFrames / 2);
}
