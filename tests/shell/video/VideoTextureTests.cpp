/*
 * Exercises the path from a decoded video frame to an OpenGL ES texture, first through
 * CMVideoSampling with hand-made frames, then through VideoPlayer with clips encoded into the
 * test's folder. The player tests share one shape: attach a recording delegate, load, pump the
 * main run loop until the delegate hears of readiness or an error, then play, seek or sample. Two
 * clocks are in use: playback follows the run loop's virtual time, which moves when a test
 * advances it, while pumping gives up after real seconds. The fixture owns the GL context and the
 * player, and puts back the process-wide switches that the tests flip.
 */
#include <gtest/gtest.h>

#include "apple/EAGLContext.h"
#include "apple/NotificationCenter.h"
#include "apple/media/MediaQueues.h"
#include "files/FilesTestSupport.h"
#include "gles/GLEntryPointsGLES.h"
#include "shell/app/ShellState.h"
#include "shell/display/CVTextureCache.h"
#include "shell/video/VideoPlayer.h"
#include "support/LogCapture.h"
#include "support/LoopbackHTTPServer.h"
#include "VideoTestSupport.h"

namespace
{
// GL entry points looked up by name. They are filled in by member initializers, so the lookup
// happens while the fixture is being constructed, before SetUp makes a context current. To use
// another GL call in a test, add a line here with its exact name, since the name is also the
// lookup string.
struct TestGL
{
#define TEST_GL(name, type) type name = reinterpret_cast<type>(ResolveGLEntryPoint(#name));
    TEST_GL(glGenTextures, PFNGLGENTEXTURESPROC)
    TEST_GL(glDeleteTextures, PFNGLDELETETEXTURESPROC)
    TEST_GL(glBindTexture, PFNGLBINDTEXTUREPROC)
    TEST_GL(glGetIntegerv, PFNGLGETINTEGERVPROC)
    TEST_GL(glIsTexture, PFNGLISTEXTUREPROC)
    TEST_GL(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)
    TEST_GL(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)
    TEST_GL(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)
    TEST_GL(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)
    TEST_GL(glReadPixels, PFNGLREADPIXELSPROC)
#undef TEST_GL
};

// The texture's pixel at (x, y), RGBA, read back through a framebuffer.
std::array<uint8_t, 4> ReadTexel(const TestGL& gl, uint32_t texture, int x, int y)
{
    // Needs a current context. Attaching the texture to a framebuffer leaves the GL_TEXTURE_2D
    // binding alone, but the framebuffer binding ends at 0, whatever it was before.
    GLuint fbo = 0;
    gl.glGenFramebuffers(1, &fbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Starts as zeros, so a read that GL rejects gives a defined value with alpha 0, which cannot
    // equal an opaque expected colour.
    std::array<uint8_t, 4> rgba{};
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo);
    return rgba;
}

// Builds a one-colour, opaque sample stamped with the given time at 600 ticks a second, so 0.1 s
// becomes tick 60.
Retained<CMSampleBuffer> SolidFrame(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, double seconds)
{
    Retained<CVPixelBuffer> image = CVPixelBuffer::Create(width, height);
    for (size_t i = 0; i < size_t(width) * size_t(height); i++)
    {
        // The bytes go in as blue, green, red, alpha, with rows packed at width * 4. The colour
        // (200, 100, 50) is stored as 50, 100, 200, 255 and must come back from ReadTexel as 200,
        // 100, 50, 255; swapped channels would show up there.
        uint8_t* p = image->GetBaseAddress() + i * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
    return CMSampleBuffer::Create(std::move(image), CMTimeMakeWithSeconds(seconds, 600));
}

// Fixture with a temporary folder, a virtual-time run loop and a current OpenGL ES 3 context. On a
// machine without such a context the test is skipped, but gtest still calls TearDown, so the
// cleanup has to work with a null context and player.
class VideoTextureTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The main run loop is shared by the whole process, so leftovers of an earlier test are
        // dropped before virtual time is switched on.
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        context = EAGLContext::Create(EAGLContext::kOpenGLES3);
        if (!context || !context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    }
    void TearDown() override
    {
        // The order matters: the player goes while the GL context is still current, because
        // deleting textures acts on the current context. The media queues are then drained before
        // the run loop is reset, so background work cannot post into a loop that has already been
        // cleaned.
        player = nullptr;
        WaitForMediaQueues();
        RunLoop::GetMain().ResetForTests();
        // This forced failure and the route-change flag below are static state; left set, they
        // would change the outcome of whichever test runs next.
        CVOpenGLESTextureCache::SetCreateFailureForTests(0);
        VideoPlayer::ResetAudioRouteChangedForTests();
        EAGLContext::ClearCurrent();
        context.reset();
        TempFolderTest::TearDown();
    }

    std::unique_ptr<EAGLContext> context;
    TestGL gl;
    Retained<VideoPlayer> player;
};

// Counts the callbacks and keeps the error texts in order. A null error is recorded as "(nil)", so
// a test can tell an error reported without an object from no error at all.
class RecordingPlayerDelegate : public VideoPlayerDelegate
{
public:
    void OnPlayerReady() override { ready++; }
    void OnPlayerDidFinishPlayingVideo() override { finished++; }
    void OnPlayerError(const VideoPlayerError* error) override { errors.push_back(error != nullptr ? error->localizedDescription : "(nil)"); }
    int ready = 0;
    int finished = 0;
    std::vector<std::string> errors;
};
}

TEST_F(VideoTextureTest, SamplingMakesTexturesAndKeepsTheBoundOne)
{
    // A texture of the test's own is bound first, so the check after sampling can show that
    // SampleBuffer puts the caller's binding back.
    GLuint bound = 0;
    gl.glGenTextures(1, &bound);
    gl.glBindTexture(GL_TEXTURE_2D, bound);

    CMVideoSampling sampling;
    sampling.Initialize();
    ASSERT_TRUE(sampling.cvTextureCache);
    EXPECT_EQ(sampling.LastSampledTexture(), 0);
    int32_t width = 0, height = 0;
    Retained<CMSampleBuffer> first = SolidFrame(1280, 720, 200, 100, 50, 0);
    // This extra reference lets the test watch the image after the sample itself is dropped. While
    // the sampler holds the frame the count is above 1; when it falls to 1, the test is the last
    // owner.
    Retained<CVPixelBuffer> firstImage = Retained<CVPixelBuffer>::Retain(first->GetImageBuffer());
    int64_t texture = sampling.SampleBuffer(first.Get(), &width, &height);
    first = nullptr;
    ASSERT_NE(texture, 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(sampling.LastSampledTexture(), texture);
    GLint now = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &now);
    EXPECT_EQ(GLuint(now), bound);
    std::array<uint8_t, 4> texel = ReadTexel(gl, uint32_t(texture), 640, 360);
    EXPECT_EQ(texel, (std::array<uint8_t, 4>{200, 100, 50, 255}));

    // The second frame releases the first one's texture and image, and flushes the cache.
    int64_t second = sampling.SampleBuffer(SolidFrame(16, 8, 0, 0, 255, 0.1).Get(), &width, &height);
    ASSERT_NE(second, 0);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(firstImage->GetRetainCount(), 1);
    EXPECT_EQ(sampling.cvTextureCache->GetFlushCount(), 1u);
    // GL may hand out a freed name again. If the second texture got the same number as the first,
    // glIsTexture would rightly be true, so the old name is checked only when the two differ.
    if (second != texture)
    {
        EXPECT_FALSE(gl.glIsTexture(GLuint(texture)));
    }
    EXPECT_EQ(ReadTexel(gl, uint32_t(second), 3, 3), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    sampling.Uninitialize();
    EXPECT_FALSE(gl.glIsTexture(GLuint(second)));
    gl.glDeleteTextures(1, &bound);
}

TEST_F(VideoTextureTest, FailedCacheIsReported)
{
    // The capture must exist before Initialize, which prints the first error. Sampling without a
    // cache is then expected to return 0 and print a different code from texture creation, not to
    // crash.
    LogCapture log;
    CVOpenGLESTextureCache::SetCreateFailureForTests(kCVReturnError);
    CMVideoSampling sampling;
    sampling.Initialize();
    EXPECT_FALSE(sampling.cvTextureCache);
    EXPECT_TRUE(log.Contains("Error at CVOpenGLESTextureCacheCreate: -6660"));
    int32_t width = 0, height = 0;
    EXPECT_EQ(sampling.SampleBuffer(SolidFrame(4, 4, 1, 2, 3, 0).Get(), &width, &height), 0);
    EXPECT_TRUE(log.Contains("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"));
}

// Linux has no Metal cache: with Metal selected the cache cannot be made, and the GL name of a
// texture made before is refused with the platform's assertion report.
TEST_F(VideoTextureTest, UnderMetalTheCacheIsNotMadeAndTheGLNameIsRefused)
{
    CMVideoSampling sampling;
    sampling.Initialize();
    int32_t width = 0, height = 0;
    const int64_t texture = sampling.SampleBuffer(SolidFrame(4, 4, 1, 2, 3, 0).Get(), &width, &height);
    ASSERT_NE(texture, 0);
    // The selected API is process-wide. The checks before it is restored are all EXPECT, which
    // carry on after a failure; an ASSERT there could return early and leave the wrong API
    // selected for later tests.
    const int32_t api = GetShellState().renderingAPI;
    GetShellState().renderingAPI = 4;
    LogCapture log;
    EXPECT_FALSE(CreateCVTextureCache());
    EXPECT_TRUE(log.Contains("Error at CVOpenGLESTextureCacheCreate: -6660"));
    EXPECT_EQ(GetGLTextureFromCVTextureCache(sampling.cvTextureCacheTexture.Get()), 0u);
    EXPECT_TRUE(log.Contains("GetGLTextureFromCVTextureCache: Classes/Tolva/CVTextureCache: TolvaSelectedRenderingAPI() != apiMetal"));
    // The name is worked out on each call and not remembered: it reads 0 while the other API is
    // selected, and the same texture is reported again once the API is restored.
    EXPECT_EQ(sampling.LastSampledTexture(), 0);
    GetShellState().renderingAPI = api;
    EXPECT_EQ(sampling.LastSampledTexture(), texture);
    sampling.Uninitialize();
}

TEST_F(VideoTextureTest, AspectChecksAndWholeSecondSeeks)
{
    // The shapes must match closely: 1920x1080 is 1.7778 and 1136x640 is 1.775, and that small gap
    // already fails. Size alone does not matter, as 1280x720 against 1920x1080 passes.
    EXPECT_FALSE(VideoPlayer::CheckScalingModeAspectFill({1920, 1080}, {1136, 640}));
    EXPECT_TRUE(VideoPlayer::CheckScalingModeAspectFill({1920, 1080}, {1920, 1080}));
    EXPECT_TRUE(VideoPlayer::CheckScalingModeAspectFill({1280, 720}, {1920, 1080}));
    EXPECT_FALSE(VideoPlayer::CheckScalingModeAspectFill({1024, 768}, {1920, 1080}));
    // The answer comes from the kind of URL; neither clip is created by this test.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///tmp/a.mp4"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.invalid/a.mp4"));
}

TEST_F(VideoTextureTest, PlaysAClipIntoTextures)
{
    ClipRecipe recipe;
    // At two frames a second, frame i starts at i * 0.5 s: red at 0, green at 0.5, blue at 1.0,
    // white at 1.5 and the last at 2.0. Each colour therefore tells which frame was sampled.
    recipe.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {40, 80, 160}};
    recipe.framesPerSecond = 2; // 2.5 s, so whole-second seeks land inside
    std::string error;
    ASSERT_TRUE(EncodeClip(P("clip.mp4"), recipe, &error)) << error;
    RecordingPlayerDelegate delegate;
    player = VideoPlayer::Create();
    player->SetDelegate(&delegate);
    // With nothing loaded, texture playback is refused by return value.
    EXPECT_FALSE(player->PlayToTexture());
    ASSERT_TRUE(player->LoadVideo("file://" + P("clip.mp4")));
    // Waiting for an error as well ends the pump at once when loading fails; the ReadyToPlay check
    // then fails without using up the full timeout.
    ASSERT_TRUE(PumpMainUntil([&] { return delegate.ready == 1 || !delegate.errors.empty(); }));
    ASSERT_TRUE(player->ReadyToPlay());
    EXPECT_EQ(player->VideoSize(), (geom::Size{64, 48}));
    EXPECT_NEAR(player->DurationSeconds(), 2.5, 0.01);
    ASSERT_TRUE(player->PlayToTexture());
    EXPECT_TRUE(player->IsPlaying());

    // The texture shown is the first sample after the player's time: at 0.25 s the second frame.
    RunLoop::GetMain().AdvanceVirtualTime(0.25);
    int64_t texture = player->CurFrameTexture();
    ASSERT_NE(texture, 0);
    std::array<uint8_t, 4> texel = ReadTexel(gl, uint32_t(texture), 32, 24);
    // Encoding and colour conversion do not keep exact values, hence the margin of 6. Red would
    // give about 255, 0 here, so the frames cannot be confused.
    EXPECT_NEAR(texel[0], 0, 6);
    EXPECT_NEAR(texel[1], 255, 6);
    int32_t read = player->GetSamplesReadForTests();
    // Twice at one time: the same texture, nothing read.
    EXPECT_EQ(player->CurFrameTexture(), texture);
    EXPECT_EQ(player->GetSamplesReadForTests(), read);

    // seekTo: 2.6 seeks to a whole 3 seconds (the end of this clip).
    player->SeekTo(1.4f);
    // 1.4 goes to 1.0, the nearest whole second.
    EXPECT_NEAR(CMTimeGetSeconds(player->GetPlayer()->GetCurrentTime()), 1.0, 1e-6);

    // After an audio route change, a paused player resumes at rate 1 on the next request.
    player->Pause();
    EXPECT_FALSE(player->IsPlaying());
    NotificationCenter::GetDefault().Post(AVAudioSessionRouteChangeNotification);
    EXPECT_TRUE(VideoPlayer::AudioRouteChanged());
    // The request for a texture is itself what restarts playback; no play call is made after the
    // pause.
    player->CurFrameTexture();
    EXPECT_EQ(player->GetPlayer()->GetRate(), 1.0f);

    // A second load reuses the player and replaces its item.
    AVPlayer* first = player->GetPlayer();
    ASSERT_TRUE(player->LoadVideo("file://" + P("clip.mp4")));
    // The item of the first load satisfies this too, so the condition may hold straight away. What
    // it pins down is that the AVPlayer stays the same and no error arrives; the drain and loop
    // pass below let the new load move on.
    ASSERT_TRUE(PumpMainUntil([&] { return player->GetPlayer()->GetCurrentItem() != nullptr && delegate.errors.empty() &&
                                           player->GetPlayer() == first; }));
    WaitForMediaQueues();
    RunLoop::GetMain().RunOnce();
    EXPECT_EQ(player->GetPlayer(), first);
    // The new clip's readiness is told once more.
    ASSERT_TRUE(PumpMainUntil([&] { return delegate.ready == 2; }));
    // Draining the queues and running the loop once more gives a surplus ready callback the chance
    // to arrive before the count is checked to be exactly 2.
    WaitForMediaQueues();
    RunLoop::GetMain().RunOnce();
    EXPECT_EQ(delegate.ready, 2);
    EXPECT_TRUE(player->ReadyToPlay());
    EXPECT_NEAR(player->DurationSeconds(), 2.5, 0.01);

    // The end of the clip reaches the delegate.
    player->PlayVideoPlayer();
    // 3.0 s is longer than the whole 2.5 s clip, so the end is passed wherever playback started.
    RunLoop::GetMain().AdvanceVirtualTime(3.0);
    ASSERT_TRUE(PumpMainUntil([&] { return delegate.finished >= 1; }));
    player->UnloadPlayer();
    EXPECT_FALSE(player->ReadyToPlay());
    EXPECT_EQ(player->CurFrameTexture(), 0);
}

TEST_F(VideoTextureTest, SeekToRoundsToWholeSeconds)
{
    ClipRecipe recipe;
    // Eight frames at two a second give 4 s, so the target of 3 s lies inside the clip and the
    // result comes from rounding 2.6 up, not from stopping at the end.
    recipe.frames = std::vector<ClipColour>(8, ClipColour{9, 9, 9});
    recipe.framesPerSecond = 2; // 4 s
    std::string error;
    ASSERT_TRUE(EncodeClip(P("long.mp4"), recipe, &error)) << error;
    RecordingPlayerDelegate delegate;
    player = VideoPlayer::Create();
    player->SetDelegate(&delegate);
    ASSERT_TRUE(player->LoadVideo(P("long.mp4")));
    ASSERT_TRUE(PumpMainUntil([&] { return delegate.ready == 1; }));
    player->SeekTo(2.6f);
    EXPECT_NEAR(CMTimeGetSeconds(player->GetPlayer()->GetCurrentTime()), 3.0, 1e-6);
}

TEST_F(VideoTextureTest, TextureOutputNeedsAFileURLAndErrorsReachTheDelegate)
{
    RecordingPlayerDelegate delegate;
    player = VideoPlayer::Create();
    player->SetDelegate(&delegate);
    WriteFile("bad.mp4", "not a clip");
    LogCapture log;
    // LoadVideo returns true even for a file that is no clip: the result only says that loading
    // began, and the failure arrives later through the delegate.
    ASSERT_TRUE(player->LoadVideo(P("bad.mp4")));
    ASSERT_TRUE(PumpMainUntil([&] { return !delegate.errors.empty(); }));
    EXPECT_TRUE(log.Contains("[prepareAsset]Error: "));
}

TEST_F(VideoTextureTest, VolumeReachesEveryAudioTrackOnceReady)
{
    ClipRecipe recipe;
    recipe.frames = {{9, 9, 9}, {9, 9, 9}};
    // The two tracks differ in every setting, and having more than one shows whether the volume
    // reaches tracks beyond the first.
    recipe.audioTracks = {ClipAudioRecipe{2, 44100, 440, 0.5, "eng"}, ClipAudioRecipe{1, 22050, 220, 0.5, "fra"}};
    std::string error;
    ASSERT_TRUE(EncodeClip(P("voices.mp4"), recipe, &error)) << error;
    RecordingPlayerDelegate delegate;
    player = VideoPlayer::Create();
    player->SetDelegate(&delegate);
    // Before a load there is no item to carry an audio mix, so the call reports false.
    EXPECT_FALSE(player->SetAudioVolume(0.5f));
    ASSERT_TRUE(player->LoadVideo(P("voices.mp4")));
    ASSERT_TRUE(PumpMainUntil([&] { return delegate.ready == 1 || !delegate.errors.empty(); }));
    ASSERT_TRUE(player->ReadyToPlay());
    ASSERT_TRUE(player->SetAudioVolume(0.25f));

    AVPlayerItem* item = player->GetPlayer()->GetCurrentItem();
    ASSERT_NE(item, nullptr);
    Retained<AVMutableAudioMix> mix = item->GetAudioMix();
    ASSERT_TRUE(mix);
    const std::vector<AVAssetTrack> audio = item->GetAsset()->GetTracksWithMediaType(MediaKind::kAudio);
    ASSERT_EQ(audio.size(), 2u);
    ASSERT_EQ(mix->GetInputParameters().size(), 2u);
    // The mix must hold one entry per audio track, in the asset's order and tied to it by track
    // ID. 0.25 is exact in binary floating point, so plain equality is enough.
    for (size_t i = 0; i < audio.size(); i++)
    {
        EXPECT_EQ(mix->GetInputParameters()[i]->GetTrackID(), audio[i].info.trackID) << i;
        EXPECT_EQ(mix->GetInputParameters()[i]->GetVolume(), 0.25f) << i;
    }
}

namespace
{
// Serves bytes over loopback HTTP, answering the byte ranges the media library asks for.
LoopbackHTTPServer::Response ServeBytes(const std::string& bytes, const LoopbackHTTPServer::Request& request)
{
    const std::string* range = request.Header("Range");
    if (range == nullptr)
        return LoopbackHTTPServer::Plain(200, "OK", bytes, {"Accept-Ranges: bytes"});
    // Only the start of the range is read: "bytes=200-299" parses as 200, because strtoull stops
    // at the dash, and the reply runs to the end of the data. For 1000 bytes that is "bytes
    // 200-999/1000". Text without a number gives 0.
    const size_t equals = range->find('=');
    const size_t from = std::min<size_t>(size_t(std::strtoull(range->c_str() + (equals == std::string::npos ? 0 : equals + 1), nullptr, 10)),
                                         bytes.size());
    // This also catches empty data, where even offset 0 is past the end, and so keeps size() - 1
    // below from wrapping around.
    if (from >= bytes.size())
        return LoopbackHTTPServer::Plain(416, "Range Not Satisfiable", "", {"Content-Range: bytes */" + std::to_string(bytes.size())});
    return LoopbackHTTPServer::Plain(206, "Partial Content", bytes.substr(from),
                                     {"Accept-Ranges: bytes", "Content-Range: bytes " + std::to_string(from) + "-" +
                                                                  std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size())});
}
} // namespace

// Each refusal is printed with its category and reaches the delegate without an error
// object; a clip that plays in a view still plays there when texture output is refused.
TEST_F(VideoTextureTest, ClipsThatCannotPlayOrFeedTexturesAreReportedWithTheirCategory)
{
    ClipRecipe picture;
    picture.frames = {{255, 0, 0}, {0, 255, 0}};
    ClipRecipe soundOnly;
    soundOnly.audioTracks.push_back(ClipAudioRecipe{});
    std::string error;
    ASSERT_TRUE(EncodeClip(P("clip.mp4"), picture, &error)) << error;
    ASSERT_TRUE(EncodeClip(P("sound.mp4"), soundOnly, &error)) << error;
    // Captions only: the media library reads it, but it holds neither picture nor sound.
    WriteFile("captions.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n2\n00:00:01,000 --> 00:00:02,000\nagain\n");
    // The server's handler captures this string by reference, so it has to be declared before the
    // server and thus outlive it.
    const std::string served = ReadFile("clip.mp4");
    LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request& request) { return ServeBytes(served, request); });

    struct Case
    {
        const char* name;
        std::string url;
        bool ready;        // the clip becomes ready to play
        const char* line;  // the console line of the refusal
    };
    // The first case fails while the asset is prepared, so it never becomes ready. The other two
    // become ready and are refused only when texture output is asked for, which is why their lines
    // come from prepareReader.
    const Case cases[] = {
        {"no picture or sound", P("captions.srt"), false, "[prepareAsset]Error: Item cannot be played\n"},
        {"a web clip", server.URL("/clip.mp4"), true, "[prepareReader]Error: non-file url. no video to texture.\n"},
        {"no picture", P("sound.mp4"), true, "[prepareReader]Error: canAddOutput returned false\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingPlayerDelegate delegate;
        player = VideoPlayer::Create();
        player->SetDelegate(&delegate);
        // A fresh capture for each case keeps a line printed by an earlier one from satisfying the
        // check.
        LogCapture log;
        ASSERT_TRUE(player->LoadVideo(c.url));
        ASSERT_TRUE(PumpMainUntil([&] { return delegate.ready == 1 || !delegate.errors.empty(); }));
        if (c.ready)
        {
            ASSERT_TRUE(player->ReadyToPlay());
            // Readiness comes without an error; the one expected below is caused by the
            // PlayToTexture call that follows.
            EXPECT_TRUE(delegate.errors.empty());
            EXPECT_FALSE(player->PlayToTexture());
            EXPECT_EQ(player->CurFrameTexture(), 0);
            EXPECT_TRUE(player->PlayVideoPlayer());
        }
        else
        {
            EXPECT_FALSE(player->ReadyToPlay());
        }
        // Comparing the whole list demands exactly one report, so a second error, for instance
        // from CurFrameTexture after the refusal, would fail the case.
        EXPECT_EQ(delegate.errors, std::vector<std::string>{"(nil)"});
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        // The delegate lives only for this iteration, so the player is unloaded and released, and
        // the queues drained, before it goes out of scope.
        player->UnloadPlayer();
        player = nullptr;
        WaitForMediaQueues();
    }
}
