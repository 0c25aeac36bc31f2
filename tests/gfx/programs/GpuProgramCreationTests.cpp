/*
 * Checks how a device turns a program type into a GpuProgram through installable factory hooks.
 * The renderer and the GLSL types listed in the graphics caps decide whether a factory is called,
 * and a recording device stands in for each renderer. Hooks, caps and program claims are global,
 * so the fixture sets the caps before each test and resets all three afterwards. A test that
 * expects a program must call InstallHooks first.
 */
#include <gtest/gtest.h>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "support/LogCapture.h"

namespace
{
class TestProgram : public GpuProgram
{
public:
    explicit TestProgram(int32_t type) : type(type) {}
    int32_t type;
};

int gCreated = 0;
// Serves as the factory for both GLSL and Metal. It counts its calls, so a test can tell a refused
// type from a factory that ran, and it adds one parameter, which makes the params create their set
// on demand.
GpuProgram* MakeProgram(int32_t type, const uint8_t*, size_t, GpuProgramCreationParams& params)
{
    ++gCreated;
    params.GetOrCreateParamSet().AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    return TOLVA_NEW(TestProgram, kMemShader)(type);
}

class GpuProgramCreationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gCreated = 0;
        ResetGraphicsCaps();
        // Types 3 and 5 are the GLSL types the caps offer; the count must match the filled slots.
        GetGraphicsCaps().glslProgramTypes[0] = 3;
        GetGraphicsCaps().glslProgramTypes[1] = 5;
        GetGraphicsCaps().glslProgramTypeCount = 2;
    }
    void TearDown() override
    {
        SetGpuProgramCreationHooks(nullptr);
        ResetGraphicsCaps();
        DestroyGfxExtensionHooks();
    }
    void InstallHooks()
    {
        GpuProgramCreationHooks hooks;
        hooks.createGlsl = &MakeProgram;
        hooks.createMetal = &MakeProgram;
        SetGpuProgramCreationHooks(&hooks);
    }
};
}

TEST_F(GpuProgramCreationTest, UnknownTypesAreReportedAndKnownOnesWithoutABackEndGiveNoneSilently)
{
    GfxDeviceRecording gles(kMemGfxDevice, kGfxRendererOpenGLES3x);
    GpuProgramCreationParams params;
    LogCapture capture;
    // These values lie outside the recognised types, including a negative one, and each logs the
    // error once, hence the count of 3.
    for (int32_t type : {0, 26, -3})
        EXPECT_EQ(gles.CreateGpuProgram(type, nullptr, 0, params), nullptr);
    EXPECT_EQ(capture.Count("GpuProgram creation error: shader program type is unrecognised. You might have a "
                            "precompiled shader asset from an old Tolva version."),
              3u);
    capture.Clear();
    // Type 3 is in the caps list but still yields null, because this test installs no hooks. An
    // absent factory is not an error, so nothing is logged.
    for (int32_t type : {1, 3, 9, 13, 22, 23, 24, 25})
        EXPECT_EQ(gles.CreateGpuProgram(type, nullptr, 0, params), nullptr) << type;
    EXPECT_TRUE(capture.Lines().empty());
    // No factory ran, so nothing asked the params for a set.
    EXPECT_EQ(params.paramSet, nullptr);
}

TEST_F(GpuProgramCreationTest, TheBackEndHooksMakeTheTypesTheirRendererRuns)
{
    InstallHooks();
    GfxDeviceRecording gles(kMemGfxDevice, kGfxRendererOpenGLES3x);
    LogCapture capture;
    {
        GpuProgramCreationParams params;
        GpuProgram* program = gles.CreateGpuProgram(5, nullptr, 0, params);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(static_cast<TestProgram*>(program)->type, 5);
        EXPECT_TRUE(program->IsUsable());
        program->m_NotSupported = true;
        EXPECT_FALSE(program->IsUsable());
        // The params carried no hashes, and the program then holds all ones in this word.
        EXPECT_EQ(program->m_SourceHashes[1].u64[0], ~uint64_t(0));
        // The creation params own the record the factory filled.
        ASSERT_NE(params.paramSet, nullptr);
        EXPECT_EQ(params.paramSet->valueParams.size(), 1u);
        // The label has to match the kMemShader used when MakeProgram allocated the program.
        DeleteLabelled(program, kMemShader);
    }
    GpuProgramCreationParams params;
    // Type 6 is not among the GLSL types the caps list; Metal types need the Metal renderer.
    EXPECT_EQ(gles.CreateGpuProgram(6, nullptr, 0, params), nullptr);
    EXPECT_EQ(gles.CreateGpuProgram(23, nullptr, 0, params), nullptr);
    // The count is still 1 from type 5, so both refusals came before any factory call.
    EXPECT_EQ(gCreated, 1);
    EXPECT_FALSE(gles.IsGpuProgramTypeUnavailable(5));
    EXPECT_TRUE(gles.IsGpuProgramTypeUnavailable(6));
    EXPECT_TRUE(gles.IsGpuProgramTypeUnavailable(23));
    EXPECT_TRUE(gles.IsGpuProgramTypeUnavailable(13));
    EXPECT_TRUE(gles.IsGpuProgramTypeUnavailable(1));
    // Unrecognised types such as 0 and 30 are not reported as unavailable; that answer is kept for
    // known types the renderer cannot run.
    EXPECT_FALSE(gles.IsGpuProgramTypeUnavailable(0));
    EXPECT_FALSE(gles.IsGpuProgramTypeUnavailable(30));

    GfxDeviceRecording metal(kMemGfxDevice, kGfxRendererMetal);
    ProgramClaimEntry claim;
    // Bit 24 claims the type created below, which is what sets compilerExtensionClaimed in the
    // params.
    claim.programTypeMask = 1u << 24;
    AddProgramClaim(claim);
    // Different words of the two hashes are set, so a swap of hash or word would show in the
    // program.
    params.sourceHashes[0].u64[0] = 11;
    params.sourceHashes[1].u64[1] = 22;
    GpuProgram* program = metal.CreateGpuProgram(24, nullptr, 0, params);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_SourceHashes[0].u64[0], 11u);
    EXPECT_EQ(program->m_SourceHashes[1].u64[1], 22u);
    EXPECT_TRUE(params.compilerExtensionClaimed);
    DeleteLabelled(program, kMemShader);
    EXPECT_EQ(metal.CreateGpuProgram(5, nullptr, 0, params), nullptr);
    EXPECT_TRUE(capture.Lines().empty());
}

// Unavailability and creation are separate answers here: no type from 0 to 30 is called
// unavailable, yet the installed factories are never reached.
TEST_F(GpuProgramCreationTest, OnTheNullRendererNoTypeIsUnavailableYetNoneIsMade)
{
    InstallHooks();
    GfxDeviceRecording null(kMemGfxDevice, kGfxRendererNull);
    GpuProgramCreationParams params;
    for (int32_t type = 0; type <= 30; ++type)
        EXPECT_FALSE(null.IsGpuProgramTypeUnavailable(type)) << type;
    EXPECT_EQ(null.CreateGpuProgram(5, nullptr, 0, params), nullptr);
    EXPECT_EQ(null.CreateGpuProgram(23, nullptr, 0, params), nullptr);
    EXPECT_EQ(gCreated, 0);
}
