/*
 * Tests the wrapper's state cache over the fake GL driver: a call reaches GL when it changes
 * something and is dropped when the cache already holds the value. The cache starts out invalid
 * and filters nothing until Reset has put GL into a known state, so most tests begin with ResetIn.
 * From there they make a few calls and compare the fake's log as text, where enums appear as
 * decimal numbers. Further tests cover what the cache must do when objects are deleted or the
 * context changes, and the hook on glBindBuffer.
 */
#include <functional>
#include <string>

#include "gles/GLESTestSupport.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// Two handles that only need to differ from each other; the fake creates no real contexts for
// them.
constexpr GLContextHandleGLES kContextA = 0x1000;
constexpr GLContextHandleGLES kContextB = 0x2000;

// SetUp leaves the wrapper without a Reset, so the first test can look at the unfiltered state. A
// test that counts on filtering has to call ResetIn itself, after any change to the caps that
// Reset reads.
class GLWrapperTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureUnits = 4;
        caps.gles.level = 2;
        // These limits bound the loops in Reset: attributes 0 to 3 are disabled, and uniform
        // buffer bindings end at 7.
        caps.gles.maxVertexAttribs = 4;
        caps.gles.hasUniformBuffers = true;
        caps.gles.maxUniformBufferBindings = 8;
        caps.gles.hasSeparateReadDrawFramebuffers = true;
        caps.gles.hasVertexArrayObjects = true;
        // This target is used only when bindBuffersToAnyTarget is off, as one test below turns it.
        caps.gles.fixedBufferTargetClass = kGLBufferCopyWrite;
        caps.gles.bindBuffersToAnyTarget = true;
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, 2);
    }
    void ResetIn(GLContextHandleGLES context)
    {
        wrapper.Reset(GLContextDefaultsGLES{{0, context}, {0, context}});
        wrapper.SetCurrentContext(context);
        driver->Clear();
    }

    GLWrapperGLES wrapper;
};

TEST_F(GLWrapperTest, EveryCallReachesGLUntilTheFirstReset)
{
    wrapper.Enable(kGLEnableBlend);
    wrapper.Enable(kGLEnableBlend);
    wrapper.BindTexture(0, 7, GL_TEXTURE_2D);
    wrapper.BindTexture(0, 7, GL_TEXTURE_2D);
    wrapper.UseProgram(3, false);
    wrapper.UseProgram(3, false);
    EXPECT_EQ(driver->Log(), "glEnable(3042) glEnable(3042) glActiveTexture(33984) glBindTexture(3553,7) glActiveTexture(33984) "
                             "glBindTexture(3553,7) glUseProgram(3) glUseProgram(3)");

    ResetIn(kContextA);
    EXPECT_TRUE(wrapper.IsCacheValid());
    // From here to the Clear the cache is filled with values that the second round repeats.
    wrapper.Enable(kGLEnableBlend);
    wrapper.BindTexture(1, 7, GL_TEXTURE_2D);
    wrapper.UseProgram(3, false);
    wrapper.BindUniformBuffer(2, 9);
    wrapper.BindBuffer(5, kGLBufferArray);
    driver->Clear();
    // The same values again make no GL call.
    wrapper.Enable(kGLEnableBlend);
    // Scissor, cull mode 2 and framebuffer 0 were not set earlier in this test. They are dropped
    // because Reset already recorded them as the current state.
    wrapper.Disable(kGLEnableScissorTest);
    wrapper.BindTexture(1, 7, GL_TEXTURE_2D);
    wrapper.UseProgram(3, false);
    wrapper.BindUniformBuffer(2, 9);
    wrapper.BindBuffer(5, kGLBufferArray);
    wrapper.SetCullMode(2);
    wrapper.BindFramebuffer(0, FramebufferHandleGLES{0, kContextA});
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GLWrapperTest, ResetPutsGLIntoTheKnownState)
{
    ResetIn(kContextA);
    // Reset again and look at what it sets.
    wrapper.Reset(GLContextDefaultsGLES{{0, kContextA}, {0, kContextA}});
    const std::string log = driver->Log();
    EXPECT_EQ(log.find("glDisable(2929)"), 0u); // depth test first
    EXPECT_NE(log.find("glDepthFunc(519) glColorMask(1,1,1,1) glBlendFuncSeparate(1,0,1,0) glBlendEquationSeparate(32774,32774)"), std::string::npos);
    EXPECT_NE(log.find("glCullFace(1029) glEnable(2884) glFrontFace(2304)"), std::string::npos);
    // The last of the eight uniform buffer bindings, so the loop is shown to reach the end of the
    // range.
    EXPECT_NE(log.find("glBindBufferBase(35345,7,0)"), std::string::npos);
    // Units bound from the last down, so unit 0 ends active.
    EXPECT_NE(log.find("glActiveTexture(33987) glBindTexture(3553,0) glActiveTexture(33986)"), std::string::npos);
    EXPECT_NE(log.find("glActiveTexture(33984) glBindTexture(3553,0) glPixelStorei(3314,0) glPixelStorei(3333,1) glPixelStorei(3317,1)"),
              std::string::npos);
    // 36009 is the draw framebuffer and 36008 the read framebuffer. With separate targets both are
    // bound one by one.
    EXPECT_NE(log.find("glBindFramebuffer(36009,0) glBindFramebuffer(36008,0) glBindVertexArray(0)"), std::string::npos);
    EXPECT_NE(log.find("glDisableVertexAttribArray(3)"), std::string::npos);
    // maxVertexAttribs is 4, so attribute 3 is the last; index 4 would be an error in GL.
    EXPECT_EQ(log.find("glDisableVertexAttribArray(4)"), std::string::npos);
}

// The cache compares the name on a unit and not the target. In GL a texture keeps the target of
// its first bind, so a second bind of name 7 as a cube map would fail and is dropped here.
TEST_F(GLWrapperTest, OneTextureNameIsBoundOnceWhateverTheTarget)
{
    ResetIn(kContextA);
    wrapper.BindTexture(0, 7, GL_TEXTURE_2D);
    wrapper.BindTexture(0, 7, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(driver->Log(), "glBindTexture(3553,7)");
}

TEST_F(GLWrapperTest, PairsOfAnotherContextReachGLAsMinusOne)
{
    ResetIn(kContextA);
    // Framebuffers and vertex arrays are not shared between contexts, so the handle carries the
    // context it was made in next to its name.
    FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
    const FramebufferHandleGLES vertexArray = wrapper.GenVertexArray();
    EXPECT_EQ(framebuffer.context, kContextA);
    ASSERT_TRUE(wrapper.SetCurrentContext(kContextB));
    // Refused without side effects: the current context stays kContextB, as the next line shows.
    EXPECT_FALSE(wrapper.SetCurrentContext(kNoContext));
    EXPECT_EQ(wrapper.GetCurrentContext(), kContextB);
    driver->Clear();
    wrapper.BindFramebuffer(0, framebuffer);
    wrapper.BindVertexArray(vertexArray);
    // The bare name could belong to another object in this context. The wrapper sends -1 in its
    // place, so nothing foreign gets bound by chance.
    EXPECT_EQ(driver->Log(), "glBindFramebuffer(36009,-1) glBindVertexArray(-1)");

    ASSERT_TRUE(wrapper.SetCurrentContext(kContextA));
    driver->Clear();
    wrapper.BindFramebuffer(1, framebuffer);
    EXPECT_EQ(driver->Log(), "glBindFramebuffer(36008," + std::to_string(framebuffer.name) + ")");
}

TEST_F(GLWrapperTest, DeletingABoundFramebufferBindsTheFallbackFirst)
{
    ResetIn(kContextA);
    FramebufferHandleGLES fallback = wrapper.GenFramebuffer();
    FramebufferHandleGLES target = wrapper.GenFramebuffer();
    // Slot 0 is the draw binding. Only a framebuffer that is bound needs the fallback when it is
    // deleted.
    wrapper.BindFramebuffer(0, target);
    driver->Clear();
    wrapper.DeleteFramebuffer(target, fallback);
    // The fake numbers its objects in sequence, so the second framebuffer is fallback.name + 1.
    // The fallback is bound before the delete, which leaves GL and the cache with the same
    // binding.
    EXPECT_EQ(driver->Log(), "glBindFramebuffer(36009," + std::to_string(fallback.name) + ") glDeleteFramebuffers(1," +
                                 std::to_string(fallback.name + 1) + ")");
    EXPECT_EQ(target, kInvalidFramebufferGLES);
    EXPECT_EQ(wrapper.GetFramebufferBinding(0), fallback);

    // Deleting the fallback itself falls back to the system framebuffer.
    driver->Clear();
    const uint32_t fallbackName = fallback.name;
    // A separate copy, because DeleteFramebuffer overwrites its first argument with the invalid
    // pair while the fallback still has to be compared with it.
    FramebufferHandleGLES same = fallback;
    wrapper.DeleteFramebuffer(fallback, same);
    EXPECT_EQ(driver->Log(), "glBindFramebuffer(36009,0) glDeleteFramebuffers(1," + std::to_string(fallbackName) + ")");
    EXPECT_EQ(wrapper.GetFramebufferBinding(0).name, 0u);

    // Name 0 and the invalid pair delete nothing.
    driver->Clear();
    FramebufferHandleGLES none = {0, kContextA};
    wrapper.DeleteFramebuffer(none, same);
    wrapper.DeleteFramebuffer(fallback, same);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GLWrapperTest, VertexAttributesWithoutStreamGetConstants)
{
    ResetIn(kContextA);
    // Buffer 0 means that the mesh has no stream for this attribute. The format and offset then do
    // not describe memory; together they select a constant, here 1,1,1,1 for format 1 at offset 8.
    wrapper.SetVertexAttrib(2, 0, 1, 4, 0, 8);
    EXPECT_EQ(driver->Log(), "glBindBuffer(34962,0) glVertexAttrib4fv(2,1,1,1,1)");

    const struct
    {
        int format;
        uint64_t offset;
        const char* value;
    } cases[] = {{0, 0, "0,0,-1,0"}, {0, 12, "1,0,0,-1"}, {2, 0, "0,0,0,1"}, {2, 4, "1,0,0,0"}, {2, 16, "0,0,0,0"}};
    for (const auto& c : cases)
    {
        driver->Clear();
        wrapper.SetVertexAttrib(3, 0, c.format, 4, 0, c.offset);
        EXPECT_NE(driver->Log().find(std::string("glVertexAttrib4fv(3,") + c.value + ")"), std::string::npos) << driver->Log();
    }

    // A stream enables the array once and points it; the same stream again does nothing;
    // dropping the stream disables the array.
    driver->Clear();
    wrapper.SetVertexAttrib(1, 5, 2, 4, 16, 4);
    wrapper.SetVertexAttrib(1, 5, 2, 4, 16, 4);
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at that moment, so the
    // bind has to come before it.
    EXPECT_EQ(driver->Log(), "glEnableVertexAttribArray(1) glBindBuffer(34962,5) glVertexAttribPointer(1,4,5121,1,16,4)");
    driver->Clear();
    wrapper.SetVertexAttrib(1, 5, 11, 1, 4, 0);
    EXPECT_EQ(driver->Log(), "glVertexAttribIPointer(1,1,5125,4,0)");
    driver->Clear();
    wrapper.SetVertexAttrib(1, 0, 1, 4, 0, 8);
    // The array has to be disabled, since GL reads from an enabled array and ignores the constant.
    EXPECT_EQ(driver->Log(), "glDisableVertexAttribArray(1) glBindBuffer(34962,0) glVertexAttrib4fv(1,1,1,1,1)");
}

TEST_F(GLWrapperTest, DeletingABufferUnbindsItEverywhereFirst)
{
    ResetIn(kContextA);
    wrapper.BindUniformBuffer(5, 42);
    wrapper.BindBuffer(42, kGLBufferArray);
    // Element-array binds that reach GL tell the running device to send its per-draw state again.
    DeviceStateGLES state;
    DeviceStateGLES* const running = gDeviceStateGLES;
    // The wrapper reports to whichever device state this global points at. The earlier pointer is
    // put back before the local state goes out of scope, or it would be left dangling for the
    // tests that follow.
    gDeviceStateGLES = &state;
    wrapper.BindElementArrayBuffer(42);
    EXPECT_TRUE(state.programChanged);
    state.programChanged = false;
    wrapper.BindElementArrayBuffer(42);
    // The repeated bind is filtered, so it must not mark the state either; resending the per-draw
    // state costs calls.
    EXPECT_FALSE(state.programChanged);
    driver->Clear();
    uint32_t name = 42;
    wrapper.DeleteBuffer(name);
    // Buffer 42 sits on the array target, on the element array target and on uniform binding 5.
    // All three are released before the delete, so a new buffer that gets the same name is not
    // taken for one already bound.
    EXPECT_EQ(driver->Log(), "glBindBuffer(34962,0) glBindBuffer(34963,0) glBindBufferBase(35345,5,0) glDeleteBuffers(1,42)");
    EXPECT_EQ(name, 0xFFFFFFFFu);
    // Unbinding the element buffer during the delete also counts as an element bind that reaches
    // GL and sets the flag again.
    EXPECT_TRUE(state.programChanged);
    gDeviceStateGLES = running;
    driver->Clear();
    wrapper.DeleteBuffer(name);
    uint32_t zero = 0;
    wrapper.DeleteBuffer(zero);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GLWrapperTest, BuffersLandOnTheFixedTargetUnlessAnyTargetIsAllowed)
{
    GetGraphicsCaps().gles.bindBuffersToAnyTarget = false;
    ResetIn(kContextA);
    // BindBuffer returns the target it really used. Callers need it for the calls that follow,
    // because it can differ from the class they asked for.
    EXPECT_EQ(wrapper.BindBuffer(4, kGLBufferArray), uint32_t(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(wrapper.BindBuffer(4, kGLBufferCopyRead), uint32_t(GL_COPY_WRITE_BUFFER));
    // Both requests land on GL_COPY_WRITE_BUFFER, and buffer 4 is already there the second time,
    // so one call is enough.
    EXPECT_EQ(driver->Log(), "glBindBuffer(36663,4)");
}

TEST_F(GLWrapperTest, StencilStateIsFilteredByRecordIdentity)
{
    ResetIn(kContextA);
    GfxStencilState state;
    state.stencilEnable = true;
    state.readMask = 15;
    // Compare, pass, stencil fail, depth fail. glStencilOpSeparate takes stencil fail, depth fail
    // and pass, so the log shows 0, 7680 and 7681 for zero, keep and replace.
    state.front = {3, 2, 1, 0};
    const GLStencilStateGLES gl = TranslateStencilStateGLES(state);
    wrapper.ApplyStencilState(&gl, 4);
    EXPECT_EQ(driver->Log(), "glEnable(2960) glStencilFuncSeparate(1028,514,4,15) glStencilOpSeparate(1028,0,7680,7681) "
                             "glStencilFuncSeparate(1029,519,4,15) glStencilOpSeparate(1029,7680,7680,7680) glStencilMask(255)");
    driver->Clear();
    wrapper.ApplyStencilState(&gl, 4);
    EXPECT_EQ(driver->Log(), "");
    // The reference value is not part of the record, so the same record with another reference has
    // to be sent again.
    wrapper.ApplyStencilState(&gl, 5);
    EXPECT_NE(driver->Log(), "");
}
TEST_F(GLWrapperTest, ArrayBufferIsBoundAgainAfterIndexBindsOnDriversThatDropIt)
{
    GetGraphicsCaps().gles.rebindArrayBufferAfterIndexBind = true;
    // Own wrappers are used because the hook is put in place by Init, which the fixture never
    // calls. The binds go straight to the entry point, so the state cache plays no part in what is
    // logged.
    GLWrapperGLES hooked;
    hooked.Init(2, ResolveFakeGLEntryPoint);
    // Detection leaves the flag to the quirk that set it.
    ASSERT_TRUE(GetGraphicsCaps().gles.rebindArrayBufferAfterIndexBind);
    driver->Clear();
    hooked.gl.glBindBuffer(GL_ARRAY_BUFFER, 5);
    hooked.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 6);
    EXPECT_EQ(driver->Log(), "glBindBuffer(34962,5) glBindBuffer(34963,6) glBindBuffer(34962,5)");

    // A second device loads the same driver entry, the one already held: it is hooked too,
    // and starts with no remembered array buffer.
    GLWrapperGLES again;
    again.Init(2, ResolveFakeGLEntryPoint);
    driver->Clear();
    again.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 8);
    again.gl.glBindBuffer(GL_ARRAY_BUFFER, 9);
    again.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 8);
    // The first index bind is followed by a bind of array buffer 0, as nothing is remembered yet.
    // Once 9 is bound, the next index bind brings 9 back.
    EXPECT_EQ(driver->Log(), "glBindBuffer(34963,8) glBindBuffer(34962,0) glBindBuffer(34962,9) glBindBuffer(34963,8) glBindBuffer(34962,9)");

    // Without the quirk the driver's own entry stays.
    GetGraphicsCaps().gles.rebindArrayBufferAfterIndexBind = false;
    GLWrapperGLES plain;
    plain.Init(2, ResolveFakeGLEntryPoint);
    driver->Clear();
    plain.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 6);
    EXPECT_EQ(driver->Log(), "glBindBuffer(34963,6)");
}

// Builds a call in the log's text form, for example GLCall("glDisable", {GL_CULL_FACE}) as
// "glDisable(2884)". It is a free function, so the lambdas below can use it without capturing
// anything.
std::string GLCall(const char* name, std::initializer_list<int64_t> args)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    for (int64_t arg : args)
    {
        text += (first ? "" : ",") + std::to_string(arg);
        first = false;
    }
    return text + ")";
}

TEST_F(GLWrapperTest, CachedStateCallsReachGLOnlyWhenTheValueChanges)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.hasClipDistance = true;
    caps.gles.hasPolygonMode = true;
    caps.gles.hasSamplerObjects = true;
    // The fake driver has no polygon-mode or patch entries of its own.
    wrapper.gl.glPolygonMode = [](GLenum face, GLenum mode) { FakeGLDriver::Current().calls.push_back(GLCall("glPolygonMode", {face, mode})); };
    wrapper.gl.glPatchParameteri = [](GLenum pname, GLint value) {
        FakeGLDriver::Current().calls.push_back(GLCall("glPatchParameteri", {pname, value}));
    };
    ResetIn(kContextA);

    const uint32_t clip0 = glenum::kClipDistance0;
    // The rows run in order on one wrapper, and each starts from the state the one before left
    // behind. Going from clip mask 0x5 to 0x6 changes bits 0 and 1, so plane 2 sees no call.
    // Moving or removing a row changes what the next ones must log.
    const struct
    {
        const char* what;
        std::function<void()> call;
        std::string log;
    } rows[] = {
        {"clip planes 0 and 2", [&] { wrapper.SetClipDistances(0x5); }, GLCall("glEnable", {clip0}) + " " + GLCall("glEnable", {clip0 + 2})},
        {"the same clip planes", [&] { wrapper.SetClipDistances(0x5); }, ""},
        // Only the planes whose bit changes are touched.
        {"clip planes 1 and 2", [&] { wrapper.SetClipDistances(0x6); }, GLCall("glDisable", {clip0}) + " " + GLCall("glEnable", {clip0 + 1})},
        {"wireframe", [&] { wrapper.SetPolygonMode(true); },
         GLCall("glEnable", {glenum::kPolygonOffsetLine}) + " " + GLCall("glPolygonMode", {GL_FRONT_AND_BACK, glenum::kLine})},
        {"wireframe again", [&] { wrapper.SetPolygonMode(true); }, ""},
        {"filled", [&] { wrapper.SetPolygonMode(false); },
         GLCall("glDisable", {glenum::kPolygonOffsetLine}) + " " + GLCall("glPolygonMode", {GL_FRONT_AND_BACK, glenum::kFill})},
        {"three patch vertices", [&] { wrapper.SetPatchVertices(3); }, GLCall("glPatchParameteri", {GL_PATCH_VERTICES, 3})},
        {"three patch vertices again", [&] { wrapper.SetPatchVertices(3); }, ""},
        {"sampler 9 on unit 2", [&] { wrapper.BindSampler(2, 9); }, "glBindSampler(2,9)"},
        {"the same sampler", [&] { wrapper.BindSampler(2, 9); }, ""},
        // Unbinding always reaches GL.
        {"unbind the array buffer", [&] { wrapper.UnbindBuffer(kGLBufferArray); }, GLCall("glBindBuffer", {GL_ARRAY_BUFFER, 0})},
        {"unbind it again", [&] { wrapper.UnbindBuffer(kGLBufferArray); }, GLCall("glBindBuffer", {GL_ARRAY_BUFFER, 0})},
        {"no culling", [&] { wrapper.SetCullMode(0); }, GLCall("glDisable", {GL_CULL_FACE})},
        {"front faces culled", [&] { wrapper.SetCullMode(1); }, GLCall("glCullFace", {GL_FRONT}) + " " + GLCall("glEnable", {GL_CULL_FACE})},
        {"front faces again", [&] { wrapper.SetCullMode(1); }, ""},
        {"program 5", [&] { wrapper.UseProgram(5, true); }, "glUseProgram(5)"},
        {"no program", [&] { wrapper.UseProgram(0, false); }, "glUseProgram(0)"},
    };
    for (const auto& row : rows)
    {
        driver->Clear();
        row.call();
        EXPECT_EQ(driver->Log(), row.log) << row.what;
    }

    // Without the capability the calls never reach GL.
    caps.gles.hasPolygonMode = false;
    caps.gles.hasClipDistance = false;
    driver->Clear();
    // The last polygon mode was filled and the last clip mask 0x6, so both calls would be real
    // changes. They stay silent because of the caps, which are read on each call.
    wrapper.SetPolygonMode(true);
    wrapper.SetClipDistances(0x1);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GLWrapperTest, ResetSetsWhatTheCapsOffer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.level = 6;
    caps.hasMultiSample = true;
    caps.gles.hasFramebufferSRGBControl = true;
    caps.gles.hasSeamlessCubeMap = true;
    caps.gles.hasProgramPointSize = true;
    caps.gles.hasSamplerObjects = true;
    wrapper.Reset(GLContextDefaultsGLES{{0, kContextA}, {0, kContextA}});
    const std::string log = driver->Log();
    // One joined string checks the order as well as the calls. The sRGB framebuffer switch starts
    // off, while the other four start on.
    const std::string caps5to8 = GLCall("glDisable", {glenum::kFramebufferSRGB}) + " " + GLCall("glEnable", {GL_DITHER}) + " " +
                                 GLCall("glEnable", {glenum::kMultisample}) + " " + GLCall("glEnable", {glenum::kTextureCubeMapSeamless}) + " " +
                                 GLCall("glEnable", {glenum::kProgramPointSize});
    EXPECT_NE(log.find(caps5to8), std::string::npos) << log;
    EXPECT_NE(log.find("glBindSampler(0,0) glBindSampler(1,0) glBindSampler(2,0) glBindSampler(3,0) "), std::string::npos) << log;
    EXPECT_EQ(log.find("glBindSampler(4,"), std::string::npos) << log;

    // An OpenGL ES level turns no multisampling on, and without the caps the others stay alone.
    ResetGraphicsCaps();
    // ResetGraphicsCaps has dropped the fixture's values, so the unit count and the level must be
    // set again before Reset runs.
    GetGraphicsCaps().maxTextureUnits = 4;
    GetGraphicsCaps().gles.level = 2;
    GetGraphicsCaps().hasMultiSample = true;
    driver->Clear();
    wrapper.Reset(GLContextDefaultsGLES{{0, kContextA}, {0, kContextA}});
    const std::string plain = driver->Log();
    // The brackets around the number match it as a sole argument, so the same digits inside a
    // longer argument list cannot cause a false hit. hasMultiSample is on here, which leaves the
    // level as the reason for the missing call.
    for (uint32_t cap : {uint32_t(glenum::kFramebufferSRGB), uint32_t(glenum::kMultisample), uint32_t(glenum::kTextureCubeMapSeamless),
                         uint32_t(glenum::kProgramPointSize)})
        EXPECT_EQ(plain.find("(" + std::to_string(cap) + ")"), std::string::npos) << cap << " " << plain;
    EXPECT_EQ(plain.find("glBindSampler"), std::string::npos) << plain;
}
} // namespace
