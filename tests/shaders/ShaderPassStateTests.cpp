/*
 * Checks how a ShaderPassState turns its values into device states and how it caches them by key.
 * A value is either a constant or bound to a property that a sheet supplies. The first tests use
 * Build, which makes states directly and stores no entry, and compare the sourceState of the
 * results. The later ones collect the bound properties and go through GetOrCreateStates and
 * FindStates, including what is left after the device caches are released.
 */
#include <gtest/gtest.h>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/runtime/ShaderPassState.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{
class ShaderPassStateTest : public ShaderRuntimeTest
{
protected:
    // Passes null for the second sheet, so bound values can come from the material alone. The
    // struct returned holds pointers to states, and callers read those states after the struct
    // itself is gone.
    ShaderPassDeviceStates Build(const ShaderPassState& state, const ShaderPropertySheet* material = nullptr)
    {
        ShaderPassDeviceStates states;
        state.BuildDeviceStates(Device(), material, nullptr, states);
        return states;
    }
    static int32_t Property(const char* name) { return GetPropertyID(name); }
};

// Keeps the argument order of the GfxStencilFace initializers below (comp, pass, fail, zFail), so
// inputs and expected faces can be compared column by column.
ShaderStencilOpValues Ops(float comp, float pass, float fail, float zFail)
{
    ShaderStencilOpValues ops;
    ops.comp.value = comp;
    ops.pass.value = pass;
    ops.fail.value = fail;
    ops.zFail.value = zFail;
    return ops;
}
}

TEST_F(ShaderPassStateTest, BoundValuesAreTruncatedAndClampedToTheirRanges)
{
    struct Case
    {
        float value;
        int32_t blend;
        int32_t depthTest;
        int32_t cull;
    };
    // The fraction is cut first and the result is then clamped per field: blend to 0..10, depth
    // test to 0..8 and cull to 0..2. So 12.7 becomes 12 and ends as 10, 8 and 2, while 8.9 becomes
    // 8, which fits blend and depth but gives cull 2.
    const Case cases[] = {{12.7f, 10, 8, 2}, {-3.0f, 0, 0, 0}, {8.9f, 8, 8, 2}, {2.5f, 2, 2, 2}, {1.9f, 1, 1, 1}};
    const int32_t property = Property("_StateValue");
    ShaderPassState state;
    // The constant is 0, so the non-zero results below can only come from the property.
    state.blend[0].srcBlend = ShaderStateValue{0.0f, property};
    state.zTest = ShaderStateValue{0.0f, property};
    state.cull = ShaderStateValue{0.0f, property};
    state.stencilRef = ShaderStateValue{0.0f, property};
    for (const Case& c : cases)
    {
        ShaderPropertySheet material;
        material.SetFloat(property, c.value);
        const ShaderPassDeviceStates states = Build(state, &material);
        EXPECT_EQ(states.blend->sourceState.renderTargets[0].srcBlend, c.blend) << c.value;
        EXPECT_EQ(states.depth->sourceState.depthFunc, c.depthTest) << c.value;
        EXPECT_EQ(states.raster->sourceState.cullMode, c.cull) << c.value;
    }
}

TEST_F(ShaderPassStateTest, StencilSidesFollowTheCommonSetAndTheCullMode)
{
    const ShaderStencilOpValues common = Ops(8, 2, 0, 0);
    const ShaderStencilOpValues front = Ops(3, 1, 1, 1);
    const ShaderStencilOpValues back = Ops(5, 4, 4, 4);
    const GfxStencilFace commonFace{8, 2, 0, 0}, frontFace{3, 1, 1, 1}, backFace{5, 4, 4, 4}, unused{8, 0, 0, 0};
    struct Case
    {
        bool commonSet;
        float cull;
        GfxStencilFace front;
        GfxStencilFace back;
    };
    // When the common set is given it serves both sides, with one exception per cull mode: cull 2
    // gives the back side its own set, and cull 1 gives the front side its own set. Without a
    // common set each side keeps its own, whatever the cull mode here.
    const Case cases[] = {
        {true, 2, commonFace, backFace},
        {true, 1, frontFace, commonFace},
        {true, 0, commonFace, commonFace},
        {false, 2, frontFace, backFace},
        {false, 0, frontFace, backFace},
    };
    for (const Case& c : cases)
    {
        ShaderPassState state;
        // Left alone, the common set keeps its defaults, and that is what counts as not given.
        if (c.commonSet)
            state.stencilOps[kStencilCommon] = common;
        state.stencilOps[kStencilFront] = front;
        state.stencilOps[kStencilBack] = back;
        state.cull.value = c.cull;
        const GfxStencilState& stencil = Build(state).stencil->sourceState;
        EXPECT_TRUE(stencil.stencilEnable);
        EXPECT_TRUE(stencil.front == c.front) << c.commonSet << " " << c.cull;
        EXPECT_TRUE(stencil.back == c.back) << c.commonSet << " " << c.cull;
    }
    ShaderPassState plain;
    const GfxStencilState& stencil = Build(plain).stencil->sourceState;
    // Default operations leave stencil disabled, with both faces at 8, 0, 0, 0 and the read mask
    // at 255.
    EXPECT_FALSE(stencil.stencilEnable);
    EXPECT_TRUE(stencil.front == unused && stencil.back == unused);
    EXPECT_EQ(stencil.readMask, 255);
}

TEST_F(ShaderPassStateTest, WithoutSeparateBlendOnlyTheFirstTargetIsFilled)
{
    ShaderPassState state;
    // Every target gets the same values, so a default target 1 in the result proves that its input
    // was ignored rather than empty.
    for (ShaderBlendTargetValues& target : state.blend)
    {
        target.srcBlend.value = 5;
        target.destBlend.value = 6;
        target.colMask.value = 3;
    }
    state.alphaToMask.value = 1;
    state.zWrite.value = 0;
    state.offsetUnits.value = -2.5f;
    state.offsetFactor.value = 1.5f;
    const ShaderPassDeviceStates states = Build(state);
    const GfxBlendState& blend = states.blend->sourceState;
    EXPECT_FALSE(blend.separateMRTBlend);
    EXPECT_TRUE(blend.alphaToMask);
    EXPECT_EQ(blend.renderTargets[0].srcBlend, 5);
    EXPECT_EQ(blend.renderTargets[0].dstBlend, 6);
    EXPECT_EQ(blend.renderTargets[0].writeMask, 3);
    EXPECT_TRUE(blend.renderTargets[1] == GfxRenderTargetBlendState());
    EXPECT_FALSE(states.depth->sourceState.depthWrite);
    // Units become an integer by truncation toward zero, so -2.5 gives -2, while the factor stays
    // a float.
    EXPECT_EQ(states.raster->sourceState.depthBias, -2);
    EXPECT_EQ(states.raster->sourceState.slopeScaledDepthBias, 1.5f);

    state.separateBlend = true;
    const GfxBlendState& separate = Build(state).blend->sourceState;
    EXPECT_TRUE(separate.separateMRTBlend);
    // With separate blend on, the values given to the later targets are used too, here up to
    // target 7.
    EXPECT_EQ(separate.renderTargets[7].srcBlend, 5);
}

TEST_F(ShaderPassStateTest, StatePropertiesAreCollectedAndUndeclaredOnesMakeTheStateDynamic)
{
    const int32_t declared = Property("_DeclaredCull");
    const int32_t undeclared = Property("_UndeclaredBlend");
    ShaderPropertySheet defaults;
    // A property counts as declared when the defaults sheet holds it; the undeclared one is
    // deliberately left out of this sheet.
    defaults.SetFloat(declared, 2);
    ShaderPassState state;
    state.cull = ShaderStateValue{0.0f, declared};
    // Target 1 is unused without separate blend: its property is not collected.
    state.blend[1].srcBlend = ShaderStateValue{0.0f, undeclared};
    dynamic_array<int32_t> shaderProperties(kMemShader);
    state.CollectStateProperties(defaults, shaderProperties);
    EXPECT_FALSE(state.IsDynamic());
    ASSERT_EQ(shaderProperties.size(), 1u);
    EXPECT_EQ(shaderProperties[0], declared);

    state.blend[0].srcBlend = ShaderStateValue{0.0f, undeclared};
    state.CollectStateProperties(defaults, shaderProperties);
    EXPECT_TRUE(state.IsDynamic());
    EXPECT_EQ(state.GetStateProperties().size(), 2u);
    // The second collection adds the new property but does not repeat the declared one, so the
    // list holds 2 entries and not 3. An undeclared property is listed as well, besides making the
    // state dynamic.
    EXPECT_EQ(shaderProperties.size(), 2u);
}

TEST_F(ShaderPassStateTest, OneKeyBuildsItsStatesOnce)
{
    ShaderPassState state;
    ShaderPropertySheet global;
    EXPECT_EQ(state.FindStates(0), nullptr);
    Device().ClearCalls();
    EXPECT_TRUE(state.GetOrCreateStates(0, &global, &global));
    // The return value tells whether states were built: true for a new key, false when the entry
    // was already there.
    EXPECT_FALSE(state.GetOrCreateStates(0, &global, &global));
    EXPECT_EQ(Device().CountCalls("CreateBlendState"), 1u);
    // Entries are told apart by key and not by value: key 7 gets its own although the sheets are
    // the same as for key 0.
    EXPECT_TRUE(state.GetOrCreateStates(7, &global, &global));
    EXPECT_EQ(state.GetStateEntryCount(), 2u);
    EXPECT_EQ(state.FindStates(7)->key, 7);
    // A key without an entry finds the first one.
    EXPECT_EQ(state.FindStates(99)->key, 0);
}

TEST_F(ShaderPassStateTest, ReleasingTheDeviceCachesMakesEveryLivePassBuildItsStatesAgain)
{
    ShaderPropertySheet global;
    ShaderPassState first;
    ShaderPassState second;
    {
        // A pass destroyed before the release is no longer visited.
        ShaderPassState gone;
        EXPECT_TRUE(gone.GetOrCreateStates(0, &global, &global));
    }
    EXPECT_TRUE(first.GetOrCreateStates(0, &global, &global));
    EXPECT_TRUE(first.GetOrCreateStates(3, &global, &global));
    EXPECT_TRUE(second.GetOrCreateStates(0, &global, &global));

    ReleaseShaderDeviceCaches();
    // The release drops the entries of every key in each live pass, because they point at states
    // the device no longer keeps.
    EXPECT_EQ(first.GetStateEntryCount(), 0u);
    EXPECT_EQ(second.GetStateEntryCount(), 0u);
    // With no entries left there is no first one to fall back on, so the result is null.
    EXPECT_EQ(first.FindStates(0), nullptr);
    // The next use builds them on the device again.
    Device().ClearCalls();
    EXPECT_TRUE(first.GetOrCreateStates(3, &global, &global));
    // A recorded create call shows that the device's own cache was emptied too; otherwise the
    // equal state could have been reused.
    EXPECT_EQ(Device().CountCalls("CreateBlendState"), 1u);
    EXPECT_EQ(first.FindStates(3)->key, 3);
}
