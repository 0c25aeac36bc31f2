// The OpenGL ES device on Mesa's headless OpenGL ES: start-up through the shell's context
// glue, frames into a back buffer the test provides, render targets and a second device.
#include <memory>
#include <string>
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/TextureUploadGLES.h"
#include "support/LogCapture.h"

namespace
{
constexpr uint32_t kBackBufferRGBA8 = 8;
constexpr uint32_t kBackBufferD24S8 = 89;
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;

// The shell's context glue over the stand-in context of the suite.
EAGLContext* gDeviceContext = nullptr;
int gPresents = 0;
int gMasterContextAPI = 0;

const GfxShellHooks kContextGlue = {
    [] { return int32_t(kTolvaRenderingAPIOpenGLES3); },
    nullptr,
    [](const GfxDeviceStats&) { ++gPresents; },
    [](int32_t api) {
        gMasterContextAPI = api;
        return gDeviceContext->MakeCurrent();
    },
    [] { return gDeviceContext->MakeCurrent(); },
    [] { EAGLContext::ClearCurrent(); },
    []() -> void* { return EAGLContext::GetCurrent(); },
    [](bool* lost) {
        *lost = false;
        return true;
    },
    [] { return true; },
};

class MesaDeviceTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite() { gDeviceContext = EAGLContext::Create(EAGLContext::kOpenGLES3).release(); }
    static void TearDownTestSuite()
    {
        EAGLContext::ClearCurrent();
        delete gDeviceContext;
        gDeviceContext = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        if (gDeviceContext == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        // The device makes the shell's context current itself.
        EAGLContext::ClearCurrent();
        SetGfxShellHooks(&kContextGlue);
        CreateTextureIdMap();
        gPresents = 0;
    }
    void TearDown() override
    {
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }

    // A back buffer of the test's own: an FBO with colour and depth-stencil renderbuffers.
    struct TestBackBuffer
    {
        GLuint color = 0;
        GLuint depth = 0;
        FramebufferHandleGLES framebuffer;
    };
    TestBackBuffer MakeBackBuffer(GfxDeviceGLES& device)
    {
        GLWrapperGLES& api = device.GetApi();
        const GLEntryPointsGLES& gl = api.gl;
        TestBackBuffer back;
        gl.glGenRenderbuffers(1, &back.color);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, back.color);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl.glGenRenderbuffers(1, &back.depth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, back.depth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        back.framebuffer = api.GenFramebuffer();
        const FramebufferHandleGLES before = api.GetFramebufferBinding(0);
        api.BindFramebuffer(0, back.framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back.color);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, back.depth);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        api.BindFramebuffer(0, before);

        RenderSurfaceGLES color, depth;
        color.width = depth.width = kWidth;
        color.height = depth.height = kHeight;
        color.colorSurface = 1;
        color.renderbuffer = back.color;
        color.format = kBackBufferRGBA8;
        depth.renderbuffer = back.depth;
        depth.format = kBackBufferD24S8;
        device.CurrentFramebuffers().SetBackBuffer(color, depth, back.framebuffer);
        return back;
    }
    // Every pixel of the framebuffer is the colour, within one step.
    void ExpectPixels(GfxDeviceGLES& device, const FramebufferHandleGLES& framebuffer, int32_t width, int32_t height, const uint8_t rgba[4])
    {
        GLWrapperGLES& api = device.GetApi();
        api.BindFramebuffer(1, framebuffer);
        std::vector<uint8_t> pixels(size_t(width * height * 4));
        api.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_NEAR(pixels[i], rgba[i % 4], 1) << "byte " << i;
    }
    static void Destroy(GfxDevice*& device)
    {
        DeleteLabelled(device, kMemGfxDevice);
        device = nullptr;
    }
};

TEST_F(MesaDeviceTest, StartsAtTheShellsLevelAndMeetsTheRequirements)
{
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr) << log.Text();
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    EXPECT_EQ(gMasterContextAPI, 3);
    EXPECT_EQ(gles.GetContextLevel(), 2);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    const std::string handle = std::to_string(int32_t(uint32_t(uintptr_t(gDeviceContext))));
    EXPECT_TRUE(log.Contains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle " +
                             handle + "\n"))
        << log.Text();
    EXPECT_EQ(CheckGPURequirements(GetGraphicsCaps()), core::string());
    EXPECT_EQ(gles.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    Destroy(device);
}

TEST_F(MesaDeviceTest, FramesClearTheBackBufferAndASecondDeviceDoesTheSame)
{
    const struct
    {
        ColorRGBAf color;
        uint8_t expected[4];
    } frames[] = {
        {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), {255, 0, 0, 255}},
        {ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f), {0, 128, 255, 255}},
    };
    for (int run = 0; run < 2; ++run)
    {
        GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(device, nullptr);
        GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
        const TestBackBuffer back = MakeBackBuffer(gles);
        gPresents = 0;
        for (const auto& frame : frames)
        {
            device->BeginFrame();
            EXPECT_TRUE(device->IsInsideFrame());
            device->Clear(1 | 2 | 4, frame.color, 1.0f, 0);
            device->EndFrame();
            device->PresentFrame();
            ExpectPixels(gles, back.framebuffer, kWidth, kHeight, frame.expected);
        }
        EXPECT_EQ(gPresents, 2);
        EXPECT_EQ(gles.CurrentFramebuffers().GetBoundFramebuffer(), back.framebuffer);
        EXPECT_EQ(gles.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        gles.GetApi().gl.glDeleteRenderbuffers(1, &back.color);
        gles.GetApi().gl.glDeleteRenderbuffers(1, &back.depth);
        Destroy(device);
    }
}

TEST_F(MesaDeviceTest, RenderTextureTargetAndItsDestruction)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    GLWrapperGLES& api = gles.GetApi();

    // A texture the device knows by its ID, as a colour target.
    TextureRecordGLES record;
    record.glTarget = GL_TEXTURE_2D;
    record.format = kBackBufferRGBA8;
    record.width = 8;
    record.height = 8;
    record.mipCount = 1;
    record.glName = api.CreateTexture(GL_TEXTURE_2D, kBackBufferRGBA8, 1, 1, 8, 8, 1);
    ASSERT_NE(record.glName, 0u);
    TextureIdMapSet(TextureID(41), intptr_t(&record));
    RenderSurfaceBase* surface = device->AllocRenderSurface(true);
    RenderSurfaceGLES& target = *AsSurfaceGLES(surface);
    target.textureID = TextureID(41);
    target.width = target.height = 8;
    target.format = kBackBufferRGBA8;
    target.dim = kTexDim2D;

    device->BeginFrame();
    GfxRenderTargetSetup setup;
    setup.color[0] = surface;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), surface);
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const FramebufferHandleGLES textureTarget = gles.CurrentFramebuffers().GetBoundFramebuffer();
    ASSERT_NE(textureTarget, back.framebuffer);
    const uint8_t green[4] = {0, 255, 0, 255};
    ExpectPixels(gles, textureTarget, 8, 8, green);

    LogCapture log;
    device->DestroyRenderSurface(surface);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u) << log.Text();
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(gles.CurrentFramebuffers().GetBoundFramebuffer(), back.framebuffer);
    const auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(ResolveGLEntryPoint("glIsFramebuffer"));
    ASSERT_NE(isFramebuffer, nullptr);
    EXPECT_EQ(isFramebuffer(textureTarget.name), GLboolean(GL_FALSE));
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    const uint8_t blue[4] = {0, 0, 255, 255};
    ExpectPixels(gles, back.framebuffer, kWidth, kHeight, blue);
    device->EndFrame();
    api.DeleteTexture(record.glName);
    TextureIdMapRemove(TextureID(41));
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    Destroy(device);
}
} // namespace
