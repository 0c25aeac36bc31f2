// The displays' OpenGL ES surfaces on Mesa: what a recreation makes again for each change of
// size and parameters (on a bare context), and, with the application controller running the
// real device, frames that reach the shown colour through a smaller or multisampled target,
// the capture at present, rotation and the main screen's size queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apple/EAGLContext.h"
#include "apple/EAGLLayer.h"
#include "apple/UIScreen.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shell/FrameCaptureHook.h"
#include "gles/BlitProgramGLES.h"
#include "gles/FramebufferGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/TextureRecordGLES.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "player/platform/ScreenManager.h"
#include "player/services/PlayerGfxDevice.h"
#include "shell/app/AppControllerTestSupport.h"
#include "shell/display/DisplayManager.h"
#include "shell/display/CVTextureCache.h"
#include "shell/display/DisplaySurface.h"
#include "shell/display/DisplaySurfaceGLES.h"
#include "shell/display/ShellGLES.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "support/LogCapture.h"

namespace
{
// The bytes read from GL are widened to int, so they compare directly with the expected values and
// their tolerance.
struct Pixel
{
    int r = 0, g = 0, b = 0, a = 0;
};

// One pixel of a framebuffer of the current context, read through the back end's cache.
Pixel ReadPixel(uint32_t framebuffer, int32_t x, int32_t y)
{
    // Binding through the back end keeps its cache in step with GL. A direct bind would leave the
    // cache naming a framebuffer that is no longer bound.
    BindFramebufferGLES(1, framebuffer);
    uint8_t rgba[4] = {};
    ShellGL().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A tolerance of 1 per channel absorbs the rounding between the float clear colour and 8-bit
// storage. Alpha is not compared.
void ExpectColor(const Pixel& pixel, int r, int g, int b)
{
    EXPECT_NEAR(pixel.r, r, 1);
    EXPECT_NEAR(pixel.g, g, 1);
    EXPECT_NEAR(pixel.b, b, 1);
}

// Asks GL for the storage's real width instead of trusting the surface's record. The renderbuffer
// stays bound afterwards, and the result is 0 if the query writes nothing.
int32_t RenderbufferWidth(uint32_t renderbuffer)
{
    GLint width = 0;
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ShellGL().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    return width;
}

// ---- Recreation on a bare context (no device: only the native objects)

class SurfaceRecreationTest : public testing::Test
{
protected:
    // Builds a surface by hand from a context, a layer and the API number, with no device behind
    // it. The context has to be current before a recreation makes GL objects.
    void SetUp() override
    {
        context = EAGLContext::Create(EAGLContext::kOpenGLES3);
        if (context == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        ASSERT_TRUE(context->MakeCurrent());
        layer = MakeRetained<CAEAGLLayer>();
        surface = std::make_unique<TolvaDisplaySurfaceGLES>();
        *surface = TolvaDisplaySurfaceGLES{};
        surface->context = context.get();
        surface->layer = layer.Get();
        surface->base.api = apiOpenGLES3;
        // The feature flags are shared by the whole process and the tests overwrite them, so
        // TearDown puts this copy back.
        saved = GetSurfaceFeaturesGLES();
    }
    // GoogleTest runs TearDown after a skipped SetUp too, when there is no context and no surface
    // to release. Otherwise the GL objects go while their context is still current, and the
    // context is cleared last.
    void TearDown() override
    {
        if (context == nullptr)
            return;
        DestroySystemColorBufferGLES(surface.get());
        DestroyTargetColorBufferGLES(surface.get());
        DestroyDepthBufferGLES(surface.get());
        SetSurfaceFeaturesGLES(saved);
        EAGLContext::ClearCurrent();
    }
    // The layer takes its new bounds first, because the shown colour's storage comes from the
    // layer. The result tells which parts were made again, which is what the table test checks.
    SurfaceRecreation Recreate(const RenderingSurfaceParams& params, uint32_t width, uint32_t height)
    {
        layer->SetBoundsSize(geom::Size{double(width), double(height)});
        return RecreateSurfaceGLES(surface.get(), params, width, height);
    }

    // Members are destroyed in reverse order, so the context, declared first, outlives the layer
    // and the surface that point to it or depend on it.
    std::unique_ptr<EAGLContext> context;
    Retained<CAEAGLLayer> layer;
    std::unique_ptr<TolvaDisplaySurfaceGLES> surface;
    SurfaceFeaturesGLES saved;
};

// Sets the four parameters that the table varies and leaves the others at their defaults, so rows
// differ just in what they name.
RenderingSurfaceParams Params(int32_t samples, int32_t width, int32_t height, int32_t noDepthStencil = 0)
{
    RenderingSurfaceParams p;
    p.sampleCount = samples;
    p.renderWidth = width;
    p.renderHeight = height;
    p.noDepthStencil = noDepthStencil;
    return p;
}

// Each row recreates the surface twice from an empty state. The first pass sets the starting
// point; the second is compared with the row's flags, sizes and framebuffers.
TEST_F(SurfaceRecreationTest, EachChangeMakesAgainWhatDependsOnIt)
{
    struct Case
    {
        const char* name;
        // These two flags replace the detected features, so a row's result does not hang on what
        // the driver offers.
        bool msaaSupported;
        bool packedDepthStencil;
        RenderingSurfaceParams first;
        uint32_t firstWidth, firstHeight;
        RenderingSurfaceParams second;
        uint32_t secondWidth, secondHeight;
        // What the second recreation made.
        bool system, target, depth, engine;
        // The record after it.
        uint32_t targetWidth, targetHeight;
        // The count in effect, which can differ from the requested one: 4 requested without
        // multisampling support is recorded as 0.
        int32_t sampleCount;
        bool hasTargetFramebuffer, hasMsaaFramebuffer, hasDepth;
        uint32_t depthFormat;
    };
    // Take the row with a smaller render size. The first pass leaves a 64 by 32 surface without a
    // target. The second asks for 32 by 16, so the target, the depth and the engine surfaces are
    // made, while the system colour stays because the system size is still 64 by 32.
    const Case cases[] = {
        // A render size of 0 or below is the system size: no target, the system framebuffer renders.
        {"render size 0 is the system size", true, true, Params(0, 0, 0), 64, 32, Params(0, -1, -1), 64, 32, false, false, false, false, 64, 32,
         0, false, false, true, kSurfaceDepthFormatDepth24Stencil8},
        {"equal sizes make no target", true, true, Params(0, 64, 32), 64, 32, Params(0, 64, 32), 64, 32, false, false, false, false, 64, 32, 0,
         false, false, true, kSurfaceDepthFormatDepth24Stencil8},
        {"a smaller render size makes a target", true, true, Params(0, 0, 0), 64, 32, Params(0, 32, 16), 64, 32, false, true, true, true, 32,
         16, 0, true, false, true, kSurfaceDepthFormatDepth24Stencil8},
        {"without multisampling the sample count is 0", false, true, Params(0, 0, 0), 64, 32, Params(4, 0, 0), 64, 32, false, false, false,
         false, 64, 32, 0, false, false, true, kSurfaceDepthFormatDepth24Stencil8},
        {"four samples make a multisample framebuffer", true, true, Params(0, 0, 0), 64, 32, Params(4, 0, 0), 64, 32, false, true, true, true,
         64, 32, 4, false, true, true, kSurfaceDepthFormatDepth24Stencil8},
        {"only no-depth-stencil: only the depth", true, true, Params(0, 32, 16), 64, 32, Params(0, 32, 16, 1), 64, 32, false, false, true, true,
         32, 16, 0, true, false, false, 0},
        {"a new system size makes everything again", true, true, Params(0, 0, 0), 64, 32, Params(0, 0, 0), 32, 64, true, true, true, true, 32,
         64, 0, false, false, true, kSurfaceDepthFormatDepth24Stencil8},
        {"without packed depth-stencil a 24-bit depth", true, false, Params(0, 0, 0), 64, 32, Params(0, 16, 16), 64, 32, false, true, true,
         true, 16, 16, 0, true, false, true, kSurfaceDepthFormatDepth24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old objects go before the record is reset. Resetting first would lose their GL names
        // and leak them into the next row.
        DestroySystemColorBufferGLES(surface.get());
        DestroyTargetColorBufferGLES(surface.get());
        DestroyDepthBufferGLES(surface.get());
        *surface = TolvaDisplaySurfaceGLES{};
        surface->context = context.get();
        surface->layer = layer.Get();
        surface->base.api = apiOpenGLES3;
        SetSurfaceFeaturesGLES(SurfaceFeaturesGLES{true, c.msaaSupported, c.packedDepthStencil});

        const SurfaceRecreation first = Recreate(c.first, c.firstWidth, c.firstHeight);
        // On an empty record the first pass must make the system colour and the engine surfaces,
        // whatever the parameters are.
        EXPECT_TRUE(first.systemColor && first.engineSurfaces);
        // The names after the first pass show later whether a part reported as kept really is the
        // same object.
        const uint32_t systemBefore = surface->systemColorRenderbuffer;
        const uint32_t targetBefore = surface->targetColorTexture;
        const SurfaceRecreation second = Recreate(c.second, c.secondWidth, c.secondHeight);
        EXPECT_EQ(second.systemColor, c.system);
        EXPECT_EQ(second.targetColor, c.target);
        EXPECT_EQ(second.depth, c.depth);
        EXPECT_EQ(second.engineSurfaces, c.engine);
        // Only the kept case is compared by name. GL may hand out a deleted name again, so an
        // equal name would not prove that nothing was made.
        if (!c.system)
        {
            EXPECT_EQ(surface->systemColorRenderbuffer, systemBefore);
        }
        if (!c.target)
        {
            EXPECT_EQ(surface->targetColorTexture, targetBefore);
        }

        const TolvaDisplaySurfaceBase& base = surface->base;
        // The system size follows the arguments of the second pass, while the target size follows
        // its parameters: with 16 by 16 asked for on a 64 by 32 layer the two differ.
        EXPECT_EQ(base.systemWidth, c.secondWidth);
        EXPECT_EQ(base.systemHeight, c.secondHeight);
        EXPECT_EQ(base.targetWidth, c.targetWidth);
        EXPECT_EQ(base.targetHeight, c.targetHeight);
        EXPECT_EQ(base.sampleCount, c.sampleCount);
        // The two framebuffers are independent. A smaller render size gives a target framebuffer,
        // and four samples at the system size give just the multisample one.
        EXPECT_EQ(surface->targetFramebuffer != 0, c.hasTargetFramebuffer);
        EXPECT_EQ(surface->msaaFramebuffer != 0, c.hasMsaaFramebuffer);
        EXPECT_EQ(surface->depthRenderbuffer != 0, c.hasDepth);
        // Without a depth buffer the row has no format to expect, so the field is left unchecked.
        if (c.hasDepth)
        {
            EXPECT_EQ(surface->depthFormat, c.depthFormat);
        }
        EXPECT_EQ(surface->colorFormat, kSurfaceColorFormatRGBA8);
        // The shown colour is the layer's storage at the system size.
        EXPECT_EQ(RenderbufferWidth(surface->systemColorRenderbuffer), int32_t(c.secondWidth));
        EXPECT_TRUE(layer->IsOpaque());
    }
}

TEST_F(SurfaceRecreationTest, InitRenderingUnderAnotherApiFailsItsAssertion)
{
    // Starts from the default flags, so the check for no multisampling in the loop shows that the
    // refused calls set nothing.
    SetSurfaceFeaturesGLES(SurfaceFeaturesGLES{});
    // One value below and one above the accepted pair 2 and 3.
    for (int32_t api : {0, 4})
    {
        GetShellState().renderingAPI = api;
        LogCapture log;
        InitRenderingGLES();
        EXPECT_TRUE(log.Contains("api == apiOpenGLES2 || api == apiOpenGLES3")) << api;
        EXPECT_FALSE(GetSurfaceFeaturesGLES().msaaSupported);
    }
    // With an accepted API the same call fills in the features from the context that SetUp made
    // current.
    GetShellState().renderingAPI = 3;
    InitRenderingGLES();
    EXPECT_TRUE(GetSurfaceFeaturesGLES().msaaSupported && GetSurfaceFeaturesGLES().discardSupported &&
                GetSurfaceFeaturesGLES().packedDepthStencilSupported);
    // The shell state outlives this test, so the API goes back to 0 for the tests that follow.
    GetShellState().renderingAPI = 0;
}

// ---- The controller with the real device

class DeviceEngine : public RecordingEngine
{
public:
    // Makes the real device where the recording engine has none. The kept pointer tells SetUp that
    // graphics started, and tells TearDown whether there is a device to destroy.
    void GraphicsStartup() override { device = InitializeGfxDevice(); }
    GfxDevice* device = nullptr;
};

// Reads what the present step binds when a capture is pending.
class ReadingCaptureHook : public FrameCaptureHook
{
public:
    // The flag stays as the test set it, so each present is captured until the test clears it.
    bool IsFrameCapturePending() override { return pending; }
    // Counts the call first, so a capture whose read-back fails is still counted. With no
    // read-back function installed, or one that fails, read is false and the pixels must not be
    // used.
    void CaptureFrame() override
    {
        ++captures;
        FrameReadBackFunction readBack = GetFrameReadBack();
        read = readBack != nullptr && readBack(pixels);
    }
    bool pending = true;
    int captures = 0;
    bool read = false;
    CapturedFramePixels pixels;
};

// Launches the application through the controller with a real OpenGL ES 3 device and hands the
// tests the main display's connection and surface. Tests draw with RenderFrame, change the surface
// with RecreateMain, and read the result from GL or from a capture.
class DisplaySurfaceDeviceTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        // This context serves just to find out whether the machine has OpenGL ES 3. It is released
        // before the launch, which makes its own contexts.
        std::unique_ptr<EAGLContext> probe = EAGLContext::Create(EAGLContext::kOpenGLES3);
        if (probe == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        probe.reset();
        // The wanted API and the engine must be in place before the launch, since the launch is
        // what starts graphics through them.
        deviceEngine.wantedApis = {3};
        SetShellEngine(&deviceEngine);
        LaunchAndStart();
        ASSERT_NE(deviceEngine.device, nullptr);
        main = DisplayManager::Instance().GetMainDisplay();
        ASSERT_NE(main, nullptr);
        surface = main->GetSurfaceGLES();
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override
    {
        // A capture hook is a local of a test's body and is gone by now, so its pointer is dropped
        // before any other step of the shut-down.
        SetFrameCaptureHook(nullptr);
        // The device is null when SetUp skipped the test or graphics did not start; then there is
        // nothing of the device to release.
        if (deviceEngine.device != nullptr)
        {
            // The screen's blit texture is an object the player's shut-down destroys with all the
            // others; a test made one with its first present, and it goes before its screen does.
            if (LowerResBlitTexture* blit = GetScreenManager().GetLowerResBlitTexture())
                DestroySingleObject(blit);
            // The engine surfaces and the copy program belong to the device's GL state, so both go
            // while the device still exists.
            TolvaDestroyDisplaysEngineSurfaces();
            DestroyBlitProgramGLES();
            DestroyGfxDevice();
        }
        SetFrameReadBack(nullptr);
        AppControllerTest::TearDown();
        // The context is cleared after the base fixture's shut-down, so that shut-down still runs
        // with it current.
        EAGLContext::ClearCurrent();
    }

    // One frame: the back buffer cleared to the colour, then presented.
    void RenderFrame(int r, int g, int b)
    {
        // The clear has to come between BeginFrame and EndFrame, and the present after both.
        // Drawing is a plain clear, so any pixel of the frame can stand for all of them.
        PlayerGfxDevice& device = GetPlayerGfxDevice();
        device.BeginFrame();
        // GL takes channels from 0 to 1: 160 becomes about 0.627 and comes back as 160, give or
        // take the 1 that ExpectColor allows. Alpha is fixed at opaque.
        const float color[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
        ClearActiveTargetColor(color);
        device.EndFrame();
        device.PresentFrame(-1);
    }

    // The main surface made again with the parameters, as the view does.
    void RecreateMain(const RenderingSurfaceParams& params)
    {
        // The engine buffers are read from the surface after the recreation, because it may have
        // replaced them. Handing over earlier pointers would leave the engine with the old pair.
        main->RecreateSurface(params);
        OnMainSurfaceRecreated(surface->base.engineColorBuffer, surface->base.engineDepthBuffer);
    }

    // The shell holds this object's address from SetUp on, so it is a member and not a local. The
    // two pointers below are borrowed from the display manager's connection.
    DeviceEngine deviceEngine;
    DisplayConnection* main = nullptr;
    TolvaDisplaySurfaceGLES* surface = nullptr;
};

TEST_F(DisplaySurfaceDeviceTest, GraphicsStartMakesTheMainSurfaceOnItsOwnSharedContext)
{
    EXPECT_EQ(surface->base.api, apiOpenGLES3);
    EXPECT_EQ(surface->base.captureReady, 1);
    EXPECT_NE(surface->systemFramebuffer, 0u);
    // The null checks give the two comparisons below their meaning: without them, two null
    // pointers would also compare equal.
    EXPECT_NE(surface->base.engineColorBuffer, nullptr);
    EXPECT_NE(surface->base.engineDepthBuffer, nullptr);
    EXPECT_EQ(TolvaGetMainDisplayColorBuffer(), surface->base.engineColorBuffer);
    EXPECT_EQ(TolvaGetMainDisplayDepthBuffer(), surface->base.engineDepthBuffer);
    // Its own context, sharing the selected one's objects, current for the device.
    EXPECT_NE(surface->context, TolvaGetMainEAGLContext());
    EXPECT_EQ(surface->context->GetShareContext(), TolvaGetMainEAGLContext());
    EXPECT_EQ(TolvaMainDisplayContextGLES(), surface->context);
    EXPECT_EQ(EAGLContext::GetCurrent(), surface->context);
    // The engine renders at the view's size in pixels.
    EXPECT_EQ(GetScreenState().screenWidth, int32_t(surface->base.targetWidth));
    EXPECT_EQ(GetScreenState().screenHeight, int32_t(surface->base.targetHeight));
}

TEST_F(DisplaySurfaceDeviceTest, APresentShowsTheClearedFrameAndCapturesItWhenPending)
{
    ReadingCaptureHook hook;
    SetFrameCaptureHook(&hook);
    // The launch may already have shown frames, so the test counts from here and expects exactly
    // one more.
    const uint64_t shownBefore = surface->layer->GetPresentedFrameCount();
    RenderFrame(30, 160, 220);
    EXPECT_EQ(surface->layer->GetPresentedFrameCount(), shownBefore + 1);
    ASSERT_EQ(hook.captures, 1);
    ASSERT_TRUE(hook.read);
    // The launch surface renders at the system size, so the captured frame has that size too.
    EXPECT_EQ(hook.pixels.width, int32_t(surface->base.systemWidth));
    EXPECT_EQ(hook.pixels.height, int32_t(surface->base.systemHeight));
    // Stops the test before the first pixel's four bytes are indexed in a buffer that is too
    // short.
    ASSERT_GE(hook.pixels.rgba.size(), 4u);
    ExpectColor(Pixel{hook.pixels.rgba[0], hook.pixels.rgba[1], hook.pixels.rgba[2], hook.pixels.rgba[3]}, 30, 160, 220);
    ExpectColor(ReadPixel(surface->systemFramebuffer, 3, 3), 30, 160, 220);

    // Nothing pending: nothing read.
    hook.pending = false;
    // This frame is presented as before; the count staying at 1 shows that the hook was asked and
    // not called.
    RenderFrame(0, 0, 0);
    EXPECT_EQ(hook.captures, 1);
}

TEST_F(DisplaySurfaceDeviceTest, ASmallerOrMultisampledTargetReachesTheShownColour)
{
    // Read once for all rows: they change the rendering size, while the system size stays as it
    // is.
    const int32_t width = int32_t(surface->base.systemWidth), height = int32_t(surface->base.systemHeight);
    struct Case
    {
        const char* name;
        int32_t samples, renderWidth, renderHeight;
        int r, g, b;
        // The target's storage through the texture cache; whether making the cache fails.
        bool useTextureCache = false, cacheFails = false;
    };
    // Each row has a colour of its own, so a frame left over from the row before cannot pass. A
    // render size of 0 means the system size.
    const Case cases[] = {
        {"half-size target", 0, width / 2, height / 2, 250, 20, 60},
        {"four samples at the system size", 4, 0, 0, 10, 200, 40},
        {"four samples into a half-size target", 4, width / 2, height / 2, 90, 90, 250},
        {"a pixel buffer's texture as the target at the system size", 0, 0, 0, 30, 140, 220, true},
        {"a half-size pixel buffer target", 0, width / 2, height / 2, 200, 120, 10, true},
        {"a failed cache makes a plain target", 0, 0, 0, 60, 60, 160, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingSurfaceParams params;
        params.sampleCount = c.samples;
        params.renderWidth = c.renderWidth;
        params.renderHeight = c.renderHeight;
        params.useTextureCache = c.useTextureCache ? 1 : 0;
        // The failure is set for this one recreation and taken back right after it, so later rows
        // make their caches normally.
        CVOpenGLESTextureCache::SetCreateFailureForTests(c.cacheFails ? kCVReturnError : 0);
        {
            // The capture ends with this block, so only messages from the recreation are searched.
            // The error must be there in the failing row and absent in the others.
            LogCapture log;
            RecreateMain(params);
            EXPECT_EQ(log.Contains("Error at CVOpenGLESTextureCacheCreate: -6660"), c.cacheFails);
        }
        CVOpenGLESTextureCache::SetCreateFailureForTests(0);
        // The three cache objects exist together or not at all. In the failing row all of them
        // must be null although the cache was asked for.
        const bool fromCache = c.useTextureCache && !c.cacheFails;
        EXPECT_EQ(surface->base.textureCache != nullptr, fromCache);
        EXPECT_EQ(surface->base.pixelBuffer != nullptr, fromCache);
        EXPECT_EQ(surface->base.textureCacheTexture != nullptr, fromCache);
        if (fromCache)
        {
            EXPECT_EQ(surface->targetColorTexture,
                      GetGLTextureFromCVTextureCache(static_cast<CVOpenGLESTexture*>(surface->base.textureCacheTexture)));
        }
        EXPECT_EQ(surface->msaaFramebuffer != 0, c.samples > 1);
        // Asking for the cache gives a separate target even at the system size, and even when the
        // cache fails. Four samples at the system size give none.
        EXPECT_EQ(surface->targetFramebuffer != 0, c.renderWidth > 0 || c.useTextureCache);
        // A resolve buffer of its own is needed just when both apply: samples to resolve and a
        // target that is not the shown colour. Only the row with four samples and half size has
        // it.
        EXPECT_EQ(surface->resolvedColorBuffer != nullptr, c.samples > 1 && c.renderWidth > 0);
        // The engine has to see the rendering size, so a half-size row reports half the width.
        EXPECT_EQ(GetScreenState().screenWidth, c.renderWidth > 0 ? c.renderWidth : width);
        // The target is cleared, then resolved and copied: the whole shown colour has it. A
        // pending capture reads the target (resolved) at the rendering size.
        ReadingCaptureHook hook;
        SetFrameCaptureHook(&hook);
        RenderFrame(c.r, c.g, c.b);
        // The hook ends with this pass of the loop, so it is removed before the checks, one of
        // which can leave the test early.
        SetFrameCaptureHook(nullptr);
        ASSERT_TRUE(hook.read);
        // The capture is taken at the target's size, before the stretch to the screen. The two
        // reads after it look at the stretched copy.
        EXPECT_EQ(hook.pixels.width, int32_t(surface->base.targetWidth));
        EXPECT_EQ(hook.pixels.height, int32_t(surface->base.targetHeight));
        ExpectColor(Pixel{hook.pixels.rgba[0], hook.pixels.rgba[1], hook.pixels.rgba[2], hook.pixels.rgba[3]}, c.r, c.g, c.b);
        ExpectColor(ReadPixel(surface->systemFramebuffer, 1, 1), c.r, c.g, c.b);
        // The two points sit near opposite corners. A half-size frame copied without stretching
        // would cover the first and miss this one.
        ExpectColor(ReadPixel(surface->systemFramebuffer, width - 2, height - 2), c.r, c.g, c.b);
    }
}

TEST_F(DisplaySurfaceDeviceTest, RotatingRebuildsTheSurfacesAndTheEngineSeesTheNewSize)
{
    // Copied by value, because the recreation below overwrites these fields in place.
    const uint32_t width = surface->base.systemWidth, height = surface->base.systemHeight;
    TolvaView* view = controller->GetTolvaView();
    ASSERT_NE(view, nullptr);
    const geom::Rect bounds = view->GetBounds();
    // Swapping width and height imitates a rotation. The layout then runs with the new bounds
    // before the controller is asked to recreate the surface.
    view->SetBounds(geom::Rect{bounds.origin, geom::Size{bounds.size.height, bounds.size.width}});
    view->LayoutSubviews();
    controller->RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(surface->base.systemWidth, height);
    EXPECT_EQ(surface->base.systemHeight, width);
    EXPECT_EQ(RenderbufferWidth(surface->systemColorRenderbuffer), int32_t(height));
    EXPECT_EQ(GetScreenState().screenWidth, int32_t(height));
    EXPECT_EQ(GetScreenState().screenHeight, int32_t(width));
    RenderFrame(120, 5, 5);
    // The last pixel of the rotated surface. If 1334 by 750 becomes 750 by 1334, this is row 1333,
    // which the old storage did not have.
    ExpectColor(ReadPixel(surface->systemFramebuffer, int32_t(height) - 1, int32_t(width) - 1), 120, 5, 5);
}

TEST_F(DisplaySurfaceDeviceTest, MainScreenSizeQueriesAnswerItsSurfaceWithoutAnotherView)
{
    RenderingSurfaceParams params;
    // A rendering size unlike the system size makes the two queries tell apart: the first must
    // answer the system size, the second 100 by 50.
    params.renderWidth = 100;
    params.renderHeight = 50;
    RecreateMain(params);
    // Both pointers are compared after the queries. For the main screen, answering a size must not
    // build a second view or window.
    UIView* viewBefore = main->GetView();
    UIWindow* windowBefore = main->GetWindow();
    int32_t width = 0, height = 0;
    TolvaGetDisplaySystemSize(UIScreen::GetMainScreen(), &width, &height);
    EXPECT_EQ(width, int32_t(surface->base.systemWidth));
    EXPECT_EQ(height, int32_t(surface->base.systemHeight));
    TolvaActivateDisplay(UIScreen::GetMainScreen(), &width, &height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(main->GetView(), viewBefore);
    EXPECT_EQ(main->GetWindow(), windowBefore);
    EXPECT_EQ(main->GetSurfaceGLES(), surface);

    // Each recreation clears the size-published mark: the engine's record follows.
    ASSERT_NE(GetDisplayRecord(0), nullptr);
    EXPECT_EQ(GetDisplayRecord(0)->renderingWidth, 100);
    params.renderWidth = 80;
    params.renderHeight = 40;
    // The record already holds 100, so reading 80 by 40 afterwards shows that it is refreshed and
    // not filled in just once.
    RecreateMain(params);
    EXPECT_EQ(GetDisplayRecord(0)->renderingWidth, 80);
    EXPECT_EQ(GetDisplayRecord(0)->renderingHeight, 40);
}
} // namespace

namespace
{
TEST_F(DisplaySurfaceDeviceTest, ASecondaryDisplayGetsItsSurfaceOnFirstRequestAndPresentsWithTheMain)
{
    Retained<UIScreen> external = UIScreen::Connect(1280, 720, 2);
    DisplayManager::Instance().UpdateDisplayListInTolva();
    DisplayConnection* connection = DisplayManager::Instance().GetDisplay(external.Get());
    ASSERT_NE(connection, nullptr);
    // Connecting a screen and updating the list make no surface. The record request that follows
    // does, as the non-null surface after it shows.
    EXPECT_EQ(connection->GetSurface(), nullptr);

    DisplayRecord* record = GetDisplayRecord(1);
    ASSERT_NE(record, nullptr);
    TolvaDisplaySurfaceGLES* secondary = connection->GetSurfaceGLES();
    ASSERT_NE(secondary, nullptr);
    EXPECT_NE(secondary->context, surface->context);
    // Both displays have contexts of their own, made from the same share context, so objects of
    // one can be used in the other.
    EXPECT_EQ(secondary->context->GetShareContext(), surface->context->GetShareContext());
    EXPECT_NE(secondary->systemFramebuffer, 0u);
    EXPECT_EQ(record->renderingWidth, int32_t(secondary->base.targetWidth));
    EXPECT_EQ(record->renderingHeight, int32_t(secondary->base.targetHeight));
    // The main display's context is current again for the engine.
    EXPECT_EQ(EAGLContext::GetCurrent(), surface->context);

    const uint64_t shown = secondary->layer->GetPresentedFrameCount();
    // The frame is drawn for the main display, yet the secondary layer's count grows by one as
    // well: one present shows all the active displays.
    RenderFrame(40, 40, 40);
    EXPECT_EQ(secondary->layer->GetPresentedFrameCount(), shown + 1);

    // A requested resolution takes effect at the end of the display's next present.
    connection->RequestRenderingResolution(geom::Size{320, 180});
    // This frame is still shown with the old surface; the 320 by 180 target exists once the
    // present returns. The next frame is the first one drawn with it.
    RenderFrame(40, 40, 40);
    EXPECT_EQ(secondary->base.targetWidth, 320u);
    EXPECT_EQ(secondary->base.targetHeight, 180u);
    EXPECT_NE(secondary->targetFramebuffer, 0u);
    EXPECT_FALSE(connection->NeedsSurfaceRecreation());
    RenderFrame(60, 70, 80);
    // Presenting the secondary display switches contexts, so the main display's context must be
    // current again once the frame is done.
    EXPECT_EQ(EAGLContext::GetCurrent(), surface->context);

    // A requested (0, 0) renders at the system size again.
    connection->RequestRenderingResolution(geom::Size{0, 0});
    RenderFrame(40, 40, 40);
    EXPECT_EQ(secondary->base.targetWidth, secondary->base.systemWidth);
    EXPECT_EQ(secondary->base.targetHeight, secondary->base.systemHeight);
    EXPECT_FALSE(connection->NeedsSurfaceRecreation());

    // Disconnecting ends the connection with its surface; the main display goes on.
    UIScreen::Disconnect(external.Get());
    EXPECT_EQ(DisplayManager::Instance().GetDisplay(external.Get()), nullptr);
    // A frame after the disconnect shows that the present loop no longer touches the removed
    // surface and still reaches the main screen.
    RenderFrame(5, 6, 7);
    ExpectColor(ReadPixel(surface->systemFramebuffer, 2, 2), 5, 6, 7);
}

TEST_F(DisplaySurfaceDeviceTest, TheBackBufferTextureTakesTheCopiedFramesSizeAndTexture)
{
    // A half-size target: the present copies it to the shown colour through the back-buffer
    // texture.
    RenderingSurfaceParams params;
    params.renderWidth = int32_t(surface->base.systemWidth) / 2;
    params.renderHeight = int32_t(surface->base.systemHeight) / 2;
    RecreateMain(params);
    // Rules out 0 here, so that the later comparison of GL names cannot succeed on two missing
    // textures.
    ASSERT_NE(surface->targetColorTexture, 0u);
    RenderFrame(40, 80, 120);
    const BackBufferTextureRecord& backBuffer = GetBackBufferTexture();
    EXPECT_EQ(backBuffer.width, params.renderWidth);
    EXPECT_EQ(backBuffer.height, params.renderHeight);
    // The texel size is the reciprocal of the copied size, not of the screen's, since the copy
    // samples the half-size target.
    EXPECT_FLOAT_EQ(backBuffer.texelWidth, 1.0f / float(params.renderWidth));
    EXPECT_FLOAT_EQ(backBuffer.texelHeight, 1.0f / float(params.renderHeight));
    // The engine's texture ID is turned into its GL record, which must name the surface's target
    // texture itself and not a copy of it.
    const TextureRecordGLES* bound = FindTextureRecordGLES(backBuffer.textureID);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->glName, surface->targetColorTexture);
    EXPECT_EQ(bound->glTarget, uint32_t(GL_TEXTURE_2D));
    // The screen manager's lower-resolution blit texture is the texture the copy names: its
    // own ID maps to the target, and it has the copied size and texel size.
    LowerResBlitTexture* blitTexture = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(blitTexture, nullptr);
    EXPECT_EQ(backBuffer.textureID, blitTexture->GetTextureID());
    EXPECT_EQ(blitTexture->GetDataWidth(), params.renderWidth);
    EXPECT_EQ(blitTexture->GetDataHeight(), params.renderHeight);
    float texelX = 0.0f, texelY = 0.0f;
    blitTexture->GetTexelSize(texelX, texelY);
    EXPECT_FLOAT_EQ(texelX, 1.0f / float(params.renderWidth));
    EXPECT_FLOAT_EQ(texelY, 1.0f / float(params.renderHeight));

    // A row calls SetBackBufferSize on a fresh record. For a refused row the texel height is a
    // filler that is not compared.
    struct Case
    {
        const char* name;
        int32_t api;
        RenderSurfaceBase* source;
        int32_t width, height;
        bool accepted;
        float texelHeight;
    };
    // For a height of 32 the texel height is 0.03125 on OpenGL ES and -0.03125 on Metal. The Metal
    // rows pass no source, so a null source is accepted there.
    const Case cases[] = {
        {"OpenGL ES", apiOpenGLES3, surface->base.engineColorBuffer, 64, 32, true, 1.0f / 32.0f},
        {"Metal's texel height is negative", apiMetal, nullptr, 64, 32, true, -1.0f / 32.0f},
        {"no width", apiOpenGLES3, surface->base.engineColorBuffer, 0, 32, false, 0.0f},
        {"a negative height", apiMetal, nullptr, 64, -1, false, 0.0f},
        {"a source without a texture", apiOpenGLES3, surface->base.systemDepthBuffer, 64, 32, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BackBufferTextureRecord record;
        // Marks the record: a refused call has to leave the 7 in place, so a half-done change
        // would show.
        record.width = 7;
        LogCapture log;
        EXPECT_EQ(SetBackBufferSize(record, c.api, c.source, c.width, c.height), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(record.width, c.width);
            EXPECT_EQ(record.height, c.height);
            EXPECT_FLOAT_EQ(record.texelWidth, 1.0f / float(c.width));
            EXPECT_FLOAT_EQ(record.texelHeight, c.texelHeight);
        }
        else
        {
            EXPECT_EQ(record.width, 7) << "nothing changes";
        }
        // A refusal for a bad size logs the message once. The source without a texture is refused
        // too, but without this message.
        const bool badSize = c.width < 1 || c.height < 1;
        EXPECT_EQ(log.Count("SetBackBufferSize: the back buffer cannot be " + std::to_string(c.width) + " x " +
                            std::to_string(c.height)),
                  badSize ? 1u : 0u);
        // Only OpenGL ES binds a texture ID.
        EXPECT_EQ(record.textureID.IsValid(), c.accepted && c.api != apiMetal);
        if (record.textureID.IsValid())
        {
            const TextureRecordGLES* texture = FindTextureRecordGLES(record.textureID);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->glName, surface->targetColorTexture);
            // The record ends with this pass, so the ID's entry in the texture table is removed
            // here; nothing else would know the ID afterwards.
            ForgetTextureRecordGLES(record.textureID);
        }
    }
}

TEST_F(DisplaySurfaceDeviceTest, SupportFunctionsAnswerForTheRunningDevice)
{
    EXPECT_TRUE(HasGLESExtension("GL_OES_packed_depth_stencil"));
    EXPECT_FALSE(HasGLESExtension("GL_TOLVA_no_such_extension"));
    // The address belongs to no context, so the call must report failure. The next line shows that
    // a real context is still accepted.
    EXPECT_FALSE(SetCurrentContextGLES(reinterpret_cast<void*>(uintptr_t(0xdeaddeaddeaddeadull))));
    EXPECT_TRUE(SetCurrentContextGLES(surface->context));
    EXPECT_FALSE(BlitProgramConvertsToSRGB()) << "the sample's colour space is not linear";
    // The copy program is built once and kept until it is destroyed.
    BlitProgramGLES* program = GetBlitProgramGLES();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsCreated());
    EXPECT_EQ(GetBlitProgramGLES(), program);
    // Destroying releases the program but keeps the object, so the pointer can still be asked for
    // its state. TearDown destroys it once more.
    DestroyBlitProgramGLES();
    EXPECT_FALSE(program->IsCreated());
}
TEST_F(DisplaySurfaceDeviceTest, BindingTheMainTargetHandsTheSurfacesPendingActionsToTheDevice)
{
    // The test looks into the back end's own framebuffer state, so the running device has to be
    // the OpenGL ES one.
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
    ASSERT_NE(device, nullptr);
    RenderSurfaceBase* color = surface->base.engineColorBuffer;
    RenderSurfaceBase* depth = surface->base.engineDepthBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // A discarded frame leaves "don't care" on the pair; the next bind carries it.
    color->storeAction = kGfxRTStoreActionDontCare;
    depth->storeAction = kGfxRTStoreActionDontCare;
    depth->loadAction = kGfxRTLoadActionDontCare;
    TolvaBindMainDisplayRenderTarget();
    // The setup the device holds after the bind. It must name the same two surfaces and carry the
    // actions set on them above.
    const RenderTargetSetup& active = device->CurrentFramebuffers().GetActiveSetup();
    // Checked fatally, because the lines below read the first colour entry.
    ASSERT_EQ(active.colorCount, 1);
    EXPECT_EQ(active.color[0], color);
    EXPECT_EQ(active.depth, depth);
    EXPECT_EQ(active.colorStoreAction[0], kGfxRTStoreActionDontCare);
    EXPECT_EQ(active.depthStoreAction, kGfxRTStoreActionDontCare);
    EXPECT_EQ(active.depthLoadAction, kGfxRTLoadActionDontCare);
    EXPECT_EQ(active.mipLevel, 0);
    EXPECT_EQ(active.cubemapFace, -1);
    // The forced bind acted on the load action at once.
    EXPECT_EQ(depth->loadAction, 0);
}
} // namespace
