#include <gtest/gtest.h>

#include <vector>

#include "ShaderObjectTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/recording/GfxDeviceRecording.h"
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
};

class NullDeviceWarmUpTest : public WarmUpTest
{
protected:
    NullDeviceWarmUpTest() : WarmUpTest(kGfxRendererNull) {}
};
} // namespace

TEST(WarmUpInstanceCounts, StepByThirtyTwoUpToTheBatchSize)
{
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
    GetGraphicsCaps().hasInstancing = true;
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), MakeKeywordSet({"INSTANCING_ON"}), kPassAlways);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_EQ(Applied(), 1u);
    EXPECT_EQ(Draws(), 0u);
    GetGraphicsCaps().hasInstancing = hadInstancing;
}

TEST_F(NullDeviceWarmUpTest, OnTheNullDeviceNothingIsAppliedButTheSetIsWarmedUp)
{
    Shader* shader = MakeWarmUpShader();
    ShaderVariantSet set;
    set.AddVariant(shader->GetInstanceID(), ShaderKeywordSet(), kPassAlways);
    Device().ClearCalls();
    set.WarmUp();
    EXPECT_TRUE(set.IsWarmedUp());
    EXPECT_EQ(Applied(), 0u);
    EXPECT_EQ(Draws(), 0u);
}
