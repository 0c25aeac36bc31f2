// The GL layer on a real context: Mesa's OpenGL ES through EGL, headless.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "apple/EAGLContext.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gles/BlitProgramGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DeviceStateGLES.h"
#include "gles/TextureUploadGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLWrapperGLES.h"
#include "support/LogCapture.h"
#include "support/ProgramRun.h"

namespace
{
// One context for the whole suite; the display is never terminated in the process.
class MesaGLESTest : public FakeGLTest
{
protected:
    // The raw static pointer owns the context from here until TearDownTestSuite deletes it. If
    // Create yields null, nothing fails at this point; SetUp sees the null and skips each test.
    static void SetUpTestSuite() { context = EAGLContext::Create(EAGLContext::kOpenGLES3).release(); }
    static void TearDownTestSuite()
    {
        // The context is made non-current first, so it is not destroyed while still bound to this
        // thread.
        EAGLContext::ClearCurrent();
        delete context;
        context = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown,
        // so TearDown has to cope with a context that never became current.
        if (context == nullptr || !context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    }
    void TearDown() override
    {
        // This mirrors SetUp in reverse: the real context is let go before the base fixture cleans
        // up.
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }

    static EAGLContext* context;
};
EAGLContext* MesaGLESTest::context = nullptr;

TEST_F(MesaGLESTest, LevelTwoDetection)
{
    LogCapture log;
    GLWrapperGLES wrapper;
    // Init has to come before the caps are read, because the expectations below describe what it
    // detected on the current context.
    EXPECT_EQ(wrapper.Init(2), 2);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.gles.level, 2);
    EXPECT_EQ(caps.gles.glMajorVersion, 3);
    // The minor version is matched exactly, so a driver that offers 3.0 or 3.1 fails here instead
    // of being skipped.
    EXPECT_EQ(caps.gles.glMinorVersion, 2);
    EXPECT_EQ(caps.gles.glesVersion, 3);
    EXPECT_EQ(caps.gles.maxVertexAttribs, 15);
    EXPECT_NE(wrapper.GetCurrentContext(), kNoContext);
    EXPECT_TRUE(log.Contains(std::string("Renderer: ") + caps.deviceName.c_str() + "\n")) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("Vendor:   ") + caps.vendorName.c_str() + "\n"));
    EXPECT_TRUE(log.Contains(std::string("Version:  ") + caps.versionText.c_str() + "\n"));
    EXPECT_TRUE(log.Contains("GLES:     3\n"));
    // A find result of 0 means the text starts with this prefix; finding it further along would
    // not pass.
    EXPECT_EQ(caps.versionText.find("OpenGL ES 3."), 0u);
    // Mesa lists the debug-label extension without exporting its functions.
    if (wrapper.gl.glLabelObjectEXT == nullptr)
    {
        // The check goes one way only: without the entry point the cap must be off, so code that
        // trusts the cap never calls a null pointer. With the entry point present, nothing is
        // asserted.
        EXPECT_FALSE(caps.gles.hasDebugLabels);
    }
    EXPECT_NE(wrapper.gl.glCompressedTexImage3D, nullptr);
    // This pointer is expected to be null although the context reports 3.2, so callers cannot
    // infer from the version alone that an entry point is loaded.
    EXPECT_EQ(wrapper.gl.glTexBuffer, nullptr);
    EXPECT_TRUE(caps.gles.hasTextureStorage);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_GE(caps.maxTextureUnits, 16);
    EXPECT_TRUE(caps.textureFormatSupported[4]); // RGBA32
    EXPECT_TRUE(caps.renderTextureFormatSupported[0]);

    // Both default framebuffer handles are name 0 on the current context, which is the system
    // framebuffer.
    wrapper.Reset(GLContextDefaultsGLES{{0, wrapper.GetCurrentContext()}, {0, wrapper.GetCurrentContext()}});
    EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(wrapper.GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // GL starts with GL_LESS and GL_CCW, so these two values can only be there because Reset wrote
    // them to the context. The active texture unit proves less, since GL_TEXTURE0 is also GL's own
    // default.
    EXPECT_EQ(wrapper.GetInteger(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(wrapper.GetInteger(GL_FRONT_FACE), GL_CW);
}

TEST_F(MesaGLESTest, ClearedFramebufferReadsBackTheColour)
{
    GLWrapperGLES wrapper;
    ASSERT_EQ(wrapper.Init(2), 2);
    const GLContextHandleGLES handle = wrapper.GetCurrentContext();
    wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
    const GLEntryPointsGLES& gl = wrapper.gl;
    // The renderbuffer is made with direct GL calls, so the test has to delete it itself at the
    // end.
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 4);
    FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
    // Slot 0 is the draw binding and slot 1 the read binding. Both are needed: glClear writes
    // through the first and glReadPixels reads through the second.
    wrapper.BindFramebuffer(0, framebuffer);
    wrapper.BindFramebuffer(1, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(wrapper.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(framebuffer.name));
    gl.glViewport(0, 0, 8, 4);
    // Half intensity is 127.5 out of 255, which a driver may store as 127 or 128. This is why the
    // comparisons below allow a difference of one.
    gl.glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixels[8 * 4 * 4] = {};
    gl.glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (int i = 0; i < 8 * 4; ++i)
    {
        EXPECT_NEAR(pixels[i * 4 + 0], 255, 1);
        EXPECT_NEAR(pixels[i * 4 + 1], 128, 1);
        EXPECT_NEAR(pixels[i * 4 + 2], 0, 1);
        EXPECT_NEAR(pixels[i * 4 + 3], 255, 1);
    }
    // Deleting the bound framebuffer leaves GL on the system framebuffer.
    const FramebufferHandleGLES system = {0, handle};
    // The handle passed second is the one to fall back to. The binding query that follows confirms
    // that GL itself has returned to name 0.
    wrapper.DeleteFramebuffer(framebuffer, system);
    EXPECT_EQ(wrapper.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

// This test uses no fixture: the tool runs as a program of its own and makes its own context, so
// the suite's context plays no part.
TEST(GlesFrameTool, WritesTheClearedFrameHeadless)
{
    // With both variables gone, a child that inherits this environment finds no X11 or Wayland
    // display to connect to. They stay unset for whatever runs later in this process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string out = std::string(testing::TempDir()) + "glesframe_test.png";
    // A picture left by an earlier run is removed first, so that reading the file below proves
    // this run wrote it.
    std::remove(out.c_str());
    const ProgramRun run = RunProgram(TOLVA_GLESFRAME, {out});
    // Only exit status 2 together with this message counts as a missing context. Status 2 with any
    // other text goes on to the assertion below and fails with the tool's output.
    if (run.status == 2 && run.err.find("no OpenGL ES 3 context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Level: 2 <OpenGL ES 3.0>"), std::string::npos) << run.out;

    png_image image = {};
    // The simplified libpng API wants the version set and the rest of the structure zeroed before
    // reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str())) << image.message;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 180u);
    // The output format is chosen between the two read calls, because PNG_IMAGE_SIZE depends on
    // it: 320 x 180 pixels of four bytes make 230400 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    const int expected[4] = {51, 76, 102, 255};
    int wrong = 0;
    // Differing bytes are counted, not asserted one by one, so a wrong picture gives one failure
    // and not thousands. The index modulo 4 picks the channel, with one step of tolerance: green
    // passes from 75 to 77.
    for (size_t i = 0; i < pixels.size(); ++i)
        wrong += std::abs(int(pixels[i]) - expected[i % 4]) > 1;
    EXPECT_EQ(wrong, 0);
    std::remove(out.c_str());

    // Bad arguments fail with the usage text.
    const ProgramRun bad = RunProgram(TOLVA_GLESFRAME, {});
    // Wrong usage exits with 1, which keeps it apart from the 2 that goes with a missing context.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("usage: tolva-glesframe"), std::string::npos);
}
} // namespace

namespace
{
// A wrapper brought up on the suite's context, with the cache valid.
class MesaWrapperTest : public MesaGLESTest
{
protected:
    void SetUp() override
    {
        MesaGLESTest::SetUp();
        // The skip in the base SetUp returns only from that function, so without this check the
        // wrapper would be initialised with no context current.
        if (IsSkipped())
            return;
        ASSERT_EQ(wrapper.Init(2), 2);
        handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // Each test on this fixture must leave GL's error state empty, so a test that provokes
            // an error has to consume it. The query runs before the base TearDown because it needs
            // the context to be current.
            EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
        }
        MesaGLESTest::TearDown();
    }
    // Attaches a texture image and reads its pixels back as RGBA8.
    std::vector<uint8_t> ReadAttached(uint32_t texture, uint32_t imageTarget, int32_t level, int32_t layer, bool layered, int32_t width,
                                      int32_t height)
    {
        const GLEntryPointsGLES& gl = wrapper.gl;
        FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
        // Only the read slot is used, so a draw framebuffer that the calling test has bound stays
        // in place. With layered set, the layer selects the slice and imageTarget is ignored;
        // otherwise the image target names the 2D image or cube face and the layer is ignored.
        wrapper.BindFramebuffer(1, framebuffer);
        if (layered)
            gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
        else
            gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, texture, level);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The temporary framebuffer goes away with each call, and the read binding falls back to
        // the system framebuffer. The texture remains the caller's.
        wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
        return pixels;
    }
    // The bytes step by 37 and wrap at 256: seed 1 starts 91, 128, 165, 202. Both factors are odd,
    // so 256 bytes in a row are all different, and two seeds less than 256 apart differ at every
    // byte. Shifted rows or swapped levels therefore show up as mismatches.
    static std::vector<uint8_t> Pattern(int32_t width, int32_t height, int32_t seed)
    {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t((i * 37 + size_t(seed) * 91) & 0xFF);
        return pixels;
    }
    // A difference of one step per byte is accepted. Unequal lengths count as one mismatch, so a
    // short result cannot pass merely because its common part agrees.
    static int CountMismatches(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int wrong = a.size() != b.size() ? 1 : 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            wrong += std::abs(int(a[i]) - int(b[i])) > 1;
        return wrong;
    }

    GLWrapperGLES wrapper;
    GLContextHandleGLES handle = kNoContext;
};

// This is the format number the wrapper's calls take here for four-byte pixels. It is not the
// index used with textureFormatSupported above, where RGBA32 is 4.
constexpr uint32_t kMesaRGBA8 = 8;

TEST_F(MesaWrapperTest, TexturesOfEveryDimensionReadBackTheirLevels)
{
    const GLEntryPointsGLES& gl = wrapper.gl;
    // 2D with three levels: each level its own pattern.
    uint32_t texture2D = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 3, 1, 16, 8, 1);
    for (int32_t level = 0; level < 3; ++level)
    {
        // The levels measure 16 x 8, 8 x 4 and 4 x 2, so their patterns hold 512, 128 and 32
        // bytes.
        const int32_t w = 16 >> level, h = 8 >> level;
        const std::vector<uint8_t> pattern = Pattern(w, h, level);
        wrapper.UploadTextureImage(texture2D, GL_TEXTURE_2D, 0, kMesaRGBA8, level, w, h, 1, uint32_t(pattern.size()), pattern.data());
        EXPECT_EQ(CountMismatches(ReadAttached(texture2D, GL_TEXTURE_2D, level, 0, false, w, h), pattern), 0) << "2D level " << level;
    }
    // A sub-region replaces only its pixels.
    const std::vector<uint8_t> patch = Pattern(4, 4, 9);
    wrapper.UploadTextureSubImage(texture2D, GL_TEXTURE_2D, kMesaRGBA8, 0, 4, 2, 0, 4, 4, 1, uint32_t(patch.size()), patch.data());
    const std::vector<uint8_t> level0 = ReadAttached(texture2D, GL_TEXTURE_2D, 0, 0, false, 16, 8);
    // The patch was placed at x 4, y 2 of level 0, so its first pixel sits at byte (2 * 16 + 4) *
    // 4 = 144. The 16 bytes compared are the patch's first row of four pixels, and they must match
    // exactly.
    EXPECT_EQ(std::memcmp(&level0[(2 * 16 + 4) * 4], patch.data(), 16), 0);

    // Cube: six faces of two levels.
    uint32_t cube = wrapper.CreateTexture(GL_TEXTURE_CUBE_MAP, kMesaRGBA8, 2, 1, 8, 8, 1);
    for (int32_t face = 0; face < 6; ++face)
    {
        for (int32_t level = 0; level < 2; ++level)
        {
            const int32_t size = 8 >> level;
            // The seeds run from 0 to 11 without repeats, so data that lands on the wrong face or
            // level cannot match.
            const std::vector<uint8_t> pattern = Pattern(size, size, face * 2 + level);
            wrapper.UploadTextureImage(cube, GL_TEXTURE_CUBE_MAP, face, kMesaRGBA8, level, size, size, 1, uint32_t(pattern.size()), pattern.data());
            // The six cube face enums are consecutive, so adding the face index to the positive X
            // face names the image to attach.
            EXPECT_EQ(CountMismatches(ReadAttached(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, 0, false, size, size), pattern), 0)
                << "face " << face << " level " << level;
        }
    }

    // 3D and 2D array: every slice of level 0.
    for (uint32_t target : {uint32_t(GL_TEXTURE_3D), uint32_t(GL_TEXTURE_2D_ARRAY)})
    {
        uint32_t texture = wrapper.CreateTexture(target, kMesaRGBA8, 1, 1, 8, 4, 3);
        // The slices are also collected end to end. The array texture receives them one layer per
        // call, while the 3D texture takes all 384 bytes in one upload of depth 3.
        std::vector<uint8_t> all;
        for (int32_t layer = 0; layer < 3; ++layer)
        {
            const std::vector<uint8_t> pattern = Pattern(8, 4, 20 + layer);
            all.insert(all.end(), pattern.begin(), pattern.end());
            if (target == GL_TEXTURE_2D_ARRAY)
                wrapper.UploadTextureImage(texture, target, layer, kMesaRGBA8, 0, 8, 4, 1, uint32_t(pattern.size()), pattern.data());
        }
        if (target == GL_TEXTURE_3D)
            wrapper.UploadTextureImage(texture, target, 0, kMesaRGBA8, 0, 8, 4, 3, uint32_t(all.size()), all.data());
        for (int32_t layer = 0; layer < 3; ++layer)
        {
            // One slice is 8 * 4 * 4 = 128 bytes, so layer 1 is expected to equal bytes 128 to 255
            // of the collected data.
            const std::vector<uint8_t> expected(all.begin() + layer * 128, all.begin() + (layer + 1) * 128);
            EXPECT_EQ(CountMismatches(ReadAttached(texture, target, 0, layer, true, 8, 4), expected), 0) << target << " layer " << layer;
        }
        wrapper.DeleteTexture(texture);
    }

    // The storage was immutable: allocating again changes nothing and answers the levels.
    EXPECT_EQ(wrapper.AllocateTextureStorage(texture2D, GL_TEXTURE_2D, kMesaRGBA8, 3, 1, 16, 8, 1), 3);
    GLint immutable = 0;
    // The parameter query works on whatever is bound to the target, so the texture has to be bound
    // first.
    wrapper.BindTexture(0, texture2D, GL_TEXTURE_2D);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    EXPECT_EQ(immutable, 1);
    wrapper.DeleteTexture(texture2D);
    wrapper.DeleteTexture(cube);
    // GL resets a binding to 0 when the bound texture is deleted, so this shows that the deletion
    // reached the context.
    EXPECT_EQ(wrapper.GetInteger(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(MesaWrapperTest, TheTargetProbeInstallsAWorkingMethod)
{
    uint32_t texture2D = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 1, 1, 4, 4, 1);
    uint32_t texture3D = wrapper.CreateTexture(GL_TEXTURE_3D, kMesaRGBA8, 1, 1, 4, 4, 2);
    EXPECT_EQ(wrapper.GetTextureTarget(2, texture2D), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(wrapper.GetTextureTarget(3, texture3D), uint32_t(GL_TEXTURE_3D));
    // The lookups above run first, so this looks at the method in place once they have answered.
    EXPECT_TRUE(wrapper.GetTextureTargetQuery(2) == &GLWrapperGLES::DefaultTargetOfDimension);
    // The ways the probe can choose from name the right targets on this driver.
    EXPECT_EQ(wrapper.QueryTargetByBinding(2, texture2D), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(wrapper.QueryTargetByBinding(3, texture3D), uint32_t(GL_TEXTURE_3D));
    EXPECT_EQ(wrapper.QueryTargetByFramebuffer(2, texture2D), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(wrapper.QueryTargetByFramebuffer(3, texture3D), uint32_t(GL_TEXTURE_3D));
    // A 3D texture is no 2D one to the framebuffer.
    EXPECT_EQ(wrapper.QueryTargetByFramebuffer(2, texture3D), 0u);
    // Trying a texture against the wrong target can leave GL errors behind. They are drained here,
    // one flag per call, because TearDown expects none.
    while (wrapper.gl.glGetError() != GL_NO_ERROR)
    {
    }
    wrapper.DeleteTexture(texture2D);
    wrapper.DeleteTexture(texture3D);
}

TEST_F(MesaWrapperTest, TheBlitsSourcesCompileAndLinkAndItCopiesATexture)
{
    for (int32_t level : {1, 2})
    {
        for (bool convert : {false, true})
        {
            // A new capture for each of the four combinations keeps a failure message to the log
            // of the variant that failed.
            LogCapture log;
            const core::string vertexSource = BlitProgramGLES::BuildVertexSource(level);
            const core::string fragmentSource = BlitProgramGLES::BuildFragmentSource(level, 1, convert);
            uint32_t vertex = wrapper.CompileShader(0, vertexSource.c_str());
            uint32_t fragment = wrapper.CompileShader(4, fragmentSource.c_str());
            ASSERT_TRUE(wrapper.CheckShader(vertex)) << log.Text();
            ASSERT_TRUE(wrapper.CheckShader(fragment)) << log.Text();
            // The vertex shader takes the first slot and the fragment shader the last; the zeros
            // leave the stages between them empty.
            uint32_t program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
            wrapper.LinkProgram(program);
            EXPECT_TRUE(wrapper.CheckProgram(program)) << "level " << level << " convert " << convert << log.Text();
            // GL keeps a deleted shader alive while it is attached to a program, so detaching
            // first lets the deletions below take effect.
            wrapper.DetachShaders(program, vertex, 0, 0, 0, fragment);
            wrapper.DeleteShader(vertex);
            wrapper.DeleteShader(fragment);
            wrapper.DeleteProgram(program);
        }
    }

    // The blit itself: a 4 x 4 texture into a 4 x 4 target. The recording device applies no GL
    // state, so the test binds the texture and turns culling off as the GLES device would.
    const std::vector<uint8_t> pattern = Pattern(4, 4, 3);
    uint32_t source = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 1, 1, 4, 4, 1);
    wrapper.UploadTextureImage(source, GL_TEXTURE_2D, 0, kMesaRGBA8, 0, 4, 4, 1, uint32_t(pattern.size()), pattern.data());
    uint32_t target = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 1, 1, 4, 4, 1);
    FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
    wrapper.BindFramebuffer(0, framebuffer);
    wrapper.gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(wrapper.gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    wrapper.gl.glViewport(0, 0, 4, 4);
    wrapper.SetCullMode(0);
    // This binding on unit 0 decides what the blit samples. The TextureID given to Blit below goes
    // to the recording device, which binds nothing in GL.
    wrapper.BindTexture(0, source, GL_TEXTURE_2D);

    GfxDeviceRecording device(kMemGfxDevice, kGfxRendererOpenGLES3x);
    BlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(wrapper, device, 1, false));
    blit.Blit(device, TextureID(1));
    EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
    // The read-back uses the read slot alone, so the blit's target stays bound for drawing until
    // the system framebuffer is restored below.
    const std::vector<uint8_t> copied = ReadAttached(target, GL_TEXTURE_2D, 0, 0, false, 4, 4);
    EXPECT_EQ(CountMismatches(copied, pattern), 0) << int(copied[0]) << " " << int(copied[1]) << " " << int(copied[2]) << " " << int(copied[3]) << " vs " << int(pattern[0]) << " " << int(pattern[1]);
    // The blit's GL objects were created through the wrapper, so they are destroyed while the
    // wrapper and the context are still usable.
    blit.Destroy();
    wrapper.BindFramebuffer(0, FramebufferHandleGLES{0, handle});
    wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
    wrapper.DeleteTexture(source);
    wrapper.DeleteTexture(target);
}

TEST_F(MesaWrapperTest, CompileErrorsPrintTheDriversLogAndErrorsAreReported)
{
    LogCapture log;
    uint32_t shader = wrapper.CompileShader(4, "#version 300 es\nprecision mediump float;\nvoid main() { undefined_call(); }\n");
    EXPECT_FALSE(wrapper.CheckShader(shader));
    // After the failed check the variable holds no name, so the test has no shader left to delete.
    EXPECT_EQ(shader, kGLNoName);
    EXPECT_TRUE(log.Contains("undefined_call")) << log.Text();

    // A failed compilation shows up in the shader's status and not as a GL error, so the error
    // check still passes at this point.
    EXPECT_TRUE(wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__));
    // 0x1234 is no texture target, so GL records GL_INVALID_ENUM. The direct call goes past the
    // wrapper's own binding function.
    wrapper.gl.glBindTexture(0x1234, 1);
    log.Clear();
    // The failing check also takes the error out of GL, as TearDown's query needs to find none.
    EXPECT_FALSE(wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__));
    EXPECT_TRUE(log.Contains("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range")) << log.Text();
}
} // namespace

namespace
{
TEST_F(MesaWrapperTest, BuffersCopiesRenderbuffersAndTextureRegions)
{
    const GLEntryPointsGLES& gl = wrapper.gl;
    // Buffer data in, a sub-range replaced, copied to a second buffer, part of it cleared, and
    // read back through a mapping.
    uint8_t bytes[64];
    // The values run from 1 to 64 and never hit zero, so zeros found later can only come from the
    // cleared range.
    for (int i = 0; i < 64; ++i)
        bytes[i] = uint8_t(i + 1);
    uint32_t source = wrapper.CreateBuffer(kGLBufferArray, sizeof(bytes), bytes, GL_STATIC_DRAW);
    const uint8_t patch[4] = {200, 201, 202, 203};
    wrapper.BufferSubData(source, kGLBufferArray, 8, sizeof(patch), patch);
    // Without initial data the buffer only gets its size; the copy below fills all 64 bytes.
    uint32_t destination = wrapper.CreateBuffer(kGLBufferArray, sizeof(bytes), nullptr, GL_STATIC_DRAW);
    wrapper.CopyBufferSubData(source, destination, 0, 0, sizeof(bytes));
    wrapper.ClearBuffer(destination, kGLBufferArray, 32, 16);
    const uint8_t* mapped = static_cast<const uint8_t*>(wrapper.MapBuffer(destination, kGLBufferArray, 0, sizeof(bytes), GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    for (int i = 0; i < 64; ++i)
    {
        // Bytes 32 to 47 were cleared and bytes 8 to 11 patched; the rest keep their first value.
        // Byte 9 is therefore 201, byte 12 is 13 and byte 40 is 0.
        const int expected = i >= 32 && i < 48 ? 0 : i >= 8 && i < 12 ? 200 + (i - 8) : i + 1;
        EXPECT_EQ(int(mapped[i]), expected) << i;
    }
    wrapper.UnmapBuffer(destination, kGLBufferArray);
    wrapper.DeleteBuffer(source);
    wrapper.DeleteBuffer(destination);
    // DeleteBuffer also resets the caller's variable, so a stale name cannot be used afterwards.
    EXPECT_EQ(source, kGLNoName);

    // A multisampled renderbuffer as framebuffer colour: the framebuffer reports its samples.
    uint32_t renderbuffer = wrapper.CreateRenderbuffer(4, kMesaRGBA8, 8, 8);
    FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
    wrapper.BindFramebuffer(0, framebuffer);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // The bits describe the framebuffer bound at this moment, so the query has to come before the
    // system framebuffer is bound again.
    const GLFramebufferBitsGLES bits = wrapper.GetFramebufferBits();
    EXPECT_EQ(bits.redBits, 8);
    EXPECT_EQ(bits.alphaBits, 8);
    EXPECT_EQ(bits.sampleBuffers, 1);
    EXPECT_EQ(bits.samples, 4);
    wrapper.BindFramebuffer(0, FramebufferHandleGLES{0, handle});
    wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
    wrapper.DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(renderbuffer, kGLNoName);

    // A region of one texture's two levels copied into another.
    ASSERT_NE(GetGraphicsCaps().copyTextureSupport, 0);
    uint32_t from = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 2, 1, 8, 8, 1);
    uint32_t to = wrapper.CreateTexture(GL_TEXTURE_2D, kMesaRGBA8, 2, 1, 8, 8, 1);
    const std::vector<uint8_t> level0 = Pattern(8, 8, 1);
    const std::vector<uint8_t> level1 = Pattern(4, 4, 2);
    wrapper.UploadTextureImage(from, GL_TEXTURE_2D, 0, kMesaRGBA8, 0, 8, 8, 1, uint32_t(level0.size()), level0.data());
    wrapper.UploadTextureImage(from, GL_TEXTURE_2D, 0, kMesaRGBA8, 1, 4, 4, 1, uint32_t(level1.size()), level1.data());
    // One call copies both levels. Only the 8 x 8 size of level 0 is given, and level 1 must still
    // arrive complete at 4 x 4.
    wrapper.CopyTextureRegion(from, GL_TEXTURE_2D, 0, 0, 0, 0, to, GL_TEXTURE_2D, 0, 0, 0, 0, 8, 8, 1, 1, 2);
    EXPECT_EQ(CountMismatches(ReadAttached(to, GL_TEXTURE_2D, 0, 0, false, 8, 8), level0), 0);
    EXPECT_EQ(CountMismatches(ReadAttached(to, GL_TEXTURE_2D, 1, 0, false, 4, 4), level1), 0);

    // A sampler object and the texture's own sampling parameters.
    uint32_t sampler = wrapper.CreateSampler(1, 1, 0, 0, 4);
    GLint wrap = 0;
    EXPECT_NE(sampler, 0u);
    wrapper.DeleteSampler(sampler);
    EXPECT_EQ(sampler, kGLNoName);
    GfxTextureParams params;
    params.wrapU = 1;
    params.filterMode = 1;
    wrapper.BindTexture(0, to, GL_TEXTURE_2D);
    // The state goes to the texture bound to the target, hence the bind just before. GL's default
    // wrap is GL_REPEAT, so reading back GL_CLAMP_TO_EDGE shows that the value was really set.
    wrapper.SetTextureSamplerState(GL_TEXTURE_2D, params, 1);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    wrapper.DeleteTexture(from);
    wrapper.DeleteTexture(to);
}
} // namespace

namespace
{
TEST_F(MesaWrapperTest, RecycledBuffersWaitForTheirFenceAndKeepTheirData)
{
    // The rest of the test follows a buffer through fences, so it makes no sense without them.
    ASSERT_TRUE(GetGraphicsCaps().gles.hasFenceSync);
    BufferManagerGLES manager(wrapper);
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    DataBufferGLES* buffer = manager.AcquireBuffer(bytes.size(), kDataBufferVertexDynamic, false);
    buffer->Upload(0, bytes.size(), bytes.data());
    const uint8_t* mapped = static_cast<const uint8_t*>(buffer->Map(0, bytes.size(), GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, bytes.data(), bytes.size()), 0);
    buffer->Unmap();

    // The use is recorded before the release, which ties the buffer to the current frame. It then
    // has to wait in pendingRelease until that frame's fence has signalled.
    buffer->RecordUse();
    buffer->Release();
    // The frame's fence is only made now: nothing can have signalled yet.
    manager.AdvanceFrame();
    ASSERT_EQ(manager.pendingRelease.size(), 1u);
    // The released buffer of 4096 bytes would be large enough but is still pending, so this
    // request gets one of exactly 4000 bytes.
    DataBufferGLES* fresh = manager.AcquireBuffer(4000, kDataBufferVertexDynamic, false);
    EXPECT_EQ(fresh->size, 4000u);
    // Submitting lets the GPU reach the fence, so that the next AdvanceFrame can see it signalled
    // and empty the pending list.
    wrapper.Submit(1);
    manager.AdvanceFrame();
    EXPECT_TRUE(manager.pendingRelease.empty());
    EXPECT_EQ(manager.lastCompletedFrame, BufferManagerGLES::kFirstFrame);
    // Handed out again for the same usage and a fitting size; another usage gets a new one.
    DataBufferGLES* index = manager.AcquireBuffer(4000, kDataBufferIndexDynamic, false);
    EXPECT_NE(index, buffer);
    // The recycled buffer holds 4096 bytes, so it serves a request for 4000 of the same usage, and
    // the very same object comes back.
    EXPECT_EQ(manager.AcquireBuffer(4000, kDataBufferVertexDynamic, false), buffer);
    buffer->Release();
    index->Release();
    fresh->Release();
}
} // namespace

namespace
{
TEST_F(MesaWrapperTest, AnUploadedMipChainReadsBackEveryLevel)
{
    DeviceStateGLES state;
    TextureRecordGLES record;
    // Only a name exists so far. UploadTexture has to give it storage and fill in the record's
    // format and mip count.
    record.glName = wrapper.GenTexture();
    record.glTarget = GL_TEXTURE_2D;
    std::vector<uint8_t> chain;
    std::vector<std::vector<uint8_t>> levels;
    for (int32_t level = 0; level < 5; ++level)
    {
        // The levels shrink from 16 x 16 to 1 x 1, and each has its own seed. Packed largest first
        // without gaps, they take (256 + 64 + 16 + 4 + 1) * 4 = 1364 bytes, the total
        // UploadTexture must return.
        levels.push_back(Pattern(16 >> level, 16 >> level, level + 1));
        chain.insert(chain.end(), levels.back().begin(), levels.back().end());
    }
    const uint64_t bytes = UploadTexture(wrapper, state, record, kMesaRGBA8, chain.data(), 0, 16, 16, 1, 5);
    EXPECT_EQ(bytes, chain.size());
    EXPECT_EQ(record.format, kMesaRGBA8);
    EXPECT_EQ(record.mipCount, 5);
    for (int32_t level = 0; level < 5; ++level)
        EXPECT_EQ(CountMismatches(ReadAttached(record.glName, GL_TEXTURE_2D, level, 0, false, 16 >> level, 16 >> level), levels[size_t(level)]), 0)
            << "level " << level;
    // A region written later lands in its level.
    const std::vector<uint8_t> patch = Pattern(2, 2, 9);
    UploadTextureSubData2D(wrapper, state, record.glName, kMesaRGBA8, patch.data(), 1, 0, 0, 2, 2);
    const std::vector<uint8_t> level1 = ReadAttached(record.glName, GL_TEXTURE_2D, 1, 0, false, 8, 8);
    // The patch covers the top left 2 x 2 pixels of level 1. The 8 bytes compared are its first
    // row; its second row starts at byte 32 of the level, since a row there is eight pixels wide.
    EXPECT_EQ(CountMismatches(std::vector<uint8_t>(level1.begin(), level1.begin() + 8), std::vector<uint8_t>(patch.begin(), patch.begin() + 8)), 0);
    wrapper.DeleteTexture(record.glName);
}
} // namespace
