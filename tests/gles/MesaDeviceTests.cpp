// The OpenGL ES device on Mesa's headless OpenGL ES: start-up through the shell's context
// glue, frames into a back buffer the test provides, render targets and a second device.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynamicvbo/GenericDynamicVBO.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GoldenImage.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/TextureUploadGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "support/LogCapture.h"

namespace
{
// These two numbers describe the test back buffer to the device. They must stay in step with the
// GL_RGBA8 and GL_DEPTH24_STENCIL8 storage that MakeBackBuffer allocates, because the device is
// handed plain descriptions of objects it did not create.
constexpr uint32_t kBackBufferRGBA8 = 8;
constexpr uint32_t kBackBufferD24S8 = 89;
// Width and height differ, so swapping them somewhere in a clear, a read or a screenshot does not
// go unnoticed. A full read of this target is 16 * 8 * 4 = 512 bytes.
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;

// The shell's context glue over the stand-in context of the suite.
EAGLContext* gDeviceContext = nullptr;
// The present hook below adds one for each presented frame. SetUp zeroes it, and the two-device
// test zeroes it again in each run, so its expected count is per device and not per test.
int gPresents = 0;
// Holds the API number that the last master context request carried. Nothing resets it between
// tests, so it means something only after the test at hand has created a device.
int gMasterContextAPI = 0;

// The entries are matched to the hook fields by position, so a change in the order of the struct's
// fields has to be followed here. The lambdas capture nothing, which lets them convert to plain
// function pointers; what they share therefore lives in the globals above. The table has static
// lifetime, so the pointer registered in SetUp stays valid for the whole test.
const GfxShellHooks kContextGlue = {
    [] { return int32_t(kTolvaRenderingAPIOpenGLES3); },
    nullptr,
    [](const GfxDeviceStats&) { ++gPresents; },
    [](int32_t api) {
        // No new context is made for the device. The hook makes the suite's one context current
        // and passes its result on, so devices created one after the other share that context, and
        // GL objects left behind by one would still exist for the next.
        gMasterContextAPI = api;
        return gDeviceContext->MakeCurrent();
    },
    [] { return gDeviceContext->MakeCurrent(); },
    [] { EAGLContext::ClearCurrent(); },
    []() -> void* { return EAGLContext::GetCurrent(); },
    [](bool* lost) {
        *lost = false;
        // The frame may go on: the context is reported as not lost, through the out parameter, and
        // the hook answers true.
        return true;
    },
    [] { return true; },
    nullptr,
};

// Base of the fixtures here. The GL context lives for a whole suite, while the hooks and the
// texture ID map live for one test. Each test creates and destroys its own device between SetUp
// and TearDown, because the device reaches its context through those hooks.
class MesaDeviceTest : public FakeGLTest
{
protected:
    // The raw global takes over ownership and TearDownTestSuite deletes it. When no context can be
    // made the pointer stays null, and SetUp turns that into a skip rather than a failure.
    static void SetUpTestSuite() { gDeviceContext = EAGLContext::Create(EAGLContext::kOpenGLES3).release(); }
    static void TearDownTestSuite()
    {
        // The context is unbound before it is deleted, so the thread is not left with a dead
        // context as its current one.
        EAGLContext::ClearCurrent();
        delete gDeviceContext;
        // Derived fixtures run this same pair of functions for their own suites, so the global has
        // to be back to null before the next suite fills it.
        gDeviceContext = nullptr;
    }
    void SetUp() override
    {
        // The base fixture comes up first and, in TearDown, goes down last. The skip below leaves
        // only this function, which is why derived SetUps must ask IsSkipped() before they touch a
        // device.
        FakeGLTest::SetUp();
        if (gDeviceContext == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        // The device makes the shell's context current itself.
        EAGLContext::ClearCurrent();
        // The hooks have to be in place before a test creates its device, since device creation
        // asks them for the API level and the context.
        SetGfxShellHooks(&kContextGlue);
        CreateTextureIdMap();
        gPresents = 0;
    }
    void TearDown() override
    {
        // By this point the test must have destroyed its device: the ID map goes first, then the
        // hooks, then the current context, and all three serve a living device.
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }

    // A back buffer of the test's own: an FBO with colour and depth-stencil renderbuffers.
    struct TestBackBuffer
    {
        // The two renderbuffer names are deleted by DestroyWithBackBuffer. The framebuffer handle
        // is kept so that tests can compare it with the device's bound framebuffer and read pixels
        // from it.
        GLuint color = 0;
        GLuint depth = 0;
        FramebufferHandleGLES framebuffer;
    };
    // Stands in for the window surface that a shell would supply. It creates the storage with
    // direct GL calls, wraps it in a framebuffer, then describes both surfaces to the device. It
    // must run before the first BeginFrame of a test that draws to the back buffer, and the result
    // must reach DestroyWithBackBuffer or be given up with the context.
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
        // GL_FRAMEBUFFER in the attach and status calls names the draw binding, so the new
        // framebuffer has to be bound there while it is assembled. The earlier binding is
        // remembered and put back through the same wrapper, which leaves the device's framebuffer
        // state as it was found.
        const FramebufferHandleGLES before = api.GetFramebufferBinding(0);
        api.BindFramebuffer(0, back.framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back.color);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, back.depth);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        api.BindFramebuffer(0, before);

        // The device learns sizes, formats and names from these descriptions and not from GL.
        // Width, height and format must therefore repeat what the storage calls above used. Both
        // surfaces go in together with the framebuffer that already joins them.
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
        // Slot 1 is the binding that glReadPixels reads from. Using it leaves the draw target
        // alone, so a test can look at pixels in the middle of a frame and go on drawing where it
        // was.
        api.BindFramebuffer(1, framebuffer);
        // RGBA bytes give rows of width * 4 bytes, which already meet GL's default pack alignment
        // of 4. The rows therefore arrive without padding and the vector's size is exact.
        std::vector<uint8_t> pixels(size_t(width * height * 4));
        api.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The assertion leaves this helper and not the calling test. A wrong picture thus reports
        // its first bad byte once, and the test continues to its cleanup. The tolerance of one
        // step covers values such as 0.5, which is 127.5 of 255 and may round either way.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_NEAR(pixels[i], rgba[i % 4], 1) << "byte " << i;
    }
    // Every pixel of the image's region is the colour, within one step.
    static void ExpectImage(const ImageReference& image, const uint8_t rgba[4])
    {
        // Rows are fetched one by one, so nothing here relies on how far apart they lie in memory.
        // The inner loop counts bytes and not pixels: x % 4 picks the channel, so the image must
        // hold four bytes a pixel in RGBA order.
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth() * 4; ++x)
                ASSERT_NEAR(image.GetRowPtr(y)[x], rgba[x % 4], 1) << "row " << y << " byte " << x;
    }
    // Builds a setup with one colour target. Leaving out the depth argument passes a null depth
    // surface, as the copy and blit tests do.
    static RenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        return setup;
    }
    // With texture set, the surface gets a freshly allocated texture ID and can be sampled or
    // copied by that ID. Without it, an empty ID is passed; the multisample test relies on this to
    // get a renderbuffer. The caller owns the surface and must give it to DestroyRenderSurface
    // before the device goes.
    static RenderSurfaceBase* ColorTarget(GfxDevice& device, int32_t width, int32_t height, int32_t samples = 1, bool texture = true)
    {
        return device.CreateRenderColorSurface(texture ? device.AllocateTextureID() : TextureID(), width, height, samples, 1, kTexDim2D, 0, 0);
    }
    // Takes the pointer by reference and clears it, so the caller's variable cannot name a dead
    // device. Fixtures that keep the device as a member test that member for null in their
    // TearDown.
    static void Destroy(GfxDevice*& device)
    {
        DeleteLabelled(device, kMemGfxDevice);
        device = nullptr;
    }
    // The device left no GL error; its test back buffer goes, then the device.
    static void DestroyWithBackBuffer(GfxDevice*& device, const TestBackBuffer& back)
    {
        // The entry points are a reference into the device, so they are good only until Destroy
        // runs; both renderbuffers have to be deleted before that. glGetError hands back an error
        // that has been recorded since the last check, so this one line speaks for all the GL
        // calls the test made after its previous check.
        const GLEntryPointsGLES& gl = static_cast<GfxDeviceGLES&>(*device).GetApi().gl;
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        gl.glDeleteRenderbuffers(1, &back.color);
        gl.glDeleteRenderbuffers(1, &back.depth);
        Destroy(device);
    }
};

// Creates a device and follows the shell's answer through it: the API number reaches the context
// hook, the device settles on its context level, and the creation line in the log names both
// levels and the context.
TEST_F(MesaDeviceTest, StartsAtTheShellsLevelAndMeetsTheRequirements)
{
    // The capture starts before the device is created, because the line looked for below is
    // written during creation.
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr) << log.Text();
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    // The number passed to the hook and the device's own context level are counted on different
    // scales: the same ES 3.0 context is 3 here and 2 on the next line.
    EXPECT_EQ(gMasterContextAPI, 3);
    EXPECT_EQ(gles.GetContextLevel(), 2);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    // The log prints the context pointer cut to its low 32 bits and read as a signed number, so
    // the expected text is built the same way. An address ending in 80000000 in hexadecimal, for
    // example, appears as -2147483648.
    const std::string handle = std::to_string(int32_t(uint32_t(uintptr_t(gDeviceContext))));
    EXPECT_TRUE(log.Contains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle " +
                             handle + "\n"))
        << log.Text();
    // An empty answer means that no requirement was missed; otherwise the mismatch shows the
    // returned text in the failure message.
    EXPECT_EQ(CheckGPURequirements(GetGraphicsCaps()), core::string());
    EXPECT_EQ(gles.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    Destroy(device);
}

// Runs the plain frame cycle twice per device, and the whole of it for two devices in turn. The
// second device starts on the context that the first one used, so state left over from the first
// would show up as a wrong clear, a GL error or a wrong binding.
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
            // Begin, clear, end and present must come in this order. The pixels are read after the
            // present, which works because the present hook merely counts and leaves the test's
            // framebuffer and its contents in place.
            device->BeginFrame();
            EXPECT_TRUE(device->IsInsideFrame());
            device->Clear(1 | 2 | 4, frame.color, 1.0f, 0);
            device->EndFrame();
            device->PresentFrame();
            ExpectPixels(gles, back.framebuffer, kWidth, kHeight, frame.expected);
        }
        // Two frames were presented by this device. The counter was zeroed at the top of the run,
        // so the second run expects 2 as well and not 4.
        EXPECT_EQ(gPresents, 2);
        EXPECT_EQ(gles.CurrentFramebuffers().GetBoundFramebuffer(), back.framebuffer);
        DestroyWithBackBuffer(device, back);
    }
}

// Follows a hand-made render target through its life: set, cleared, then destroyed while it is
// still the active target. The device has to warn, fall back to the back buffer and delete the
// framebuffer it had made for the texture.
TEST_F(MesaDeviceTest, RenderTextureTargetAndItsDestruction)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    GLWrapperGLES& api = gles.GetApi();

    // A texture the device knows by its ID, as a colour target.
    TextureRecordGLES record;
    // The record and the CreateTexture call must tell the same story about format, size and mip
    // count, since the device works from the record when it meets the texture's ID.
    record.glTarget = GL_TEXTURE_2D;
    record.format = kBackBufferRGBA8;
    record.width = 8;
    record.height = 8;
    record.mipCount = 1;
    record.glName = api.CreateTexture(GL_TEXTURE_2D, kBackBufferRGBA8, 1, 1, 8, 8, 1);
    ASSERT_NE(record.glName, 0u);
    // The map keeps the address of a local variable. The entry therefore has to be removed before
    // this function returns, which happens near the end of the test. The ID 41 is picked by hand
    // here and does not come from AllocateTextureID.
    TextureIdMapSet(TextureID(41), intptr_t(&record));
    RenderSurfaceBase* surface = device->AllocRenderSurface(true);
    RenderSurfaceGLES& target = *AsSurfaceGLES(surface);
    // The surface comes empty from AllocRenderSurface, so its description is filled in by hand.
    // The texture ID is what links it to the record, and through that to the GL texture.
    target.textureID = TextureID(41);
    target.width = target.height = 8;
    target.format = kBackBufferRGBA8;
    target.dim = kTexDim2D;

    device->BeginFrame();
    RenderTargetSetup setup;
    setup.color[0] = surface;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), surface);
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // The handle is copied while the target is still bound. It is needed again after the surface
    // is gone, to ask GL whether the framebuffer was deleted as well.
    const FramebufferHandleGLES textureTarget = gles.CurrentFramebuffers().GetBoundFramebuffer();
    ASSERT_NE(textureTarget, back.framebuffer);
    const uint8_t green[4] = {0, 255, 0, 255};
    ExpectPixels(gles, textureTarget, 8, 8, green);

    // Started just before the destruction, so the count of one covers that call and nothing logged
    // earlier.
    LogCapture log;
    device->DestroyRenderSurface(surface);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u) << log.Text();
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(gles.CurrentFramebuffers().GetBoundFramebuffer(), back.framebuffer);
    // The query is looked up by name for this test. GL answers false for a name that was deleted;
    // the name had been bound and drawn to before, so a false answer here cannot simply mean that
    // it was never used.
    const auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(ResolveGLEntryPoint("glIsFramebuffer"));
    ASSERT_NE(isFramebuffer, nullptr);
    EXPECT_EQ(isFramebuffer(textureTarget.name), GLboolean(GL_FALSE));
    // The fallback is proven by drawing and not just by asking: no target is set after the
    // destruction, yet this clear must turn the back buffer blue.
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    const uint8_t blue[4] = {0, 0, 255, 255};
    ExpectPixels(gles, back.framebuffer, kWidth, kHeight, blue);
    device->EndFrame();
    // The test created the GL texture itself, so it deletes it itself and takes the entry out of
    // the map while the record still exists.
    api.DeleteTexture(record.glName);
    TextureIdMapRemove(TextureID(41));
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    Destroy(device);
}

// Reads a cleared 256 x 256 target back into an image, whole and in part, and feeds the whole
// image to the PNG encoder. It also checks that a region reaching past the target is refused
// instead of being cut to fit.
TEST_F(MesaDeviceTest, ARenderTextureClearedReadsBackAndEncodesAsPNG)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    EXPECT_EQ(device->GetDefaultHDRRTFormat(), 2);

    RenderSurfaceBase* color = ColorTarget(*device, 256, 256);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(TextureID(), 256, 256, 1, 1, kTexDim2D, 2, 0);
    // The device is asked for a depth surface without a texture and has to choose the same format
    // that the test back buffer declares as kBackBufferD24S8.
    ASSERT_EQ(AsSurfaceGLES(depth)->format, 89u);
    device->BeginFrame();
    device->SetRenderTargets(Setup(color, depth));
    device->Clear(1 | 2 | 4, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    Image image(256, 256, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 256, 256, 0, 0));
    // The clear colour in bytes: 0.25 * 255 = 63.75 gives 64, 0.5 gives 127.5 and so 128, and 0.75
    // gives 191.25 and so 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    ExpectImage(image, expected);

    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    // The file lands in the test's temporary directory and stays there. The test checks that
    // encoding succeeds and that all the bytes are written; it does not decode the picture again.
    const std::string path = testing::TempDir() + "gles_readback_256.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(png.data(), 1, png.size(), file), png.size());
    std::fclose(file);

    // A sub-region lands at its destination offset; a region past the target is refused.
    Image part(8, 8, kTexFormatRGBA32);
    // The image is cleared to zero first, so bytes outside the copied region can be told from
    // copied ones.
    part.ClearImage(ColorRGBA32(0, 0, 0, 0));
    // Copies the 4 x 4 texels at (10, 10) to (4, 4) of the small image. In row 4, byte 16 is the
    // red of column 4, the first copied pixel, and must be 64. Byte 0 of row 0 lies outside the
    // region and must still be 0.
    ASSERT_TRUE(device->ReadbackImage(part, 10, 10, 4, 4, 4, 4));
    EXPECT_NEAR(part.GetRowPtr(4)[16], 64, 1);
    EXPECT_EQ(part.GetRowPtr(0)[0], 0);
    LogCapture log;
    // Columns 254 to 257 are asked for, but the target ends at column 255.
    EXPECT_FALSE(device->ReadbackImage(part, 254, 0, 4, 4, 0, 0));

    // The back buffer is made the target again before the surfaces are destroyed. Otherwise the
    // device would be destroying its active target, which takes the warning path that the previous
    // test provokes on purpose.
    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->EndFrame();
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    DestroyWithBackBuffer(device, back);
}

// Checks two ways of getting pixels out without drawing: a screenshot of the back buffer, and a
// texture copied into a render target that is then read back.
TEST_F(MesaDeviceTest, ScreenshotsAndTextureCopies)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    device->BeginFrame();
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // The buffer starts as zeros, so it cannot pass for magenta unless the screenshot fills it. In
    // the check below, byte 1 of each pixel is the green channel and the one expected to be 0.
    std::vector<uint8_t> shot(size_t(kWidth * kHeight * 4), 0);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, shot.data()));
    for (size_t i = 0; i < shot.size(); ++i)
        ASSERT_EQ(shot[i], (i % 4 == 1) ? 0 : 255) << i;

    // An RGBA8 texture copied into a render texture reads back equal.
    std::vector<uint8_t> pattern(4 * 4 * 4);
    // The 64 bytes are all different, because 13 is odd and the sequence modulo 256 cannot repeat
    // that soon: 7, 20, 33 and so on up to 254 at index 19, then 11 at index 20. A shifted,
    // swapped or flipped copy therefore cannot match.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 13 + 7);
    TextureUploadDesc upload;
    upload.data = pattern.data();
    upload.dataSize = pattern.size();
    upload.width = upload.height = 4;
    upload.format = 8;
    const TextureID source = device->AllocateTextureID();
    device->UploadTexture2D(source, upload);
    RenderSurfaceBase* destination = ColorTarget(*device, 4, 4);
    // Both sides are named by texture ID. The uploaded texture is not a render target, so its
    // contents are checked through the copy, which can be bound and read.
    device->CopyTexture(source, destination->textureID);
    device->SetRenderTargets(Setup(destination));
    Image image(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    // A row is 4 pixels of 4 bytes, so byte x of row y is pattern[y * 16 + x]. Row 0 of the upload
    // has to come back as row 0 of the readback, with no vertical flip on the way.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(image.GetRowPtr(y)[x], pattern[size_t(y * 16 + x)]) << y << "," << x;

    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->EndFrame();
    device->DestroyRenderSurface(destination);
    device->DeleteTexture(source);
    DestroyWithBackBuffer(device, back);
}

// Takes one colour through three kinds of transfer: a multisample resolve, a grab that changes the
// size and a grab that keeps it. The source is recoloured after the resolve, so the later results
// cannot be leftovers of the green clear.
TEST_F(MesaDeviceTest, MultisampleResolvesAndScaledGrabs)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    device->BeginFrame();

    // Four samples in a renderbuffer resolve into a texture.
    RenderSurfaceBase* multisampled = ColorTarget(*device, 16, 16, 4, false);
    // The surface was asked for without a texture, so it must own a renderbuffer. The next check
    // makes sure that the sample count was not lowered, since with one sample there would be
    // nothing to resolve.
    ASSERT_NE(AsSurfaceGLES(multisampled)->renderbuffer, 0u);
    ASSERT_EQ(multisampled->samples, 4);
    RenderSurfaceBase* resolved = ColorTarget(*device, 16, 16);
    device->SetRenderTargets(Setup(multisampled));
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // GL does not let glReadPixels read a multisampled framebuffer, so the samples are resolved
    // into a texture of the same size first, and that texture is what gets read.
    device->ResolveColorSurface(multisampled, resolved);
    device->SetRenderTargets(Setup(resolved));
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 16, 16, 0, 0));
    const uint8_t green[4] = {0, 255, 0, 255};
    ExpectImage(image, green);

    // A grab into a render texture of another size is drawn scaled.
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    RenderSurfaceBase* small = ColorTarget(*device, 8, 8);
    // The source is the current target, here the resolved texture that was just cleared to blue.
    // Going from 16 x 16 to 8 x 8 cannot be a plain copy, so the grab draws with the blit helper,
    // which the next line expects to have been created.
    device->GrabIntoRenderTexture(small, 0, 0, 16, 16);
    EXPECT_TRUE(gles.CurrentFramebuffers().BlitHelper(*device)->IsCreated());
    device->SetRenderTargets(Setup(small));
    Image grabbed(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(grabbed, 0, 0, 8, 8, 0, 0));
    const uint8_t blue[4] = {0, 0, 255, 255};
    ExpectImage(grabbed, blue);

    // A same-size grab of a region copies it.
    RenderSurfaceBase* same = ColorTarget(*device, 8, 8);
    // The grab reads whatever target is set, so the blue 16 x 16 texture has to be set again after
    // the scaled result was read. The region at (4, 4) measures 8 x 8, the same as its
    // destination.
    device->SetRenderTargets(Setup(resolved));
    device->GrabIntoRenderTexture(same, 4, 4, 8, 8);
    device->SetRenderTargets(Setup(same));
    ASSERT_TRUE(device->ReadbackImage(grabbed, 0, 0, 8, 8, 0, 0));
    ExpectImage(grabbed, blue);

    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->EndFrame();
    for (RenderSurfaceBase* surface : {multisampled, resolved, small, same})
        device->DestroyRenderSurface(surface);
    DestroyWithBackBuffer(device, back);
}

// Uses the blit program directly, with and without conversion to sRGB. Each pass draws the whole 2
// x 2 texture first and then stretches a single texel over the target.
TEST_F(MesaDeviceTest, TheBlitCopiesFourTexelsWholeAndByRectangle)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    const TestBackBuffer back = MakeBackBuffer(gles);
    device->BeginFrame();
    // Red and green form the bottom row, blue and grey the top one. Grey is the texel that tells
    // the two modes apart, because the conversion leaves 0 and 255 unchanged.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 255};
    TextureUploadDesc upload;
    upload.data = texels;
    upload.dataSize = sizeof(texels);
    upload.width = upload.height = 2;
    upload.format = 8;
    const TextureID texture = device->AllocateTextureID();
    device->UploadTexture2D(texture, upload);
    GfxTextureParams point;
    // Without filtering, a target pixel takes the colour of exactly one texel. Blending between
    // neighbours would give values that are in neither table of expected bytes.
    point.filterMode = 0;
    point.wrapU = point.wrapV = point.wrapW = 1;
    device->SetTextureParams(texture, point);
    RenderSurfaceBase* target = ColorTarget(*device, 2, 2);
    // The standard linear to sRGB curve: a straight line near black and a power curve above it.
    // For the grey texel, 128 / 255 is about 0.502, which encodes to about 0.737 and so to 188.
    const auto toSRGB = [](uint8_t value) {
        const double linear = value / 255.0;
        const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
        return uint8_t(std::lround(encoded * 255.0));
    };
    for (bool convert : {false, true})
    {
        BlitProgramGLES blit;
        ASSERT_TRUE(blit.Create(gles.GetApi(), *device, 1, convert));
        device->SetRenderTargets(Setup(target));
        device->SetViewport(RectInt(0, 0, 2, 2));
        // The blit issues its own draw and does not go through DrawBuffers, so the test tells the
        // device first that a draw is coming. The second blit below needs the same call again.
        device->BeforeDrawCall();
        blit.Blit(*device, texture);
        Image image(2, 2, kTexFormatRGBA32);
        ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 2, 2, 0, 0));
        for (int32_t i = 0; i < 16; ++i)
        {
            // Alpha, the fourth byte of each pixel, is never converted. A row holds 2 pixels or 8
            // bytes, so byte i sits in row i / 8 at position i % 8.
            const uint8_t want = i % 4 == 3 || !convert ? texels[i] : toSRGB(texels[i]);
            EXPECT_NEAR(image.GetRowPtr(i / 8)[i % 8], want, 1) << "convert " << convert << " byte " << i;
        }
        // The top-right texel over the whole target.
        device->BeforeDrawCall();
        // The source rectangle is the one texel at column 1, row 1, whose bytes start at 12 in the
        // table. The whole target must turn grey: 128 as it is, or 188 with the conversion.
        blit.BlitRect(*device, 2, 2, texture, RectInt(1, 1, 1, 1), RectInt(0, 0, 2, 2));
        ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 2, 2, 0, 0));
        for (int32_t i = 0; i < 16; ++i)
        {
            const uint8_t source = texels[12 + i % 4];
            const uint8_t want = i % 4 == 3 || !convert ? source : toSRGB(source);
            EXPECT_NEAR(image.GetRowPtr(i / 8)[i % 8], want, 1) << "convert " << convert << " rect byte " << i;
        }
        // The program object is local to the loop pass, and its GL objects are released here while
        // the device and its API wrapper still exist.
        blit.Destroy();
    }
    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->EndFrame();
    device->DestroyRenderSurface(target);
    device->DeleteTexture(texture);
    DestroyWithBackBuffer(device, back);
}

// Asks the device for programs by type number. The type that the capabilities list is compiled,
// the one they deny is turned down, and the creation hook is gone once the device is.
TEST_F(MesaDeviceTest, TheDeviceMakesGlslProgramsOfItsContextsTypesWhileItLives)
{
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr) << log.Text();
    EXPECT_TRUE(GetGraphicsCaps().SupportsGlslProgramType(4));
    EXPECT_FALSE(GetGraphicsCaps().SupportsGlslProgramType(6));
    // One text carries both stages, each inside its own #ifdef, so a single creation call yields
    // the complete program. The length is passed along explicitly.
    const std::string text = "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    {
        GpuProgramCreationParams params;
        GpuProgram* program = device->CreateGpuProgram(4, bytes, text.size(), params);
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->IsUsable()) << log.Text();
        // The one object answers for all stages. This is why SetShaders further down places it on
        // the vertex stage alone and still gets a fragment shader.
        EXPECT_EQ(program->m_BackendValue, GlslGpuProgramGLES::kAllStages);
        EXPECT_EQ(params.reserved, 1);
        EXPECT_NE(static_cast<GlslGpuProgramGLES*>(program)->GetCurrentVariant()->program, 0u);
        // Programs are handed back to the device that made them, before that device is destroyed.
        device->DestroyGpuProgram(program);
    }
    {
        // A desktop type is not this context's.
        GpuProgramCreationParams params;
        EXPECT_EQ(device->CreateGpuProgram(6, bytes, text.size(), params), nullptr);
    }
    EXPECT_EQ(static_cast<GfxDeviceGLES*>(device)->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    Destroy(device);
    // A hook left in place would still lead to the destroyed device when the next program is
    // created.
    EXPECT_EQ(GetGpuProgramCreationHooks().createGlsl, nullptr);
}

// Draws through the device as a shader pass makes them: a GLSL program set with values
// prepared from property sheets and the device's built-in matrices, a sheet's values on top,
// then DrawBuffers into a 32 x 32 render texture.
class MesaDrawTest : public MesaDeviceTest
{
protected:
    // With the 4 x 4 unit view set up below, 32 pixels make 8 pixels a unit. The probe positions
    // in the tests depend on this size, and so do the golden images.
    static constexpr int32_t kSize = 32;
    static void SetUpTestSuite()
    {
        MesaDeviceTest::SetUpTestSuite();
        // The tests turn uniform names into property IDs, and the registry has to exist before the
        // first such lookup. It lives for the whole suite and is taken down before the GL context.
        InitializePropertyNameRegistry();
    }
    static void TearDownTestSuite()
    {
        CleanupPropertyNameRegistry();
        MesaDeviceTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // would go on to create a device without hooks or context.
        if (IsSkipped())
            return;
        device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(device, nullptr);
        gles = static_cast<GfxDeviceGLES*>(device);
        back = MakeBackBuffer(*gles);
        device->BeginFrame();
        target = ColorTarget(*device, kSize, kSize);
        device->SetRenderTargets(Setup(target));
        device->SetViewport(RectInt(0, 0, kSize, kSize));
        // Neither depth nor winding may decide what is visible here: depth writes are off and
        // nothing is culled, so the vertex order of a test's triangles does not matter.
        GfxDepthState noDepth;
        noDepth.depthWrite = false;
        noDepth.depthFunc = 8;
        device->SetDepthState(device->CreateDepthState(noDepth));
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(noCull));
        device->Clear(1 | 2 | 4, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // The built-in matrices: the camera half a unit to the left, a 4 x 4 view.
        Matrix4x4f view, projection;
        // The view moves the world half a unit to the right, and the projection spans -2 to 2. A
        // world x therefore lands at column (x + 2.5) * 8 and a world y at row 32 - (y + 2) * 8
        // from the top. For example, x = -1.5 lands at column 8.
        view.SetTranslate(Vector3f(0.5f, 0.0f, 0.0f));
        projection.SetOrtho(-2.0f, 2.0f, -2.0f, 2.0f, -1.0f, 1.0f);
        device->SetViewMatrix(view);
        device->SetProjectionMatrix(projection);
    }
    void TearDown() override
    {
        // The device is null when the test was skipped or its creation failed, and then there is
        // nothing to undo. Otherwise the order matters: programs first, then the target is unbound
        // before it is destroyed, then the back buffer and the device. The base TearDown follows,
        // because it removes the hooks.
        if (device != nullptr)
        {
            for (GpuProgram* program : programs)
                device->DestroyGpuProgram(program);
            device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
            device->EndFrame();
            device->DestroyRenderSurface(target);
            DestroyWithBackBuffer(device, back);
        }
        MesaDeviceTest::TearDown();
    }
    // Compiles a program of the type that the device supports and notes it for TearDown, so
    // callers must not destroy it. The caller's params receive the parameter set that SetShaders
    // needs, and have to be kept until the last such call. A null result has already been reported
    // as a failure.
    GlslGpuProgramGLES* MakeProgram(const std::string& text, GpuProgramCreationParams& params)
    {
        LogCapture log;
        GpuProgram* program = device->CreateGpuProgram(4, reinterpret_cast<const uint8_t*>(text.data()), text.size(), params);
        EXPECT_NE(program, nullptr);
        if (program == nullptr)
            return nullptr;
        programs.push_back(program);
        EXPECT_TRUE(program->IsUsable()) << log.Text();
        return static_cast<GlslGpuProgramGLES*>(program);
    }
    // What a shader pass hands the device: the vertex stage's program and values.
    void SetShaders(const GpuProgram* program, const GpuProgramParamSet* set, const ShaderPropertySheet* material)
    {
        // All stages but the vertex stage stay null. Programs hold all their stages in one object,
        // so this is enough to draw.
        const GpuProgram* stagePrograms[kShaderTypeCount] = {};
        const GpuProgramParamSet* stageParams[kShaderTypeCount] = {};
        stagePrograms[kShaderVertex] = program;
        stageParams[kShaderVertex] = set;
        // The value pointers may refer into this scratch buffer, so it has to stay alive until the
        // device call below has taken the values.
        dynamic_array<uint8_t> values(kMemTempAlloc);
        const uint8_t* stageValues[kShaderTypeCount] = {};
        // Values are gathered at this moment from the material, the fixture's empty global sheet
        // and the device's built-in parameters. Changes to a sheet or a matrix made later are not
        // part of what is handed over here, so tests set their matrices first.
        PrepareStageProgramParameters(values, stageValues, stagePrograms, stageParams, material, &global, &device->GetBuiltinParamValues());
        gles->SetShadersThreadable(stagePrograms, stageParams, stageValues);
    }
    // The render texture, top row first.
    std::vector<uint8_t> ReadPixels()
    {
        Image image(kSize, kSize, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        // Readback delivers the bottom row first, while the golden images and Pixel count from the
        // top. Row 0 of the image therefore goes to row 31 of the result.
        for (int32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[size_t((kSize - 1 - y) * kSize * 4)], image.GetRowPtr(y), size_t(kSize * 4));
        return pixels;
    }
    // Returns a pointer into the caller's vector, so the vector must be a named variable that
    // outlives it and not a temporary.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t yFromTop)
    {
        return &pixels[size_t((yFromTop * kSize + x) * 4)];
    }
    static VertexChannelsLayout Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
    {
        // Channels that are not listed keep a zeroed description, which means zero components. In
        // a ChannelInfo the second value is the byte offset in the vertex and the last one the
        // number of components, so {0, 12, 0, 4} is four floats after a three-float position. The
        // finished array is copied over the layout as raw bytes and must match it in size.
        ChannelInfo all[kVertexChannelCountGLES] = {};
        for (const auto& [channel, info] : channels)
            all[channel] = info;
        VertexChannelsLayout layout;
        std::memcpy(static_cast<void*>(&layout), all, sizeof(all));
        return layout;
    }

    GfxDevice* device = nullptr;
    GfxDeviceGLES* gles = nullptr;
    TestBackBuffer back;
    RenderSurfaceBase* target = nullptr;
    // Stays empty in the tests here. It fills the place of the global values, so what a shader
    // receives comes from the material, from a later sheet or from the built-in matrices.
    ShaderPropertySheet global{kMemTempAlloc};
    // Filled by MakeProgram and emptied of its meaning by TearDown, which destroys each entry
    // through the device.
    std::vector<GpuProgram*> programs;
};

// The three matrices are filled from the device's built-in values, and the tint comes from a
// property sheet. This lets one program show that both sources reach the same draw. The dynamic
// vertex buffer tests use it as well.
constexpr const char* kColouredProgram = "#version 300 es\n"
                                         "#ifdef VERTEX\n"
                                         "uniform highp mat4 tolva_ObjectToWorld;\n"
                                         "uniform highp mat4 tolva_MatrixV;\n"
                                         "uniform highp mat4 glstate_matrix_projection;\n"
                                         "in highp vec4 in_POSITION0;\n"
                                         "in lowp vec4 in_COLOR0;\n"
                                         "out lowp vec4 colour;\n"
                                         "void main() {\n"
                                         "    colour = in_COLOR0;\n"
                                         "    gl_Position = glstate_matrix_projection * (tolva_MatrixV * (tolva_ObjectToWorld * in_POSITION0));\n"
                                         "}\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform lowp vec4 _Tint;\n"
                                         "in lowp vec4 colour;\n"
                                         "out lowp vec4 fragColour;\n"
                                         "void main() { fragColour = colour * _Tint; }\n"
                                         "#endif\n";

// Position and colour, 28 bytes a vertex.
constexpr float kColouredTriangle[] = {-1.5f, -1.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.5f, -1.5f, 0.0f, 0.0f,
                                       1.0f,  0.0f,  1.0f, 0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 1.0f,  1.0f};

// A triangle over the whole target whose colour comes from one component of each of three
// matrix uniforms that are neither 3 x 3 nor 4 x 4.
constexpr const char* kMatrixShapesProgram = "#version 300 es\n"
                                             "#ifdef VERTEX\n"
                                             "void main() {\n"
                                             "    vec2 corner = vec2(float((gl_VertexID & 1) * 4), float((gl_VertexID & 2) * 2));\n"
                                             "    gl_Position = vec4(corner - 1.0, 0.0, 1.0);\n"
                                             "}\n"
                                             "#endif\n"
                                             "#ifdef FRAGMENT\n"
                                             "uniform highp mat2 _TwoByTwo;\n"
                                             "uniform highp mat2x3 _TwoColumnsOfThree;\n"
                                             "uniform highp mat4x2 _FourColumnsOfTwo;\n"
                                             "out lowp vec4 fragColour;\n"
                                             "void main() {\n"
                                             "    fragColour = vec4(_TwoByTwo[1], _TwoColumnsOfThree[1][2], _FourColumnsOfTwo[3][1]);\n"
                                             "}\n"
                                             "#endif\n";

// Checks that matrices stored as 4 x 4 are cut down to the shape the shader declares, without
// mixing up rows and columns.
TEST_F(MesaDrawTest, MatrixUniformsOfOtherShapesReachTheShader)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kMatrixShapesProgram, params);
    ASSERT_NE(program, nullptr);
    // Each matrix is the upper-left part of a 4 x 4 (row, column): the shader reads (0, 1)
    // and (1, 1) of the first, (2, 1) of the second and (1, 3) of the third.
    Matrix4x4f twoByTwo, twoColumns, fourColumns;
    // The untouched cells keep their identity values of 0 and 1, which differ from the value
    // written to the cell being read. Picking a neighbouring cell by mistake therefore gives a
    // wrong colour in most channels.
    twoByTwo.SetIdentity();
    twoByTwo.Get(0, 1) = 0.25f;
    twoByTwo.Get(1, 1) = 0.5f;
    twoColumns.SetIdentity();
    twoColumns.Get(2, 1) = 0.75f;
    fourColumns.SetIdentity();
    fourColumns.Get(1, 3) = 1.0f;
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetMatrix(GetPropertyID("_TwoByTwo"), twoByTwo);
    material.SetMatrix(GetPropertyID("_TwoColumnsOfThree"), twoColumns);
    material.SetMatrix(GetPropertyID("_FourColumnsOfTwo"), fourColumns);
    SetShaders(program, params.paramSet, &material);
    // No vertex buffer is involved. The shader turns the vertex numbers 0, 1 and 2 into the
    // corners (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole target.
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    const std::vector<uint8_t> pixels = ReadPixels();
    const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
    EXPECT_NEAR(centre[0], 64, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 191, 1);
    EXPECT_EQ(centre[3], 255);
}

// Draws one triangle through the complete path: program, vertex declaration, built-in matrices,
// material and a sheet on top. It then checks the program's label and what happens when the vertex
// stage holds something that is not a GLSL program.
TEST_F(MesaDrawTest, AColouredTriangleUnderTheBuiltinMatricesMatchesItsGolden)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kColouredProgram, params);
    ASSERT_NE(program, nullptr);
    // Bits 0 and 2 are set for the two inputs, position and colour. They are the same channel
    // numbers that the vertex declaration below describes.
    EXPECT_EQ(program->GetChannelMask(), 0b101u);

    GfxBufferDesc desc;
    desc.size = sizeof(kColouredTriangle);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device->CreateBuffer(desc, kColouredTriangle);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}, {2, ChannelInfo{0, 12, 0, 4}}}));
    ASSERT_NE(declaration, nullptr);

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_Tint"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetShaders(program, params.paramSet, &material);
    EXPECT_EQ(gles->GetCurrentProgram(), program);
    // The program was set on the vertex stage alone, yet the fragment stage counts as active too,
    // since the object contains both. It has no geometry stage.
    EXPECT_TRUE(device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(device->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(device->IsShaderActive(kShaderGeometry));
    // A sheet's values on top: the tint halves green.
    ShaderPropertySheet tint(kMemTempAlloc);
    // The sheet replaces the tint without the shaders being set again. The green corner therefore
    // ends at half brightness, and this is the picture the golden image holds.
    tint.SetVector(GetPropertyID("_Tint"), Vector4f(1.0f, 0.5f, 1.0f, 1.0f));
    device->SetShaderPropertiesCopied(tint);

    const VertexStreamSource stream{buffer, 28};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // The statistics are zeroed right before the draw, so the triangle count belongs to this one
    // call.
    device->ResetFrameStats();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    EXPECT_EQ(device->GetFrameStats().draw.triangles, 1);
    const std::vector<uint8_t> pixels = ReadPixels();
    EXPECT_TRUE(MatchesGoldenImage("coloured_triangle.png", kSize, kSize, pixels.data()));
    // The view moved the triangle right: its left corner lies right of the target's left edge.
    EXPECT_EQ(Pixel(pixels, 4, 26)[0], 0);
    // Column 12 of row 26 is about (-0.94, -1.31) in the world, close to the red corner. Red
    // weighs about 0.78 there, which is close to 200 of 255.
    EXPECT_GT(Pixel(pixels, 12, 26)[0], 100);

    // The program's GL name carries its debug name where the driver takes labels.
    device->SetGpuProgramName(program, "Coloured");
    if (GetGraphicsCaps().gles.hasDebugLabels)
    {
        char label[32] = {};
        int32_t length = 0;
        // The label is read from the current variant's GL program, because the name is attached to
        // that GL object and not just kept on the device's side.
        gles->GetApi().GetObjectLabel(kGLLabelProgram, program->GetCurrentVariant()->program, sizeof(label), &length, label);
        EXPECT_STREQ(label, "Coloured");
    }
    // Without an instancing marker no later variant needs the name.
    EXPECT_TRUE(program->GetDebugName().empty());

    // Not a GLSL program on the vertex stage: no program stays current.
    GpuProgram other;
    // A plain GpuProgram has no GLSL variant to bind. The device must drop the previous program
    // instead of drawing on with it, and the missing parameter set must be accepted.
    SetShaders(&other, nullptr, nullptr);
    EXPECT_EQ(gles->GetCurrentProgram(), nullptr);
    EXPECT_FALSE(device->IsShaderActive(kShaderVertex));
    device->DeleteBuffer(buffer);
}

constexpr const char* kTexturedProgram = "#version 300 es\n"
                                         "#ifdef VERTEX\n"
                                         "uniform highp mat4 tolva_ObjectToWorld;\n"
                                         "uniform highp mat4 tolva_MatrixV;\n"
                                         "uniform highp mat4 glstate_matrix_projection;\n"
                                         "in highp vec4 in_POSITION0;\n"
                                         "in highp vec2 in_TEXCOORD0;\n"
                                         "out highp vec2 uv;\n"
                                         "void main() {\n"
                                         "    uv = in_TEXCOORD0;\n"
                                         "    gl_Position = glstate_matrix_projection * (tolva_MatrixV * (tolva_ObjectToWorld * in_POSITION0));\n"
                                         "}\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform lowp sampler2D _MainTex;\n"
                                         "in highp vec2 uv;\n"
                                         "out lowp vec4 fragColour;\n"
                                         "void main() { fragColour = texture(_MainTex, uv); }\n"
                                         "#endif\n";

// Draws a textured quad from a vertex and an index buffer, with the world matrix moved away from
// the origin. It covers indexed drawing, a texture taken from a material and the world matrix in
// one picture.
TEST_F(MesaDrawTest, ATexturedQuadOfTwoIndexedTrianglesMatchesItsGolden)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kTexturedProgram, params);
    ASSERT_NE(program, nullptr);
    // The one sampler in the shader has to show up as the one texture parameter; through it the
    // material's texture finds its way to the draw.
    ASSERT_EQ(params.paramSet->textureParams.size(), 1u);

    // Four texels, sampled without filtering.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureUploadDesc upload;
    upload.data = texels;
    upload.dataSize = sizeof(texels);
    upload.width = upload.height = 2;
    upload.format = 8;
    const TextureID texture = device->AllocateTextureID();
    device->UploadTexture2D(texture, upload);
    GfxTextureParams point;
    point.filterMode = 0;
    point.wrapU = point.wrapV = point.wrapW = 1;
    device->SetTextureParams(texture, point);

    // Five floats a vertex: position, then texture coordinates, 20 bytes in all. The corners go
    // bottom left, bottom right, top left, top right, so the indices 0, 1, 2 and 2, 1, 3 share the
    // diagonal from 1 to 2.
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
                              -1.0f, 1.0f,  0.0f, 0.0f, 1.0f, 1.0f, 1.0f,  0.0f, 1.0f, 1.0f};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    GfxBufferDesc desc;
    desc.size = sizeof(vertices);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertexBuffer = device->CreateBuffer(desc, vertices);
    desc.size = sizeof(indices);
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* indexBuffer = device->CreateBuffer(desc, indices);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}, {3, ChannelInfo{0, 12, 0, 2}}}));

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetTextureFromID(GetPropertyID("_MainTex"), texture, kTexDim2D, 0);
    // The object sits a quarter unit down and left of the origin.
    Matrix4x4f world;
    // With this shift the quad spans -1.25 to 0.75 on both axes, which is columns 10 to 26 and
    // rows 10 to 26 from the top. The probe at (12, 24) falls in its bottom-left quarter, the red
    // texel, and column 27 is already outside.
    world.SetTranslate(Vector3f(-0.25f, -0.25f, 0.0f));
    // Has to come before SetShaders, which gathers the built-in matrices at the time it is called.
    device->SetWorldMatrix(world);
    SetShaders(program, params.paramSet, &material);

    const VertexStreamSource stream{vertexBuffer, 20};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    device->ResetFrameStats();
    device->DrawBuffersWithIndexBuffer(indexBuffer, &stream, 1, &range, 1, declaration);
    EXPECT_EQ(device->GetFrameStats().draw.triangles, 2);
    const std::vector<uint8_t> pixels = ReadPixels();
    EXPECT_TRUE(MatchesGoldenImage("textured_quad.png", kSize, kSize, pixels.data()));
    // The world matrix moved the quad down and left of the view's centre: red at the bottom left.
    const uint8_t* bottomLeft = Pixel(pixels, 12, 24);
    EXPECT_EQ(int(bottomLeft[0]) + int(bottomLeft[1]) + int(bottomLeft[2]), 255);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(Pixel(pixels, 27, 16)[0], 0);

    device->DeleteBuffer(vertexBuffer);
    device->DeleteBuffer(indexBuffer);
    device->DeleteTexture(texture);
}

// A full-target triangle whose colour comes from a uniform block, and one whose colour is a
// plain uniform read by an instancing-sized program.
constexpr const char* kBlockColourProgram = "#version 300 es\n"
                                            "#ifdef VERTEX\n"
                                            "in highp vec4 in_POSITION0;\n"
                                            "void main() { gl_Position = in_POSITION0; }\n"
                                            "#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "layout(std140) uniform Props { lowp vec4 _Tint; lowp vec4 _Other; };\n"
                                            "out lowp vec4 fragColour;\n"
                                            "void main() { fragColour = _Tint + _Other * 0.0; }\n"
                                            "#endif\n";
// A block whose 3 x 3 matrix is followed by a vector: the colour is the matrix's last column,
// its alpha the vector's first component.
constexpr const char* kBlockMatrixProgram = "#version 300 es\n"
                                            "#ifdef VERTEX\n"
                                            "in highp vec4 in_POSITION0;\n"
                                            "void main() { gl_Position = in_POSITION0; }\n"
                                            "#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "layout(std140) uniform Props { highp mat3 _Turn; lowp vec4 _After; };\n"
                                            "out lowp vec4 fragColour;\n"
                                            "void main() { fragColour = vec4(_Turn[2], _After.x); }\n"
                                            "#endif\n";
// The array size is a macro that defaults to 1, so the same text can be compiled again for a
// larger number of instances. The offsets are multiplied by zero: the array is part of the program
// but does not move the triangle.
constexpr const char* kInstancedColourProgram = "#version 300 es\n"
                                                "uniform lowp vec4 _Tint;\n"
                                                "#ifdef VERTEX\n"
                                                "#ifndef TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE\n"
                                                "#define TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE 1\n"
                                                "#endif\n"
                                                "uniform highp vec4 _Offsets[TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE];\n"
                                                "in highp vec4 in_POSITION0;\n"
                                                "void main() { gl_Position = in_POSITION0 + _Offsets[0] * 0.0; }\n"
                                                "#endif\n"
                                                "#ifdef FRAGMENT\n"
                                                "out lowp vec4 fragColour;\n"
                                                "void main() { fragColour = _Tint; }\n"
                                                "#endif\n";

// Adds a triangle that fills the target, so a test can set values, draw and compare a single
// pixel. The shaders used with it pass positions straight through and ignore the matrices.
class MesaValuesTest : public MesaDrawTest
{
protected:
    void SetUp() override
    {
        MesaDrawTest::SetUp();
        // A fatal assertion in the base SetUp also returns from that function only, so both
        // outcomes have to be checked before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The corners are given in clip space. The triangle reaches out to 3 on both axes, so its
        // long edge passes outside the square from -1 to 1 and no pixel is left uncovered.
        const float triangle[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
        GfxBufferDesc desc;
        desc.size = sizeof(triangle);
        desc.target = kGfxBufferTargetVertex;
        buffer = device->CreateBuffer(desc, triangle);
        declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}}));
    }
    void TearDown() override
    {
        // The buffer belongs to the device, so it is deleted before the base TearDown destroys
        // that device.
        if (device != nullptr)
            device->DeleteBuffer(buffer);
        MesaDrawTest::TearDown();
    }
    // Draws the triangle over the whole target and answers the colour of its centre.
    std::vector<uint8_t> DrawCentre()
    {
        // The stride of 12 bytes is three floats, with nothing between one position and the next.
        const VertexStreamSource stream{buffer, 12};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
        const std::vector<uint8_t> pixels = ReadPixels();
        const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
        // The four bytes are copied out, since the pixel vector ends with this function.
        return std::vector<uint8_t>(centre, centre + 4);
    }

    GfxBuffer* buffer = nullptr;
    VertexDeclaration* declaration = nullptr;
};

// Follows values into a uniform block. The block's buffer is registered when the program is
// created, found by size and name, filled from the material and then updated by a sheet.
TEST_F(MesaValuesTest, ConstantBufferValuesReachTheDrawThroughTheDevicesBuffers)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kBlockColourProgram, params);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(params.paramSet->constantBuffers.size(), 1u);
    const ConstantBufferParam& block = params.paramSet->constantBuffers[0];
    // Creation registered the block's zero-filled copy with the device.
    ConstantBufferListGLES& buffers = gles->GetConstantBufferList();
    // The key joins size and name. The expected size of 32 bytes is two four-component vectors of
    // 16 bytes each.
    const int32_t index = buffers.FindIndex(MakeConstantBufferKey(block.size, block.name));
    ASSERT_GE(index, 0);
    EXPECT_EQ(buffers[size_t(index)].buffer->size, 32u);

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_Tint"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    SetShaders(program, params.paramSet, &material);
    // The buffer is tied to the program's binding point once the shaders have been set, and no
    // draw is needed for that.
    EXPECT_EQ(buffers[size_t(index)].buffer->bindIndex, block.bindIndex);
    EXPECT_EQ(DrawCentre(), (std::vector<uint8_t>{64, 128, 191, 255}));

    // A sheet's value reaches the buffer too; the binding stays.
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(GetPropertyID("_Tint"), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    // The sheet changes the tint without another SetShaders. A red pixel means that the new bytes
    // were sent before the draw and that the buffer was still bound.
    device->SetShaderPropertiesCopied(sheet);
    EXPECT_EQ(DrawCentre(), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// In the std140 layout each column of a 3 x 3 matrix takes 16 bytes, so the vector after it starts
// at byte 48. Packing the nine floats tightly would spoil the last column, shown as the colour,
// and the vector, shown as alpha.
TEST_F(MesaValuesTest, AThreeByThreeMatrixInABlockReachesTheDrawColumnByColumn)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kBlockMatrixProgram, params);
    ASSERT_NE(program, nullptr);
    Matrix4x4f turn;
    turn.SetIdentity();
    // Column 2 is written from top to bottom. Reading the matrix by rows would instead yield (0,
    // 0, 0.75) for the colour.
    turn.Get(0, 2) = 0.25f;
    turn.Get(1, 2) = 0.5f;
    turn.Get(2, 2) = 0.75f;
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetMatrix(GetPropertyID("_Turn"), turn);
    material.SetVector(GetPropertyID("_After"), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    SetShaders(program, params.paramSet, &material);
    EXPECT_EQ(DrawCentre(), (std::vector<uint8_t>{64, 128, 191, 255}));
}

// Instanced stereo on the real driver: each instance is an eye (instance ID & 1) that takes its
// view-projection and its half of the target (its scale-offset) from the stereo globals.
constexpr const char* kStereoEyesProgram = "#version 300 es\n"
                                           "#ifdef VERTEX\n"
                                           "layout(std140) uniform TolvaStereoGlobals {\n"
                                           "  highp mat4 eyeP[2]; highp mat4 eyeV[2]; highp mat4 eyeInvV[2]; highp mat4 eyeVP[2];\n"
                                           "  highp mat4 eyeCameraP[2]; highp mat4 eyeCameraInvP[2];\n"
                                           "  highp mat4 eyeWorldToCamera[2]; highp mat4 eyeCameraToWorld[2];\n"
                                           "  highp vec4 eyeCameraPosition[2]; highp vec4 eyeScaleOffset[2];\n"
                                           "};\n"
                                           "in highp vec4 in_POSITION0;\n"
                                           "void main() {\n"
                                           "  int eye = gl_InstanceID & 1;\n"
                                           "  highp vec4 clip = eyeVP[eye] * in_POSITION0;\n"
                                           "  highp vec4 so = eyeScaleOffset[eye];\n"
                                           "  clip.x = clip.x * so.x + (so.x + 2.0 * so.z - 1.0) * clip.w;\n"
                                           "  gl_Position = clip;\n"
                                           "}\n"
                                           "#endif\n"
                                           "#ifdef FRAGMENT\n"
                                           "out lowp vec4 fragColour;\n"
                                           "void main() { fragColour = vec4(1.0); }\n"
                                           "#endif\n";

// Draws one quad and lets the device repeat it for the eyes. In the shader, a scale of 0.5 with
// offset 0 maps x from -1..1 to -1..0, the left half; with offset 0.5 it maps to 0..1, the right
// half.
TEST_F(MesaDrawTest, InstancedStereoDrawsEachActiveEyeIntoItsHalf)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kStereoEyesProgram, params);
    ASSERT_NE(program, nullptr);
    // A quad over the whole target, which each eye squeezes into its half.
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device->CreateBuffer(desc, quad);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}}));
    const Matrix4x4f identity;
    // Both eyes get identity matrices, so the quad's corners at -1 and 1 are already the corners
    // of clip space. What places an eye on its side is then the scale-offset alone.
    for (int32_t eye : {kStereoscopicEyeLeft, kStereoscopicEyeRight})
    {
        device->SetStereoMatrix(eye, kStereoMatrixProjection, identity);
        device->SetStereoMatrix(eye, kStereoMatrixView, identity);
    }
    ShaderPropertySheet material(kMemTempAlloc);
    SetShaders(program, params.paramSet, &material);

    const struct
    {
        int32_t activeEye;
        bool left, right;
    } rows[] = {
        {kStereoActiveEyeBoth, true, true},
        {kStereoActiveEyeLeft, true, false},
        {kStereoActiveEyeRight, false, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.activeEye);
        // Each row starts from black again; otherwise a half drawn for an earlier row would still
        // be white when it should be empty.
        device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->SetSinglePassStereo(kSinglePassStereoInstancing);
        device->SetStereoActiveEye(row.activeEye);
        const VertexStreamSource stream{buffer, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
        // The stereo state is put back before the readback and the next clear, so those run as
        // ordinary mono work.
        device->SetStereoActiveEye(kStereoActiveEyeBoth);
        device->SetSinglePassStereo(kSinglePassStereoNone);
        const std::vector<uint8_t> pixels = ReadPixels();
        // Columns 8 and 24 are the middles of the two halves, at half height.
        EXPECT_EQ(Pixel(pixels, kSize / 4, kSize / 2)[0], row.left ? 255 : 0) << "left half";
        EXPECT_EQ(Pixel(pixels, 3 * kSize / 4, kSize / 2)[0], row.right ? 255 : 0) << "right half";
    }
    EXPECT_EQ(gles->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    device->DeleteBuffer(buffer);
}

// Looks at how the device avoids sending unchanged uniforms. Each value carries the stamp of its
// last change and each variant the stamp of its last application, so a variant needs the values
// that are newer than itself, and a new variant needs all of them.
TEST_F(MesaValuesTest, PlainUniformsAreSentOncePerVariantAndAgainToAFreshVariant)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kInstancedColourProgram, params);
    ASSERT_NE(program, nullptr);
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_Tint"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    SetShaders(program, params.paramSet, &material);
    EXPECT_EQ(DrawCentre(), (std::vector<uint8_t>{0, 255, 0, 255}));
    // Taken after a draw, because the values are sent for the variant at that time. The variant is
    // then level with the device's change count.
    const uint32_t stamp = program->GetCurrentVariant()->lastAppliedStamp;
    EXPECT_EQ(stamp, gles->GetProgramChangeCount());

    // The same values again change no stamp: nothing is due for the variant.
    SetShaders(program, params.paramSet, &material);
    const UniformValueCacheGLES& cache = program->GetUniformCache();
    // Had setting equal values counted as a change, an entry would now carry a stamp at or above
    // the variant's, and the next draw would send it again.
    for (const UniformValueCacheGLES::Entry& entry : cache.entries)
        EXPECT_LT(entry.stamp, stamp);

    // Draws of four instances use a fresh variant: it gets every uniform although none changed.
    gles->SetConstantBuffers(0, nullptr, nullptr, 4);
    // The tint was not set again. Green here shows that the fresh variant was given the cached
    // value, since a new GL program starts with its uniforms at zero.
    EXPECT_EQ(DrawCentre(), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(program->GetCurrentVariant()->instancingArraySize, 4);
    EXPECT_EQ(program->GetVariants().size(), 2u);
}
// The device's dynamic vertex buffer, in both buffer modes, written through mapped ranges and
// through the device's CPU copies, drawn with base vertices or with attributes that start at
// them: one frame of three chunks (an indexed quad drawn as two ranges, the second after the
// other chunks were written; a triangle without indices; two emulated quads), then the same
// frame again after the frame advance, written into the buffers of the first.
struct DynamicVBOCase
{
    // Used twice: as the readable form of the parameter in messages and as the last part of the
    // test's name, where gtest accepts letters, digits and underscores.
    const char* name;
    // Packed puts several chunks one after the other into a shared large buffer; otherwise each
    // chunk gets buffers of its own size.
    bool packed;
    // The two flags below can switch a capability off but not on: SetUp combines them with what
    // the driver offers.
    bool mapped;
    bool baseVertexDraws;
    friend void PrintTo(const DynamicVBOCase& c, std::ostream* os) { *os << c.name; }
};

// Runs each test once per buffer mode. The mode is chosen through the global graphics
// capabilities, so this fixture saves them, changes them before the device makes its dynamic
// buffer and restores them at the end.
class MesaDynamicVBOTest : public MesaDrawTest, public testing::WithParamInterface<DynamicVBOCase>
{
protected:
    struct ColouredVertex
    {
        float x, y, z;
        float r, g, b, a;
    };
    // The tests copy arrays of this struct straight into chunks and use its size as the stride.
    // Padding would break both, as well as the colour offset of 12 in the vertex declaration.
    static_assert(sizeof(ColouredVertex) == 28);
    static constexpr uint32_t kStride = sizeof(ColouredVertex);
    // Bits 0 and 2, position and colour: the same mask that the coloured program reports.
    static constexpr uint32_t kChannels = 0b101;

    void SetUp() override
    {
        MesaDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The device makes its buffer on first use from the capability of the moment.
        device->ReleaseDeviceDynamicVBO();
        GetGraphicsCaps().gles.useLargeDynamicVBO = Packed();
        GLESCaps& caps = GetGraphicsCaps().gles;
        // The driver's real answers are remembered for TearDown and combined with the case's
        // wishes. A driver without mapped ranges thus runs the mapped cases through copies instead
        // of calling something it does not have.
        mapped = caps.hasMapBufferRange;
        baseVertexDraws = caps.hasDrawBaseVertex;
        caps.hasMapBufferRange = mapped && GetParam().mapped;
        caps.hasDrawBaseVertex = baseVertexDraws && GetParam().baseVertexDraws;
    }
    void TearDown() override
    {
        // The dynamic buffer goes while the device still exists, and the capabilities are restored
        // because they are global and would otherwise change how later tests run.
        if (device != nullptr)
            device->ReleaseDeviceDynamicVBO();
        GetGraphicsCaps().gles.useLargeDynamicVBO = false;
        GetGraphicsCaps().gles.hasMapBufferRange = mapped;
        GetGraphicsCaps().gles.hasDrawBaseVertex = baseVertexDraws;
        MesaDrawTest::TearDown();
    }
    static bool Packed() { return GetParam().packed; }
    // What the player loop does after each presented frame.
    void AdvanceFrame() { device->DynamicVBOFrameAdvance(DynamicVBO::AdvanceFrame()); }

    // Writes and draws the frame's three chunks; every chunk is released before it is drawn.
    void DrawChunks(DynamicVBO& vbo, VertexDeclaration* declaration)
    {
        // Quad of four corner colours over two indexed triangles, drawn as one range per triangle.
        const ColouredVertex quad[] = {{-2.5f, 0.0f, 0.0f, 1, 0, 0, 1},
                                       {-1.0f, 0.0f, 0.0f, 0, 1, 0, 1},
                                       {-2.5f, 1.5f, 0.0f, 0, 0, 1, 1},
                                       {-1.0f, 1.5f, 0.0f, 1, 1, 1, 1}};
        const uint16_t quadIndices[] = {0, 1, 2, 2, 1, 3};
        DynamicVBOChunkHandle indexed;
        // Asks for room for 4 vertices and 6 indices. The two pointers are for writing until
        // ReleaseChunk; after that the chunk can be drawn through its handle.
        ASSERT_TRUE(vbo.GetChunk(kStride, 4, 6, kPrimitiveTriangles, &indexed));
        ASSERT_NE(indexed.vbPtr, nullptr);
        ASSERT_NE(indexed.ibPtr, nullptr);
        std::memcpy(indexed.vbPtr, quad, sizeof(quad));
        std::memcpy(indexed.ibPtr, quadIndices, sizeof(quadIndices));
        vbo.ReleaseChunk(indexed, 4, 6);
        // Its lower triangle now, its upper one after the later chunks were written.
        const ChunkDrawRange lower{kStride, 0, 4, 2, 0, 3};
        // The 6 is a byte offset into the chunk's indices: it skips the three 16-bit indices of
        // the lower triangle and draws the three after them.
        const ChunkDrawRange upper{kStride, 0, 4, 2, 6, 3};
        vbo.DrawChunk(indexed, kChannels, kChannels, declaration, &lower, 1);

        // A yellow triangle without indices; room was asked for one more vertex than written.
        const ColouredVertex triangle[] = {{-0.5f, -1.5f, 0.0f, 1, 1, 0, 1}, {1.0f, -1.5f, 0.0f, 1, 1, 0, 1}, {-0.5f, 0.0f, 0.0f, 1, 1, 0, 1}};
        DynamicVBOChunkHandle plain;
        ASSERT_TRUE(vbo.GetChunk(kStride, 4, 0, kPrimitiveTriangles, &plain));
        ASSERT_NE(plain.vbPtr, nullptr);
        // No indices were asked for, so there must be no place to write them.
        EXPECT_EQ(plain.ibPtr, nullptr);
        std::memcpy(plain.vbPtr, triangle, sizeof(triangle));
        // Releases 3 vertices although 4 were requested. The packed buffer takes back the unused
        // room, so the next chunk starts after 4 + 3 = 7 vertices and not after 8.
        vbo.ReleaseChunk(plain, 3, 0);
        vbo.DrawChunk(plain, kChannels, kChannels, declaration, nullptr, 0);

        // A cyan and a magenta quad through the caller's quad indices, which this device turns
        // into triangles at release.
        const ColouredVertex quads[] = {{0.0f, 0.5f, 0.0f, 0, 1, 1, 1},   {1.0f, 0.5f, 0.0f, 0, 1, 1, 1},
                                        {1.0f, 1.5f, 0.0f, 0, 1, 1, 1},   {0.0f, 1.5f, 0.0f, 0, 1, 1, 1},
                                        {-2.5f, -1.5f, 0.0f, 1, 0, 1, 1}, {-1.5f, -1.5f, 0.0f, 1, 0, 1, 1},
                                        {-1.5f, -0.5f, 0.0f, 1, 0, 1, 1}, {-2.5f, -0.5f, 0.0f, 1, 0, 1, 1}};
        const uint16_t quadOrder[] = {0, 1, 2, 3, 4, 5, 6, 7};
        DynamicVBOChunkHandle emulated;
        ASSERT_TRUE(vbo.GetChunk(kStride, 8, 8, kPrimitiveQuads, &emulated));
        std::memcpy(emulated.vbPtr, quads, sizeof(quads));
        std::memcpy(emulated.ibPtr, quadOrder, sizeof(quadOrder));
        vbo.ReleaseChunk(emulated, 8, 8);
        const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(emulated, false);
        ASSERT_NE(info, nullptr);
        // Two quads of four indices become four triangles of three, so 8 indices go in and 12 come
        // out.
        EXPECT_EQ(info->indexCount, 12u);
        EXPECT_EQ(info->renderMode, int32_t(kPrimitiveTriangles));
        vbo.DrawChunk(emulated, kChannels, kChannels, declaration, nullptr, 0);
        // By now the two later chunks have been written and drawn. The first chunk's vertices and
        // indices must still be intact, and its place in the buffer must still be found.
        vbo.DrawChunk(indexed, kChannels, kChannels, declaration, &upper, 1);

        // The chunks' places in the buffers: packed ones follow each other, exact ones start at 0.
        const DynamicVBOChunkInfo* first = vbo.GetChunkInfo(indexed, false);
        const DynamicVBOChunkInfo* second = vbo.GetChunkInfo(plain, false);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->vertexOffset, 0u);
        // Offsets are in bytes: 4 * 28 = 112 for the triangle and 7 * 28 = 196 for the emulated
        // quads when packed. The index offset of 12 is the six 16-bit indices of the first chunk,
        // since the triangle added none.
        EXPECT_EQ(second->vertexOffset, Packed() ? 4 * kStride : 0u);
        EXPECT_EQ(info->vertexOffset, Packed() ? 7 * kStride : 0u);
        EXPECT_EQ(info->indexOffset, Packed() ? 12u : 0u);
    }
    void ExpectFrame()
    {
        const std::vector<uint8_t> pixels = ReadPixels();
        EXPECT_TRUE(MatchesGoldenImage("dynamic_vbo_chunks.png", kSize, kSize, pixels.data()));
        // Each chunk where it was put: the triangle, both emulated quads, the indexed quad's
        // lower half and upper half, and black between them.
        const struct
        {
            // Probe positions follow from the fixture's view, with column (x + 2.5) * 8 and row 32
            // - (y + 2) * 8. The cyan quad, for example, spans columns 20 to 28 and rows 4 to 12,
            // so (24, 8) is its centre.
            int32_t x, yFromTop;
            uint8_t rgb[3];
        } probes[] = {{19, 25, {255, 255, 0}}, {24, 8, {0, 255, 255}}, {4, 24, {255, 0, 255}}, {30, 2, {0, 0, 0}}, {16, 12, {0, 0, 0}}};
        for (const auto& probe : probes)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(Pixel(pixels, probe.x, probe.yFromTop)[c], probe.rgb[c], 1) << probe.x << "," << probe.yFromTop;
        // The quad's corners: red near the bottom left, white near the top right.
        EXPECT_GT(Pixel(pixels, 1, 15)[0], 200);
        EXPECT_LT(Pixel(pixels, 1, 15)[1], 60);
        // This corner belongs to the upper triangle, the range that was drawn last, so a white
        // pixel shows that the late draw found the right indices.
        EXPECT_GT(Pixel(pixels, 11, 5)[0], 200);
        EXPECT_GT(Pixel(pixels, 11, 5)[2], 200);
    }

    bool mapped = false;
    bool baseVertexDraws = false;
};

// Draws the same frame twice. The first pass checks the picture and the buffer sizes of the mode;
// the second checks that the frame advance lets the buffers be used again, in the same order and
// without new ones.
TEST_P(MesaDynamicVBOTest, ChunksDrawTheirFrameAndTheNextFromTheSameBuffers)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kColouredProgram, params);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->GetChannelMask(), kChannels);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}, {2, ChannelInfo{0, 12, 0, 4}}}));
    ASSERT_NE(declaration, nullptr);
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_Tint"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetShaders(program, params.paramSet, &material);

    AdvanceFrame();
    // The cast gives access to the buffer lists, which the size and reuse checks below read.
    GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(device->GetDynamicVBO());
    LogCapture log;
    device->ResetFrameStats();
    DrawChunks(vbo, declaration);
    // Two ranges of one triangle, one triangle, two quads of two triangles.
    EXPECT_EQ(device->GetFrameStats().draw.triangles, 7);
    ExpectFrame();
    if (Packed())
    {
        // Packed: one buffer each of the minimum sizes.
        ASSERT_EQ(vbo.GetVertexBuffers().size(), 1u);
        ASSERT_EQ(vbo.GetIndexBuffers().size(), 1u);
        // The frame needs far less than this: 15 vertices of 28 bytes are 420 bytes, and 18
        // indices are 36. All the chunks therefore fit into one buffer of each kind.
        EXPECT_EQ(vbo.GetVertexBuffers()[0]->GetDesc().size, 1048576u);
        EXPECT_EQ(vbo.GetIndexBuffers()[0]->GetDesc().size, 65536u);
    }
    else
    {
        // Exactly per chunk: vertices of 4, 4 and 8 vertices; indices of the quad and of the
        // two emulated quads' triangles.
        ASSERT_EQ(vbo.GetVertexBuffers().size(), 3u);
        ASSERT_EQ(vbo.GetIndexBuffers().size(), 2u);
        EXPECT_EQ(vbo.GetVertexBuffers()[0]->GetDesc().size, 4 * kStride);
        // The size follows the 4 vertices requested for the triangle and not the 3 that were
        // released.
        EXPECT_EQ(vbo.GetVertexBuffers()[1]->GetDesc().size, 4 * kStride);
        EXPECT_EQ(vbo.GetVertexBuffers()[2]->GetDesc().size, 8 * kStride);
        EXPECT_EQ(vbo.GetIndexBuffers()[0]->GetDesc().size, 12u);
        EXPECT_EQ(vbo.GetIndexBuffers()[1]->GetDesc().size, 24u);
    }
    // The pointers are copied now, because the lists themselves may change in the next frame.
    // Comparing them afterwards checks both that the buffers are the same objects and that their
    // order is.
    const std::vector<GfxBuffer*> vertexBuffers(vbo.GetVertexBuffers().begin(), vbo.GetVertexBuffers().end());
    const std::vector<GfxBuffer*> indexBuffers(vbo.GetIndexBuffers().begin(), vbo.GetIndexBuffers().end());

    // The next frame over a cleared target: the same chunks land in the same buffers and draw
    // the same image.
    AdvanceFrame();
    // Without this clear the second comparison could pass on the picture that the first frame left
    // in the target.
    device->Clear(1 | 2 | 4, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    DrawChunks(vbo, declaration);
    ExpectFrame();
    EXPECT_EQ(std::vector<GfxBuffer*>(vbo.GetVertexBuffers().begin(), vbo.GetVertexBuffers().end()), vertexBuffers);
    EXPECT_EQ(std::vector<GfxBuffer*>(vbo.GetIndexBuffers().begin(), vbo.GetIndexBuffers().end()), indexBuffers);
    // The capture has run since before the first chunk, so neither frame may have logged a warning
    // or an error.
    EXPECT_EQ(log.Text(), "");
}

// Sends the coloured triangle through a dynamic chunk and compares it with the golden image of the
// static buffer test. The material carries the halved green directly, where the other test lays it
// on top with a sheet, so the two pictures must agree.
TEST_P(MesaDynamicVBOTest, AChunkOfTheTriangleMatchesTheColouredTriangleGolden)
{
    GpuProgramCreationParams params;
    GlslGpuProgramGLES* program = MakeProgram(kColouredProgram, params);
    ASSERT_NE(program, nullptr);
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, ChannelInfo{0, 0, 0, 3}}, {2, ChannelInfo{0, 12, 0, 4}}}));
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_Tint"), Vector4f(1.0f, 0.5f, 1.0f, 1.0f));
    SetShaders(program, params.paramSet, &material);

    AdvanceFrame();
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // The indices merely count 0, 1, 2, so the indexed path has to give the same picture as the
    // plain draw.
    ASSERT_TRUE(vbo.GetChunk(kStride, 3, 3, kPrimitiveTriangles, &chunk));
    std::memcpy(chunk.vbPtr, kColouredTriangle, sizeof(kColouredTriangle));
    const uint16_t indices[] = {0, 1, 2};
    std::memcpy(chunk.ibPtr, indices, sizeof(indices));
    vbo.ReleaseChunk(chunk, 3, 3);
    // Without a range list the whole released chunk is drawn.
    vbo.DrawChunk(chunk, kChannels, kChannels, declaration, nullptr, 0);
    const std::vector<uint8_t> pixels = ReadPixels();
    EXPECT_TRUE(MatchesGoldenImage("coloured_triangle.png", kSize, kSize, pixels.data()));
}

// Drawing without base vertices is tried in the packed mode, where chunks start beyond offset 0
// and the attributes have to be moved to them. With a buffer per chunk the vertex offset is 0 and
// the two ways would not differ.
INSTANTIATE_TEST_SUITE_P(BufferModes, MesaDynamicVBOTest,
                         testing::Values(DynamicVBOCase{"ExactPerChunkMapped", false, true, true},
                                         DynamicVBOCase{"ExactPerChunkCopied", false, false, true},
                                         DynamicVBOCase{"PackedMapped", true, true, true},
                                         DynamicVBOCase{"PackedCopied", true, false, true},
                                         DynamicVBOCase{"PackedWithoutBaseVertexDraws", true, true, false}),
                         [](const testing::TestParamInfo<DynamicVBOCase>& info) { return std::string(info.param.name); });
} // namespace
