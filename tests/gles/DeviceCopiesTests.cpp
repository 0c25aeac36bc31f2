// The OpenGL ES device's render-target switches, resolves, read-back, grabs and texture
// copies over the recording GL fakes.
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/FakeDeviceTest.h"
#include "gles/GfxDeviceGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "support/LogCapture.h"

namespace
{
// Checks how the device picks a GL path for switching, discarding, reading, resolving and copying
// surfaces by matching the calls logged by the fakes. A test makes surfaces through the device,
// makes one the active target, clears the log and runs one operation. Read-backs and grabs take
// their source from the active target, so that has to be set first. Capability flags are changed
// within tests to force the path with or without blits, multisampling or invalidation. Surfaces
// made by the fixture's helper are listed and destroyed at tear-down.
class DeviceCopiesTest : public FakeDeviceTest
{
protected:
    // The surfaces were created by the device, so they are destroyed through it before the base
    // tear-down.
    void TearDown() override
    {
        for (RenderSurfaceBase* surface : surfaces)
            device->DestroyRenderSurface(surface);
        FakeDeviceTest::TearDown();
    }
    // A non-zero ID makes a texture-backed surface; ID 0 with several samples gives one with a
    // renderbuffer, as the multisample test asserts. Format code 0 ends up as RGBA8, code 2 as
    // half-float RGBA.
    RenderSurfaceBase* Color(int32_t id, int32_t size, int32_t code = 0, int32_t samples = 1)
    {
        surfaces.push_back(device->CreateRenderColorSurface(TextureID(id), size, size, samples, 1, kTexDim2D, code, 0));
        return surfaces.back();
    }
    // Sets a single colour surface and no depth. Asking for the setup that is already active does
    // nothing unless flags contain 0x10.
    void Target(RenderSurfaceBase* color, uint32_t flags = 0)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.flags = flags;
        device->SetRenderTargets(setup);
    }
    // Makes a square texture record with the GL name 900 plus the ID, so texture 1 is logged as
    // 901. Copies take the block size from format and the mip sizes from width and height.
    TextureRecordGLES* Record(int32_t id, uint32_t format, int32_t size = 256)
    {
        TextureRecordGLES* record = FindOrCreateTextureRecord(TextureID(id));
        record->glName = uint32_t(900 + id);
        record->format = format;
        record->width = record->height = size;
        return record;
    }

    std::vector<RenderSurfaceBase*> surfaces;
};

// The shell's 64x32 back buffer: colour renderbuffer 41, depth renderbuffer 42.
struct BackBufferSurfaces
{
    // These surfaces are plain values that stand for what a shell would pass in. The device did
    // not create them, so they must not go on the fixture's list for destruction. Depth format 89
    // is D24 S8, which has a stencil part as well.
    BackBufferSurfaces()
    {
        color.colorSurface = 1;
        color.width = depth.width = 64;
        color.height = depth.height = 32;
        color.renderbuffer = 41;
        depth.renderbuffer = 42;
        depth.format = 89;
    }
    RenderSurfaceGLES color, depth;
};

TEST_F(DeviceCopiesTest, TheActiveSetupAgainChangesNothingUnlessForced)
{
    RenderSurfaceBase* color = Color(10, 16);
    Target(color);
    const int32_t changes = device->GetRenderTargetChangeCount();
    driver->Clear();
    // The same setup is recognised before any work is done: no GL call, and the change count stays
    // where it was.
    Target(color);
    EXPECT_EQ(driver->Log(), "");
    EXPECT_EQ(device->GetRenderTargetChangeCount(), changes);
    // The force flag switches again and binds at once.
    Target(color, 0x10);
    EXPECT_EQ(device->GetRenderTargetChangeCount(), changes + 1);
    // Nothing is left for a later draw to bind: the forced switch has already done it.
    EXPECT_FALSE(device->CurrentFramebuffers().IsBindPending());

    // A switch resets the viewport to the whole target; in side-by-side stereo the eye's own
    // viewport comes back.
    device->SetSinglePassStereo(kSinglePassStereoSideBySide);
    // The left eye gets the left half of a 16x16 target. The next switch uses a new surface, since
    // setting the active one again would be skipped and would not touch the viewport.
    device->SetStereoViewport(kStereoscopicEyeLeft, RectInt(0, 0, 8, 16));
    Target(Color(11, 16));
    EXPECT_EQ(device->CurrentFramebuffers().GetRequestedViewport(), RectInt(0, 0, 8, 16));
    device->SetSinglePassStereo(kSinglePassStereoNone);
    // With stereo off the eye's rectangle is no longer applied, and the viewport is the full 16x16
    // again.
    Target(color);
    EXPECT_EQ(device->CurrentFramebuffers().GetRequestedViewport(), RectInt(0, 0, 16, 16));
}

TEST_F(DeviceCopiesTest, TheShellsBackBufferSurfacesGetAFramebuffer)
{
    BackBufferSurfaces backBuffer;
    RenderSurfaceGLES& color = backBuffer.color;
    RenderSurfaceGLES& depth = backBuffer.depth;
    // Kept for comparison: the shell's surfaces must replace this framebuffer as the back buffer.
    const FramebufferHandleGLES before = device->CurrentFramebuffers().GetBackBufferFramebuffer();
    driver->Clear();
    device->SetBackBufferColorDepthSurface(&color, &depth);
    const std::string log = driver->Log();
    EXPECT_NE(log.find(GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 41})), std::string::npos)
        << log;
    EXPECT_NE(log.find(GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 42})), std::string::npos);
    EXPECT_FALSE(device->CurrentFramebuffers().GetBackBufferFramebuffer() == before);
    ASSERT_NE(device->GetBackBufferColorSurface(), nullptr);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 64);
    // The surface the device reports is marked as a back buffer, although the test never set that
    // field.
    EXPECT_EQ(device->GetBackBufferColorSurface()->backBuffer, 1);
    EXPECT_EQ(AsSurfaceGLES(device->GetBackBufferDepthSurface())->renderbuffer, 42u);

    // The same surfaces again find their framebuffer: nothing new is made.
    driver->Clear();
    device->SetBackBufferColorDepthSurface(&color, &depth);
    // Framebuffers are found again by their attachments. Otherwise a shell that passes its
    // surfaces repeatedly would create a framebuffer with each call.
    EXPECT_EQ(CountGLCalls(*driver, "glGenFramebuffers"), 0u) << driver->Log();
}

TEST_F(DeviceCopiesTest, DiscardingTheBackBufferDepthDropsTheBoundDepthAndStencilInOneCall)
{
    BackBufferSurfaces backBuffer;
    RenderSurfaceGLES& color = backBuffer.color;
    RenderSurfaceGLES& depth = backBuffer.depth;
    device->SetBackBufferColorDepthSurface(&color, &depth);
    // 36160 is GL_FRAMEBUFFER and 2 the number of attachments. Both have to be in one call, depth
    // first, because the whole log is compared with this text.
    const std::string depthAndStencil = "glInvalidateFramebuffer(36160,2,\"" + std::to_string(GL_DEPTH_ATTACHMENT) + "," +
                                        std::to_string(GL_STENCIL_ATTACHMENT) + "\")";
    const struct
    {
        bool canInvalidate;
        bool renderTextureBound;
        std::string expected;
    } cases[] = {
        {true, false, depthAndStencil},
        // Unlike the end of a frame, the device's discard does not ask what is bound.
        {true, true, depthAndStencil},
        {false, false, ""},
        {false, true, ""},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    // The copy puts the capabilities back at the end of the test, as the loop changes them for
    // each case.
    const GraphicsCaps saved = caps;
    // Stencil goes with depth even where the end of a frame would drop it separately.
    caps.gles.invalidateStencilSeparately = true;
    // The discard is called through the base type, the way code that only knows GfxDevice reaches
    // it.
    GfxDevice& interface = *device;
    int32_t id = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.canInvalidate << c.renderTextureBound);
        caps.gles.hasInvalidateFramebuffer = c.canInvalidate;
        if (c.renderTextureBound)
            Target(Color(++id, 16));
        else
            device->CurrentFramebuffers().ActivateBuiltinSetup(FramebufferGLES::kBackBufferSetup, false);
        // A switch may leave its bind pending. It is carried out here, before the log is cleared,
        // or the bind calls would show up in the exact comparison below.
        device->CurrentFramebuffers().BindPending();
        ASSERT_EQ(device->CurrentFramebuffers().GetBoundFramebuffer() == device->CurrentFramebuffers().GetBackBufferFramebuffer(),
                  !c.renderTextureBound);
        driver->Clear();
        interface.DiscardBackBufferDepth();
        EXPECT_EQ(driver->Log(), c.expected);
    }
    caps = saved;
}

TEST_F(DeviceCopiesTest, HalfFloatTargetsReadBackAsFloatsDirectlyOrConverted)
{
    RenderSurfaceBase* color = Color(20, 8, 2);
    // Format code 2 gives texture format 48, half-float RGBA, which the rest of this test depends
    // on.
    ASSERT_EQ(AsSurfaceGLES(color)->format, 48u);
    Target(color);

    Image floats(8, 8, kTexFormatRGBAFloat);
    driver->Clear();
    ASSERT_TRUE(device->ReadbackImage(floats, 0, 0, 8, 8, 0, 0));
    // Source and image are both floating point, so the pixels go straight into the image. The fake
    // fills float reads with 0.5.
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glReadPixels", {0, 0, 8, 8, GL_RGBA, GL_FLOAT})), 1u) << driver->Log();
    EXPECT_EQ(reinterpret_cast<const float*>(floats.GetImageData())[0], 0.5f);

    // An 8-bit image reads 32-bit floats into a scratch buffer and converts them.
    Image bytes(8, 8, kTexFormatRGBA32);
    // The zero background makes a write outside the destination region visible.
    bytes.ClearImage(ColorRGBA32(0, 0, 0, 0));
    driver->Clear();
    // Reads 4x4 pixels at (2, 2) and places them at (4, 4), so columns and rows 4 to 7 of the
    // image are filled.
    ASSERT_TRUE(device->ReadbackImage(bytes, 2, 2, 4, 4, 4, 4));
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glReadPixels", {2, 2, 4, 4, GL_RGBA, GL_FLOAT})), 1u) << driver->Log();
    // 0.5 x 255 is 127.5, so 127 to 129 is accepted whichever way the conversion rounds. Byte 16
    // is pixel 4 of the row, the first one in the region.
    EXPECT_NEAR(bytes.GetRowPtr(4)[16], 128, 1);
    // Byte 31 is the alpha of pixel 7 in row 7, the far corner of the region.
    EXPECT_NEAR(bytes.GetRowPtr(7)[28 + 3], 128, 1);
    // Outside the destination region nothing is written.
    EXPECT_EQ(bytes.GetRowPtr(3)[16], 0);
    // Byte 12 is pixel 3, directly left of the region.
    EXPECT_EQ(bytes.GetRowPtr(4)[12], 0);
}

TEST_F(DeviceCopiesTest, ABoundColourWithoutFormatReadsAsRGBA8)
{
    RenderSurfaceBase* color = Color(30, 8);
    // A surface without a format gives the device nothing to choose a read format from. The
    // read-back settles on RGBA8, texture format 8, and stores it in the surface.
    AsSurfaceGLES(color)->format = 0;
    Target(color);
    Image image(8, 8, kTexFormatRGBA32);
    driver->Clear();
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 8, 8, 0, 0));
    EXPECT_EQ(AsSurfaceGLES(color)->format, 8u);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glReadPixels", {0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE})), 1u) << driver->Log();
}

TEST_F(DeviceCopiesTest, RegionsOutsideTheImageOrTheTargetAreRefused)
{
    Target(Color(40, 16));
    // The image is 8x8 and the target 16x16. A region is tested against both: 1 + 8 = 9 leaves the
    // image, and 12 + 8 = 20 leaves the target. In the last row the destination is so large that a
    // 32-bit byte offset made from it would overflow, so the check has to come before any address
    // is computed.
    const struct
    {
        int32_t x, y, width, height, destX, destY;
    } regions[] = {
        {0, 0, 9, 8, 0, 0},   // wider than the image
        {0, 0, 8, 8, 1, 0},   // shifted out of the image
        {0, 0, 4, 4, -1, 0},  // before the image
        {12, 0, 8, 8, 0, 0},  // past the target
        {-1, 0, 4, 4, 0, 0},  // before the target
        {0, 0, 0, 4, 0, 0},   // empty
        {0, 0, 4, 4, 0x7FFFFFF0, 0x7FFFFFF0},
    };
    Image image(8, 8, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4));
    for (const auto& r : regions)
    {
        // A new capture per region lets the count of exactly one message hold for each of them.
        LogCapture log;
        driver->Clear();
        EXPECT_FALSE(device->ReadbackImage(image, r.x, r.y, r.width, r.height, r.destX, r.destY)) << r.x << "," << r.destX;
        EXPECT_EQ(log.Count("does not fit the image or the render target"), 1u) << log.Text();
        EXPECT_EQ(CountGLCalls(*driver, "glReadPixels("), 0u);
    }
    // The first byte still has the value from the clear, so the refused reads wrote nothing there.
    EXPECT_EQ(image.GetRowPtr(0)[0], 1);
}

TEST_F(DeviceCopiesTest, GrabbingPartOfAMultisampledTargetResolvesIntoATemporary)
{
    GetGraphicsCaps().hasMultiSample = true;
    // Multisampled render-to-texture is turned off so that the source has a renderbuffer, which
    // must be resolved before its pixels can be copied.
    GetGraphicsCaps().hasMultisampledRenderToTexture = false;
    RenderSurfaceBase* source = Color(0, 16, 0, 4);
    ASSERT_NE(AsSurfaceGLES(source)->renderbuffer, 0u);
    RenderSurfaceBase* destination = Color(51, 8);
    Target(source);
    driver->Clear();
    // OpenGL ES cannot copy from a multisampled framebuffer into a texture, and a resolving blit
    // must use the same rectangle on both sides. A partial grab therefore resolves the full 16x16
    // source into a temporary first and then copies the 8x8 region at (2, 2) from there.
    device->GrabIntoRenderTexture(destination, 2, 2, 8, 8);
    const std::string log = driver->Log();
    // The temporary: one new texture, the resolve blit of the whole source, the copy, and the
    // temporary's texture deleted again.
    EXPECT_EQ(CountGLCalls(*driver, "glGenTextures("), 1u) << log;
    EXPECT_NE(log.find(GLCallText("glBlitFramebuffer", {0, 0, 16, 16, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST})), std::string::npos) << log;
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 2, 2, 8, 8})), 1u) << log;
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteTextures("), 1u) << log;
    EXPECT_LT(log.find("glBlitFramebuffer("), log.find("glCopyTexSubImage2D("));
    // The temporary may only go after the copy has read from it.
    EXPECT_LT(log.find("glCopyTexSubImage2D("), log.find("glDeleteTextures("));

    // The whole source in a compatible format resolves straight into the destination.
    RenderSurfaceBase* whole = Color(52, 16);
    driver->Clear();
    // No target is set again here, so the first grab must have left the multisampled source active
    // in spite of its temporary. With equal sizes the blit can write to the destination directly.
    device->GrabIntoRenderTexture(whole, 0, 0, 16, 16);
    EXPECT_EQ(CountGLCalls(*driver, "glGenTextures("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBlitFramebuffer("), 1u);
    EXPECT_EQ(CountGLCalls(*driver, "glCopyTexSubImage2D("), 0u);
}

TEST_F(DeviceCopiesTest, GrabsCopyDrawOrGoThroughTheCPU)
{
    RenderSurfaceBase* source = Color(70, 16);
    RenderSurfaceBase* small = Color(71, 8);
    // Half-float, while the source is RGBA8, so copying between the two needs a conversion.
    RenderSurfaceBase* half = Color(72, 8, 2);
    Target(source);
    // A region that fits is copied.
    driver->Clear();
    device->GrabIntoRenderTexture(small, 4, 4, 8, 8);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 4, 4, 8, 8})), 1u) << driver->Log();
    // A larger one is drawn scaled by the blit program.
    driver->Clear();
    // A 16x16 region does not fit the 8x8 destination, and a copy cannot scale.
    device->GrabIntoRenderTexture(small, 0, 0, 16, 16);
    EXPECT_EQ(CountGLCalls(*driver, "glCopyTexSubImage2D("), 0u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glDrawElements("), 1u) << driver->Log();
    // Integer into floating point: with framebuffer blits the region is converted by a blit
    // into a temporary of the destination's format and copied from there; without, it goes
    // through the CPU as RGBA8.
    for (bool blits : {true, false})
    {
        GetGraphicsCaps().gles.hasBlitFramebuffer = blits;
        driver->Clear();
        device->GrabIntoRenderTexture(half, 0, 0, 8, 8);
        EXPECT_EQ(CountGLCalls(*driver, "glBlitFramebuffer("), blits ? 1u : 0u) << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, "glCopyTexSubImage2D("), blits ? 1u : 0u) << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, "glDeleteTextures("), blits ? 1u : 0u) << driver->Log();
        // Without blits the region is read back as RGBA8 bytes and uploaded, so neither a
        // temporary nor a copy is expected.
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glReadPixels", {0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE})), blits ? 0u : 1u) << driver->Log();
    }
    // Null and back-buffer destinations are ignored.
    driver->Clear();
    device->GrabIntoRenderTexture(nullptr, 0, 0, 8, 8);
    // The back buffer surface is not a render texture that could be filled, so it is ignored just
    // like null.
    device->GrabIntoRenderTexture(device->GetBackBufferColorSurface(), 0, 0, 8, 8);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(DeviceCopiesTest, ResolvesWarnAboutWrongSurfaces)
{
    RenderSurfaceBase* color = Color(60, 8);
    surfaces.push_back(device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 2, 0));
    RenderSurfaceBase* depth = surfaces.back();
    LogCapture log;
    // The source comes first. A depth surface there is reported and not resolved.
    device->ResolveColorSurface(depth, color);
    EXPECT_EQ(log.Count("RenderTexture: Resolving non-color surfaces."), 1u) << log.Text();
    // A texture-backed source has no renderbuffer to resolve from.
    device->ResolveColorSurface(Color(61, 8), color);
    EXPECT_EQ(log.Count("RenderTexture: Resolving NULL buffers."), 1u) << log.Text();
}

TEST_F(DeviceCopiesTest, DepthResolvesBlitTheWholeSurfaceWhenBlitsExist)
{
    // Another target is active, so the resolve must read from the surface it is given and not from
    // whatever is bound.
    Target(Color(63, 16));
    surfaces.push_back(device->CreateRenderDepthSurface(TextureID(64), 8, 8, 1, 1, kTexDim2D, 2, 0));
    RenderSurfaceBase* depth = surfaces.back();
    const bool hadBlit = GetGraphicsCaps().gles.hasBlitFramebuffer;
    for (const bool blit : {true, false})
    {
        GetGraphicsCaps().gles.hasBlitFramebuffer = blit;
        driver->Clear();
        device->ResolveDepthIntoTexture(nullptr, depth);
        // The rectangle is the depth surface's own 8x8 and not the 16x16 of the active target.
        // Without blit support the call does nothing.
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBlitFramebuffer", {0, 0, 8, 8, 0, 0, 8, 8, GL_DEPTH_BUFFER_BIT, GL_NEAREST})), blit ? 1u : 0u)
            << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, "glBlitFramebuffer("), blit ? 1u : 0u) << driver->Log();
    }
    GetGraphicsCaps().gles.hasBlitFramebuffer = hadBlit;
}

TEST_F(DeviceCopiesTest, TextureCopiesCheckBlockSizes)
{
    GetGraphicsCaps().copyTextureSupport = 1;
    Record(1, 8);
    Record(2, 49); // R32 float: also four bytes
    Record(3, 48); // RGBA half: eight bytes
    {
        LogCapture log;
        driver->Clear();
        // RGBA8 and R32 float are different formats, but both take four bytes per pixel.
        // glCopyImageSubData copies raw blocks, so only the size has to agree.
        device->CopyTexture(TextureID(1), TextureID(2));
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(CountGLCalls(*driver, "glCopyImageSubData("), 1u) << driver->Log();
    }
    {
        LogCapture log;
        driver->Clear();
        // Four bytes against eight: the copy is refused with a message that names the GL formats
        // and both sizes, and GL is not called.
        device->CopyTexture(TextureID(1), TextureID(3));
        EXPECT_EQ(log.Count("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=" +
                            std::to_string(GL_RGBA8) + ", blockSize=4 ; dst=" + std::to_string(GL_RGBA16F) + ", blockSize=8)"),
                  1u)
            << log.Text();
        EXPECT_EQ(CountGLCalls(*driver, "glCopyImageSubData("), 0u);
    }
    {
        LogCapture log;
        // IDs 77 and 78 have no record. The source and the destination each have their own
        // message, so the log tells which one is missing.
        device->CopyTexture(TextureID(77), TextureID(1));
        EXPECT_EQ(log.Count("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?"),
                  1u)
            << log.Text();
        device->CopyTexture(TextureID(1), TextureID(78));
        EXPECT_EQ(
            log.Count("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?"),
            1u);
    }
    driver->Clear();
    // Mip 10 lies beyond the last level of a 256-pixel texture: 256 >> 10 is 0, and the size is
    // held at 1, which gives the 1x1x1 copy expected here.
    device->CopyTextureElement(TextureID(1), 0, 10, TextureID(2), 0, 10);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glCopyImageSubData", {901, GL_TEXTURE_2D, 10, 0, 0, 0, 902, GL_TEXTURE_2D, 10, 0, 0, 0, 1, 1, 1})), 1u)
        << driver->Log();
    driver->Clear();
    // A 6x7 region at (4, 5) of mip 0 goes to (8, 9) of mip 1. The logged call lists name, target,
    // level and x, y, z for both sides, then the size with depth 1.
    device->CopyTextureRegion(TextureID(1), 0, 0, 4, 5, 6, 7, TextureID(2), 0, 1, 8, 9);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glCopyImageSubData", {901, GL_TEXTURE_2D, 0, 4, 5, 0, 902, GL_TEXTURE_2D, 1, 8, 9, 0, 6, 7, 1})), 1u)
        << driver->Log();
}

TEST_F(DeviceCopiesTest, HDRTargetsDefaultToHalfFloatsWhereTheyRenderElseToTheBackBufferFormat)
{
    // Code 2 is the half-float target. It is chosen when format 48 can be rendered to, whatever
    // the back buffer uses; otherwise the result is the back buffer's code, 0 or 4.
    const struct
    {
        bool halfFloatRenders;
        int32_t backBufferFormat, expected;
    } cases[] = {{true, 0, 2}, {true, 4, 2}, {false, 0, 0}, {false, 4, 4}};
    for (const auto& c : cases)
    {
        // Sampling stays allowed in both cases, so only the render bit can decide the result.
        GetGraphicsCaps().formatUsage[48] = c.halfFloatRenders ? uint32_t(kFormatUsageSample | kFormatUsageRender) : uint32_t(kFormatUsageSample);
        GetGraphicsCaps().gles.defaultRenderTextureFormat = c.backBufferFormat;
        EXPECT_EQ(device->GetDefaultRTFormat(), c.backBufferFormat);
        EXPECT_EQ(device->GetDefaultHDRRTFormat(), c.expected) << "renders " << c.halfFloatRenders << " back buffer " << c.backBufferFormat;
    }
}

TEST(FramebufferCopyFormats, DepthAndStencilFormatsHaveNoComponentsToCompare)
{
    struct Case
    {
        uint32_t format;
        uint32_t color, alpha;
    };
    // RGBA8, RGB8, alpha-only, RGBA half; D16, D24 S8, D32 float, S8.
    const Case cases[] = {{8, 3, 1}, {7, 3, 0}, {61, 0, 1}, {48, 3, 1}, {87, 0, 0}, {89, 0, 0}, {90, 0, 0}, {92, 0, 0}};
    for (const Case& c : cases)
    {
        // 99 is a value no format yields, so a zero for a depth format must have been written by
        // the function and not left over.
        uint32_t color = 99, alpha = 99;
        // Depth and stencil formats succeed with zero counts; they are not treated as failures.
        EXPECT_TRUE(FormatComponentCounts(c.format, &color, &alpha)) << c.format;
        EXPECT_EQ(color, c.color) << c.format;
        EXPECT_EQ(alpha, c.alpha) << c.format;
    }
    uint32_t color = 0;
    // Both outputs are required: leaving out either one makes the call fail, even for a valid
    // format.
    EXPECT_FALSE(FormatComponentCounts(8, &color, nullptr));
    EXPECT_FALSE(FormatComponentCounts(8, nullptr, &color));
}
} // namespace
