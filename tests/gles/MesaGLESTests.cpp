// The GL layer on a real context: Mesa's OpenGL ES through EGL, headless.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apple/EAGLContext.h"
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
    static void SetUpTestSuite() { context = EAGLContext::Create(EAGLContext::kOpenGLES3).release(); }
    static void TearDownTestSuite()
    {
        EAGLContext::ClearCurrent();
        delete context;
        context = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        if (context == nullptr || !context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    }
    void TearDown() override
    {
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
    EXPECT_EQ(wrapper.Init(2), 2);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.gles.level, 2);
    EXPECT_EQ(caps.gles.glMajorVersion, 3);
    EXPECT_EQ(caps.gles.glMinorVersion, 2);
    EXPECT_EQ(caps.gles.glesVersion, 3);
    EXPECT_EQ(caps.gles.maxVertexAttribs, 15);
    EXPECT_NE(wrapper.GetCurrentContext(), kNoContext);
    EXPECT_TRUE(log.Contains(std::string("Renderer: ") + caps.deviceName.c_str() + "\n")) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("Vendor:   ") + caps.vendorName.c_str() + "\n"));
    EXPECT_TRUE(log.Contains(std::string("Version:  ") + caps.versionText.c_str() + "\n"));
    EXPECT_TRUE(log.Contains("GLES:     3\n"));
    EXPECT_EQ(caps.versionText.find("OpenGL ES 3."), 0u);
    // Mesa lists the debug-label extension without exporting its functions.
    if (wrapper.gl.glLabelObjectEXT == nullptr)
    {
        EXPECT_FALSE(caps.gles.hasDebugLabels);
    }
    EXPECT_NE(wrapper.gl.glCompressedTexImage3D, nullptr);
    EXPECT_EQ(wrapper.gl.glTexBuffer, nullptr);
    EXPECT_TRUE(caps.gles.hasTextureStorage);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_GE(caps.maxTextureUnits, 16);
    EXPECT_TRUE(caps.textureFormatSupported[4]); // RGBA32
    EXPECT_TRUE(caps.renderTextureFormatSupported[0]);

    wrapper.Reset(GLContextDefaultsGLES{{0, wrapper.GetCurrentContext()}, {0, wrapper.GetCurrentContext()}});
    EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(wrapper.GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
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
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 4);
    FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
    wrapper.BindFramebuffer(0, framebuffer);
    wrapper.BindFramebuffer(1, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(wrapper.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(framebuffer.name));
    gl.glViewport(0, 0, 8, 4);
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
    wrapper.DeleteFramebuffer(framebuffer, system);
    EXPECT_EQ(wrapper.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlesFrameTool, WritesTheClearedFrameHeadless)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string out = std::string(testing::TempDir()) + "glesframe_test.png";
    std::remove(out.c_str());
    const ProgramRun run = RunProgram(TOLVA_GLESFRAME, {out});
    if (run.status == 2 && run.err.find("no OpenGL ES 3 context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Level: 2 <OpenGL ES 3.0>"), std::string::npos) << run.out;

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str())) << image.message;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 180u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    const int expected[4] = {51, 76, 102, 255};
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        wrong += std::abs(int(pixels[i]) - expected[i % 4]) > 1;
    EXPECT_EQ(wrong, 0);
    std::remove(out.c_str());

    // Bad arguments fail with the usage text.
    const ProgramRun bad = RunProgram(TOLVA_GLESFRAME, {});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("usage: tolva-glesframe"), std::string::npos);
}
} // namespace
