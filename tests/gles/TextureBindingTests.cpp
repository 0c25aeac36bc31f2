// Program and texture binding of the device state, and texture uploads, over the GL fakes.
#include <cstdio>
#include <string>
#include <vector>

#include "gles/DeviceStateGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/TextureUploadGLES.h"
#include "graphics/formats/GraphicsFormat.h"

// Named, so the helpers do not meet those of other sources in a jumbo batch.
namespace texture_binding_tests
{
// Drives SetTexture, SetProgram and the texture upload functions against a fake GL that logs its
// calls as text, then checks both that log and the cached DeviceStateGLES. The fixture fills in
// the capabilities, builds the translation tables from them and makes a context current before a
// test body runs. Wrapper and state go together into each call: the state remembers what is bound,
// and a repeated request is expected to leave GL alone. Counts cover what was logged since the
// last clear, so tests clear the log between steps.
constexpr GLContextHandleGLES kContext = 0x1000;
constexpr uint32_t kRGBA8 = 8;

class TextureBindingTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base set-up first, then the capabilities, then Build, which reads
        // them. A test that needs other capabilities changes them afterwards.
        FakeGLTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureUnits = 8;
        caps.gles.level = 2;
        caps.gles.hasTextureStorage = true;
        caps.featureFlags |= kGfxFeatureCompute;
        // The fixture gives usage bits to this format alone. The conversion test relies on its
        // three-byte format having none until it grants them itself.
        caps.formatUsage[kRGBA8] = 0xFF;
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, caps.gles.level);
        wrapper.Reset(GLContextDefaultsGLES{{0, kContext}, {0, kContext}});
        wrapper.SetCurrentContext(kContext);
        // Drops whatever the set-up logged, so counts in the tests start from zero.
        driver->Clear();
    }
    int Count(const char* prefix) const
    {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the call, and the
        // comparison adds 0 or 1. Prefixes that end in the opening parenthesis keep longer
        // function names with the same beginning out of the count.
        for (const std::string& call : driver->calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }
    // The depth argument of every 3D image upload.
    std::vector<int> UploadDepths() const
    {
        std::vector<int> depths;
        for (const std::string& call : driver->calls)
        {
            // sscanf returns how many values it filled, so a call of another name is skipped. The
            // depth is the eighth argument of the sub-image call, after three offsets, but the
            // sixth of the full upload.
            int target, level, a, b, c, w, h, d;
            if (std::sscanf(call.c_str(), "glTexSubImage3D(%d,%d,%d,%d,%d,%d,%d,%d", &target, &level, &a, &b, &c, &w, &h, &d) == 8 ||
                std::sscanf(call.c_str(), "glTexImage3D(%d,%d,%d,%d,%d,%d", &target, &level, &a, &w, &h, &d) == 6)
                depths.push_back(d);
        }
        return depths;
    }

    GLWrapperGLES wrapper;
    DeviceStateGLES state;
};

TEST_F(TextureBindingTest, TexturesAndSamplersBindOnlyOnChange)
{
    SetTexture(wrapper, state, 300, GL_TEXTURE_2D, 2, 0x5);
    SetTexture(wrapper, state, 300, GL_TEXTURE_2D, 2, 0x5);
    EXPECT_EQ(Count("glBindTexture("), 1);
    EXPECT_EQ(Count("glActiveTexture("), 1);
    EXPECT_EQ(Count("glGenSamplers("), 1);
    // The count is the highest unit used plus one, so unit 2 gives 3. Binding the lower unit 1
    // further down leaves it at 3.
    EXPECT_EQ(state.usedUnitCount, 3u);
    EXPECT_EQ(state.activeUnit, 2u);
    EXPECT_EQ(state.textureUnits[2].name, 300u);
    EXPECT_NE(state.samplers[5], 0u);
    EXPECT_NE(driver->Log().find("glBindSampler(2," + std::to_string(state.samplers[5]) + ")"), std::string::npos) << driver->Log();

    // The sampler object of a state is made once; 600 stands for none.
    driver->Clear();
    SetTexture(wrapper, state, 301, GL_TEXTURE_2D, 1, 0x5);
    EXPECT_EQ(Count("glGenSamplers("), 0);
    SetTexture(wrapper, state, 301, GL_TEXTURE_2D, 1, 600);
    // Texture 301 is already on unit 1, so only the sampler changes, and binding 0 takes the
    // earlier one off.
    EXPECT_EQ(driver->calls.back(), "glBindSampler(1,0)");
    EXPECT_EQ(state.usedUnitCount, 3u);

    // A reset unit binds again.
    ResetTextureUnit(state.textureUnits[1]);
    EXPECT_EQ(state.textureUnits[1].name, 0xFFFFFFFFu);
    EXPECT_EQ(state.textureUnits[1].target, 0u);
    // Without sampler objects nothing about samplers reaches GL.
    GetGraphicsCaps().featureFlags &= ~kGfxFeatureCompute;
    driver->Clear();
    // State 0x9 has not been used before, so a sampler bind would be due here if the compute
    // feature bit were still set.
    SetTexture(wrapper, state, 302, GL_TEXTURE_2D, 1, 0x9);
    EXPECT_EQ(Count("glBindSampler("), 0);
    EXPECT_EQ(Count("glBindTexture("), 1);
}

TEST_F(TextureBindingTest, ProgramsAreMadeCurrentOnChange)
{
    SetProgram(wrapper, state, 700, false, 3, 0);
    EXPECT_TRUE(state.programChanged);
    state.programChanged = false;
    // Same program, other tessellation argument: the change is reported to the caller although
    // glUseProgram is not called again.
    SetProgram(wrapper, state, 700, true, 3, 0);
    EXPECT_TRUE(state.programChanged);
    EXPECT_EQ(Count("glUseProgram("), 1);

    // The patch size reaches GL only for a program with tessellation on a device that has
    // the stages; the clip-distance mask is applied with every program.
    wrapper.gl.glPatchParameteri = [](GLenum pname, GLint value) {
        // The lambda captures nothing, so it reaches the log through the current driver and not
        // through the fixture's member.
        FakeGLDriver::Current().calls.push_back(GLCallText("glPatchParameteri", {pname, value}));
    };
    GetGraphicsCaps().gles.hasClipDistance = true;
    // The program has tessellation but the device lacks the stages; the next call has it the other
    // way round. Neither may set the patch size.
    SetProgram(wrapper, state, 701, true, 4, 0);
    EXPECT_EQ(Count("glPatchParameteri("), 0);
    GetGraphicsCaps().featureFlags |= kGfxFeatureTessellationStages;
    SetProgram(wrapper, state, 702, false, 4, 0);
    EXPECT_EQ(Count("glPatchParameteri("), 0);
    driver->Clear();
    // Program 702 is already current, so glUseProgram is skipped, yet the patch size and the mask
    // still go out. Bit 0 of the mask enables 0x3000, the first clip distance.
    SetProgram(wrapper, state, 702, true, 4, 0x1);
    EXPECT_EQ(Count(GLCallText("glPatchParameteri", {GL_PATCH_VERTICES, 4}).c_str()), 1) << driver->Log();
    EXPECT_EQ(Count(GLCallText("glEnable", {0x3000}).c_str()), 1) << driver->Log();
    EXPECT_EQ(Count("glUseProgram("), 0);
}

TEST_F(TextureBindingTest, UploadsCoverEveryFaceSliceAndLevel)
{
    std::vector<uint8_t> pixels(16 * 16 * 4 * 6 * 2, 7);
    {
        SCOPED_TRACE("cube map");
        TextureRecordGLES cube{400, 0, GL_TEXTURE_CUBE_MAP, 0, 0, 0, 0, 0};
        // One face holds its whole mip chain: 1024 + 256 + 64 = 1344 bytes at four bytes a pixel.
        // This is passed as the stride from face to face.
        const uint64_t face = ComputeGraphicsImageSize(16, 16, kRGBA8) + ComputeGraphicsImageSize(8, 8, kRGBA8) + ComputeGraphicsImageSize(4, 4, kRGBA8);
        const uint64_t bytes = UploadTexture(wrapper, state, cube, kRGBA8, pixels.data(), face, 16, 16, 1, 3);
        // Six faces times three levels make 18 uploads. Both entry points are summed, so the check
        // does not depend on which one the upload takes.
        EXPECT_EQ(Count("glTexImage2D(") + Count("glTexSubImage2D("), 18);
        EXPECT_EQ(cube.depth, 6);
        EXPECT_EQ(cube.format, kRGBA8);
        EXPECT_EQ(bytes, face * 6);
        // Negative Z is the last face and level 2 the last level, 4 x 4 pixels, so finding this
        // call shows that both loops reach their end.
        EXPECT_NE(driver->Log().find("glTexSubImage2D(" + std::to_string(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) + ",2,0,0,4,4,"), std::string::npos);
    }
    {
        SCOPED_TRACE("2D array");
        driver->Clear();
        TextureRecordGLES array{401, 0, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 0};
        UploadTexture(wrapper, state, array, kRGBA8, pixels.data(), 8 * 8 * 4, 8, 8, 4, 1);
        // Array slices go up one at a time, each with depth 1, while the storage for all four is
        // allocated by a single call.
        EXPECT_EQ(UploadDepths(), (std::vector<int>{1, 1, 1, 1}));
        EXPECT_EQ(Count("glTexStorage3D("), 1);
        EXPECT_EQ(array.depth, 4);
        EXPECT_EQ(array.mipCount, 1);
    }
    {
        SCOPED_TRACE("3D");
        driver->Clear();
        TextureRecordGLES volume{402, 0, GL_TEXTURE_3D, 0, 0, 0, 0, 0};
        UploadTexture(wrapper, state, volume, kRGBA8, pixels.data(), 0, 8, 8, 4, 3);
        // A volume goes up whole, one call a level, and its depth halves along with the other
        // sides: 4, 2, 1.
        EXPECT_EQ(UploadDepths(), (std::vector<int>{4, 2, 1}));
    }
    // The texture went onto unit 0 without a sampler object.
    EXPECT_EQ(state.activeUnit, 0u);
    EXPECT_EQ(state.textureUnits[0].name, 402u);
    EXPECT_EQ(Count("glBindSampler("), 0);
}
TEST_F(TextureBindingTest, RegionsInAFormatTheGPUCannotSampleAreConvertedFirst)
{
    // Three-byte colour without sampling support falls back to four bytes.
    constexpr uint32_t kRGB8 = 7;
    // Asserted first, because the expectations below are meaningless if the format table names
    // another fallback.
    ASSERT_EQ(GetGraphicsFormatDesc(kRGB8).fallbackFormat, kRGBA8);
    const std::vector<uint8_t> pixels(4 * 2 * 3, 0x40);
    UploadTextureSubData2D(wrapper, state, 410, kRGB8, pixels.data(), 1, 2, 3, 4, 2);
    // The region keeps its level 1, offset (2, 3) and size 4 x 2; only the pixel format changes to
    // GL_RGBA, as the 24 source bytes are widened before the upload.
    EXPECT_EQ(Count(GLCallText("glTexSubImage2D", {GL_TEXTURE_2D, 1, 2, 3, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE}).c_str()), 1) << driver->Log();
    EXPECT_EQ(state.textureUnits[0].name, 410u);
    // A format the GPU takes goes up as it is.
    driver->Clear();
    GetGraphicsCaps().formatUsage[kRGB8] = 0xFF;
    UploadTextureSubData2D(wrapper, state, 410, kRGB8, pixels.data(), 1, 2, 3, 4, 2);
    EXPECT_EQ(Count(GLCallText("glTexSubImage2D", {GL_TEXTURE_2D, 1, 2, 3, 4, 2, GL_RGB, GL_UNSIGNED_BYTE}).c_str()), 1) << driver->Log();
}
} // namespace texture_binding_tests
