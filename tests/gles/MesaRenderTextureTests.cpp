// Render textures on Mesa's headless OpenGL ES through the OpenGL ES device: a 256 x 256
// texture with depth made the active target, cleared by the device and read back; a
// 4-sample one resolved into its texture when the back buffer becomes active again.
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaTestGlue.h"
#include "gles/TextureRecordGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/base/ObjectModel.h"
#include "support/LogCapture.h"

namespace
{
// Runs each test on its own OpenGL ES device over one context shared by the suite. SetUp builds
// the texture ID map, the device, a small back buffer and the surface owner map in that order, and
// TearDown uses a non-null device as the sign that there is device state to undo.
class MesaRenderTextureTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite()
    {
        InitializeObjectModel(&RegisterGraphicsClasses);
        // The raw pointer owns the context until TearDownTestSuite deletes it; a null result is
        // kept and turns each test into a skip.
        MesaTestContext() = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
    }
    static void TearDownTestSuite()
    {
        EAGLContext::ClearCurrent();
        delete MesaTestContext();
        MesaTestContext() = nullptr;
        CleanupObjectModel();
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // GTEST_SKIP returns from SetUp at once, leaving the device null.
        if (MesaTestContext() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        EAGLContext::ClearCurrent();
        SetGfxShellHooks(&MesaTestGlue());
        CreateTextureIdMap();
        device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(device, nullptr);
        gles = static_cast<GfxDeviceGLES*>(device);
        // Needs the cast pointer set just above, because the back buffer is built through the
        // device's own GL wrapper.
        MakeBackBuffer();
        SetTextureDevice(device);
        CreateRenderSurfaceOwnerMap();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // The textures go first, while the owner map, the texture device and the GL device
            // they were created with still exist.
            for (Object* object : made)
                DestroySingleObject(object);
            made.clear();
            ReleaseRenderSurfaceOwnerMap();
            SetTextureDevice(nullptr);
            // This reference points into the device, so every use of it has to come before
            // DeleteLabelled.
            const GLEntryPointsGLES& gl = gles->GetApi().gl;
            EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
            gl.glDeleteRenderbuffers(1, &backColor);
            gl.glDeleteRenderbuffers(1, &backDepth);
            DeleteLabelled(device, kMemGfxDevice);
            device = nullptr;
        }
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }
    // Gives the device a 16 x 8 back buffer made of renderbuffers, so no window is needed. Its
    // size differs from the 256 x 256 textures, which lets a viewport check tell the two targets
    // apart.
    void MakeBackBuffer()
    {
        GLWrapperGLES& api = gles->GetApi();
        const GLEntryPointsGLES& gl = api.gl;
        gl.glGenRenderbuffers(1, &backColor);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, backColor);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 8);
        gl.glGenRenderbuffers(1, &backDepth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 16, 8);
        backFramebuffer = api.GenFramebuffer();
        // The earlier binding is remembered and put back once both attachments are made, so the
        // setup leaves the wrapper's current framebuffer as it was.
        const FramebufferHandleGLES before = api.GetFramebufferBinding(0);
        api.BindFramebuffer(0, backFramebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth);
        api.BindFramebuffer(0, before);
        RenderSurfaceGLES color, depth;
        color.width = depth.width = 16;
        color.height = depth.height = 8;
        color.colorSurface = 1;
        color.renderbuffer = backColor;
        color.format = 8;
        depth.renderbuffer = backDepth;
        depth.format = 89;
        gles->CurrentFramebuffers().SetBackBuffer(color, depth, backFramebuffer);
    }
    RenderTexture* MakeRenderTexture(int32_t antiAliasing)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
        // Recorded before it is configured or created, so TearDown destroys it even when an
        // assertion ends the test early.
        made.push_back(texture);
        texture->SetAntiAliasing(antiAliasing);
        return texture;
    }
    // The texture's level 0 through a read framebuffer, RGBA8.
    std::vector<uint8_t> ReadTexture(TextureID texture, int32_t width, int32_t height)
    {
        const TextureRecordGLES* record = reinterpret_cast<const TextureRecordGLES*>(TextureIdMapGet(texture));
        // gtest's fatal assertions work only in functions returning void, so this one merely
        // records the failure. The null check below then returns a zeroed buffer of the full size.
        EXPECT_NE(record, nullptr);
        // Widened to size_t before multiplying; a 256 x 256 read needs 262144 bytes.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
        if (record == nullptr)
            return pixels;
        GLWrapperGLES& api = gles->GetApi();
        const GLEntryPointsGLES& gl = api.gl;
        FramebufferHandleGLES framebuffer = api.GenFramebuffer();
        const FramebufferHandleGLES before = api.GetFramebufferBinding(1);
        api.BindFramebuffer(1, framebuffer);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->glName, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Four bytes per pixel make each row a multiple of 4, so GL's default pack alignment adds
        // no padding and the vector is filled exactly.
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.BindFramebuffer(1, before);
        // Runs after the earlier read binding is restored, so the framebuffer being deleted is no
        // longer the bound one.
        api.DeleteFramebuffer(framebuffer, before);
        return pixels;
    }
    static void ExpectColor(const std::vector<uint8_t>& pixels, const uint8_t rgba[4])
    {
        // i % 4 picks the channel, so byte 6 is compared with the blue value. The tolerance of 1
        // absorbs rounding to 8 bits, and the fatal assertion stops at the first bad byte instead
        // of reporting thousands. An empty vector passes without a comparison.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_NEAR(pixels[i], rgba[i % 4], 1) << "byte " << i;
    }

    GfxDevice* device = nullptr;
    GfxDeviceGLES* gles = nullptr;
    GLuint backColor = 0, backDepth = 0;
    FramebufferHandleGLES backFramebuffer;
    // Raw pointers destroyed only in TearDown, so a test must not destroy a texture it got from
    // MakeRenderTexture.
    std::vector<Object*> made;
};
} // namespace

TEST_F(MesaRenderTextureTest, ATextureWithDepthBecomesTheTargetIsClearedAndReadsBack)
{
    // Only the sample count is set; the 256 x 256 size checked below is what a newly produced
    // texture has.
    RenderTexture* texture = MakeRenderTexture(1);
    ASSERT_TRUE(texture->Create());
    device->BeginFrame();
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(device->GetViewport().width, 256);
    device->Clear(1 | 2 | 4, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    Image image(256, 256, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 256, 256, 0, 0));
    // The clear colour times 255: 0.25 gives 63.75, so 64; 0.5 gives 127.5, so 127 or 128; 0.75
    // gives 191.25, so 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    // Steps of 51 visit rows 0, 51, 102, 153, 204 and 255, which covers both edges and every byte
    // across each of those rows.
    for (int32_t y = 0; y < 256; y += 51)
        for (int32_t x = 0; x < 256 * 4; ++x)
            ASSERT_NEAR(image.GetRowPtr(y)[x], expected[x % 4], 1) << "row " << y << " byte " << x;
    RenderTexture::SetActive(nullptr);
    // The first readback went through the active target; this one attaches the GL texture itself,
    // showing that the clear reached the texture's own storage.
    ExpectColor(ReadTexture(texture->GetTextureID(), 256, 256), expected);
    device->EndFrame();
}

TEST_F(MesaRenderTextureTest, AFourSampleTextureResolvesIntoItsTexture)
{
    // The samples go to a renderbuffer and are resolved (not sampled as a multisampled texture).
    GetGraphicsCaps().hasMultisampleTextureSampling = false;
    ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4) << "llvmpipe offers 4 samples";
    RenderTexture* texture = MakeRenderTexture(4);
    ASSERT_TRUE(texture->Create());
    // A separate resolved surface must exist beside the 4-sample one, or there would be nothing
    // for the samples to be resolved into.
    ASSERT_NE(texture->GetResolvedColorSurface(), nullptr);
    EXPECT_EQ(texture->GetColorSurface()->samples, 4);
    device->BeginFrame();
    RenderTexture::SetActive(texture);
    device->Clear(1 | 2 | 4, ColorRGBAf(0.0f, 1.0f, 0.5f, 1.0f), 1.0f, 0);
    // Leaving the target resolves it.
    RenderTexture::SetActive(nullptr);
    const uint8_t expected[4] = {0, 255, 128, 255};
    // The read attaches the texture as a plain GL_TEXTURE_2D, so the clear colour appears here
    // only if the samples were resolved when the target changed.
    ExpectColor(ReadTexture(texture->GetTextureID(), 256, 256), expected);
    device->EndFrame();
}
