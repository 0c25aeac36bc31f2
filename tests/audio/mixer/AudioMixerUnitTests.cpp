// The mixer's processing units on plain sample blocks: fader ramps and pass-through, meters and
// the silence counter, Duck Volume's detector and gain curve, send and receive, the sink tap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/mixer/AudioMixerUnits.h"

using namespace audiomixer;

namespace
{
std::vector<float> Constant(uint32_t frames, int32_t channels, float value)
{
    return std::vector<float>(size_t(frames) * size_t(channels), value);
}
} // namespace

TEST(AudioMixerUnits, FaderRampsAndPassesThroughNearUnity)
{
    FaderState fader;
    fader.flags = kFaderApplyGain;
    // A new fader fades in over its first block: from 0 to 0.5, frame i scaled by 0.5 i / L.
    const uint32_t frames = 64;
    std::vector<float> in = Constant(frames, 2, 1.0f);
    std::vector<float> out(in.size());
    fader.targetGain = 0.5f;
    FaderProcess(fader, in.data(), out.data(), frames, 2);
    for (uint32_t i = 0; i < frames; ++i)
    {
        EXPECT_NEAR(out[2 * i], 0.5f * float(i) / float(frames), 1e-6f) << i;
        EXPECT_EQ(out[2 * i + 1], out[2 * i]);
    }
    EXPECT_NEAR(fader.currentGain, 0.5f, 1e-6f);

    // Within 0.001 of 1: the input unchanged at once; the current gain keeps its old value and
    // the next ramp away from 1 starts there.
    fader.targetGain = 0.9995f;
    FaderProcess(fader, in.data(), out.data(), frames, 2);
    EXPECT_EQ(out, in);
    EXPECT_NEAR(fader.currentGain, 0.5f, 1e-6f);
    fader.targetGain = 0.25f;
    FaderProcess(fader, in.data(), out.data(), frames, 2);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(fader.currentGain, 0.25f, 1e-6f);

    // Without the gain flag the signal passes in place.
    FaderState plain;
    std::vector<float> inPlace = in;
    plain.targetGain = 0.1f;
    FaderProcess(plain, inPlace.data(), inPlace.data(), frames, 2);
    EXPECT_EQ(inPlace, in);
}

TEST(AudioMixerUnits, FaderMetersAndSilenceCounter)
{
    FaderState fader;
    InitFaderState(fader, 48000.0f);
    EXPECT_EQ(fader.holdTime, 96000);
    EXPECT_NEAR(fader.holdRelease, std::pow(10.0f, -0.5f / 48000.0f), 1e-4f);
    fader.flags = kFaderKeepMeters | kFaderMeasureMasterLevel;
    fader.silenceCounter = 48000;
    const uint32_t frames = 1024;
    std::vector<float> in = Constant(frames, 2, 0.0f);
    for (uint32_t i = 0; i < frames; ++i)
        in[2 * i] = (i % 2) != 0 ? 0.5f : -0.5f; // left only, full-period square at 0.5
    std::vector<float> out(in.size());
    FaderProcess(fader, in.data(), out.data(), frames, 2);
    EXPECT_EQ(fader.blockMeters[0].load(), 0.5f);
    EXPECT_EQ(fader.blockMeters[1].load(), 0.5f);
    EXPECT_GT(fader.blockMeters[2].load(), 0.0f);
    EXPECT_EQ(fader.channels[1].peak, 0.0f);
    EXPECT_GT(fader.masterLevel.load(), 0.0f);
    EXPECT_EQ(fader.silenceCounter.load(), 48000 - 1024);
    for (int i = 0; i < 50; ++i)
        FaderProcess(fader, in.data(), out.data(), frames, 2);
    EXPECT_EQ(fader.silenceCounter.load(), 0); // never below 0
    fader.silenceCounter = -1;                 // suspended stays suspended
    FaderProcess(fader, in.data(), out.data(), frames, 2);
    EXPECT_EQ(fader.silenceCounter.load(), -1);
}

TEST(AudioMixerUnits, DuckVolumeDetectsAndDucks)
{
    const float rate = 48000.0f;
    const uint32_t frames = 512;
    // Defaults with a full-scale square side-chain: 5 dB of ducking, 10^-0.25.
    {
        DuckVolumeState duck;
        std::vector<float> in = Constant(frames, 2, 0.25f);
        std::vector<float> side(in.size());
        for (size_t i = 0; i < side.size(); ++i)
            side[i] = ((i / 2) % 2) != 0 ? 1.0f : -1.0f;
        std::vector<float> out(in.size());
        // A new unit fades in over its first 8 frames.
        DuckVolumeProcess(duck, in.data(), side.data(), out.data(), 8, 2, rate);
        EXPECT_GT(out[2 * 7], out[0]);
        for (int block = 0; block < 400; ++block)
            DuckVolumeProcess(duck, in.data(), side.data(), out.data(), frames, 2, rate);
        EXPECT_NEAR(duck.currentGain, std::pow(10.0f, -0.25f), 2e-3f);
        EXPECT_NEAR(out.back(), 0.25f * duck.currentGain, 1e-6f);
        float meters[2];
        DuckVolumeGetMeters(duck, meters);
        EXPECT_NEAR(meters[1], -5.0f, 0.05f);
        EXPECT_NEAR(meters[0], 0.0f, 0.05f);
    }
    // Sidechain Mix 0 listens only to the input; 1 only to the side-chain.
    for (float mix : {0.0f, 1.0f})
    {
        DuckVolumeState duck;
        DuckVolumeSetParameter(duck, kDuckSidechainMix, mix);
        DuckVolumeSetParameter(duck, 99, 5.0f); // ignored
        std::vector<float> in = Constant(frames, 1, 1.0f);
        std::vector<float> silent = Constant(frames, 1, 0.0f);
        std::vector<float> out(in.size());
        for (int block = 0; block < 400; ++block)
            DuckVolumeProcess(duck, in.data(), silent.data(), out.data(), frames, 1, rate);
        if (mix == 0.0f)
            EXPECT_NEAR(duck.currentGain, std::pow(10.0f, -0.25f), 2e-3f);
        else
            EXPECT_NEAR(duck.currentGain, 1.0f, 1e-4f);
    }
    // Below knee low only the make-up gain; ratio 1 keeps the make-up above the knee.
    struct Case
    {
        float level;
        float ratio;
        float makeUp;
        float gain;
    };
    const Case cases[] = {{0.001f, 2.0f, 6.0f, std::pow(10.0f, 0.3f)}, {1.0f, 1.0f, -6.0f, std::pow(10.0f, -0.3f)}};
    for (const Case& c : cases)
    {
        DuckVolumeState duck;
        DuckVolumeSetParameter(duck, kDuckRatio, c.ratio);
        DuckVolumeSetParameter(duck, kDuckMakeUpGain, c.makeUp);
        std::vector<float> in = Constant(frames, 1, std::sqrt(c.level));
        std::vector<float> out(in.size());
        for (int block = 0; block < 400; ++block)
            DuckVolumeProcess(duck, in.data(), in.data(), out.data(), frames, 1, rate);
        EXPECT_NEAR(duck.currentGain, c.gain, 1e-3f) << c.level;
    }
}

TEST(AudioMixerUnits, SendsAddUpInAReceiveAndTheSinkKeepsWhatFits)
{
    const uint32_t frames = 16;
    std::vector<float> a = Constant(frames, 2, 1.0f);
    std::vector<float> b = Constant(frames, 2, 2.0f);
    std::vector<float> side = Constant(frames, 2, 0.0f);
    std::vector<float> out(a.size());
    std::vector<float> dry = Constant(frames, 2, 0.5f);
    // No send active: the receive passes its input.
    ReceiveProcess(dry.data(), side.data(), out.data(), frames, 2);
    EXPECT_EQ(out, dry);

    std::atomic<float> levelA{0.5f};
    std::atomic<float> levelB{0.25f};
    float inUseA = 0.5f;
    float inUseB = 0.25f;
    SendProcess(levelA, inUseA, a.data(), side.data(), out.data(), frames, 2);
    EXPECT_EQ(out, a);
    SendProcess(levelB, inUseB, b.data(), side.data(), out.data(), frames, 2);
    ReceiveProcess(dry.data(), side.data(), out.data(), frames, 2);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 0.5f + 0.5f * 1.0f + 0.25f * 2.0f);

    // A level change ramps over the block from the level in use.
    std::fill(side.begin(), side.end(), 0.0f);
    levelA = 1.5f;
    SendProcess(levelA, inUseA, a.data(), side.data(), out.data(), frames, 2);
    EXPECT_FLOAT_EQ(side[0], 0.5f);
    EXPECT_NEAR(side.back(), 0.5f + 31.0f / 32.0f, 1e-5f);
    EXPECT_NEAR(inUseA, 1.5f, 1e-5f);

    std::vector<float> storage(40, -1.0f);
    MixerSinkBuffer sink{storage.data(), 40, 0, false};
    MixerSinkProcess(sink, a.data(), out.data(), frames, 2);
    EXPECT_EQ(sink.used, 32);
    EXPECT_EQ(out, a);
    sink.consume = true;
    MixerSinkProcess(sink, b.data(), out.data(), frames, 2);
    EXPECT_EQ(sink.used, 40);
    EXPECT_EQ(storage[39], 2.0f);
    EXPECT_EQ(out, Constant(frames, 2, 0.0f));
    // Full: nothing more is appended.
    MixerSinkProcess(sink, dry.data(), out.data(), frames, 2);
    EXPECT_EQ(sink.used, 40);
    EXPECT_EQ(storage[39], 2.0f);
}

TEST(AudioMixerUnits, StereoBlocksGiveTheSameSamplesAndMetersAsEachChannelAlone)
{
    // Stereo has a pass of its own; each of its channels must come out bit for bit as the same
    // channel processed alone, through blocks that rise, fall, hold and release (short holds).
    FaderState stereo;
    FaderState mono[2];
    for (FaderState* state : {&stereo, &mono[0], &mono[1]})
    {
        InitFaderState(*state, 48000.0f);
        state->holdTime = 300;
        state->flags = kFaderApplyGain | kFaderKeepMeters;
    }
    const uint32_t frames = 256;
    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> in(frames * 2);
        for (uint32_t i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                in[i * 2 + c] = (block % 7 < 3 ? 0.8f : 0.05f) * std::sin(0.013f * float(i + block * frames) * float(c + 1));
        const float target = block % 3 == 0 ? 1.0f : 0.3f + 0.01f * float(block);
        stereo.targetGain = target;
        std::vector<float> out(in.size());
        FaderProcess(stereo, in.data(), out.data(), frames, 2);
        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> channel(frames);
            for (uint32_t i = 0; i < frames; ++i)
                channel[i] = in[i * 2 + c];
            mono[c].targetGain = target;
            FaderProcess(mono[c], channel.data(), channel.data(), frames, 1);
            for (uint32_t i = 0; i < frames; ++i)
                ASSERT_EQ(out[i * 2 + c], channel[i]) << "block " << block << " frame " << i;
            const ChannelMeter& a = stereo.channels[c];
            const ChannelMeter& b = mono[c].channels[0];
            ASSERT_EQ(a.meanSquare, b.meanSquare) << block;
            ASSERT_EQ(a.meanSquareHold, b.meanSquareHold) << block;
            ASSERT_EQ(a.peak, b.peak) << block;
            ASSERT_EQ(a.peakHold, b.peakHold) << block;
            ASSERT_EQ(a.meanSquareHoldCounter, b.meanSquareHoldCounter) << block;
            ASSERT_EQ(a.peakHoldCounter, b.peakHoldCounter) << block;
        }
        EXPECT_EQ(stereo.currentGain, mono[0].currentGain);
    }
}
