// Framebuffer objects, render-target switching and GL contexts over the recording GL fakes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gfx/caches/TextureIdMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/ContextGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/RenderStateGLES.h"
#include "gles/TextureUploadGLES.h"
#include "support/LogCapture.h"

namespace
{
// SetUp makes A current first, which makes it the master of the context map. B plays a second
// context with framebuffers of its own.
constexpr GLContextHandleGLES kFramebufferContextA = 0x1000;
constexpr GLContextHandleGLES kFramebufferContextB = 0x2000;
constexpr uint32_t kSurfaceRGBA8 = 8;
// Tests rely on this format having stencil as well as depth: a renderbuffer of it is expected at
// both attachment points.
constexpr uint32_t kSurfaceD24S8 = 89;

// The device side the framebuffers call: a mip queue and a state cache.
class FakeFramebufferDevice : public FramebufferDeviceGLES
{
public:
    // Keeps duplicates, so a queue size of 1 in a test also shows that the surface was queued just
    // once.
    void QueueAutoMips(RenderSurfaceBase* surface) override { queued.push_back(surface); }
    // Removes every occurrence of the surface, and does nothing when it is not queued.
    void UnqueueAutoMips(RenderSurfaceBase* surface) override { queued.erase(std::remove(queued.begin(), queued.end(), surface), queued.end()); }
    void GenerateQueuedMips() override
    {
        generated += int(queued.size());
        queued.clear();
    }
    // Returns the member by reference, so the framebuffer code and the test work on the same state
    // cache.
    DeviceStateGLES& GetDeviceStateGLES() override { return state; }

    DeviceStateGLES state;
    std::vector<RenderSurfaceBase*> queued;
    int generated = 0;
};

// Gives each test a wrapper over the full set of fakes, a texture ID map and a context map with
// context A current. Surfaces and texture records are held through unique_ptr, so references
// returned by the Make functions stay valid while the vectors grow.
class FramebufferTest : public FakeGLTest
{
protected:
    // The order matters: the caps are set before the tables are built from them, and the fakes are
    // installed before the first context is made current, since that already issues GL calls. The
    // log is cleared last so that each test starts with an empty one.
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.level = 2;
        // Makes ordinary attachments go to GL_FRAMEBUFFER, which is 36160 in the expected log
        // texts.
        caps.gles.drawFramebufferTarget = GL_FRAMEBUFFER;
        caps.gles.hasDrawBuffers = true;
        caps.gles.noES2Compatibility = true;
        caps.gles.hasInvalidateFramebuffer = true;
        caps.gles.hasFramebufferMipRendering = true;
        caps.gles.isESLevel = true;
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, 2);
        CreateTextureIdMap();
        contexts = std::make_unique<ContextMapGLES>(&device);
        SwitchTo(kFramebufferContextA);
        driver->Clear();
    }
    // The context map goes first, while the device it points to, the wrapper and the texture ID
    // map are all still there.
    void TearDown() override
    {
        contexts.reset();
        DestroyTextureIdMap();
        FakeGLTest::TearDown();
    }
    // What the device does on a context switch.
    void SwitchTo(GLContextHandleGLES context)
    {
        // The framebuffer object belongs to the context, so the context must be current before its
        // framebuffers are restored. The restore also fills in backColor and backDepth, which
        // tests compare with to see that the target is the back buffer.
        contexts->MakeCurrent(wrapper, context);
        contexts->CurrentFramebuffers().RestoreAfterContextSwitch(&backColor, &backDepth);
    }
    // Looked up on each use because the answer changes with the current context. It needs a
    // current context, so it cannot be used after InvalidateAllContexts until another one is made
    // current.
    FramebufferGLES& fb() { return contexts->CurrentFramebuffers(); }

    // A colour surface of a texture (ID and GL name) with mipCount levels.
    RenderSurfaceGLES& MakeTextureSurface(int32_t id, uint32_t glName, int32_t mipCount = 1)
    {
        // The surface knows its texture just by ID, and the GL name and mip count are found
        // through the record. IDs should be unique within a test, because registering one again
        // points it at the newer record.
        records.push_back(std::make_unique<TextureRecordGLES>());
        TextureRecordGLES& record = *records.back();
        record.glName = glName;
        record.glTarget = GL_TEXTURE_2D;
        record.format = kSurfaceRGBA8;
        record.mipCount = mipCount;
        // The map stores the record's address as an integer. The record is held by pointer, so
        // this address stays right when the vector reallocates.
        TextureIdMapSet(TextureID(id), intptr_t(&record));
        surfaces.push_back(std::make_unique<RenderSurfaceGLES>());
        RenderSurfaceGLES& surface = *surfaces.back();
        surface.textureID = TextureID(id);
        surface.width = 64;
        surface.height = 32;
        surface.format = kSurfaceRGBA8;
        surface.colorSurface = 1;
        surface.dim = kTexDim2D;
        return surface;
    }
    // Has a renderbuffer name in place of a texture ID, so no record is registered. The name is
    // made up by the test; the fakes do not check that it exists.
    RenderSurfaceGLES& MakeDepthRenderbuffer(uint32_t renderbuffer)
    {
        surfaces.push_back(std::make_unique<RenderSurfaceGLES>());
        RenderSurfaceGLES& surface = *surfaces.back();
        surface.renderbuffer = renderbuffer;
        surface.width = 64;
        surface.height = 32;
        surface.format = kSurfaceD24S8;
        surface.dim = kTexDim2D;
        return surface;
    }

    GLWrapperGLES wrapper;
    FakeFramebufferDevice device;
    std::unique_ptr<ContextMapGLES> contexts;
    RenderSurfaceBase* backColor = nullptr;
    RenderSurfaceBase* backDepth = nullptr;
    std::vector<std::unique_ptr<TextureRecordGLES>> records;
    std::vector<std::unique_ptr<RenderSurfaceGLES>> surfaces;
};

// The cache key covers the attachments and the mip level. Three requests make two framebuffers:
// the repeat of level 0 returns the first handle, and level 1 gets a new one.
TEST_F(FramebufferTest, OneFramebufferPerAttachmentCombination)
{
    RenderSurfaceGLES& color = MakeTextureSurface(5, 300, 4);
    RenderSurfaceGLES& depth = MakeDepthRenderbuffer(77);
    RenderTargetSetup setup = MakeFramebufferSetup(&color, &depth);
    // Counts are compared with this starting value because the cache is not empty after SetUp; it
    // already holds the back buffer.
    const size_t before = fb().GetCachedFramebufferCount();
    const FramebufferHandleGLES first = fb().GetOrCreateFramebuffer(setup);
    EXPECT_EQ(fb().GetOrCreateFramebuffer(setup), first);
    setup.mipLevel = 1;
    const FramebufferHandleGLES second = fb().GetOrCreateFramebuffer(setup);
    EXPECT_NE(second, first);
    EXPECT_EQ(fb().GetCachedFramebufferCount(), before + 2);
    EXPECT_EQ(CountGLCalls(*driver, "glGenFramebuffers"), 2u);
    EXPECT_EQ(first.context, kFramebufferContextA);
    // Colour texture, depth renderbuffer with the stencil from the same storage (D24S8), one
    // draw buffer; the binding before is put back.
    const std::string log = driver->Log();
    EXPECT_NE(log.find(GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 300, 0})), std::string::npos) << log;
    EXPECT_NE(log.find(GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 300, 1})), std::string::npos);
    EXPECT_NE(log.find(GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 77})), std::string::npos);
    EXPECT_NE(log.find(GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 77})), std::string::npos);
    EXPECT_NE(log.find(GLCallText("glDrawBuffers", {1, GL_COLOR_ATTACHMENT0})), std::string::npos);
    // Building a framebuffer has to bind it, so this checks that the earlier binding, name 0, was
    // put back.
    EXPECT_EQ(wrapper.GetFramebufferBinding(0).name, 0u);
}

// A colour surface flagged as having no storage is left out of the key, so colour plus depth is
// the same combination as depth alone and shares its framebuffer.
TEST_F(FramebufferTest, ColourWithoutStorageKeysAsNoColour)
{
    RenderSurfaceGLES& color = MakeTextureSurface(6, 301);
    color.flags |= kSurfaceNoStorage;
    RenderSurfaceGLES& depth = MakeDepthRenderbuffer(78);
    const RenderTargetSetup setup = MakeFramebufferSetup(&color, &depth);
    EXPECT_EQ(FramebufferKey::FromSetup(setup).colorCount, 0u);
    // The same key as the depth alone.
    const FramebufferHandleGLES handle = fb().GetOrCreateFramebuffer(setup);
    EXPECT_EQ(fb().FramebufferForDepthSurface(&depth), handle);
    const std::string log = driver->Log();
    // The searched text stops after the attachment point, so a colour attachment of any texture
    // target or name would fail this.
    EXPECT_EQ(log.find("glFramebufferTexture2D(" + std::to_string(GL_FRAMEBUFFER) + "," + std::to_string(GL_COLOR_ATTACHMENT0)), std::string::npos)
        << log;
    EXPECT_NE(log.find(GLCallText("glDrawBuffers", {1, GL_NONE})), std::string::npos) << log;

    // Without the ES 3 draw-buffer rule no draw buffer is set.
    GetGraphicsCaps().gles.noES2Compatibility = false;
    driver->Clear();
    // The new renderbuffer name makes this a new combination. A cached framebuffer would come back
    // without any GL call, and the count of zero below would prove nothing.
    depth.renderbuffer = 79;
    fb().GetOrCreateFramebuffer(MakeFramebufferSetup(&color, &depth));
    EXPECT_EQ(CountGLCalls(*driver, "glDrawBuffers"), 0u);
}

// The level asked for is limited to the last one the texture has: with 2 mips, level 2 attaches
// level 1. Where the device cannot render to mips, level 3 becomes level 0 with a warning, while
// asking for level 0 there gives none.
TEST_F(FramebufferTest, MipLevelsAttachedAsTheDeviceAllows)
{
    LogCapture log;
    const struct
    {
        int32_t mips, level;
        bool mipRendering;
        int64_t attached;
        bool warned;
    } cases[] = {
        {2, 2, true, 1, false}, {4, 2, true, 2, false}, {4, 3, false, 0, true}, {1, 0, false, 0, false},
    };
    // Each case uses a new ID and GL name, 420 for the first, so no case is served from the cache
    // of an earlier one.
    int32_t id = 20;
    for (const auto& c : cases)
    {
        GetGraphicsCaps().gles.hasFramebufferMipRendering = c.mipRendering;
        log.Clear();
        driver->Clear();
        RenderSurfaceGLES& color = MakeTextureSurface(id, uint32_t(400 + id), c.mips);
        RenderTargetSetup setup = MakeFramebufferSetup(&color, nullptr);
        setup.mipLevel = c.level;
        fb().GetOrCreateFramebuffer(setup);
        EXPECT_NE(driver->Log().find(GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 400 + id, c.attached})),
                  std::string::npos)
            << driver->Log();
        EXPECT_EQ(log.Contains("Warning: Rendering to mipmap levels other than zero is not supported on this device"), c.warned) << c.level;
        ++id;
    }
}

// Out-of-range choices are limited instead of refused: cube face 9 attaches face 5, face -1
// attaches face 0, and slice -1 of a 3D texture attaches slice 0.
TEST_F(FramebufferTest, TexturesAttachByDimension)
{
    // No layered attachment entry point: slices and faces attach one at a time.
    const struct
    {
        uint8_t dim;
        uint32_t flags;
        int32_t face, slice;
        std::string expected;
    } cases[] = {
        {kTexDimCUBE, 0, 3, 0, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, 500, 0})},
        {kTexDimCUBE, 0, 9, 0, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5, 501, 0})},
        {kTexDimCUBE, 0, -1, 0, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 502, 0})},
        {kTexDim2DArray, 0, -1, 2, GLCallText("glFramebufferTextureLayer", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 503, 0, 2})},
        {kTexDim3D, 0, -1, -1, GLCallText("glFramebufferTextureLayer", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 504, 0, 0})},
        {kTexDimCubeArray, 0, -1, 7, GLCallText("glFramebufferTextureLayer", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 505, 0, 7})},
        {kTexDim2D, 0x4000, -1, 0, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, 506, 0})},
    };
    int32_t id = 30;
    for (const auto& c : cases)
    {
        // The GL name follows the ID, so ID 30 gives 500 and the cases use 500 to 506 in table
        // order. A new or moved case must keep to that, since the names are written into the
        // expected texts.
        RenderSurfaceGLES& color = MakeTextureSurface(id, uint32_t(470 + id));
        color.dim = c.dim;
        color.flags = c.flags;
        RenderTargetSetup setup = MakeFramebufferSetup(&color, nullptr);
        setup.cubemapFace = c.face;
        setup.depthSlice = c.slice;
        driver->Clear();
        fb().GetOrCreateFramebuffer(setup);
        EXPECT_EQ(CountGLCalls(*driver, c.expected), 1u) << int(c.dim) << ": " << driver->Log();
        ++id;
    }
}

// A two-slice array target with depthSlice -1 is attached as two views starting at slice 0,
// through the multisample entry when the surface has more than one sample.
TEST_F(FramebufferTest, MultiviewTargetsAttachEveryView)
{
    // InstallFakeGL leaves the multiview entries alone, so the test provides both and logs them in
    // the same text form as the other fakes.
    wrapper.gl.glFramebufferTextureMultiviewOVR = [](GLenum target, GLenum attachment, GLuint texture, GLint level, GLint base, GLsizei views) {
        FakeGLDriver::Current().calls.push_back(GLCallText("glFramebufferTextureMultiviewOVR", {target, attachment, texture, level, base, views}));
    };
    wrapper.gl.glFramebufferTextureMultisampleMultiviewOVR = [](GLenum target, GLenum attachment, GLuint texture, GLint level, GLsizei samples,
                                                               GLint base, GLsizei views) {
        FakeGLDriver::Current().calls.push_back(
            GLCallText("glFramebufferTextureMultisampleMultiviewOVR", {target, attachment, texture, level, samples, base, views}));
    };
    // One cap is needed for multiview itself and the other for its multisampled form; the cases
    // use both.
    GetGraphicsCaps().gles.hasMultiview = true;
    GetGraphicsCaps().hasMultiviewMultisampledRenderToTexture = true;
    const struct
    {
        bool colorTexture;
        int32_t samples;
        std::string expectedDepth;
    } cases[] = {
        {true, 1, GLCallText("glFramebufferTextureMultiviewOVR", {GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, 621, 0, 0, 2})},
        {true, 4, GLCallText("glFramebufferTextureMultisampleMultiviewOVR", {GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, 621, 0, 4, 0, 2})},
        // A colour held in a renderbuffer still makes the target multiview for its depth.
        {false, 1, GLCallText("glFramebufferTextureMultiviewOVR", {GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, 621, 0, 0, 2})},
    };
    int32_t id = 70;
    for (const auto& c : cases)
    {
        RenderSurfaceGLES& color = MakeTextureSurface(id, 620);
        color.dim = kTexDim2DArray;
        color.depth = 2;
        color.samples = c.samples;
        color.flags = kSurfaceUsage;
        if (!c.colorTexture)
        {
            // Turns the colour into a renderbuffer but leaves its dimension and depth of 2, which
            // is what still marks the target as multiview.
            color.format = 0;
            color.renderbuffer = 90;
        }
        RenderSurfaceGLES& depth = MakeTextureSurface(id + 1, 621);
        depth.colorSurface = 0;
        depth.dim = kTexDim2DArray;
        depth.depth = 2;
        depth.samples = c.samples;
        // The record's format has no stencil: no stencil view is attached.
        RenderTargetSetup setup = MakeFramebufferSetup(&color, &depth);
        // A slice of -1 selects the whole array. The expected calls then show base view 0 and 2
        // views.
        setup.depthSlice = -1;
        driver->Clear();
        fb().GetOrCreateFramebuffer(setup);
        const std::string log = driver->Log();
        if (c.colorTexture)
        {
            const std::string expectedColor =
                c.samples > 1 ? GLCallText("glFramebufferTextureMultisampleMultiviewOVR", {GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 620, 0, 4, 0, 2})
                              : GLCallText("glFramebufferTextureMultiviewOVR", {GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 620, 0, 0, 2});
            EXPECT_EQ(CountGLCalls(*driver, expectedColor), 1u) << log;
        }
        else
        {
            EXPECT_EQ(CountGLCalls(*driver, GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 90})), 1u) << log;
        }
        EXPECT_EQ(CountGLCalls(*driver, c.expectedDepth), 1u) << log;
        // Each case takes two IDs, id for the colour and id + 1 for the depth.
        id += 2;
    }
}

// Destroying a surface must remove every cached framebuffer that uses it, not just the bound one.
// If it was the current target, both the active and the bound setup move to the back buffer, so
// neither keeps a pointer to the destroyed surface.
TEST_F(FramebufferTest, DestroyingTheActiveRenderTextureFallsBackToTheBackBuffer)
{
    LogCapture log;
    RenderSurfaceGLES& color = MakeTextureSurface(7, 302);
    RenderSurfaceGLES& depth = MakeDepthRenderbuffer(80);
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, &depth));
    // SetupFramebuffer just selects the target; the framebuffer is made and bound in GL by
    // BindPending, so the handle is read after it.
    fb().BindPending();
    const FramebufferHandleGLES target = fb().GetBoundFramebuffer();
    ASSERT_NE(target.name, 0u);
    // A second framebuffer with the texture (another mip) goes too.
    RenderTargetSetup other = MakeFramebufferSetup(&color, nullptr);
    // This setup has no depth surface, so it is a different combination from the bound one and
    // gets a framebuffer of its own.
    const FramebufferHandleGLES second = fb().GetOrCreateFramebuffer(other);
    const size_t cached = fb().GetCachedFramebufferCount();
    driver->Clear();

    fb().DestroyRenderSurface(&color, contexts.get());
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDeleteFramebuffers", {1, int64_t(target.name)})), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDeleteFramebuffers", {1, int64_t(second.name)})), 1u);
    EXPECT_EQ(fb().GetCachedFramebufferCount(), cached - 2);
    const std::vector<std::string> lines = log.Lines();
    // Counts the warning lines instead of just finding one, because two framebuffers go and the
    // message must still appear once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("RenderTexture warning: Destroying active render texture. Switching to main context.") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(fb().GetActiveSetup().color[0], backColor);
    EXPECT_EQ(fb().GetBoundSetup().color[0], backColor);
    EXPECT_EQ(fb().GetBoundFramebuffer(), fb().GetBackBufferFramebuffer());
    EXPECT_EQ(wrapper.GetFramebufferBinding(0).name, 0u);
    EXPECT_TRUE(fb().IsActiveValid());
    EXPECT_TRUE(fb().IsBoundValid());

    // A surface that is not the target goes without a word.
    log.Clear();
    RenderSurfaceGLES& idle = MakeTextureSurface(8, 303);
    // Makes a framebuffer for the surface without making it the target, so the destroy below has
    // something to delete and still must not warn.
    fb().FramebufferForColorSurface(&idle);
    fb().DestroyRenderSurface(&idle, contexts.get());
    EXPECT_FALSE(log.Contains("RenderTexture warning"));
}

// Framebuffer objects are not shared between GL contexts, so a name made in B can be deleted only
// while B is current. A destroy issued from A has to leave the deletion waiting for B's return.
TEST_F(FramebufferTest, OtherContextsPurgeWhenTheyAreCurrentAgain)
{
    SwitchTo(kFramebufferContextB);
    RenderSurfaceGLES& color = MakeTextureSurface(9, 304);
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, nullptr));
    fb().BindPending();
    const FramebufferHandleGLES inB = fb().GetBoundFramebuffer();
    EXPECT_EQ(inB.context, kFramebufferContextB);

    SwitchTo(kFramebufferContextA);
    driver->Clear();
    fb().DestroyRenderSurface(&color, contexts.get());
    // B's framebuffer is not touched from A.
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteFramebuffers"), 0u) << driver->Log();

    // The switch itself carries out the waiting deletion. The destroyed surface was still B's
    // target, so B must also come back on its back buffer.
    SwitchTo(kFramebufferContextB);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDeleteFramebuffers", {1, int64_t(inB.name)})), 1u) << driver->Log();
    EXPECT_EQ(fb().GetActiveSetup().color[0], backColor);
    EXPECT_EQ(fb().GetBoundFramebuffer(), fb().GetBackBufferFramebuffer());
}

// When the clear covers the whole 64 by 32 target, the clear done by the bind for unneeded
// contents would be repeated work, so one glClear is expected. A viewport of 32 by 32 covers half
// of it, so the bind clears the rest first and the count is 2.
TEST_F(FramebufferTest, FullTargetClearWithDontCareLoadsClearsOnce)
{
    GetGraphicsCaps().gles.isTileBasedGpu = true;
    RenderSurfaceGLES& color = MakeTextureSurface(10, 305);
    const float red[4] = {1, 0, 0, 1};
    const struct
    {
        RectInt viewport;
        size_t clears;
    } cases[] = {
        {RectInt(0, 0, 64, 32), 1},
        // Part of the target: the bind clears the unneeded contents first.
        {RectInt(0, 0, 32, 32), 2},
    };
    for (const auto& c : cases)
    {
        RenderTargetSetup setup = MakeFramebufferSetup(&color, nullptr);
        fb().SetupFramebuffer(setup);
        fb().ActivateBuiltinSetup(FramebufferGLES::kActiveSetup, true);
        fb().SetViewport(c.viewport);
        driver->Clear();
        fb().Clear(1, red, 1.0f, 0);
        // The opening parenthesis in the prefix keeps glClearColor, glClearDepthf and
        // glClearStencil out of the count.
        EXPECT_EQ(CountGLCalls(*driver, "glClear("), c.clears) << driver->Log();
        // Clear must also complete the pending bind, or it would have cleared whatever was bound
        // before.
        EXPECT_FALSE(fb().IsBindPending());
    }
}

TEST_F(FramebufferTest, BackBufferDepthIsDiscardedOnlyWhileBound)
{
    RenderSurfaceGLES& color = MakeTextureSurface(11, 306);
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, nullptr));
    fb().BindPending();
    driver->Clear();
    // A render texture is bound here, so invalidating depth now would hit the texture's
    // framebuffer and not the back buffer. Nothing may reach GL.
    fb().DiscardBackBufferDepth(true, false);
    EXPECT_EQ(CountGLCalls(*driver, "glInvalidateFramebuffer"), 0u);

    // Bound to the back buffer (an FBO of the shell): depth and stencil go.
    RenderSurfaceGLES shellColor, shellDepth;
    shellColor.width = shellDepth.width = 64;
    shellColor.height = shellDepth.height = 32;
    shellDepth.format = kSurfaceD24S8;
    // The back buffer gets the non-zero name 900, so its depth and stencil are named as attachment
    // points. With name 0 the buffer names GL_DEPTH and GL_STENCIL apply instead.
    fb().SetBackBuffer(shellColor, shellDepth, FramebufferHandleGLES{900, kFramebufferContextA});
    fb().ActivateBuiltinSetup(FramebufferGLES::kBackBufferSetup, false);
    fb().BindPending();
    driver->Clear();
    fb().DiscardBackBufferDepth(true, false);
    EXPECT_EQ(driver->Log(), "glInvalidateFramebuffer(36160,2,\"" + std::to_string(GL_DEPTH_ATTACHMENT) + "," +
                                 std::to_string(GL_STENCIL_ATTACHMENT) + "\")");
    driver->Clear();
    // With the second argument true the same two attachments go in separate calls, stencil before
    // depth. The whole log is compared, so the order and the absence of other recorded calls are
    // checked too.
    fb().DiscardBackBufferDepth(true, true);
    EXPECT_EQ(driver->Log(), "glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_STENCIL_ATTACHMENT) +
                                 "\") glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_DEPTH_ATTACHMENT) + "\")");
}

TEST_F(FramebufferTest, SystemFramebufferInvalidatesByBufferName)
{
    // The system framebuffer names its buffers, not attachment points; its depth goes only
    // when the shell's depth surface really is a depth format.
    const std::string depthAndStencil = "glInvalidateFramebuffer(36160,2,\"" + std::to_string(GL_DEPTH) + "," + std::to_string(GL_STENCIL) + "\")";
    // With no depth format, a request for depth alone must log nothing, and one for colour and
    // depth must name just the colour. The last case has a real depth format but does not ask for
    // depth, so depth is kept.
    const struct
    {
        uint32_t depthFormat;
        bool color, depth;
        std::string expected;
    } cases[] = {
        {kSurfaceD24S8, false, true, depthAndStencil},
        {0, false, true, ""},
        {0, true, true, "glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_COLOR) + "\")"},
        {kSurfaceD24S8, true, false, "glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_COLOR) + "\")"},
    };
    for (const auto& c : cases)
    {
        // Changes the back buffer's own depth surface, reached through the pointer that the
        // context switch filled in.
        AsSurfaceGLES(backDepth)->format = c.depthFormat;
        fb().ActivateBuiltinSetup(FramebufferGLES::kBackBufferSetup, false);
        fb().BindPending();
        // The expected texts hold just for the system framebuffer, name 0, so the case stops here
        // if something else is bound.
        ASSERT_EQ(fb().GetBoundFramebuffer().name, 0u);
        driver->Clear();
        const bool colors[1] = {c.color};
        fb().InvalidateAttachments(colors, c.depth, false);
        EXPECT_EQ(driver->Log(), c.expected) << c.depthFormat << " " << c.color << c.depth;
    }
}

// Without a stencil renderbuffer the depth texture serves as stencil too; with one, that
// renderbuffer is attached. A device whose depth textures have no stencil gets texture 0 at the
// stencil point, even though renderbuffer 56 is set.
TEST_F(FramebufferTest, DepthTextureStencilAttachesAsTheDeviceAllows)
{
    const struct
    {
        bool depthTextureWithoutStencil;
        uint32_t stencilRenderbuffer;
        std::string expected;
    } cases[] = {
        {false, 0, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 610, 0})},
        {false, 55, GLCallText("glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 55})},
        {true, 56, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0})},
    };
    int32_t id = 60;
    for (const auto& c : cases)
    {
        GetGraphicsCaps().gles.depthTextureWithoutStencil = c.depthTextureWithoutStencil;
        RenderSurfaceGLES& depth = MakeTextureSurface(id, 610);
        depth.colorSurface = 0;
        // Just the surface is given the depth format; its record keeps the colour format from
        // MakeTextureSurface.
        depth.format = kSurfaceD24S8;
        depth.stencilRenderbuffer = c.stencilRenderbuffer;
        driver->Clear();
        fb().FramebufferForDepthSurface(&depth);
        const std::string log = driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 610, 0})), 1u) << log;
        EXPECT_EQ(CountGLCalls(*driver, c.expected), 1u) << c.stencilRenderbuffer << ": " << log;
        ++id;
    }
}

TEST_F(FramebufferTest, BindingQueuesAutomaticMipmapsAndViewportFollowsTheTarget)
{
    RenderSurfaceGLES& color = MakeTextureSurface(12, 307, 6);
    // The surface carries both mip flags, and binding it as a target is then expected to queue it
    // with the device.
    color.flags |= kSurfaceMipMaps | kSurfaceAutoGenerateMips;
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, nullptr));
    EXPECT_TRUE(fb().IsBindPending());
    driver->Clear();
    // The bind does two things at once here: it queues the surface for mip generation and sets the
    // viewport to the target's full size, 64 by 32.
    fb().BindPending();
    EXPECT_EQ(device.queued.size(), 1u);
    EXPECT_NE(driver->Log().find(GLCallText("glViewport", {0, 0, 64, 32})), std::string::npos) << driver->Log();
    // The same viewport again reaches no GL.
    driver->Clear();
    // The viewport is cached, so a repeat of the values set by the bind is dropped before it
    // reaches GL.
    fb().SetViewport(RectInt(0, 0, 64, 32));
    EXPECT_EQ(driver->Log(), "");
    // The queue holds plain pointers, so a destroyed surface has to leave it, or the device would
    // later generate mips for a surface that is gone.
    fb().DestroyRenderSurface(&color, contexts.get());
    EXPECT_TRUE(device.queued.empty());
}

TEST_F(FramebufferTest, DiscardedContentsAreInvalidatedWhenTheTargetChanges)
{
    GetGraphicsCaps().prefersClearOverLoad = true;
    RenderSurfaceGLES& color = MakeTextureSurface(14, 309);
    RenderSurfaceGLES& depth = MakeDepthRenderbuffer(81);
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, &depth));
    fb().BindPending();
    // For a current target, the discard is noted on the surface as a store action and a load
    // action. The store action takes effect when the target changes and is then set back to 0, as
    // checked below.
    fb().DiscardContents(&color);
    EXPECT_EQ(color.storeAction, kGfxRTStoreActionDontCare);
    EXPECT_EQ(color.loadAction, kGfxRTLoadActionDontCare);
    // A surface that is not a target is only marked for a clear on its next bind.
    RenderSurfaceGLES& idle = MakeTextureSurface(15, 310);
    fb().DiscardContents(&idle);
    EXPECT_EQ(idle.storeAction, 0);
    driver->Clear();
    fb().SetupFramebuffer(MakeFramebufferSetup(&idle, nullptr));
    // The invalidation has to be the very first call, made while the old framebuffer is still
    // bound; after the switch it would hit the new target. Just the colour is listed, because the
    // depth was not discarded.
    EXPECT_EQ(driver->calls.front(), "glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_COLOR_ATTACHMENT0) + "\")") << driver->Log();
    EXPECT_EQ(color.storeAction, 0);
    // Adreno drivers invalidate what the bind does not load.
    GetGraphicsCaps().gles.hasAdrenoQuirks = true;
    driver->Clear();
    // The new target was discarded while idle, so its old contents are not loaded and the bind may
    // invalidate them.
    fb().BindPending();
    EXPECT_EQ(CountGLCalls(*driver, "glInvalidateFramebuffer(36160,1,\"" + std::to_string(GL_COLOR_ATTACHMENT0) + "\")"), 1u)
        << driver->Log();
}

// ---- Contexts

TEST_F(FramebufferTest, ContextsAreMadeOnceAndResetEachTime)
{
    driver->Clear();
    // Asking for the same context twice returns the same object, but the state reset runs both
    // times, so two glUseProgram(0) calls are expected. The count of 2 contexts is A from SetUp
    // plus B.
    ContextGLES* first = contexts->MakeCurrent(wrapper, kFramebufferContextB);
    ContextGLES* again = contexts->MakeCurrent(wrapper, kFramebufferContextB);
    EXPECT_EQ(first, again);
    EXPECT_EQ(contexts->GetContextCount(), 2u);
    // Each reset starts with no program.
    EXPECT_EQ(CountGLCalls(*driver, "glUseProgram(0)"), 2u);
    EXPECT_EQ(wrapper.GetCurrentContext(), kFramebufferContextB);

    // The thread's current context is the master once there is one.
    EXPECT_EQ(contexts->MakeCurrent(wrapper, kCurrentThreadContextGLES), contexts->GetMaster());
    EXPECT_EQ(contexts->GetMaster()->platformContext, kFramebufferContextA);
    EXPECT_EQ(contexts->GetCurrent(), contexts->GetMaster());
}

TEST_F(FramebufferTest, AnEmptyMapTakesTheThreadContextAsMaster)
{
    // A separate map that has seen no context yet, unlike the fixture's, so there is no master to
    // fall back on. The special handle itself is then stored as the master's context, and asking
    // for it again after B still finds that master.
    ContextMapGLES fresh(&device);
    ContextGLES* master = fresh.MakeCurrent(wrapper, kCurrentThreadContextGLES);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->platformContext, kCurrentThreadContextGLES);
    fresh.MakeCurrent(wrapper, kFramebufferContextB);
    EXPECT_EQ(fresh.MakeCurrent(wrapper, kCurrentThreadContextGLES), master);
}

TEST_F(FramebufferTest, DeletedVertexArrayIsMadeAgain)
{
    // Set before the new map makes its first context; the fixture does not turn it on.
    GetGraphicsCaps().gles.hasVertexArrayObjects = true;
    ContextMapGLES withArrays(&device);
    withArrays.MakeCurrent(wrapper, kFramebufferContextB);
    const FramebufferHandleGLES made = withArrays.CurrentVertexArray();
    EXPECT_NE(made.name, 0u);
    EXPECT_EQ(made.context, kFramebufferContextB);
    EXPECT_EQ(withArrays.CurrentVertexArray(), made);
    driver->vertexArrays.erase(made.name);
    const FramebufferHandleGLES remade = withArrays.CurrentVertexArray();
    // The fake does not reuse numbers, so a different name shows that a new vertex array was
    // generated.
    EXPECT_NE(remade.name, made.name);
    EXPECT_EQ(withArrays.CurrentVertexArray(), remade);

    // Making a known context current again binds its vertex array, made again when the
    // platform lost it meanwhile (a context loss forgets every name).
    driver->vertexArrays.erase(remade.name);
    driver->Clear();
    withArrays.MakeCurrent(wrapper, kFramebufferContextB);
    // Reads the stored handle and does not call CurrentVertexArray, which would make a missing
    // array itself and hide whether MakeCurrent had done so.
    const FramebufferHandleGLES rebound = withArrays.GetCurrent()->vertexArray;
    EXPECT_NE(rebound.name, remade.name);
    EXPECT_EQ(CountGLCalls(*driver, "glGenVertexArrays(1)"), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glBindVertexArray(" + std::to_string(rebound.name) + ")"), 1u) << driver->Log();
    // A name that still exists is kept.
    driver->Clear();
    withArrays.MakeCurrent(wrapper, kFramebufferContextB);
    EXPECT_EQ(withArrays.GetCurrent()->vertexArray, rebound);
    EXPECT_EQ(CountGLCalls(*driver, "glGenVertexArrays(1)"), 0u) << driver->Log();
}

TEST_F(FramebufferTest, ContextLossForgetsFramebuffersWithoutDeletingThem)
{
    RenderSurfaceGLES& color = MakeTextureSurface(13, 308);
    fb().SetupFramebuffer(MakeFramebufferSetup(&color, nullptr));
    // More than one, because the back buffer's entry is cached besides the new render target.
    EXPECT_GT(fb().GetCachedFramebufferCount(), 1u);
    // Kept as a reference because fb() has no current context to ask after the loss. The context's
    // framebuffer object must therefore survive InvalidateAllContexts.
    FramebufferGLES& lost = fb();
    driver->Clear();
    contexts->InvalidateAllContexts(wrapper);
    EXPECT_EQ(lost.GetCachedFramebufferCount(), 0u);
    // The names went with the lost context, and deleting them later could hit objects that have
    // since been given the same numbers.
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteFramebuffers"), 0u);
    EXPECT_EQ(contexts->GetCurrent(), nullptr);
}

TEST(GLESContextLevelTest, RendererAndShellChoiceGiveTheLevel)
{
    // The hook is a plain function pointer, so its lambda cannot capture a local; a static lets
    // each case change the answer.
    static int32_t api = 0;
    GfxShellHooks hooks = {[] { return api; }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    SetGfxShellHooks(&hooks);
    // For renderer 11 the level follows the shell's choice: 2 gives 1, 3 gives 2, and 0, 5 and 6
    // give 4. With choice 3, renderer 8 gives 1 and renderer 17 gives 12, so the renderer counts
    // first. Renderers 16 and 4 give 0.
    const struct
    {
        int32_t renderer, api, level;
    } cases[] = {
        {11, 2, 1}, {11, 3, 2}, {11, 0, 4}, {11, 5, 4}, {11, 6, 4}, {8, 3, 1}, {17, 3, 12}, {16, 4, 0}, {4, 0, 0},
    };
    for (const auto& c : cases)
    {
        api = c.api;
        EXPECT_EQ(GetContextLevelForRenderer(c.renderer), c.level) << c.renderer << " " << c.api;
    }
    // Takes the hooks out again so that later tests do not get this test's last answer.
    SetGfxShellHooks(nullptr);
}
} // namespace
