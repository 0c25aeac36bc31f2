/*
 * Drives ShaderVariantSet::WarmUp on a recording device and counts what it applies and draws. A
 * set holds variants as shader ID, keywords and pass type; warming it up finds the shader's passes
 * of that type, applies them and makes one draw for a plain variant, or several of growing
 * instance count for an instanced one. A set draws only on its first warm-up, so a test that needs
 * another run builds a new set. Graphics caps and the LOD limit are global, and the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/variants/ShaderVariantWarmUp.h"

namespace
{
class WarmUpTest : public ShaderObjectTest
{
protected:
    explicit WarmUpTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : ShaderObjectTest(renderer) { MakeErrorShader(); }
    // A shader with a normal pass of type 0 (no light mode) and a ForwardBase pass.
    Shader* MakeWarmUpShader(int32_t lod = 0)
    {
        SerializedShader source = MakeOneSubShaderSource("WarmUp", {MakeTestPass("A", "warm vs", "warm fs"),
                                                                    MakeTestPass("B", "base vs", "base fs", "ForwardBase")});
        source.m_SubShaders[0].m_LOD = lod;
        return MakeShader("WarmUp", source);
    }
    size_t Draws() { return Device().CountCalls("DynamicVBO::DrawChunk"); }
    size_t Applied() { return Device().CountCalls("AddSetPassCallStat"); }
    // Warms the instanced variant of the shader's first pass once, so that its programs
    // exist, gives its vertex program these parameters and clears the recorded calls; the
    // next warm-up of the variant then draws with them.
    void GiveTheInstancedVertexProgram(Shader& shader, const GpuProgramParamSet& params)
    {
        // The vertex program and its variant are made by the first warm-up, so one has to run
        // before there are parameters to replace. It uses a set of its own, which leaves the
        // caller's set still cold.
        ShaderVariantSet first;
        first.AddVariant(shader.GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
        first.WarmUp();
        ShaderProgram* program = shader.GetRuntimeShader()->GetActiveSubShader().GetPass(0).GetState().GetProgram(kShaderVertex);
        ASSERT_NE(program, nullptr);
        ASSERT_GT(program->GetVariantCount(), 0);
        program->GetVariantAt(0)->GetParams() = params;
        Device().ClearCalls();
    }
};

class NullDeviceWarmUpTest : public WarmUpTest
{
protected:
    NullDeviceWarmUpTest() : WarmUpTest(kGfxRendererNull) {}
};
} // namespace

TEST(WarmUpInstanceCounts, StepByThirtyTwoUpToTheBatchSize)
{
    // The steps are 32, 64 and 96, and the batch size itself closes the list: 100 is added after
    // 96, 64 is not listed twice, and a size of 1 gives just itself. A size of 0 gives no counts.
    EXPECT_EQ(GetWarmUpInstanceCounts(100), (std::vector<uint32_t>{32, 64, 96, 100}));
    EXPECT_EQ(GetWarmUpInstanceCounts(64), (std::vector<uint32_t>{32, 64}));
    EXPECT_EQ(GetWarmUpInstanceCounts(1), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(GetWarmUpInstanceCounts(0).empty());
}

TEST_F(WarmUpTest, EachVariantDrawsOnceAndASecondWarmUpDrawsNothing)
{
    Shader* shader = MakeWarmUpShader();
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), kPassAlways);
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), kPassForwardBase);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_TRUE(set.IsWarmedUp());
    EXPECT_EQ(Applied(), 2u);
    EXPECT_EQ(Draws(), 2u);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_EQ(Applied(), 0u);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(WarmUpTest, PassTypesFromFifteenAndGrabPassesDrawNothing)
{
    Shader* shader = MakeWarmUpShader();
    // A grab pass appended to the subshader: its pass type is the first pass's (no light mode).
    SubShader& subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    ShaderPass* grab = ShaderPass::Create(kShaderPassGrab);
    subShader.AppendPass(grab);
    const int32_t grabType = grab->GetPassType();
    ASSERT_NE(grabType, kPassForwardBase);
    ShaderVariantSet set;
    // Type 15 is just past the accepted range and -1 is below it; neither may be used to look up a
    // pass.
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), 15);
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), -1);
    set.AddVariant(987654, ShaderKeywordSet(), kPassAlways); // no such shader
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(Applied(), 0u);

    // Of the passes of one type, the grab pass is skipped and the normal one drawn.
    ShaderVariantSet ofType;
    ofType.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), grabType);
    Device().ClearCalls();
    ofType.WarmUp();
    EXPECT_EQ(Applied(), 1u);
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(WarmUpTest, SubShadersAboveTheGlobalLODAreSkipped)
{
    Shader* shader = MakeWarmUpShader(300);
    // The limit is global, so the old value is kept and set again at the end. With a limit of 200,
    // a subshader of LOD 300 is above it and is left out.
    const int32_t previous = GetGlobalMaximumShaderLOD();
    SetGlobalMaximumShaderLOD(200);
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), kPassAlways);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_EQ(Applied(), 0u);
    SetGlobalMaximumShaderLOD(previous);
}

TEST_F(WarmUpTest, AnInstancedVariantWithoutAnInstancingBufferIsAppliedButNotDrawn)
{
    Shader* shader = MakeWarmUpShader();
    shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0).SetHasInstancingVariant(true);
    const bool hadInstancing = GetGraphicsCaps().hasInstancing;
    // With the cap off, this keyword gives one plain draw, as the end of the next test shows, so
    // the cap has to be on for the missing buffer to matter.
    GetGraphicsCaps().hasInstancing = true;
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_EQ(Applied(), 1u);
    EXPECT_EQ(Draws(), 0u);
    GetGraphicsCaps().hasInstancing = hadInstancing;
}

TEST_F(WarmUpTest, AnInstancedVariantDrawsBatchesOfThirtyTwoMoreUpToTheBatchSize)
{
    Shader* shader = MakeWarmUpShader();
    ShaderPass& pass = shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
    pass.SetHasInstancingVariant(true);
    const bool hadInstancing = GetGraphicsCaps().hasInstancing;
    GetGraphicsCaps().hasInstancing = true;
    // The vertex program gets an instancing buffer whose array holds 100 instances.
    GpuProgramParamSet params;
    const int32_t cb = params.AddConstantBuffer("TolvaInstancing_PerDraw0", 6400, 0, kConstantBufferInstancing);
    // The array size of 100 is the batch limit, so the counts are 32, 64, 96 and 100: four draws.
    params.AddVectorParam("_Tint", 0, 100, kShaderParamFloat, 4, cb, -1, nullptr);
    params.SealParameters();
    GiveTheInstancedVertexProgram(*shader, params);

    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
    set.WarmUp();
    EXPECT_EQ(Draws(), 4u);
    std::vector<std::string> counts;
    // The instance count is the last word of the recorded arguments. If there were no space, rfind
    // would give npos and npos + 1 wraps to 0, so the whole text would be taken.
    for (const GfxRecordedCall& call : Device().GetCalls())
        if (call.name == "SetConstantBuffers")
            counts.push_back(call.arguments.substr(call.arguments.rfind(' ') + 1));
    EXPECT_EQ(counts, (std::vector<std::string>{"32", "64", "96", "100", "0"})) << "the count goes back to 0";

    // Without instancing support the variant draws once, with no count.
    GetGraphicsCaps().hasInstancing = false;
    // The earlier set is warmed up and would draw nothing, so the plain run needs a new one.
    ShaderVariantSet plain;
    plain.AddVariant(shader->GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
    Device().ClearCalls();
    plain.WarmUp();
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(Device().CountCalls("SetConstantBuffers"), 0u);
    GetGraphicsCaps().hasInstancing = hadInstancing;
}

TEST_F(WarmUpTest, ARuntimeSizedInstancedVariantUploadsOneInstanceOfDefaultsBeforeItsDraws)
{
    Shader* shader = MakeWarmUpShader();
    ShaderPass& pass = shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
    pass.SetHasInstancingVariant(true);
    // The whole struct is copied since more than one field changes. InitInstancingCaps runs after
    // the change, and again after the restore, so that what it derives matches the caps.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 65536;
    InitInstancingCaps();
    ASSERT_TRUE(HasRuntimeSizedArraysRounded());
    // One struct array of two elements: the arrays are sized when drawn.
    GpuProgramParamSet params;
    // Two elements of 80 bytes make the 160 bytes of the buffer. _Tint names props as its parent,
    // so it is a member of the struct and has no array size of its own.
    const int32_t cb = params.AddConstantBuffer("TolvaInstancing_PerDraw0", 160, 0, kConstantBufferInstancing);
    const int32_t props = params.AddStructParam("props", 0, 80, 2, cb);
    params.AddVectorParam("_Tint", 0, 0, kShaderParamFloat, 4, cb, props, nullptr);
    params.SealParameters();
    GiveTheInstancedVertexProgram(*shader, params);

    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
    set.WarmUp();
    ASSERT_EQ(Device().GetConstantBufferUploads().size(), 1u);
    const std::vector<uint8_t>& defaults = Device().GetConstantBufferUploads()[0].bytes;
    ASSERT_GE(defaults.size(), 16u);
    // The first 16 bytes are _Tint, four floats at offset 0 of the first element, whose default is
    // zero.
    EXPECT_EQ(std::vector<uint8_t>(defaults.begin(), defaults.begin() + 16), std::vector<uint8_t>(16, 0));
    // The upload comes before the first draw.
    const std::vector<std::string> texts = Device().GetCallTexts();
    // The list size stands for "not found". A missing upload then makes upload < draw fail, while
    // a missing draw would let it pass, so the draw count is checked as well.
    size_t upload = texts.size(), draw = texts.size();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // rfind with position 0 can match only at the start, so this is a prefix test; the first
        // condition keeps the earliest match.
        if (upload == texts.size() && texts[i].rfind("UpdateConstantBuffersAfterFence", 0) == 0)
            upload = i;
        if (draw == texts.size() && texts[i].rfind("DynamicVBO::DrawChunk", 0) == 0)
            draw = i;
    }
    EXPECT_LT(upload, draw);
    EXPECT_GT(Draws(), 0u);
    GetGraphicsCaps() = saved;
    InitInstancingCaps();
}

TEST_F(NullDeviceWarmUpTest, OnTheNullDeviceNothingIsAppliedButTheSetIsWarmedUp)
{
    Shader* shader = MakeWarmUpShader();
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), kPassAlways);
    Device().ClearCalls();
    set.WarmUp();
    // The flag is set even though no pass was applied.
    EXPECT_TRUE(set.IsWarmedUp());
    EXPECT_EQ(Applied(), 0u);
    EXPECT_EQ(Draws(), 0u);
}
