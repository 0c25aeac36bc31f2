// The wrapper's textures, draws, copies, shaders, error checks and labels, and the blit
// program, over the recording GL fakes and the recording device.
#include <string>

#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gles/BlitProgramGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "support/LogCapture.h"

namespace
{
constexpr GLContextHandleGLES kContext = 0x1000;
// Graphics formats of the format table.
constexpr uint32_t kRGBA8 = 8;
constexpr uint32_t kDXT5 = 98;
constexpr uint32_t kASTC8x8 = 135;

// Writes a call the way the fake driver records it, so expectations can use GL names instead of
// raw numbers: Call("glBindTexture", {GL_TEXTURE_2D, 0}) gives "glBindTexture(3553,0)". The
// arguments are int64_t so that both large unsigned enums and negative values print unchanged.
std::string Call(const char* name, std::initializer_list<int64_t> args)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    for (int64_t a : args)
    {
        text += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return text + ")";
}

// Gives each test a wrapper with a valid state cache, a known current context and an empty call
// log, at level 2 with four texture units. A test that expects an exact log relies on all of
// these.
class GLWrapperOperationsTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // The caps are one shared object that the wrapper reads while it works, so they are filled
        // in before Rebuild uses them. The fake entry points must be installed by then as well,
        // because Reset already calls GL.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureUnits = 4;
        caps.gles.level = 2;
        caps.gles.hasTextureStorage = true;
        caps.gles.hasSeparateReadDrawFramebuffers = true;
        caps.gles.bindBuffersToAnyTarget = true;
        caps.gles.hasBlitFramebuffer = true;
        InstallFakeGL(wrapper.gl);
        Rebuild();
    }
    // The tables depend on the caps: tests that change caps the tables read build them again.
    void Rebuild()
    {
        // The tables come first, then Reset, then the context. The log is cleared last, so the
        // many calls Reset makes never show up in a test's expectations.
        wrapper.GetTables().Build(GetGraphicsCaps(), GetGraphicsCaps().gles.level);
        wrapper.Reset(GLContextDefaultsGLES{{0, kContext}, {0, kContext}});
        wrapper.SetCurrentContext(kContext);
        driver->Clear();
    }

    GLWrapperGLES wrapper;
};

// The level count follows from the block size: 512 halves to 256, 128, 64, 32, 16 and 8, which is
// seven levels with an 8x8 block as the last. The return value is this count, so a caller must not
// assume that it got the ten levels it asked for.
TEST_F(GLWrapperOperationsTest, LevelsStopAtOneBlockAndImmutableStorageIsLeftAlone)
{
    // 10 levels of an 8x8-block format: the last three would be smaller than a block.
    EXPECT_EQ(wrapper.AllocateTextureStorage(5, GL_TEXTURE_2D, kASTC8x8, 10, 1, 512, 512, 1), 7);
    EXPECT_NE(driver->Log().find(Call("glTexStorage2D", {GL_TEXTURE_2D, 7, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 512, 512})), std::string::npos)
        << driver->Log();
    EXPECT_NE(driver->Log().find(Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST})), std::string::npos);
    // The unit gets its texture back.
    EXPECT_EQ(driver->calls.back(), Call("glBindTexture", {GL_TEXTURE_2D, 0}));

    driver->Clear();
    EXPECT_EQ(wrapper.AllocateTextureStorage(6, GL_TEXTURE_2D, kDXT5, 2, 1, 64, 64, 1), 1);
    EXPECT_NE(driver->Log().find(Call("glTexStorage2D", {GL_TEXTURE_2D, 1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64, 64})), std::string::npos);

    // A driver that wants the requested count gets it; the answer stays the real count.
    GetGraphicsCaps().gles.useRequestedMipCount = true;
    driver->Clear();
    EXPECT_EQ(wrapper.AllocateTextureStorage(7, GL_TEXTURE_2D, kASTC8x8, 10, 1, 512, 512, 1), 7);
    EXPECT_NE(driver->Log().find(Call("glTexStorage2D", {GL_TEXTURE_2D, 10, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 512, 512})), std::string::npos);
    GetGraphicsCaps().gles.useRequestedMipCount = false;

    // A texture that already has immutable storage: nothing but the query and the binds.
    driver->textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    driver->Clear();
    EXPECT_EQ(wrapper.AllocateTextureStorage(8, GL_TEXTURE_2D, kRGBA8, 1, 1, 16, 16, 1), 1);
    // The query reads whichever texture is bound to the target, so the bind has to come before it.
    // The early way out must still restore the unit's earlier binding, here 0, or the cache and GL
    // would disagree.
    EXPECT_EQ(driver->Log(), Call("glBindTexture", {GL_TEXTURE_2D, 8}) + " " +
                                 Call("glGetTexParameteriv", {GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT}) + " " +
                                 Call("glBindTexture", {GL_TEXTURE_2D, 0}));
}

TEST_F(GLWrapperOperationsTest, SparseTexturesMustBeWholeTiles)
{
    LogCapture log;
    // The answers to these two queries become the tile width and height, as the 256x256 in the
    // message below shows. A width of 1000 leaves a remainder of 232 over three tiles and is
    // refused, although the height of 512 is exactly two tiles.
    driver->internalFormatAnswers[0x9195] = 256;
    driver->internalFormatAnswers[0x9196] = 256;
    int32_t tileWidth = 0, tileHeight = 0, sparseLevels = -1;
    EXPECT_FALSE(wrapper.AllocateSparseTexture(GL_TEXTURE_2D, kRGBA8, 4, 1000, 512, tileWidth, tileHeight, sparseLevels));
    EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 256x256; trying to create "
                             "texture of size 1000x512"))
        << log.Text();
    // The size is checked before anything is set up: a refused texture has neither storage nor
    // changed parameters.
    EXPECT_EQ(driver->Log().find("glTexStorage2D"), std::string::npos);
    EXPECT_EQ(driver->Log().find("glTexParameteri"), std::string::npos);

    // Whole tiles: storage, and the mip tail committed at once only when it exists.
    driver->textureParameters[0x91AA] = 4;
    driver->Clear();
    EXPECT_TRUE(wrapper.AllocateSparseTexture(GL_TEXTURE_2D, kRGBA8, 4, 1024, 512, tileWidth, tileHeight, sparseLevels));
    EXPECT_EQ(sparseLevels, 4);
    EXPECT_NE(driver->Log().find(Call("glTexStorage2D", {GL_TEXTURE_2D, 4, GL_RGBA8, 1024, 512})), std::string::npos);
    EXPECT_EQ(driver->Log().find("glTexPageCommitment"), std::string::npos);
    driver->textureParameters[0x91AA] = 2;
    driver->Clear();
    EXPECT_TRUE(wrapper.AllocateSparseTexture(GL_TEXTURE_2D, kRGBA8, 4, 1024, 512, tileWidth, tileHeight, sparseLevels));
    // With two sparse levels the tail begins at level 2, where 1024x512 has shrunk to 256x128, and
    // that is the region committed. Under the sparse texture extension, committing one level of
    // the tail commits the whole tail.
    EXPECT_EQ(driver->calls.back(), Call("glTexPageCommitment", {GL_TEXTURE_2D, 2, 0, 0, 0, 256, 128, 1, 1}));
}

// GL can hand out a deleted name again. If the cache still listed 9 on a unit, a later bind of a
// new texture with that name would be filtered out, so each unit that holds it is unbound before
// the delete.
TEST_F(GLWrapperOperationsTest, DeletingATextureUnbindsItWhereverItIsBound)
{
    wrapper.BindTexture(0, 9, GL_TEXTURE_2D);
    wrapper.BindTexture(3, 9, GL_TEXTURE_CUBE_MAP);
    // Unit 1 is made active although it does not hold the texture, so the log can show the delete
    // moving to units 0 and 3 and then returning to the caller's active unit.
    wrapper.ActivateTextureUnit(1);
    driver->Clear();
    uint32_t name = 9;
    wrapper.DeleteTexture(name);
    EXPECT_EQ(name, kGLNoName);
    EXPECT_EQ(driver->Log(), Call("glActiveTexture", {GL_TEXTURE0}) + " " + Call("glBindTexture", {GL_TEXTURE_2D, 0}) + " " +
                                 Call("glActiveTexture", {GL_TEXTURE3}) + " " + Call("glBindTexture", {GL_TEXTURE_CUBE_MAP, 0}) + " " +
                                 Call("glActiveTexture", {GL_TEXTURE1}) + " " + Call("glDeleteTextures", {1, 9}));
    // Names 0 and -1 are nothing to delete.
    driver->Clear();
    // DeleteTexture takes the name by reference and overwrites it, so this second delete passes
    // kGLNoName and not 9.
    wrapper.DeleteTexture(name);
    uint32_t zero = 0;
    wrapper.DeleteTexture(zero);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(GLWrapperOperationsTest, MirrorOnceNeedsItsSupport)
{
    GfxTextureParams sampler;
    // Wrap mode 3 is the one under test: it becomes GL_MIRRORED_REPEAT as long as hasMirrorOnce is
    // off. Wrap mode 1 on the other axis is a plain clamp and does not depend on that cap.
    sampler.wrapU = 3;
    sampler.wrapV = 1;
    sampler.filterMode = 2;
    sampler.hasMipMap = true;
    wrapper.SetTextureSamplerState(GL_TEXTURE_2D, sampler, 1);
    EXPECT_EQ(driver->calls[0], Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT}));
    EXPECT_EQ(driver->calls[1], Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}));
    EXPECT_NE(driver->Log().find(Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR})), std::string::npos);
    // The cap is read on each call, so no Rebuild is needed for the new wrap mode to take effect.
    GetGraphicsCaps().hasMirrorOnce = true;
    driver->Clear();
    wrapper.SetTextureSamplerState(GL_TEXTURE_2D, sampler, 1);
    EXPECT_EQ(driver->calls[0], Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x8743}));
    // Multisampled textures have no sampling parameters.
    driver->Clear();
    wrapper.SetTextureSamplerState(GL_TEXTURE_2D_MULTISAMPLE, sampler, 1);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(GLWrapperOperationsTest, IndexedDrawsPickTheirEntryPoint)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // This bit is the instancing feature. It has to be on for the rows with two or three
    // instances, and the array draws at the end clear it again.
    caps.featureFlags |= 0x800;
    struct Case
    {
        bool has32Bit;
        bool hasBaseVertex;
        int32_t baseVertex;
        int32_t instances;
        int32_t indexSize;
        // An empty string stands for a skipped draw. It is used twice below: no GL call may be
        // logged, and the warning must appear exactly once.
        std::string expected;
    };
    const Case cases[] = {
        {false, true, 0, 1, kGLIndexSize32, ""},
        {true, true, 0, 1, kGLIndexSize32, Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_INT, 12})},
        {true, true, 0, 1, kGLIndexSize16, Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12})},
        {true, true, 0, 3, kGLIndexSize16, Call("glDrawElementsInstanced", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 3})},
        {true, false, 10, 1, kGLIndexSize16, Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12})},
        {true, true, 10, 1, kGLIndexSize16, Call("glDrawElementsBaseVertex", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 10})},
        {true, true, 10, 2, kGLIndexSize16, Call("glDrawElementsInstancedBaseVertex", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 2, 10})},
    };
    for (const Case& c : cases)
    {
        caps.has32BitIndexBuffers = c.has32Bit;
        caps.gles.hasDrawBaseVertex = c.hasBaseVertex;
        // A new capture in each round keeps the warning count to a single draw.
        LogCapture log;
        driver->Clear();
        // The arguments are topology, byte offset, index count, base vertex, instances and index
        // size. GL wants them in another order, mode, count, type, offset, and with both extras
        // present the instance count comes before the base vertex.
        wrapper.DrawIndexed(0, 12, 6, c.baseVertex, c.instances, c.indexSize);
        EXPECT_EQ(driver->Log(), c.expected);
        EXPECT_EQ(log.Count("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"), c.expected.empty() ? 1u : 0u);
    }
    // Arrays: one instance is a plain draw; without the instancing feature every draw is.
    driver->Clear();
    wrapper.DrawArrays(1, 0, 4, 1);
    wrapper.DrawArrays(1, 0, 4, 5);
    caps.featureFlags &= ~0x800u;
    // With the feature bit cleared, five instances still go out as one plain glDrawArrays.
    // Topology 5 is points here and 1 above is a triangle strip.
    wrapper.DrawArrays(5, 2, 4, 5);
    EXPECT_EQ(driver->Log(), Call("glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}) + " " + Call("glDrawArraysInstanced", {GL_TRIANGLE_STRIP, 0, 4, 5}) +
                                 " " + Call("glDrawArrays", {GL_POINTS, 2, 4}));
}

TEST_F(GLWrapperOperationsTest, ResolvesAndCopiesBetweenFramebuffers)
{
    const FramebufferHandleGLES source = {11, kContext};
    const FramebufferHandleGLES destination = {12, kContext};
    const FramebufferHandleGLES intermediate = {13, kContext};
    // Makes the fake report a multisampled source. OpenGL ES does not let one blit both resolve
    // samples and scale, which is why the wrapper needs the intermediate framebuffer.
    driver->integers[GL_SAMPLE_BUFFERS] = 1;

    // A scaled resolve without scaled-resolve support: a same-size resolve into the
    // intermediate, then the scaling copy.
    wrapper.BlitFramebuffer(source, 1, destination, intermediate, 0, 0, 1920, 1080, 0, 0, 960, 540, kGLBlitColor);
    std::vector<std::string> blits;
    for (const std::string& call : driver->calls)
        if (call.rfind("glBlitFramebuffer", 0) == 0)
            blits.push_back(call);
    ASSERT_EQ(blits.size(), 2u) << driver->Log();
    // The first blit keeps 1920x1080 on both sides and only resolves, so GL_NEAREST loses nothing.
    // The second reads the resolved image and does the scaling to 960x540, where GL_LINEAR
    // matters.
    EXPECT_EQ(blits[0], Call("glBlitFramebuffer", {0, 0, 1920, 1080, 0, 0, 1920, 1080, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
    EXPECT_EQ(blits[1], Call("glBlitFramebuffer", {0, 0, 1920, 1080, 0, 0, 960, 540, GL_COLOR_BUFFER_BIT, GL_LINEAR}));
    // The intermediate is first the draw framebuffer and then the read framebuffer. The rebinding
    // between the two blits is part of the expectation, since the second blit would otherwise read
    // the multisampled source again.
    EXPECT_NE(driver->Log().find(Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 13}) + " " + blits[0] + " " +
                                 Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 13}) + " " + Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 12})),
              std::string::npos)
        << driver->Log();
    // Both bindings come back.
    EXPECT_EQ(wrapper.GetFramebufferBinding(0).name, 0u);
    EXPECT_EQ(wrapper.GetFramebufferBinding(1).name, 0u);

    // With scaled-resolve support one copy with the scaling filter.
    GetGraphicsCaps().gles.hasScaledResolveBlit = true;
    driver->Clear();
    wrapper.BlitFramebuffer(source, 1, destination, intermediate, 0, 0, 1920, 1080, 0, 0, 960, 540, kGLBlitColor);
    EXPECT_NE(driver->Log().find(Call("glBlitFramebuffer", {0, 0, 1920, 1080, 0, 0, 960, 540, GL_COLOR_BUFFER_BIT, 0x90BB})), std::string::npos);

    // Read index 3 on the system framebuffer reads the back buffer; on another framebuffer
    // the first colour attachment. The previous read buffer comes back.
    driver->integers[GL_SAMPLE_BUFFERS] = 0;
    // A value for the wrapper to save, so that the restoring glReadBuffer call further down can be
    // recognised.
    driver->integers[GL_READ_BUFFER] = GL_COLOR_ATTACHMENT0;
    driver->Clear();
    wrapper.BlitFramebufferSimple({0, kContext}, 3, destination, 64, 32, kGLBlitColor);
    EXPECT_NE(driver->Log().find(Call("glReadBuffer", {GL_BACK}) + " " + Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 12}) + " " +
                                 Call("glBlitFramebuffer", {0, 0, 64, 32, 0, 0, 64, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST})),
              std::string::npos)
        << driver->Log();
    EXPECT_NE(driver->Log().find(Call("glReadBuffer", {GL_COLOR_ATTACHMENT0})), std::string::npos);
    driver->Clear();
    wrapper.BlitFramebufferSimple(source, 3, destination, 64, 32, kGLBlitColor);
    // The read buffer is state of the framebuffer bound for reading, so the source must be bound
    // before glReadBuffer selects an attachment on it.
    EXPECT_NE(driver->Log().find(Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 11}) + " " + Call("glReadBuffer", {GL_COLOR_ATTACHMENT0})),
              std::string::npos)
        << driver->Log();
    // Without blit support the simple copy does nothing.
    GetGraphicsCaps().gles.hasBlitFramebuffer = false;
    driver->Clear();
    wrapper.BlitFramebufferSimple(source, 3, destination, 64, 32, kGLBlitColor);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(GLWrapperOperationsTest, AlphaOnlyClearsMaskColourAroundTheClear)
{
    GetGraphicsCaps().gles.hasClearDepthf = true;
    const float color[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    // The alpha-only flag masks red, green and blue even though just depth is cleared here. The
    // mask is opened again after the clear, because later draws would otherwise write alpha alone.
    // There is no glClearColor, as the colour bit is not set.
    wrapper.Clear(GL_DEPTH_BUFFER_BIT, color, true, 0, 1.0f);
    EXPECT_EQ(driver->Log(), "glColorMask(0,0,0,1) glClearDepthf(1) glClear(256) glColorMask(1,1,1,1)");
    driver->Clear();
    wrapper.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, false, 3, 1.0f);
    // 17408 is the colour bit 16384 plus the stencil bit 1024. Without the depth bit no clear
    // depth is sent, and without the alpha-only flag the colour mask is not touched.
    EXPECT_EQ(driver->Log(), "glClearColor(0.5,0.25,0,1) glClearStencil(3) glClear(17408)");
    driver->Clear();
    // With no buffers to clear the call returns before the mask is changed, so the alpha-only flag
    // leaves no trace.
    wrapper.Clear(0, color, true, 0, 1.0f);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(GLWrapperOperationsTest, OneDrawBufferUsesTheDesktopEntryOnlyOnDesktopGL)
{
    const uint32_t attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    wrapper.SetDrawBuffers(1, attachments);
    // Level 6 is desktop GL, whose glDrawBuffer OpenGL ES lacks. The level is read at the time of
    // the call, so the same wrapper changes its entry point from here on, but only for a single
    // buffer.
    GetGraphicsCaps().gles.level = 6;
    wrapper.SetDrawBuffers(1, attachments);
    wrapper.SetDrawBuffers(2, attachments);
    // The log holds just the count and the first attachment of a glDrawBuffers call, so the second
    // attachment is not checked by this.
    EXPECT_EQ(driver->Log(), Call("glDrawBuffers", {1, GL_COLOR_ATTACHMENT0}) + " " + Call("glDrawBuffer", {GL_COLOR_ATTACHMENT0}) + " " +
                                 Call("glDrawBuffers", {2, GL_COLOR_ATTACHMENT0}));
}

TEST_F(GLWrapperOperationsTest, ProgramsThatFailReportAndGoAway)
{
    // A link failure without a log: the error, the current program unbound, the program gone.
    driver->linkStatus = GL_FALSE;
    // Makes the failing program current. GL puts off deleting a program in use, so CheckProgram
    // has to unbind it first, and the cached current program must go back to 0 with it.
    wrapper.UseProgram(701, false);
    driver->Clear();
    LogCapture log;
    uint32_t program = 701;
    EXPECT_FALSE(wrapper.CheckProgram(program));
    // The name is passed by reference and overwritten on failure, so a caller cannot go on to use
    // or delete the dead program.
    EXPECT_EQ(program, kGLNoName);
    EXPECT_TRUE(log.Contains("-------- GLSL link failed, no info log provided.")) << log.Text();
    EXPECT_EQ(driver->Log(), "glUseProgram(0) glDeleteProgram(701)");
    EXPECT_EQ(wrapper.GetCurrentProgram(), 0u);

    // With a log: the log in the error.
    driver->infoLog = "L0001 undefined symbol";
    log.Clear();
    program = 702;
    EXPECT_FALSE(wrapper.CheckProgram(program));
    EXPECT_TRUE(log.Contains("-------- GLSL link error: L0001 undefined symbol\n\n")) << log.Text();

    // A compile failure prints the driver's log, or says there is none.
    driver->compileStatus = GL_FALSE;
    log.Clear();
    uint32_t shader = 601;
    EXPECT_FALSE(wrapper.CheckShader(shader));
    EXPECT_EQ(shader, kGLNoName);
    EXPECT_TRUE(log.Contains("L0001 undefined symbol\n"));
    // The status still says failure. Only the empty log changes which of the two messages is
    // printed.
    driver->infoLog.clear();
    shader = 602;
    EXPECT_FALSE(wrapper.CheckShader(shader));
    EXPECT_TRUE(log.Contains("GLSL compilation failed, no infolog provided"));
}

TEST_F(GLWrapperOperationsTest, ErrorChecksReportWhatIsQueued)
{
    LogCapture log;
    EXPECT_TRUE(wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "GfxDeviceGLES.cpp", 10));
    EXPECT_TRUE(log.Lines().empty());

    // glGetError hands out one error per call, so CheckErrors has to keep asking until none is
    // left. Both errors are reported, in the order they were queued, and the prefix is repeated
    // for each.
    driver->errors = {GL_INVALID_VALUE, GL_OUT_OF_MEMORY};
    EXPECT_FALSE(wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "GfxDeviceGLES.cpp", 10));
    const std::string text = log.Text();
    const size_t first = text.find("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_VALUE: Numeric argument out of range");
    const size_t second = text.find("OPENGL NATIVE PLUG-IN ERROR: GL_OUT_OF_MEMORY: Not enough memory left to execute command");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_EQ(log.Count("OPENGL NATIVE PLUG-IN ERROR: "), 2u);

    // Eleven reported, then the limit line; the rest stay queued.
    log.Clear();
    driver->errors.assign(15, GL_INVALID_ENUM);
    EXPECT_FALSE(wrapper.CheckErrors(nullptr, "GfxDeviceGLES.cpp", 10));
    EXPECT_EQ(log.Count("GL_INVALID_ENUM: enum argument out of range"), 11u);
    EXPECT_TRUE(log.Contains("GLES: error count exceeds 10, stop reporting errors\n"));
    // 15 queued less 11 reported leaves 4. The limit keeps the loop finite when a driver never
    // stops returning errors, and the price is that old errors can surface in a later check.
    EXPECT_EQ(driver->errors.size(), 4u);

    // A code without a text of its own is still reported and still makes the check fail.
    driver->errors = {0x0507};
    log.Clear();
    EXPECT_FALSE(wrapper.CheckErrors(nullptr, "GfxDeviceGLES.cpp", 10));
    EXPECT_TRUE(log.Contains("Unknown error"));
    EXPECT_STREQ(GetGLErrorText(GL_INVALID_FRAMEBUFFER_OPERATION),
                 "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command");

    // Without glGetError there is nothing to check.
    wrapper.gl.glGetError = nullptr;
    // An error is queued, yet the answer is true: a missing entry point counts as no error.
    driver->errors = {GL_INVALID_ENUM};
    EXPECT_TRUE(wrapper.CheckErrors(nullptr, "GfxDeviceGLES.cpp", 10));
}

TEST_F(GLWrapperOperationsTest, LabelsAndDebugMessagesNeedTheirSupport)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    wrapper.SetObjectLabel(kGLLabelTexture, 5, "Sprite atlas");
    wrapper.InsertDebugMessage("frame");
    EXPECT_TRUE(driver->calls.empty());

    caps.gles.hasDebugLabels = true;
    // The label identifiers live in the tables, so the new cap needs a rebuild before
    // SetObjectLabel can find them. Rebuild also empties the log.
    Rebuild();
    wrapper.SetObjectLabel(kGLLabelBuffer, 5, "Vertices");
    // The length of 0 tells this extension that the label ends at its null character.
    // glObjectLabel below uses a negative length for the same purpose, so the two values cannot be
    // swapped.
    EXPECT_EQ(driver->Log(), "glLabelObjectEXT(" + std::to_string(0x9151) + ",5,0,\"Vertices\")");

    caps.gles.hasKHRDebug = true;
    Rebuild();
    wrapper.SetObjectLabel(kGLLabelBuffer, 5, "Vertices");
    wrapper.InsertDebugMessage("frame");
    // hasDebugLabels is still on, so this also shows that glObjectLabel wins when both ways of
    // labelling are offered.
    EXPECT_EQ(driver->Log(), "glObjectLabel(" + std::to_string(GL_BUFFER) + ",5,-1,\"Vertices\") glDebugMessageInsert(" +
                                 std::to_string(GL_DEBUG_SOURCE_APPLICATION) + "," + std::to_string(GL_DEBUG_TYPE_OTHER) + ",0," +
                                 std::to_string(GL_DEBUG_SEVERITY_NOTIFICATION) + ",-1,\"frame\")");
}

TEST(BlitProgramSources, FollowTheContextLevel)
{
    const core::string es2Vertex = BlitProgramGLES::BuildVertexSource(1);
    // rfind with position 0 tests whether the source starts with the text. The level 1 source has
    // no #version line and opens with the defines.
    EXPECT_EQ(std::string(es2Vertex.c_str()).rfind("\n#define ATTRIBUTE_IN attribute\n", 0), 0u);
    const core::string es2Fragment = BlitProgramGLES::BuildFragmentSource(1, 0, false);
    EXPECT_EQ(std::string(es2Fragment.c_str()).find("DECLARE_FRAG_COLOR out"), std::string::npos);
    EXPECT_NE(std::string(es2Fragment.c_str()).find("#define FRAG_COLOR gl_FragColor"), std::string::npos);

    const std::string es3Fragment = BlitProgramGLES::BuildFragmentSource(2, 1, false).c_str();
    // GLSL ES 3.00 needs its #version line at the very start of the source, so this checks the
    // position and not just the presence.
    EXPECT_EQ(es3Fragment.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(es3Fragment.find("#define DECLARE_FRAG_COLOR out vec4 fragColor\n"), std::string::npos);
    EXPECT_NE(es3Fragment.find("    FRAG_COLOR = c;\n"), std::string::npos);
    EXPECT_EQ(es3Fragment.find("LinearToSRGB"), std::string::npos);

    // The last argument adds the LinearToSRGB function and sends the colour through it. In this
    // variant alpha is written as 1.0 and not taken from the source.
    const std::string converting = BlitProgramGLES::BuildFragmentSource(6, 0, true).c_str();
    EXPECT_EQ(converting.rfind("#version 150\n", 0), 0u);
    EXPECT_NE(converting.find("vec3 LinearToSRGB(vec3 c)\n{\n"), std::string::npos);
    EXPECT_NE(converting.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"), std::string::npos);
}

TEST_F(GLWrapperOperationsTest, TheBlitDrawsThroughTheDeviceAndTheWrapper)
{
    GfxDeviceRecording device(kMemGfxDevice, kGfxRendererOpenGLES3x);
    BlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(wrapper, device, 0, false));
    EXPECT_NE(blit.GetProgram(), 0u);
    EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"CreateDepthState", "CreateStencilState", "CreateBlendState", "CreateRasterState"}));
    // Later calls change nothing.
    driver->Clear();
    // Different arguments on a finished blit are ignored: Create returns true without a GL call.
    // Changing the variant takes another object or a Destroy first.
    EXPECT_TRUE(blit.Create(wrapper, device, 1, true));
    EXPECT_TRUE(driver->calls.empty());

    device.ClearCalls();
    // Viewport and scissor get values the blit does not use, so that putting them back can be
    // seen. The calls are cleared afterwards to leave only those made by BlitRect.
    device.SetViewport(RectInt(0, 0, 800, 600));
    device.SetScissorRect(RectInt(10, 10, 20, 20));
    device.ClearCalls();
    driver->Clear();
    blit.BlitRect(device, 256, 128, TextureID(42), RectInt(64, 32, 128, 64), RectInt(100, 50, 128, 64));
    // The source rectangle is sent as a fraction of the 256x128 texture: 64/256 and 32/128 give
    // the offset 0.25,0.25, and 128/256 and 64/128 give the scale 0.5,0.5.
    EXPECT_NE(driver->Log().find("glUniform1i(1,0) glUniform4fv(2,1,0.25,0.25,0.5,0.5)"), std::string::npos) << driver->Log();
    // One triangle with three indices covers the target. The element buffer is unbound right after
    // the draw, so later index binds do not start from the blit's buffer.
    EXPECT_NE(driver->Log().find(Call("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0}) + " " +
                                 Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0})),
              std::string::npos);
    // The viewport is set first and again last, and the scissor is turned off for the draw and
    // then restored. A blit under the caller's scissor of 20x20 pixels would be cut off.
    EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"SetViewport", "DisableScissor", "SetTextures", "SetBlendState", "SetDepthState",
                                                               "SetStencilState", "SetRasterState", "SetViewport", "SetScissorRect"}));
    EXPECT_EQ(device.GetViewport().width, 800);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect().x, 10);

    blit.Destroy();
    EXPECT_EQ(blit.GetProgram(), 0u);
    EXPECT_FALSE(blit.IsCreated());
}

TEST_F(GLWrapperOperationsTest, ABlitWhoseProgramFailsDrawsNothing)
{
    GfxDeviceRecording device(kMemGfxDevice, kGfxRendererOpenGLES3x);
    driver->compileStatus = GL_FALSE;
    driver->infoLog = "0:3(1): error: syntax error";
    LogCapture log;
    BlitProgramGLES blit;
    EXPECT_FALSE(blit.Create(wrapper, device, 0, false));
    EXPECT_TRUE(log.Contains("0:3(1): error: syntax error\n"));
    // After a failed compile no link is attempted, so the log holds the compiler's message without
    // a second error that follows from it.
    EXPECT_EQ(driver->Log().find("glLinkProgram"), std::string::npos);
    // Reported once: the next Create answers at once.
    driver->Clear();
    EXPECT_FALSE(blit.Create(wrapper, device, 0, false));
    EXPECT_TRUE(driver->calls.empty());
    device.ClearCalls();
    // Both blits on a failed program must leave the device alone too: not even the viewport or the
    // blend state may change.
    blit.Blit(device, TextureID(42));
    blit.BlitRect(device, 256, 128, TextureID(42), RectInt(64, 32, 128, 64), RectInt(0, 0, 128, 64));
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_TRUE(device.GetCallNames().empty());

    // A link failure leaves it without a program too.
    driver->compileStatus = GL_TRUE;
    driver->linkStatus = GL_FALSE;
    // A new object is needed, because the first one remembers its failure and would never reach
    // the link step.
    BlitProgramGLES unlinked;
    EXPECT_FALSE(unlinked.Create(wrapper, device, 0, false));
    EXPECT_EQ(unlinked.GetProgram(), 0u);
}
} // namespace
