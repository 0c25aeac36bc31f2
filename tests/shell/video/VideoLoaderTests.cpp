/*
 * Tests the media loader from opening a clip to its frames, timing, seeks, looping and failures,
 * together with the file provider and the chunked resource loading behind clips stored inside a
 * larger file. Opening only starts the work: the loader prepares on the media queues and reports
 * through callbacks on the main loop, so tests pump until it is ready or an error has arrived.
 * Virtual time moves the player, which makes clip positions predictable. Injected failures, asset
 * counts and pool blocks are process-wide; tests switch injections off again and compare counts
 * before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "apple/ObjectFormat.h"
#include "apple/media/AVPlayer.h"
#include "apple/media/MediaQueues.h"
#include "files/FilesTestSupport.h"
#include "shell/video/AVFoundationMediaLoader.h"
#include "shell/video/AVFoundationVideoPlayback.h"
#include "shell/video/VideoAudioTap.h"
#include "shell/video/VideoBufferPool.h"
#include "shell/video/VideoDataProvider.h"
#include "support/LogCapture.h"
#include "VideoTestSupport.h"

namespace
{
// Encoding the clip is lossy, so colours come back close to the recipe but not equal.
constexpr int kColourTolerance = 6;

// Collects what the callbacks report. It is passed to the loader as an untyped target, so it has
// to outlive any callback still pending.
struct Events
{
    std::vector<std::string> errors;
    int ready = 0;
    int ends = 0;
    int seeks = 0;
};

void OnError(void* target, const core::string& message)
{
    // Built from pointer and size, so the text is owned here and outlives the message.
    static_cast<Events*>(target)->errors.emplace_back(message.c_str(), message.size());
}
void OnReady(void* target) { static_cast<Events*>(target)->ready++; }
void OnEnd(void* target) { static_cast<Events*>(target)->ends++; }
void OnSeek(void* target) { static_cast<Events*>(target)->seeks++; }

// Five frames of distinct colours, 0.1 s each, so the colour of a decoded frame tells which one it
// is. The first audio track is tagged eng, further ones fra.
ClipRecipe ColourClip(int audioTracks = 1)
{
    ClipRecipe recipe;
    recipe.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {40, 80, 160}};
    for (int i = 0; i < audioTracks; i++)
        recipe.audioTracks.push_back(ClipAudioRecipe{2, 44100, 440, 0.5, i == 0 ? "eng" : "fra"});
    return recipe;
}

// Keeps one loader at a time in the member that TearDown stops; a test that makes a second one has
// to stop it itself.
class VideoLoaderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        priv.playback = &playback;
    }
    void TearDown() override
    {
        if (loader)
        {
            // Stopped first, so that work still on the queues no longer reaches events, playback
            // or priv.
            loader->StopOutput();
            loader = nullptr;
        }
        WaitForMediaQueues();
        // The injected failure is static; 0 clears it even when a test ended early.
        AVURLAsset::SetKeyFailureForTests("tracks", 0);
        RunLoop::GetMain().ResetForTests();
        // Comes after the queues have drained, since reads hand their blocks back to the pool from
        // there.
        VideoBufferPool::FreeAll();
        TempFolderTest::TearDown();
    }

    std::string Encode(const std::string& name, const ClipRecipe& recipe)
    {
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so a failed encode is
        // recorded and the path returned all the same.
        EXPECT_TRUE(EncodeClip(P(name), recipe, &error)) << error;
        return P(name);
    }

    // Replaces the member loader. No seek callback is set here because that one is passed with
    // each SeekTo.
    void MakeLoader(bool splitAlpha = false)
    {
        loader = AVFoundationMediaLoader::InitWithPlayerPriv(&priv, splitAlpha);
        loader->SetErrorCallback(OnError, &events);
        loader->SetReadyCallback(OnReady, &events);
        loader->SetReachedEndCallback(OnEnd, &events);
    }

    bool OpenAndWait(const std::string& url)
    {
        MakeLoader();
        if (!loader->OpenWithURL(core::string(url)))
            return false;
        // Also stops at the first error, so a failed open returns false promptly instead of using
        // up the whole wait.
        return PumpMainUntil([&] { return loader->IsReady() || !events.errors.empty(); }) && loader->IsReady();
    }

    AVFoundationVideoPlayback playback;
    PlayerPriv priv;
    Events events;
    Retained<AVFoundationMediaLoader> loader;
};

// Reads the middle pixel, away from the edges. Pixels are 4 bytes in the order blue, green, red,
// so the indices are reversed. For 64x48 the offset is (24 * 64 + 32) * 4 = 6272; rows are taken
// to follow each other without padding.
std::array<uint8_t, 3> CentreRGB(CVPixelBuffer* buffer)
{
    const uint8_t* p = buffer->GetBaseAddress() + (size_t(buffer->GetHeight() / 2) * buffer->GetWidth() + buffer->GetWidth() / 2) * 4;
    return {p[2], p[1], p[0]};
}
}

TEST_F(VideoLoaderTest, OpensAClipAndHandsOutItsFramesInColour)
{
    ASSERT_TRUE(OpenAndWait(Encode("clip.mp4", ColourClip()))) << (events.errors.empty() ? "" : events.errors[0]);
    EXPECT_EQ(events.ready, 1);
    EXPECT_EQ(loader->GetWidth(), 64u);
    EXPECT_EQ(loader->GetHeight(), 48u);
    EXPECT_NEAR(loader->GetFrameRate(), 10.0, 0.01);
    EXPECT_NEAR(loader->GetDuration(), 0.5, 0.01);
    EXPECT_EQ(loader->GetPixelFormat(), 0);
    EXPECT_EQ(loader->GetCompositionRateMultiplier(), 1);
    // A local clip also loads its duration up front; the https case in URLForms does not.
    EXPECT_EQ(loader->GetLoadingKeys(), (std::vector<std::string>{"tracks", "playable", "duration"}));
    std::vector<ClipColour> colours = ColourClip().frames;
    for (size_t i = 0; i < colours.size(); i++)
    {
        // Asks in the middle of each frame, at 0.05, 0.15 and so on, so rounding cannot select a
        // neighbour.
        Retained<CVPixelBuffer> frame = loader->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.1 * double(i) + 0.05, 600));
        ASSERT_TRUE(frame) << i;
        std::array<uint8_t, 3> rgb = CentreRGB(frame.Get());
        EXPECT_NEAR(rgb[0], colours[i].r, kColourTolerance) << i;
        EXPECT_NEAR(rgb[1], colours[i].g, kColourTolerance) << i;
        EXPECT_NEAR(rgb[2], colours[i].b, kColourTolerance) << i;
    }
    // The same frame again is not new.
    EXPECT_FALSE(loader->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.45, 600)));
    // A seek with a completion reports it once, on the main thread.
    loader->SeekTo(CMTimeMakeWithSeconds(0.3, 600), true, OnSeek, &events, kCMTimeZero, kCMTimeZero);
    ASSERT_TRUE(PumpMainUntil([&] { return events.seeks == 1; }));
    EXPECT_NEAR(CMTimeGetSeconds(loader->GetCurrentTime()), 0.3, 1e-3);
}

TEST_F(VideoLoaderTest, PlaybackRateFactors)
{
    ASSERT_TRUE(OpenAndWait(Encode("clip.mp4", ColourClip())));
    loader->Play();
    struct Case
    {
        float rate;
        int32_t factorBefore;
        int32_t factorAfter;
    };
    // Each case starts from the factor the previous one left.
    const Case cases[] = {{3.0f, 1, 4}, {0.4f, 4, 1}, {1.5f, 1, 1}, {8.0f, 1, 8}, {-3.0f, 8, 4}, {1.5f, 4, 2}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(loader->GetCompositionRateMultiplier(), c.factorBefore) << c.rate;
        loader->SetPlaybackRate(c.rate);
        EXPECT_EQ(loader->GetCompositionRateMultiplier(), c.factorAfter) << c.rate;
        EXPECT_FLOAT_EQ(loader->GetPlayer()->GetRate(), c.rate / float(c.factorAfter)) << c.rate;
        // A new factor takes effect over later turns of the loop, an unchanged one at once. The
        // next row may start only when the change is over.
        if (c.factorAfter != c.factorBefore)
        {
            EXPECT_TRUE(loader->IsChangingCompositionRateMultiplier());
            // The result is not checked here; a wait that runs out fails at the expectation below.
            PumpMainUntil([&] { return !loader->IsChangingCompositionRateMultiplier(); });
        }
        EXPECT_FALSE(loader->IsChangingCompositionRateMultiplier());
    }
}

TEST_F(VideoLoaderTest, DuringAFactorChangeTimeIsThePendingSeekAndEndsAreIgnored)
{
    ASSERT_TRUE(OpenAndWait(Encode("clip.mp4", ColourClip())));
    loader->Play();
    // Play's own exact seek completes first.
    WaitForMediaQueues();
    RunLoop::GetMain().RunOnce();
    RunLoop::GetMain().AdvanceVirtualTime(0.2);
    loader->SetPlaybackRate(3.0f);
    ASSERT_TRUE(loader->IsChangingCompositionRateMultiplier());
    // While the change is pending the loader answers with the time it is seeking to, so callers
    // see no jump.
    EXPECT_NEAR(CMTimeGetSeconds(loader->GetCurrentTime()), 0.2, 1e-3);
    int endsBefore = events.ends;
    // Calls the end handler by hand in the middle of the change. The count is compared after the
    // change and one more turn, so a report that was merely late would be caught too.
    loader->PlayerReachedEnd();
    PumpMainUntil([&] { return !loader->IsChangingCompositionRateMultiplier(); });
    RunLoop::GetMain().RunOnce();
    EXPECT_EQ(events.ends, endsBefore);
    // At speed 3 (factor 4, player rate 0.75) the clip time runs three times as fast.
    RunLoop::GetMain().AdvanceVirtualTime(0.05);
    // 0.2 s before the change plus 0.05 s * 3 = 0.35 s.
    EXPECT_NEAR(CMTimeGetSeconds(loader->GetCurrentTime()), 0.35, 2e-3);
}

TEST_F(VideoLoaderTest, PlayBeforeReadyPlaysOnceReadyAndLoopBeforeReadyIsLost)
{
    MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(core::string(Encode("clip.mp4", ColourClip()))));
    // Play is remembered until the loader is ready, while the loop flag set on the next line is
    // not.
    loader->Play();
    loader->SetLoop(true);
    EXPECT_FALSE(loader->IsPlaying());
    ASSERT_TRUE(PumpMainUntil([&] { return loader->IsReady(); }));
    EXPECT_TRUE(loader->IsPlaying());
    EXPECT_FALSE(loader->GetLoop());
    // Not looping: the end pauses and reports once.
    RunLoop::GetMain().AdvanceVirtualTime(0.6);
    ASSERT_TRUE(PumpMainUntil([&] { return events.ends == 1; }));
    EXPECT_EQ(loader->GetPlayer()->GetRate(), 0.0f);
    // Looping: every end reports and starts again at zero.
    loader->SetLoop(true);
    // The clip stands at its end after the first run, so it goes back to zero before playing
    // again.
    loader->SeekTo(kCMTimeZero);
    loader->Play();
    RunLoop::GetMain().AdvanceVirtualTime(0.6);
    ASSERT_TRUE(PumpMainUntil([&] { return events.ends == 2; }));
    EXPECT_NE(loader->GetPlayer()->GetRate(), 0.0f);
    // A time near zero together with a running player shows the restart, not just the report.
    EXPECT_LT(CMTimeGetSeconds(loader->GetCurrentTime()), 0.2);
}

TEST_F(VideoLoaderTest, QueriesBeforeTheTracksAndStepStopAndPauseOnceReady)
{
    MakeLoader();
    // Before the tracks are read every query answers its neutral value.
    EXPECT_FALSE(loader->IsReady());
    EXPECT_FALSE(loader->IsPlaying());
    EXPECT_EQ(loader->GetWidth(), 0u);
    EXPECT_EQ(loader->GetHeight(), 0u);
    EXPECT_EQ(loader->GetFrameRate(), 0.0);
    EXPECT_EQ(loader->GetDuration(), 0.0);
    // The neutral time scale is a billion per second, not 0, so dividing by it works before the
    // tracks are known.
    EXPECT_EQ(loader->GetTimeScale(), 1000000000);
    EXPECT_EQ(loader->GetStatus(), 0);
    EXPECT_TRUE(CMTimeEqual(loader->GetCurrentTime(), kCMTimeZero));
    EXPECT_FALSE(loader->CanStep());
    // With no player yet, these three calls have to return quietly.
    loader->StepForwards();
    loader->Stop();
    loader->Pause();
    // Lets go of the loader that was never opened before OpenAndWait makes a new one.
    loader = nullptr;

    ASSERT_TRUE(OpenAndWait(Encode("clip.mp4", ColourClip())));
    EXPECT_NE(loader->GetTimeScale(), 1000000000);
    // A step moves on by one frame of the 10 frames per second clip.
    ASSERT_TRUE(loader->CanStep());
    loader->StepForwards();
    // One frame at 10 per second is 0.1 s.
    EXPECT_NEAR(CMTimeGetSeconds(loader->GetCurrentTime()), 0.1, 1e-3);

    loader->Play();
    EXPECT_TRUE(loader->IsPlaying());
    loader->Pause();
    EXPECT_FALSE(loader->IsPlaying());
    EXPECT_EQ(loader->GetPlayer()->GetRate(), 0.0f);

    // Stop drops a stored seek completion: a seek that finished just before it is not reported.
    loader->Play();
    loader->SeekTo(CMTimeMakeWithSeconds(0.3, 600), true, OnSeek, &events, kCMTimeZero, kCMTimeZero);
    // Completes the seek on the media queue but does not turn the main loop, so the completion is
    // still undelivered when Stop runs.
    WaitForMediaQueues();
    loader->Stop();
    EXPECT_FALSE(loader->IsPlaying());
    EXPECT_EQ(loader->GetPlayer()->GetRate(), 0.0f);
    WaitForMediaQueues();
    // Runs the loop for a while with nothing to wait for, so a completion that survived Stop would
    // be counted.
    PumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(events.seeks, 0);
    // Stop also goes back to the start; the seek to 0.3 leaves no trace.
    EXPECT_NEAR(CMTimeGetSeconds(loader->GetCurrentTime()), 0.0, 1e-3);
}

TEST_F(VideoLoaderTest, SplitAlphaHalvesTheWidth)
{
    ClipRecipe recipe;
    recipe.width = 1920;
    recipe.height = 1080;
    recipe.frames = {{10, 20, 30}};
    // The lambda changes the container in recipe itself and returns a copy for the encoder.
    std::string path = Encode("wide.mkv", [&] { recipe.container = "matroska"; return recipe; }());
    loader = AVFoundationMediaLoader::InitWithPlayerPriv(&priv, true);
    loader->SetErrorCallback(OnError, &events);
    // The format follows from the split-alpha flag and is known before anything is opened.
    EXPECT_EQ(loader->GetPixelFormat(), 1);
    ASSERT_TRUE(loader->OpenWithURL(core::string(path)));
    ASSERT_TRUE(PumpMainUntil([&] { return loader->IsReady(); }));
    // Colour and alpha lie side by side in the picture, so the visible width is 1920 / 2; the
    // height is unchanged.
    EXPECT_EQ(loader->GetWidth(), 960u);
    EXPECT_EQ(loader->GetHeight(), 1080u);
    EXPECT_EQ(loader->GetPixelFormat(), 1);
}

TEST_F(VideoLoaderTest, URLForms)
{
    std::string path = Encode("clip.mp4", ColourClip());
    MakeLoader();
    // Nothing has to answer at this address: only the choice of loading keys is checked, and the
    // loader is closed before any result.
    ASSERT_TRUE(loader->OpenWithURL(core::string("https://127.0.0.1:9/none.mp4")));
    EXPECT_EQ(loader->GetLoadingKeys(), (std::vector<std::string>{"tracks", "playable"}));
    loader->Close();

    MakeLoader();
    // The scheme is matched whatever its letter case, and the asset gets it in lower case.
    ASSERT_TRUE(loader->OpenWithURL(core::string("FiLe://" + path)));
    EXPECT_EQ(loader->GetAsset()->GetURL(), "file://" + path);
    ASSERT_TRUE(PumpMainUntil([&] { return loader->IsReady(); }));
    loader->Close();

    // A scheme other than the two web schemes is read as a path.
    MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(core::string("rtsp://127.0.0.1/none.mp4")));
    // Loading the duration key as well shows that the address was treated as a local file.
    EXPECT_EQ(loader->GetLoadingKeys(), (std::vector<std::string>{"tracks", "playable", "duration"}));
    EXPECT_EQ(loader->GetAsset()->GetScheme(), "file");
    loader->Close();

    LogCapture log;
    MakeLoader();
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    ASSERT_TRUE(loader->OpenWithURL(core::string(backslashed)));
    // The warning quotes the address as it was passed, while the asset below already has the
    // corrected one.
    EXPECT_TRUE(log.Contains("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were "
                             "changed to '/'.\n" + backslashed + "\n"));
    EXPECT_EQ(loader->GetAsset()->GetURL(), "file://" + path);
    EXPECT_FALSE(loader->OpenWithURL(core::string("")));
}

TEST_F(VideoLoaderTest, ChunkSizes)
{
    // The sizes are powers of two from 131072 to 16777216, the smallest and largest block of
    // VideoBufferPool, so a chunk fills its block. Very large results are cut to the upper bound,
    // and a zero second argument still gives the lower one.
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(4000000, 25), 131072u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(4000000, 2), 2097152u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(4000000000.0, 1), 16777216u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(1000, 0), 131072u);
}

TEST_F(VideoLoaderTest, TracksThatNeverLoadAreReopenedFourTimesThenReportedOnce)
{
    std::string path = Encode("clip.mp4", ColourClip());
    AVURLAsset::SetKeyFailureForTests("tracks", -1);
    // The counter runs over all tests, so the difference is what counts.
    int32_t before = AVURLAsset::GetCreatedCountForTests();
    MakeLoader();
    ASSERT_TRUE(loader->OpenWithURL(core::string(path)));
    ASSERT_TRUE(PumpMainUntil([&] { return !events.errors.empty(); }));
    // Lets remaining work finish, so a sixth asset or a second error would show in the checks
    // below.
    WaitForMediaQueues();
    RunLoop::GetMain().RunOnce();
    // The first open plus four reopens.
    EXPECT_EQ(AVURLAsset::GetCreatedCountForTests() - before, 5);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0], "Player failed to load \"file://" + path + "\"");
    EXPECT_EQ(loader->GetStatus(), 2);
}

// An item or a player the platform does not make is reported once, with the asset's URL.
TEST_F(VideoLoaderTest, AnItemOrAPlayerThatIsNotMadeIsReportedWithTheURL)
{
    const std::string path = Encode("clip.mp4", ColourClip());
    // Pairs each static failure switch with the message it has to cause, so both failures run
    // through the same steps.
    const struct
    {
        void (*fail)(bool);
        const char* format;
    } kCases[] = {
        {&AVPlayerItem::SetCreateFailureForTests, "Player failed to create playback item for [%@]"},
        {&AVPlayer::SetCreateFailureForTests, "Player failed to initialize with [%@]"},
    };
    for (const auto& c : kCases)
    {
        events = Events();
        MakeLoader();
        c.fail(true);
        ASSERT_TRUE(loader->OpenWithURL(core::string(path)));
        // Readiness ends the wait as well: if the injected failure had no effect, the test fails
        // on the error count instead of waiting for the limit.
        const bool reported = PumpMainUntil([&] { return !events.errors.empty() || loader->IsReady(); });
        // Switched off before the first assertion, because an ASSERT that fails returns at once
        // and would leave the failure on for later tests.
        c.fail(false);
        ASSERT_TRUE(reported) << c.format;
        ASSERT_EQ(events.errors.size(), 1u) << c.format;
        EXPECT_EQ(events.errors[0], FormatObjects(c.format, {"file://" + path})) << c.format;
        EXPECT_FALSE(loader->IsReady()) << c.format;
        loader->Close();
    }
}

TEST_F(VideoLoaderTest, CorruptAndTruncatedClipsReportFailures)
{
    Encode("clip.mp4", ColourClip());
    std::string bytes = ReadFile("clip.mp4");
    WriteFile("text.mp4", "not a clip");
    // The first third of a real clip: it begins like one but lacks the rest.
    WriteFile("half.mp4", bytes.substr(0, bytes.size() / 3));
    for (const char* name : {"text.mp4", "half.mp4"})
    {
        events = Events();
        MakeLoader();
        // Even unreadable content opens successfully; the failure comes later through the error
        // callback.
        ASSERT_TRUE(loader->OpenWithURL(core::string(P(name))));
        ASSERT_TRUE(PumpMainUntil([&] { return !events.errors.empty() || loader->IsReady(); })) << name;
        ASSERT_FALSE(events.errors.empty()) << name;
        EXPECT_EQ(events.errors[0], "Player failed to load \"file://" + P(name) + "\"") << name;
        loader->Close();
    }
}

TEST_F(VideoLoaderTest, FileRangesAreServedInChunks)
{
    // A file holding 1000 bytes before the clip and 500 after it.
    std::string path = Encode("clip.mp4", ColourClip());
    std::string clip = ReadFile("clip.mp4");
    // Different filler before and after the clip makes a wrong offset or length visible in the
    // bytes served.
    WriteFile("archive.bin", std::string(1000, 'a') + clip + std::string(500, 'z'));
    MakeLoader();
    // The explicit size keeps the 500 trailing bytes out of reach.
    ASSERT_TRUE(loader->OpenWithFile(core::string(P("archive.bin")), 1000, clip.size()));
    ASSERT_TRUE(PumpMainUntil([&] { return loader->IsReady() || !events.errors.empty(); }));
    ASSERT_TRUE(loader->IsReady()) << events.errors[0];
    EXPECT_EQ(loader->GetAsset()->GetScheme(), "tolvavideo");
    Retained<CVPixelBuffer> frame = loader->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.25, 600));
    ASSERT_TRUE(frame);
    // 0.25 s lies in the third frame, from 0.2 to 0.3 s, which is blue; index 2 is the blue part.
    EXPECT_NEAR(CentreRGB(frame.Get())[2], 255, kColourTolerance);

    // Content length and offsets are the clip's.
    AVAssetResourceLoadingRequest::DataRequest range{0, int64_t(clip.size())};
    Retained<AVAssetResourceLoadingRequest> request =
        AVAssetResourceLoadingRequest::Create("tolvavideo://x", true, range, true);
    ASSERT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, request.Get()));
    EXPECT_EQ(request->GetContentInformation().contentLength, int64_t(clip.size()));
    EXPECT_EQ(request->GetContentInformation().contentType, "public.mpeg-4");
    std::string served;
    for (const Retained<DataBlock>& block : request->TakeResponses())
        served.append(reinterpret_cast<const char*>(block->GetBytes()), block->GetLength());
    // The chunks joined in order give the clip exactly, with no filler at either end.
    EXPECT_EQ(served, clip);
    // Other schemes are refused.
    Retained<AVAssetResourceLoadingRequest> other = AVAssetResourceLoadingRequest::Create("http://x", true, range, true);
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, other.Get()));
}

TEST_F(VideoLoaderTest, LongRequestsAreAnsweredUpToEightChunks)
{
    std::string big(12 * 1024 * 1024, '\0');
    // i * 31 alone repeats every 256 bytes and would make all chunks equal. Adding i >> 12 shifts
    // the pattern by 64 from one 262144-byte chunk to the next, so a neighbouring chunk served in
    // place of the right one is noticed.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 31 + (i >> 12));
    WriteFile("big.bin", big);
    MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(core::string(P("big.bin")), 0, 0));
    loader->SetReadChunkSize(262144);
    // At 262144 bytes a chunk this would take 39 chunks, far more than one answer gives.
    AVAssetResourceLoadingRequest::DataRequest range{0, 10000000};
    Retained<AVAssetResourceLoadingRequest> request = AVAssetResourceLoadingRequest::Create("tolvavideo://big", false, range, true);
    ASSERT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, request.Get()));
    // The request counts as finished after 8 * 262144 = 2097152 bytes, although more was asked
    // for.
    EXPECT_TRUE(request->IsFinished());
    std::vector<Retained<DataBlock>> blocks = request->TakeResponses();
    ASSERT_EQ(blocks.size(), 8u);
    for (const Retained<DataBlock>& block : blocks)
        EXPECT_EQ(block->GetLength(), 262144u);
    // The last chunk is compared because its place depends on all the ones before it.
    EXPECT_EQ(std::memcmp(blocks[7]->GetBytes(), big.data() + 7 * 262144, 262144), 0);
    // The blocks go back to the pool when the data is let go. Reads still on the loading
    // queue hand their blocks back too, and the trims run on the low-priority queue: both
    // settle first, so only the eight blocks let go here are counted.
    WaitForMediaQueues();
    GetGlobalDispatchQueue(DispatchQueuePriority::kLow).WaitUntilAllOperationsAreFinished();
    // Class 1 holds the 262144-byte blocks that match the chunk size set above.
    int32_t freeBefore = VideoBufferPool::GetFreeCountInClass(1);
    // Drops the last references to the data, which is what returns the blocks.
    blocks.clear();
    EXPECT_EQ(VideoBufferPool::GetFreeCountInClass(1), freeBefore + 8);
    // Size 0 serves up to the end of the file.
    Retained<AVAssetResourceLoadingRequest> info = AVAssetResourceLoadingRequest::Create("tolvavideo://big", true, {0, 0}, true);
    ASSERT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, info.Get()));
    EXPECT_EQ(info->GetContentInformation().contentLength, int64_t(big.size()));
}

TEST_F(VideoLoaderTest, RangeRequestsPastTheClipOrCancelledAndFailedOpens)
{
    std::string big(3 * 262144, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 7 + 3);
    // With a 100-byte header, clip offset n is byte 100 + n of the file.
    WriteFile("range.bin", std::string(100, 'h') + big);
    MakeLoader();
    ASSERT_TRUE(loader->OpenWithFile(core::string(P("range.bin")), 100, 0));
    loader->SetReadChunkSize(262144);
    // A second file for the same loader is refused; the first stays served.
    EXPECT_FALSE(loader->OpenWithFile(core::string(P("range.bin")), 0, 0));

    // Nothing to read at the clip's end: the call answers NO and leaves the request open.
    Retained<AVAssetResourceLoadingRequest> past =
        AVAssetResourceLoadingRequest::Create("tolvavideo://r", false, {int64_t(big.size()), 10}, true);
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, past.Get()));
    EXPECT_FALSE(past->IsFinished());
    EXPECT_TRUE(past->TakeResponses().empty());

    // A cancelled request gets the chunk in hand and is still finished.
    Retained<AVAssetResourceLoadingRequest> cancelled =
        AVAssetResourceLoadingRequest::Create("tolvavideo://r", false, {10, int64_t(big.size() - 10)}, true);
    // Cancelled before it is handed over, so the loader meets the cancellation on its first chunk.
    cancelled->Cancel();
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, cancelled.Get()));
    EXPECT_TRUE(cancelled->IsFinished());
    std::vector<Retained<DataBlock>> blocks = cancelled->TakeResponses();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0]->GetLength(), 262144u);
    // Starts at clip offset 10, so both the request's offset and the header were added up
    // correctly.
    EXPECT_EQ(std::memcmp(blocks[0]->GetBytes(), big.data() + 10, 262144), 0);

    // A zero-length request is finished at once without data.
    Retained<AVAssetResourceLoadingRequest> empty = AVAssetResourceLoadingRequest::Create("tolvavideo://r", false, {0, 0}, true);
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(nullptr, empty.Get()));
    EXPECT_TRUE(empty->IsFinished());
    EXPECT_TRUE(empty->TakeResponses().empty());

    // A file that does not open fails the open with status 2.
    loader->StopOutput();
    loader = nullptr;
    MakeLoader();
    // Unlike bad content behind a URL, a missing file is reported by the call itself.
    EXPECT_FALSE(loader->OpenWithFile(core::string(P("missing.bin")), 0, 0));
    EXPECT_EQ(loader->GetStatus(), 2);
    EXPECT_FALSE(loader->OpenWithFile(core::string(), 0, 0));
}

TEST_F(VideoLoaderTest, ProviderReadsNeverPassTheClipsEnd)
{
    WriteFile("data.bin", "0123456789abcdefghij");
    VideoDataFileProvider provider;
    char buffer[32] = {};
    // Before Init there is nothing to read and no position to seek to.
    EXPECT_EQ(provider.ReadAt(0, 4, buffer), 0u);
    EXPECT_FALSE(provider.Seek(0));
    // Bytes 5 to 14 of the 20-byte file become the clip: 56789abcde.
    ASSERT_TRUE(provider.Init(P("data.bin").c_str(), 5, 10));
    EXPECT_EQ(provider.GetSize(), 10u);
    struct Case
    {
        uint64_t position, count, expected;
        const char* bytes;
    };
    // Position 8 leaves only 2 of the 10 bytes asked for. The largest 64-bit position checks the
    // arithmetic: adding 4 to it wraps round to 3, which must not pass for a place inside the
    // clip.
    const Case cases[] = {{0, 4, 4, "5678"}, {8, 10, 2, "de"}, {10, 4, 0, ""}, {1000, 4, 0, ""}, {~0ull, 4, 0, ""}};
    for (const Case& c : cases)
    {
        // Zeroing ends the bytes read with a null for the string comparison and removes what the
        // previous case left.
        std::memset(buffer, 0, sizeof(buffer));
        EXPECT_EQ(provider.ReadAt(c.position, c.count, buffer), c.expected) << c.position;
        EXPECT_STREQ(buffer, c.bytes) << c.position;
    }
    ASSERT_TRUE(provider.Seek(7));
    EXPECT_EQ(provider.GetPosition(), 7u);
    // Read starts at the position and moves it: 3 bytes remain from 7 to 10, and after them none.
    EXPECT_EQ(provider.Read(10, buffer), 3u);
    EXPECT_EQ(provider.Read(10, buffer), 0u);
    // The same provider can be opened again. Size 0 takes the rest of the file, 20 - 15 = 5 bytes.
    ASSERT_TRUE(provider.Init(P("data.bin").c_str(), 15, 0));
    EXPECT_EQ(provider.GetSize(), 5u);
    EXPECT_FALSE(provider.Init(P("missing.bin").c_str(), 0, 0));
}

TEST_F(VideoLoaderTest, PreparationFailuresReachTheErrorCallback)
{
    std::string path = Encode("clip.mp4", ColourClip());
    // With no frames in the recipe, the clip gets sound but no picture.
    ClipRecipe audioOnly;
    audioOnly.audioTracks.push_back(ClipAudioRecipe{});
    std::string audioPath = Encode("audio.mp4", audioOnly);
    // Captions only: the media library reads it, but it holds neither picture nor sound.
    WriteFile("captions.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n2\n00:00:01,000 --> 00:00:02,000\nagain\n");
    const std::string captionsPath = P("captions.srt");
    const std::string kNotPlayable = "Video may not be playable.";
    // Each case names the failure to switch on, the clip to open, the exact message expected and
    // whether the log has to warn as well. Cases whose clip is itself the cause inject nothing.
    struct Case
    {
        const char* name;
        std::function<void(bool)> inject;
        std::string url;
        std::string message;
        bool warnsNotPlayable;
    };
    const Case cases[] = {
        {"item fails", [](bool on) { AVPlayerItem::SetPreparationFailureForTests(on ? "damaged" : ""); }, path,
         "Error decoding file://" + path + "\ndamaged", false},
        {"no output", [](bool on) { AVPlayerItemVideoOutput::SetCreateFailureForTests(on); }, path,
         "Player failed to create video output.", false},
        {"no video", [](bool) {}, audioPath, "No video tracks found in file://" + audioPath, false},
        // Not playable is only a warning: preparation goes on, and the item then fails.
        {"neither picture nor sound", [](bool) {}, captionsPath,
         "Error decoding file://" + captionsPath + "\nThe operation could not be completed (The clip holds no playable track.)", true},
    };
    for (const Case& c : cases)
    {
        events = Events();
        c.inject(true);
        // One capture for each case, so a warning from an earlier one cannot satisfy the check.
        LogCapture log;
        MakeLoader();
        ASSERT_TRUE(loader->OpenWithURL(core::string(c.url))) << c.name;
        bool reported = PumpMainUntil([&] { return !events.errors.empty(); });
        // Off again before the assertion can return, as these switches are static too.
        c.inject(false);
        ASSERT_TRUE(reported) << c.name;
        EXPECT_EQ(events.errors[0], c.message) << c.name;
        EXPECT_EQ(log.Contains(kNotPlayable), c.warnsNotPlayable) << c.name;
        EXPECT_FALSE(loader->IsReady()) << c.name;
        // Ends this loader's output before the next pass resets events and replaces it.
        loader->StopOutput();
        loader->Close();
    }
}

TEST_F(VideoLoaderTest, StallsResumeWhereThePlayerIsAndStoppedLoadersStaySilent)
{
    ASSERT_TRUE(OpenAndWait(Encode("clip.mp4", ColourClip())));
    loader->Play();
    RunLoop::GetMain().AdvanceVirtualTime(0.25);
    // Taken after Play, whose own seek would otherwise count as the resume.
    int32_t seeks = loader->GetPlayer()->GetSeekCountForTests();
    LogCapture log;
    loader->GetPlayerItem()->PostStallForTests();
    ASSERT_TRUE(PumpMainUntil([&] { return log.Contains("Video playback stalled at 0.25s. Forcing resume."); }));
    // The forced resume is exactly one seek, at the place where the player stalled.
    EXPECT_EQ(loader->GetPlayer()->GetSeekCountForTests(), seeks + 1);

    // Once stopped, nothing pending reaches the engine any more.
    events = Events();
    // Shares priv with the loader that is still open, but its callback is its own, so events.ready
    // counts only the second one.
    Retained<AVFoundationMediaLoader> second = AVFoundationMediaLoader::InitWithPlayerPriv(&priv, false);
    second->SetReadyCallback(OnReady, &events);
    ASSERT_TRUE(second->OpenWithURL(core::string(P("clip.mp4"))));
    // Stopped before the loop turns, while its preparation is still under way.
    second->StopOutput();
    EXPECT_TRUE(second->IsTerminated());
    WaitForMediaQueues();
    // Gives a leftover ready report time to arrive before the count is checked.
    PumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(events.ready, 0);
    second = nullptr;
}
