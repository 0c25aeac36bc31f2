// Video audio routed into an AudioSource through the audio module's service: the record's
// unit and channel in the source's dry group, its samples heard in the mix, refused formats
// and disabled audio, and the source's cleanup detaching what it carried.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/module/AudioModule.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "audio/video/AudioVideoAudioServices.h"
#include "audio/video/VideoAudioSourceData.h"
#include "sound/Channel.h"
#include "sound/DSP.h"
#include "sound/System.h"
#include "support/LogCapture.h"

using namespace audiotest;

namespace
{
// Puts the audio module's video service in place for the length of a test and takes it away in the
// destructor. The tests work through GetVideoAudioServices(), so what they check is the installed
// service and not a record built by hand.
struct VideoAudioWorld : AudioWorld
{
    VideoAudioWorld() { InstallAudioVideoAudioServices(); }
    ~VideoAudioWorld() override { RemoveAudioVideoAudioServices(); }

    // The cast is unchecked and relies on the service installed by this fixture being the one that
    // answers. A refused request comes back as null and stays null through the cast, which the
    // tests for refused formats depend on.
    VideoAudioSourceData* Create(AudioSource& source, uint16_t channels, uint32_t rate)
    {
        return static_cast<VideoAudioSourceData*>(
            GetVideoAudioServices().CreateVideoAudioData(source.GetInstanceID(), channels, rate));
    }
    // Pulls the given number of blocks through the mixer and returns the largest absolute sample.
    // Mixing consumes what the tracks have buffered, so a second call hears later data. Untouched
    // or silent output gives exactly 0, and tests compare with 0.0f for that reason.
    float MixPeak(int blocks)
    {
        unsigned int length = 0;
        int buffers = 0;
        audio->GetFMODSystem()->getDSPBufferSize(&length, &buffers);
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            // Length counts frames, and the mix is read as two samples a frame.
            std::vector<float> out(size_t(length) * 2);
            audio->GetFMODSystem()->MixBlocks(1, out.data());
            for (float s : out)
                peak = std::max(peak, std::fabs(s));
        }
        return peak;
    }
};
} // namespace

TEST_F(VideoAudioWorld, TheModuleInstallsTheServiceAndTakesItAwayAgain)
{
    // The fixture has already installed the service, so it goes first to give the module a clean
    // start. The fixture's destructor removes it once more after CleanupAudioModule, so removal
    // has to bear having nothing to remove.
    RemoveAudioVideoAudioServices();
    EXPECT_EQ(dynamic_cast<AudioVideoAudioServices*>(&GetVideoAudioServices()), nullptr);
    CreateAudioModule();
    EXPECT_NE(dynamic_cast<AudioVideoAudioServices*>(&GetVideoAudioServices()), nullptr);
    CleanupAudioModule();
    EXPECT_EQ(dynamic_cast<AudioVideoAudioServices*>(&GetVideoAudioServices()), nullptr);
}

TEST_F(VideoAudioWorld, ATrackPlaysThroughItsOwnChannelInTheSourcesDryGroupAndIsHeard)
{
    NewListener();
    AudioSource* source = NewSource();
    EXPECT_TRUE(GetVideoAudioServices().ResolvesToAudioSource(source->GetInstanceID()));
    EXPECT_FALSE(GetVideoAudioServices().ResolvesToAudioSource(0));
    // ID 0 names no source, so creation gives null even though the format is a good one.
    EXPECT_EQ(GetVideoAudioServices().CreateVideoAudioData(0, 2, 48000), nullptr);

    VideoAudioSourceData* data = Create(*source, 2, 48000);
    ASSERT_NE(data, nullptr);
    // 524288 bytes are 65536 stereo float frames of 8 bytes, about 1.37 seconds at 48000 Hz.
    EXPECT_EQ(data->capacity, 524288u);
    EXPECT_EQ(data->GetSampleRate(), 48000u);
    EXPECT_EQ(source->GetVideoAudioCount(), 1);
    ASSERT_NE(data->GetDSP(), nullptr);
    char name[32] = {};
    data->GetDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Video Audio");
    ASSERT_TRUE(data->GetChannel().IsValid());
    EXPECT_FALSE(data->GetChannel()->m_Paused);
    EXPECT_NE(data->GetChannel()->GetFMODChannel(), nullptr);
    ASSERT_NE(source->GetDryGroup(), nullptr);
    sound::ChannelGroup* group = nullptr;
    ASSERT_EQ(data->GetChannel()->GetFMODChannel()->getChannelGroup(&group), sound::kOK);
    EXPECT_EQ(group, source->GetDryGroup());

    // Mixed before anything is written: exact silence here proves that the later peak comes from
    // the pushed samples.
    EXPECT_EQ(MixPeak(4), 0.0f);
    // 24000 samples are 12000 stereo frames, well under the ring's 65536, so the write must take
    // them whole.
    std::vector<float> samples(48000 * 2 / 4, 0.5f);
    ASSERT_EQ(data->WriteFrames(samples.data(), uint32_t(samples.size()), 2), samples.size());
    AudioFrame();
    EXPECT_GT(MixPeak(8), 0.1f);

    GetVideoAudioServices().DestroyVideoAudioData(data);
    EXPECT_EQ(source->GetVideoAudioCount(), 0);
}

TEST_F(VideoAudioWorld, UnsupportedFormatsAndDisabledAudioMakeNoRecord)
{
    AudioSource* source = NewSource();
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
    };
    // 9 channels and 192001 Hz lie one past the accepted limits. The last case has a product far
    // beyond 32 bits, so a check made on a wrapped product could let it through.
    for (const Case& c : {Case{0, 48000}, Case{9, 48000}, Case{2, 0}, Case{2, 192001}, Case{65535, 4294967295u}})
    {
        // A new capture per case, so an earlier case's message cannot satisfy this one.
        LogCapture capture;
        EXPECT_EQ(Create(*source, c.channels, c.rate), nullptr);
        char expected[128];
        std::snprintf(expected, sizeof(expected), "VideoPlayback audio track format not supported: %u channels at %u Hz",
                      unsigned(c.channels), c.rate);
        EXPECT_TRUE(capture.Contains(expected)) << capture.Text();
    }
    EXPECT_EQ(source->GetVideoAudioCount(), 0);

    // The format is valid this time, so the switch alone causes the refusal, and that refusal is
    // silent, unlike a bad format.
    audio->SetDisableAudio(true);
    {
        LogCapture capture;
        EXPECT_EQ(Create(*source, 2, 48000), nullptr);
        EXPECT_TRUE(capture.Lines().empty());
    }
    audio->SetDisableAudio(false);
    EXPECT_EQ(source->GetVideoAudioCount(), 0);
}

TEST_F(VideoAudioWorld, TheSourcesCleanupReleasesChannelAndUnitAndDetachesTheRecords)
{
    AudioSource* source = NewSource();
    VideoAudioSourceData* first = Create(*source, 1, 44100);
    VideoAudioSourceData* second = Create(*source, 2, 48000);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->capacity, 262144u);
    EXPECT_EQ(source->GetVideoAudioCount(), 2);

    source->MainThreadCleanup();
    EXPECT_EQ(source->GetVideoAudioCount(), 0);
    // The records outlive their source: they stay readable but hold no unit, no valid channel and
    // no link in the source's list.
    for (VideoAudioSourceData* data : {first, second})
    {
        EXPECT_TRUE(data->IsDetached());
        EXPECT_EQ(data->GetDSP(), nullptr);
        EXPECT_FALSE(data->GetChannel().IsValid());
        EXPECT_FALSE(data->m_SourceNode.IsInList());
    }
    Frame();
    // The video player still owns the records and destroys them later.
    GetVideoAudioServices().DestroyVideoAudioData(first);
    GetVideoAudioServices().DestroyVideoAudioData(second);
}

TEST_F(VideoAudioWorld, ADisabledSourceMutesItsTracksAndTakesThemBackIntoNewGroupsWhenEnabled)
{
    NewListener();
    AudioSource* source = NewSource();
    VideoAudioSourceData* data = Create(*source, 2, 48000);
    ASSERT_NE(data, nullptr);
    std::vector<float> samples(48000 * 2, 0.5f);
    // Writes 12000 frames a call. Three calls make 36000, which fit the ring even if none were
    // consumed, so the write's result can go unchecked.
    auto feed = [&] {
        data->WriteFrames(samples.data(), uint32_t(samples.size() / 4), 2);
        AudioFrame();
        return MixPeak(8);
    };
    EXPECT_GT(feed(), 0.1f);

    source->SetEnabled(false);
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_FALSE(source->sourceNode.IsInList());
    // Disabling drops the dry group but keeps the record, its channel and its unit, so enabling
    // can route the same channel again.
    EXPECT_EQ(source->GetVideoAudioCount(), 1);
    ASSERT_TRUE(data->GetChannel().IsValid());
    EXPECT_NE(data->GetDSP(), nullptr);
    EXPECT_EQ(feed(), 0.0f);

    source->SetEnabled(true);
    ASSERT_NE(source->GetDryGroup(), nullptr);
    // Asked afresh from the channel, because the group it had before the disable is gone.
    sound::ChannelGroup* group = nullptr;
    ASSERT_EQ(data->GetChannel()->GetFMODChannel()->getChannelGroup(&group), sound::kOK);
    EXPECT_EQ(group, source->GetDryGroup());
    EXPECT_TRUE(source->sourceNode.IsInList());
    EXPECT_GT(feed(), 0.1f);

    GetVideoAudioServices().DestroyVideoAudioData(data);
}
