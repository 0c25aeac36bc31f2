/*
 * Follows a clip's sound from the decoder to the engine. For a track with an audio source, a
 * processing tap on the player item interleaves planar floats into that source's ring; a track
 * without one is played directly, with volume and mute set through the item's audio mix. Some
 * tests drive the tap, the ring or the playback object by hand, others open an encoded clip and
 * let the media threads write. The ring's byte positions are shared between threads, so tests
 * pause playback before reading samples. Tracks are configured before the clip opens, because
 * preparation decides which of them get a tap.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "apple/media/MediaQueues.h"
#include "files/FilesTestSupport.h"
#include "shell/video/AVFoundationMediaLoader.h"
#include "shell/video/AVFoundationVideoPlayback.h"
#include "shell/video/VideoAudioTap.h"
#include "support/LogCapture.h"
#include "VideoTestSupport.h"

namespace
{
// The one id the fixture lists as live; other ids do not resolve to a source.
constexpr int32_t kSource = 41;

class VideoAudioTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        priv.playback = &playback;
        audio.services.live = {kSource};
    }
    void TearDown() override
    {
        if (loader)
        {
            // Output stops while playback and priv still exist, and the queues drain before the
            // loop is reset, so no late callback meets a fixture that is going away.
            loader->StopOutput();
            loader = nullptr;
        }
        WaitForMediaQueues();
        RunLoop::GetMain().ResetForTests();
        TempFolderTest::TearDown();
    }

    // Opens a clip of five frames (0.5 s) with the given number of stereo 44100 Hz tracks, each a
    // 440 Hz tone of amplitude 0.5, and returns once the loader is ready. Call SetAudioTrack
    // first: taps and rings are set up on the way to ready.
    void OpenClip(int audioTracks, const std::vector<std::string>& languages = {})
    {
        ClipRecipe recipe;
        recipe.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {40, 80, 160}};
        // The language list may be shorter than the track count; the remaining tracks stay
        // untagged.
        for (int i = 0; i < audioTracks; i++)
            recipe.audioTracks.push_back(ClipAudioRecipe{2, 44100, 440, 0.5, size_t(i) < languages.size() ? languages[size_t(i)] : ""});
        std::string error;
        ASSERT_TRUE(EncodeClip(P("clip.mp4"), recipe, &error)) << error;
        loader = AVFoundationMediaLoader::InitWithPlayerPriv(&priv, false);
        ASSERT_TRUE(loader->OpenWithURL(core::string(P("clip.mp4"))));
        ASSERT_TRUE(PumpMainUntil([&] { return loader->IsReady(); }));
    }

    ScopedVideoAudio audio;
    AVFoundationVideoPlayback playback;
    PlayerPriv priv;
    // Declared last and so destroyed first, before the priv and playback it works with.
    Retained<AVFoundationMediaLoader> loader;
};
}

TEST_F(VideoAudioTest, OverflowKeepsWhatFitsAndReportsTheRest)
{
    playback.SetAudioTrack(0, kSource, true, true);
    // Has to precede SetupAudioTrack, which makes the ring with this capacity.
    audio.services.ringCapacity = 8192;
    ASSERT_TRUE(playback.SetupAudioTrack(0, 2, 44100));
    VideoAudioData* data = playback.GetAudioTrack(0)->audioData;
    ASSERT_NE(data, nullptr);
    // 3392 bytes already buffered leave room for 600 stereo frames.
    data->writePosition = 3392;

    MTAudioProcessingTapCallbacks callbacks = VideoTapCallbacks(&priv);
    Retained<MTAudioProcessingTap> tap;
    ASSERT_EQ(MTAudioProcessingTapCreate(&callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &tap), 0);
    tap->Prepare(1024, AudioStreamBasicDescription{44100, 2, 32});
    std::vector<float> planar(2048);
    // The left channel counts up and the right is its negative, so swapped channels or a missing
    // interleave would show in the ring.
    for (size_t i = 0; i < 1024; i++)
    {
        planar[i] = float(i);
        planar[1024 + i] = -float(i);
    }
    LogCapture log;
    CMTimeRange range{CMTimeMake(0, 44100), CMTimeMake(1024, 44100)};
    EXPECT_EQ(tap->Process(planar.data(), 1024, 2, range), 0); // the player plays silence
    // The ring is exactly full: 3392 + 600 * 8 = 8192 bytes.
    EXPECT_EQ(data->writePosition.load() - data->readPosition.load(), 8192u);
    // 1024 frames arrived and 600 fitted, so 424 are reported.
    EXPECT_TRUE(log.Contains("VideoPlayback audio buffer overflow.  424 sample frames discarded."));
    // Interleaved, starting at the write position.
    const float* ring = reinterpret_cast<const float*>(data->ring + 3392);
    EXPECT_EQ(ring[0], 0.0f);
    // Index 3 is the right sample of the second frame: 0, -0, 1, -1.
    EXPECT_EQ(ring[3], -1.0f);

    // An empty valid range skips what is buffered; a terminated tap pushes nothing more.
    tap->Process(nullptr, 0, 2, CMTimeRange{CMTimeMake(5, 44100), kCMTimeZero});
    // All 8192 buffered bytes at 8 bytes a frame make 1024 frames to skip.
    EXPECT_EQ(data->framesToSkip.load(), 1024);
    // Emptying the ring gives the next push room. Otherwise a full ring would refuse the samples
    // too and hide whether termination did.
    data->readPosition = data->writePosition.load();
    MarkVideoTapTerminated(tap.Get());
    tap->Process(planar.data(), 1024, 2, range);
    EXPECT_EQ(data->writePosition.load(), data->readPosition.load());
}

// Three float channels make a 12-byte frame, which does not divide the 64-byte ring, so a frame
// could straddle the end. Only 48 - 40 = 8 bytes are unread, leaving room for the skipped tail and
// all three frames.
TEST_F(VideoAudioTest, RingWritesWrapOnWholeFrames)
{
    std::vector<uint8_t> bytes(64);
    VideoAudioData data;
    data.channelCount = 3;
    data.ring = bytes.data();
    data.capacity = 64;
    data.writePosition = 48;
    data.readPosition = 40;
    float samples[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 16 bytes to the end hold one 12-byte frame; the 4-byte tail is skipped.
    EXPECT_EQ(data.WriteFrames(samples, 9, 3), 9u);
    // Positions run on past the capacity: 48 + 16 + 24 = 88, which is offset 24 in the ring. The
    // skipped tail counts as written.
    EXPECT_EQ(data.writePosition.load(), 48u + 16u + 24u);
    // The first frame (1, 2, 3) went in at offset 48, so the second begins at the start of the
    // ring.
    EXPECT_EQ(reinterpret_cast<float*>(bytes.data())[0], 4.0f);
}

TEST_F(VideoAudioTest, TracksWithAndWithoutSourcesAndTheTone)
{
    playback.SetAudioTrack(0, kSource, true, true);
    // Source 0 means no source, so this track takes the direct path.
    playback.SetAudioTrack(1, 0, true, false);
    OpenClip(2);
    EXPECT_EQ(loader->GetNumAudioTracks(), 2);
    EXPECT_TRUE(loader->GetAudioTaps()[0]);
    EXPECT_FALSE(loader->GetAudioTaps()[1]);
    EXPECT_EQ(loader->GetDirectAudioInfos().size(), 2u);
    // Both tracks have direct audio info, but only the tapped one has an entry in the mix.
    ASSERT_EQ(loader->GetPlayerItem()->GetAudioMix()->GetInputParameters().size(), 1u);
    EXPECT_EQ(loader->GetNumAudioChannels(0), 2);
    EXPECT_EQ(loader->GetNumAudioChannels(7), 0);
    ASSERT_EQ(audio.services.created.size(), 1u);
    EXPECT_EQ(audio.services.created[0].sampleRate, 44100u);

    // Playing pushes the decoded tone into the source's ring.
    VideoAudioData* data = playback.GetAudioTrack(0)->audioData;
    loader->Play();
    RunLoop::GetMain().AdvanceVirtualTime(0.2);
    // 8 bytes a stereo frame, so this waits for at least 8192 frames.
    ASSERT_TRUE(PumpMainUntil([&] { return data->writePosition.load() >= 8192 * 8; }, 20));
    // Paused, the audio thread writes no more; the player's lock orders its last write
    // before the reads below.
    loader->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(loader->GetPlayer()->GetRate(), 0.0f);
    // Samples are read in one run from ring offset 0, so the ring has to be larger than everything
    // written so far.
    uint32_t frames = data->writePosition.load() / 8;
    const float* ring = reinterpret_cast<const float*>(data->ring);
    // The tone's peak, and its frequency by zero crossings over all that was written (a
    // restart at a seek moves the count by one or two at most).
    float peak = 0;
    int crossings = 0;
    // Leaves out 2048 frames at the start and 1024 at the end. It begins at 2049 because each step
    // compares with the frame before.
    for (uint32_t i = 2049; i < frames - 1024; i++)
    {
        peak = std::max(peak, std::fabs(ring[i * 2]));
        // Index i * 2 picks the left channel; a change of sign between neighbours is one crossing.
        crossings += (ring[(i - 1) * 2] < 0) != (ring[i * 2] < 0);
    }
    double seconds = double(frames - 1024 - 2049) / 44100.0;
    EXPECT_NEAR(peak, 0.5, 0.05);
    // A sine crosses zero twice a cycle, hence the 2. At the minimum of 8192 frames the span is
    // 5119 frames, or 0.116 s, with about 102 crossings, so one crossing more or less moves the
    // result by about 4.3 Hz.
    EXPECT_NEAR(crossings / (2 * seconds), 440.0, 8.0);
    loader->Play();

    // A seek is a discontinuity: what is buffered is skipped.
    loader->SeekTo(CMTimeMakeWithSeconds(0.1, 600));
    ASSERT_TRUE(PumpMainUntil([&] { return data->framesToSkip.load() > 0; }, 20));
}

TEST_F(VideoAudioTest, DirectVolumeAndMute)
{
    playback.SetAudioTrack(0, 0, true, false);
    OpenClip(1);
    ASSERT_EQ(loader->GetDirectAudioInfos().size(), 1u);
    EXPECT_EQ(loader->GetPlayerItem()->GetAudioMix()->GetInputParameters().size(), 0u);
    loader->SetDirectAudioMute(true, 0);
    // Fetches the mix anew on each call, so a replaced mix is seen. at(0) throws if there is still
    // no entry for the track, as was the case before the first mute.
    auto volume = [&] { return loader->GetPlayerItem()->GetAudioMix()->GetInputParameters().at(0)->GetVolume(); };
    EXPECT_EQ(volume(), 0.0f);
    loader->SetDirectAudioVolume(0.5f, 0);
    // A volume set while muted is stored but not heard; unmuting below brings out the 0.5.
    EXPECT_EQ(volume(), 0.0f);
    loader->SetDirectAudioMute(false, 0);
    EXPECT_EQ(volume(), 0.5f);
    EXPECT_FALSE(loader->GetDirectAudioMute(1));
    EXPECT_EQ(loader->GetDirectAudioVolume(1), 0.0f);
}

TEST_F(VideoAudioTest, ClipWithoutAudioConfiguresNothing)
{
    // The track has a live source, so it is the clip alone that leaves nothing to tap.
    playback.SetAudioTrack(0, kSource, true, true);
    OpenClip(0);
    EXPECT_EQ(loader->GetNumAudioTracks(), 0);
    EXPECT_FALSE(loader->GetPlayerItem()->GetAudioMix());
    EXPECT_TRUE(audio.services.created.empty());
}

TEST_F(VideoAudioTest, SetUpAndPushFollowTheTracksState)
{
    constexpr int32_t kGone = 77;
    // Set-up: nothing to make for a zero channel count or rate, nor for a source that does not
    // resolve (direct output); a live source gets its ring.
    struct SetUp
    {
        int32_t source;
        uint16_t channels;
        uint32_t rate;
        bool madeRing;
        uint16_t storedChannels;
    };
    // Every row returns true, since having nothing to make is no failure. A zero channel count or
    // rate also leaves the stored count at 0, while the unresolved source still records its 2
    // channels for direct output.
    for (const SetUp& row : {SetUp{kSource, 0, 44100, false, 0}, SetUp{kSource, 2, 0, false, 0},
                             SetUp{kGone, 2, 44100, false, 2}, SetUp{kSource, 2, 44100, true, 2}})
    {
        AVFoundationVideoPlayback track;
        track.SetAudioTrack(0, row.source, true, true);
        // The list of created rings grows over the rows, so only the difference counts.
        const size_t before = audio.services.created.size();
        EXPECT_TRUE(track.SetupAudioTrack(0, row.channels, row.rate)) << row.source << " " << row.channels << " " << row.rate;
        EXPECT_EQ(audio.services.created.size() - before, row.madeRing ? 1u : 0u);
        EXPECT_EQ(track.GetAudioTrack(0)->audioData != nullptr, row.madeRing);
        EXPECT_EQ(track.GetAudioTrack(0)->channelCount, row.storedChannels);
        // Depends on the source being live, not on the ring: the first two rows have a source but
        // no ring.
        EXPECT_EQ(track.HasAudioSource(0), row.source == kSource);
    }
    EXPECT_FALSE(playback.HasAudioSource(3));
    EXPECT_FALSE(playback.IsAudioTrackEnabled(3));

    // Pushing: refused without a track, an active output, a ring, or while the ring refuses;
    // zero frames are taken as done.
    playback.SetAudioTrack(0, kSource, true, true);
    ASSERT_TRUE(playback.SetupAudioTrack(0, 2, 44100));
    VideoAudioData* data = playback.GetAudioTrack(0)->audioData;
    ASSERT_NE(data, nullptr);
    // Without a source, track 1 gets no ring and stands for that refusal below.
    playback.SetAudioTrack(1, 0, true, true);
    const float samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Push
    {
        uint16_t track;
        bool outputActive;
        bool refuse;
        uint32_t frames;
        bool accepted;
        uint32_t bytesWritten;
    };
    // In order: no such track, inactive output, no ring, a refusing ring, zero frames, and a full
    // push of 4 frames * 2 channels * 4 bytes = 32 bytes.
    for (const Push& row : {Push{5, true, false, 4, false, 0}, Push{0, false, false, 4, false, 0},
                            Push{1, true, false, 4, false, 0}, Push{0, true, true, 4, false, 0},
                            Push{0, true, false, 0, true, 0}, Push{0, true, false, 4, true, 32}})
    {
        // Setting the track again keeps its ring, so data stays valid over all rows.
        playback.SetAudioTrack(0, kSource, true, row.outputActive);
        data->refuseSamples = row.refuse;
        const uint32_t start = data->writePosition.load();
        EXPECT_EQ(playback.PushAudioSamples(row.track, samples, row.frames), row.accepted) << row.track << " " << row.frames;
        EXPECT_EQ(data->writePosition.load() - start, row.bytesWritten) << row.track << " " << row.frames;
    }
}

TEST_F(VideoAudioTest, LanguageCodesOfTheAudioTracks)
{
    // One tag for two tracks: the second stays untagged and index 9 lies past both, and these two
    // answer alike.
    OpenClip(2, {"eng"});
    EXPECT_EQ(std::string(loader->GetAudioLanguageCode(0).c_str()), "eng");
    EXPECT_EQ(std::string(loader->GetAudioLanguageCode(1).c_str()), "");
    EXPECT_EQ(std::string(loader->GetAudioLanguageCode(9).c_str()), "");
}
