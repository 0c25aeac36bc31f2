// Mixing checked on the output values: levels, pan, frequency, delays, loops, pause and
// virtual voices.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/SoundTestSupport.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace soundtest;

namespace
{
using SoundMixTest = KitFixture;

// Sample i holds i / 65536, which a float stores exactly for the lengths used here, so tests can
// compare with EXPECT_EQ and read a playing position off the output. The longest ramp, 40000
// frames, stays below 0.62 and so within full scale.
std::vector<float> MixRamp(size_t frames)
{
    std::vector<float> ramp(frames);
    for (size_t i = 0; i < frames; ++i)
        ramp[i] = float(i) / 65536.0f;
    return ramp;
}
} // namespace

TEST_F(SoundMixTest, AHalfVolumeSinePeaksAtHalfOnBothSides)
{
    // Started paused so that the volume is in place before the first sample is mixed; otherwise
    // the peak could come from a moment at full level.
    sound::Channel* channel = Play(FloatSound(Sine(1000.0, 1.0, 1.0), 1), true);
    ASSERT_EQ(channel->setVolume(0.5f), sound::kOK);
    channel->setPaused(false);
    std::vector<float> out = Mix(kRate / 2);
    EXPECT_NEAR(Peak(out, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(Peak(out, 1), 0.5f, 1e-4f);
}

// Pan lowers the side it moves away from and leaves the near side at full level, with no loss in
// the centre. At -0.25 the right side gets 1 - 0.25 = 0.75, so 0.5 comes out as 0.375 there and as
// 0.5 on the left.
TEST_F(SoundMixTest, PanScalesTheFarSideOnly)
{
    struct Case
    {
        float pan;
        float left;
        float right;
    } const cases[] = {{-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {-0.25f, 1.0f, 0.75f}};
    sound::Sound* clip = FloatSound(std::vector<float>(48000, 0.5f), 1);
    for (const Case& c : cases)
    {
        sound::Channel* channel = Play(clip, true);
        ASSERT_EQ(channel->setPan(c.pan), sound::kOK);
        channel->setPaused(false);
        std::vector<float> out = Mix(kBlock);
        EXPECT_NEAR(out[100 * 2], 0.5f * c.left, 1e-6f) << c.pan;
        EXPECT_NEAR(out[100 * 2 + 1], 0.5f * c.right, 1e-6f) << c.pan;
        // The clip outlasts the block, so without this stop the next case would hear both channels
        // added together.
        channel->stop();
    }
    // A stereo sound keeps its sides.
    std::vector<float> stereo(96000);
    for (size_t i = 0; i < stereo.size(); i += 2)
    {
        stereo[i] = 0.25f;
        stereo[i + 1] = -0.5f;
    }
    Play(FloatSound(stereo, 2));
    std::vector<float> out = Mix(kBlock);
    EXPECT_FLOAT_EQ(out[10], 0.25f);
    EXPECT_FLOAT_EQ(out[11], -0.5f);
}

// The channel's frequency is a playback rate, not a tone: twice the clip's own rate reads it twice
// as fast and turns 1 kHz into 2 kHz.
TEST_F(SoundMixTest, DoubleFrequencyPlaysTheToneAnOctaveUp)
{
    sound::Channel* channel = Play(FloatSound(Sine(1000.0, 1.0, 1.0), 1, sound::kLoopNormal), true);
    float frequency = 0.0f;
    channel->getFrequency(&frequency);
    EXPECT_EQ(frequency, float(kRate));
    ASSERT_EQ(channel->setFrequency(frequency * 2.0f), sound::kOK);
    channel->setPaused(false);
    std::vector<float> out = Mix(kRate + kBlock);
    // A tone crosses zero twice per cycle, so 2000 Hz gives 4000 crossings in the kRate frames
    // that make one second. The tolerance covers a crossing falling on either end of the window.
    EXPECT_NEAR(ZeroCrossings(out, 0, 0, kRate), 4000, 2);
    EXPECT_NEAR(ToneFrequency(out, 0, 0, kRate), 2000.0, 0.5);
    // Resampling to a rate that is no simple ratio keeps the tone (1.37 x 1 kHz).
    channel->setFrequency(kRate * 1.37f);
    out = Mix(kRate);
    EXPECT_NEAR(ToneFrequency(out, 0, 0, kRate), 1370.0, 0.5);
}

// Delays are points on the mixer's sample clock, which counts frames since the start and is passed
// as a high and a low half. They are not relative to the moment of the call.
TEST_F(SoundMixTest, AStartDelayOnTheClockStartsAtThatSampleExactly)
{
    sound::Channel* channel = Play(FloatSound(std::vector<float>(48000, 0.5f), 1), true);
    // Both halves start at 1 so that the zeros checked below must come from getDSPClock.
    unsigned int high = 1;
    unsigned int low = 1;
    ASSERT_EQ(m_System->getDSPClock(&high, &low), sound::kOK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
    // Set while the channel is paused, so that it can't sound before its start time. Frame 4800 is
    // 704 frames into the fifth block of 1024, which shows that the start is not rounded to a
    // block.
    ASSERT_EQ(channel->setDelay(sound::kDelayDSPClockStart, 0, 4800), sound::kOK);
    channel->setPaused(false);
    std::vector<float> out = Mix(kBlock * 6);
    EXPECT_EQ(out[4799 * 2], 0.0f);
    EXPECT_EQ(out[4800 * 2], 0.5f);
    EXPECT_EQ(Peak(out, 0, 0, 4800), 0.0f);
    m_System->getDSPClock(&high, &low);
    EXPECT_EQ(low, kBlock * 6);
    // An end delay stops it at its sample, and update then reports the end.
    ASSERT_EQ(channel->setDelay(sound::kDelayDSPClockEnd, 0, kBlock * 6 + 100), sound::kOK);
    out = Mix(kBlock);
    EXPECT_EQ(out[99 * 2], 0.5f);
    EXPECT_EQ(out[100 * 2], 0.0f);
    m_System->update();
    bool playing = true;
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
}

TEST_F(SoundMixTest, ALoopWithPointsRepeatsWithoutAGap)
{
    std::vector<float> ramp = MixRamp(5000);
    sound::Sound* clip = FloatSound(ramp, 1, sound::kLoopNormal);
    // Both loop points belong to the loop, so 100 to 1099 repeats 1000 frames. What lies before
    // the start point is played once, on the way in.
    ASSERT_EQ(clip->setLoopPoints(100, sound::kTimeUnitPCM, 1099, sound::kTimeUnitPCM), sound::kOK);
    Play(clip);
    std::vector<float> out = Mix(kBlock * 5);
    size_t index = 0;
    for (size_t i = 0; i < kBlock * 5; ++i)
    {
        ASSERT_EQ(out[i * 2], ramp[index]) << "frame " << i;
        // Follows the position the channel should have: after 1099 comes 100. In 5120 frames that
        // happens five times, first at output frame 1100 and then every 1000 frames, so the joins
        // fall inside blocks.
        index = index == 1099 ? 100 : index + 1;
    }
    // The loop can be switched off on the channel: it then runs to the sound's end.
    sound::Channel* once = Play(FloatSound(ramp, 1, sound::kLoopNormal));
    ASSERT_EQ(once->setMode(sound::kLoopOff), sound::kOK);
    // 5120 frames are more than the 5000 of the ramp, so with the loop off the channel runs out
    // here, and update then delivers its end.
    Mix(kBlock * 5);
    m_System->update();
    bool playing = true;
    once->isPlaying(&playing);
    EXPECT_FALSE(playing);
}

// The clock and the channel's position drift apart here: the clock runs on through a pause and the
// position doesn't. Each check reads the position from the ramp value that comes out.
TEST_F(SoundMixTest, APausedChannelKeepsItsPosition)
{
    std::vector<float> ramp = MixRamp(20000);
    sound::Channel* channel = Play(FloatSound(ramp, 1));
    std::vector<float> out = Mix(kBlock);
    EXPECT_EQ(out[(kBlock - 1) * 2], ramp[kBlock - 1]);
    ASSERT_EQ(channel->setPaused(true), sound::kOK);
    EXPECT_EQ(Peak(Mix(kBlock * 3), 0), 0.0f);
    channel->setPaused(false);
    out = Mix(kBlock);
    EXPECT_EQ(out[0], ramp[kBlock]);
    // A pause delay pauses at its sample.
    channel->setDelay(sound::kDelayDSPClockPause, 0, kBlock * 5 + 10);
    out = Mix(kBlock);
    EXPECT_EQ(out[9 * 2], ramp[kBlock * 2 + 9]);
    EXPECT_EQ(out[10 * 2], 0.0f);
    channel->setPaused(false);
    out = Mix(kBlock);
    EXPECT_EQ(out[0], ramp[kBlock * 2 + 10]);
    // setPosition moves it.
    ASSERT_EQ(channel->setPosition(500, sound::kTimeUnitPCM), sound::kOK);
    out = Mix(kBlock);
    EXPECT_EQ(out[0], ramp[500]);
    // The ramp has frames 0 to 19999, so a position equal to the length is already refused.
    EXPECT_EQ(channel->setPosition(20000, sound::kTimeUnitPCM), sound::kErrInvalidPosition);
}

// Only 32 voices are mixed, and update decides which. The rest run virtual: they are silent but
// keep moving on, so they come back where they would have been. Priority decides first, and level
// only between equal priorities.
TEST_F(SoundMixTest, AVoiceBeyondTheRealVoicesRunsVirtualAndResumesWhenOneEnds)
{
    sound::Sound* silent = FloatSound(std::vector<float>(48000, 0.5f), 1, sound::kLoopNormal);
    std::vector<sound::Channel*> real;
    for (int i = 0; i < 32; ++i)
    {
        sound::Channel* channel = Play(silent, true);
        channel->setVolume(0.0f);  // chosen by priority, not by level
        channel->setPaused(false);
        real.push_back(channel);
    }
    std::vector<float> ramp = MixRamp(40000);
    sound::Channel* extra = Play(FloatSound(ramp, 1), true);
    // A higher number means less important, so this channel loses to the 32 that were left at the
    // default priority.
    ASSERT_EQ(extra->setPriority(200), sound::kOK);
    extra->setPaused(false);
    ASSERT_EQ(m_System->update(), sound::kOK);
    bool isVirtual = false;
    ASSERT_EQ(extra->isVirtual(&isVirtual), sound::kOK);
    EXPECT_TRUE(isVirtual);
    for (sound::Channel* channel : real)
    {
        channel->isVirtual(&isVirtual);
        EXPECT_FALSE(isVirtual);
    }
    EXPECT_EQ(Peak(Mix(kBlock * 2), 0), 0.0f);  // virtual: silent, but moving on
    ASSERT_EQ(real[7]->stop(), sound::kOK);
    // The stopped channel's place is given away by update and not by stop itself.
    m_System->update();
    extra->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    std::vector<float> out = Mix(kBlock);
    // The channel was never mixed before this block, yet it comes in at frame 2048, the two blocks
    // that passed while it was virtual.
    EXPECT_EQ(out[0], ramp[kBlock * 2]);
    // A louder voice of the same priority wins over a quieter one.
    sound::Channel* loud = Play(silent, true);
    loud->setPriority(200);
    loud->setVolume(1.0f);
    extra->setVolume(0.1f);
    m_System->update();
    loud->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    extra->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
}

namespace
{
// No distance is negative, so any other value shows that the callback has run.
float g_RolloffDistance = -1.0f;
float HalfRolloff(sound::Channel*, float distance)
{
    g_RolloffDistance = distance;
    return 0.5f;
}
} // namespace

// The 3D pan level blends between the plain 2D level and the full 3D one. It acts on the
// attenuation and on the left and right placement alike.
TEST_F(SoundMixTest, ThreeDimensionalLevelsFollowThePanLevel)
{
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    std::vector<float> level(48000, 0.5f);
    // The length is in bytes, four for each float. Raw data has no header to read, so this block
    // has to state length, channels, rate and format.
    info.length = static_cast<unsigned int>(level.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = sound::kFormatPCMFloat;
    sound::Sound* clip = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(level.data()),
                                    sound::kOpenMemory | sound::kOpenRaw | sound::kMode3D | sound::kLoopNormal, &info,
                                    &clip),
              sound::kOK);
    ASSERT_EQ(m_System->set3DRolloffCallback(HalfRolloff), sound::kOK);
    sound::Channel* channel = Play(clip, true);
    sound::Vector right{4.0f, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), sound::kOK);
    channel->setPaused(false);
    // 3D levels are worked out in update, which calls the rolloff callback with the distance to
    // the listener, here 4.
    m_System->update();
    EXPECT_FLOAT_EQ(g_RolloffDistance, 4.0f);
    std::vector<float> out = Mix(kBlock);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);         // fully to the right
    EXPECT_NEAR(out[1], 0.5f * 0.5f, 1e-6f);  // at the callback's attenuation
    ASSERT_EQ(channel->set3DPanLevel(0.5f), sound::kOK);
    out = Mix(kBlock);
    // Halfway between 1 and the callback's 0.5 the attenuation is 0.75, and halfway between centre
    // and fully right the left side is 0.5. That gives 0.5 * 0.75 * 0.5 = 0.1875 on the left and
    // 0.375 on the right.
    EXPECT_NEAR(out[0], 0.5f * 0.75f * 0.5f, 1e-6f);  // half the attenuation, half the pan
    EXPECT_NEAR(out[1], 0.5f * 0.75f, 1e-6f);
    ASSERT_EQ(channel->set3DSpread(360.0f), sound::kOK);
    channel->set3DPanLevel(1.0f);
    m_System->update();
    out = Mix(kBlock);
    EXPECT_NEAR(out[0], out[1], 1e-6f);  // spread all round: no pan
    // Cone and reverb settings are kept.
    sound::Vector cone{0.0f, 1.0f, 0.0f};
    channel->set3DConeOrientation(&cone);
    sound::Vector back{};
    channel->get3DConeOrientation(&back);
    EXPECT_EQ(back.y, 1.0f);
    sound::ReverbChannelProperties reverb{-100, 200, 3, nullptr};
    channel->setReverbProperties(&reverb);
    sound::ReverbChannelProperties read{};
    channel->getReverbProperties(&read);
    EXPECT_EQ(read.Room, 200);
    // The callback belongs to the system rather than the channel, so it is taken off again
    // explicitly.
    m_System->set3DRolloffCallback(nullptr);
}

// At high speeds the position does not land on the last frame but jumps over it. The end must be
// noticed all the same, without reading samples beyond the buffer.
TEST_F(SoundMixTest, AFastChannelSteppingPastTheEndStopsThere)
{
    // Sizes and steps that make the last step jump over the final frame, looping or not.
    for (sound::Mode loop : {sound::kLoopOff, sound::kLoopNormal})
    {
        // With 1001 frames and a step of 17 the position goes from 986 to 1003; with 3.7 it goes
        // from 999 to 1002.7; with 1000 it goes from 1000 to 2000, so hardly any frame is read
        // before the end.
        for (float factor : {3.7f, 17.0f, 1000.0f})
        {
            std::vector<float> samples(1001, 0.25f);
            sound::Sound* clip = FloatSound(samples, 1, loop);
            sound::Channel* channel = Play(clip, true);
            channel->setFrequency(kRate * factor);
            channel->setPaused(false);
            std::vector<float> out = Mix(kBlock * 2);
            // Every sample is 0.25 and so is anything interpolated between them, so a higher peak
            // would mean that something outside the clip was mixed in.
            EXPECT_LE(Peak(out, 0), 0.25f);
            m_System->update();
            bool playing = false;
            channel->isPlaying(&playing);
            EXPECT_EQ(playing, loop == sound::kLoopNormal) << factor;
            // A looping channel never ends by itself, so it is stopped before its sound is
            // released.
            if (playing)
                channel->stop();
            clip->release();
        }
    }
}
