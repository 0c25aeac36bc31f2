/*
 * Checks how render nodes become object lists with queues and sort keys, and how per-object shader
 * state decides when a pending batch has to be drawn. The list tests add nodes, make a context
 * from them, build the lists and read the entries back. The batching tests queue two nodes, change
 * one piece of state through its cache and expect a flush exactly when the value differs by that
 * cache's own rule. They then read the device's built-in values and, for textures, the batcher's
 * property sheet as well. Other tests cover colour conversion, bit-to-channel mapping, light probe
 * interpolation and the choice of a probe volume for a renderer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "RenderLoopTestSupport.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/CameraServices.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"

using namespace renderlooptest;

namespace
{
// Adds nothing to the shared fixture; it gives the list and sort-distance tests a suite name of
// their own.
class RenderLoopCoreTest : public RenderLoopTest
{
};

// A batcher with nodes 0 and 1 pending under an applied pass, so a flush shows as two drawn
// nodes and an empty batch.
class PendingBatchTest : public RenderLoopTest
{
protected:
    // The batcher is handed nodes.data(), so both nodes are added before it is built. Tests may
    // edit nodes[0] and nodes[1] in place afterwards, but adding a node could move the storage the
    // batcher points to.
    void SetUp() override
    {
        shader = &MakeShader({{{""}}});
        material = MakeMaterial();
        AddNode(material, -1);
        AddNode(material, -1);
        MakeContext();
        batcher = std::make_unique<RenderNodeBatcher>(Device(), nullptr, nodes.data(), true, false);
        // A pass has to be in place before Pend adds nodes, because the batcher draws its pending
        // nodes with the pass applied last.
        batcher->ApplyShaderPass(passContext, *material, shader, shader->runtime->GetSubShader(0).GetPass(0), 0, 0, false);
    }
    // Clears the record of drawn nodes first, so Flushed sees just what is drawn from here on.
    // Call it with an empty batch: two nodes left over from before would make a later flush draw
    // four, and Flushed would then report false.
    void Pend()
    {
        DrawnNodes().clear();
        batcher->Add(RenderNodeReference{0, 0});
        batcher->Add(RenderNodeReference{1, 0});
    }
    // Both halves matter: an empty batch alone could mean that nothing was queued, and two drawn
    // nodes alone could leave others pending.
    bool Flushed() const { return batcher->GetPendingCount() == 0 && DrawnNodes().size() == 2; }
    // Reads the device's current value, not the batcher's sheet, so it also shows writes that
    // bypass the batch.
    Vector4f Builtin(const char* name) { return Device().GetBuiltinParamValues().vectors[GetBuiltinVectorIndex(name)]; }

    TestShaderObject* shader = nullptr;
    SharedMaterialData* material = nullptr;
    ShaderPassContext passContext;
    std::unique_ptr<RenderNodeBatcher> batcher;
};
} // namespace

TEST_F(RenderLoopCoreTest, QueuesUpTo2500AreOpaqueAndCustomDrawNodesKeepTheirOwnRange)
{
    // Nodes are numbered in the order they are added: 0 to 2 are the plain ones, 3 is the custom
    // draw node at queue 3000 and 4 the one at 1000.
    SharedMaterialData* plain = MakeMaterial();
    AddNode(plain, 2500);
    AddNode(plain, 2501);
    AddNode(plain, -1);
    AddCustomDrawNode(3000);
    AddCustomDrawNode(1000);
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context);
    ASSERT_EQ(context.opaque.size(), 2u);
    ASSERT_EQ(context.transparent.size(), 1u);
    // Node 0 at queue 2500 comes before the entry at 2000, so building leaves the opaque list in
    // node order and does not sort it by queue.
    EXPECT_EQ(context.opaque[0].nodeIndex, 0);
    EXPECT_EQ(context.opaque[1].renderQueue, 2000) << "no queue and no shader: the geometry queue";
    EXPECT_EQ(context.transparent[0].nodeIndex, 1);
    EXPECT_EQ(context.transparent[0].renderQueue, 2501);
    EXPECT_EQ(context.opaque[0].subShaderIndex, -1) << "the loop chooses without a replacement";
    ASSERT_EQ(context.customDrawNodes.size(), 2u);
    // Unlike the opaque entries, custom draw nodes come out by rising queue: node 4 at 1000 before
    // node 3 at 3000, although 3 was added first.
    EXPECT_EQ(context.customDrawNodes[0].nodeIndex, 4);
    EXPECT_EQ(context.customDrawNodes[1].nodeIndex, 3);
}

TEST_F(RenderLoopCoreTest, ShadowsOnlyNodesAreInNeitherList)
{
    SharedMaterialData* plain = MakeMaterial();
    // One row per shadow casting value, with the queue and the number of entries expected in each
    // list.
    struct Case
    {
        uint32_t shadowCasting;
        int32_t queue;
        size_t opaque, transparent;
    };
    // Values 0, 1 and 2 leave the node in the list its queue selects. Value 3 removes it, and is
    // tried on both sides of the 2500 limit so that neither list can pick it up.
    for (const Case& c : {Case{0, 2000, 1, 0}, Case{1, 2000, 1, 0}, Case{2, 3000, 0, 1}, Case{3, 2000, 0, 0}, Case{3, 3000, 0, 0}})
    {
        // Each case starts from an empty scene; nodes kept from the case before would add to the
        // counts.
        nodes.clear();
        slots.clear();
        // The assignment replaces the whole packed word, so the shadow casting field is the only
        // one that can be non-zero.
        AddNode(plain, c.queue).packedSettings = c.shadowCasting << kRendererShadowCastingShift;
        RenderLoopContext& context = MakeContext();
        BuildRenderObjectLists(context);
        EXPECT_EQ(context.opaque.size(), c.opaque) << "casting " << c.shadowCasting;
        EXPECT_EQ(context.transparent.size(), c.transparent) << "casting " << c.shadowCasting;
    }
}

TEST_F(RenderLoopCoreTest, AReplacementShaderWithoutAMatchingSubShaderLeavesTheObjectOut)
{
    // Sub-shader 0 answers to the tag value Opaque and sub-shader 1 to Transparent. Materials are
    // matched by their own RenderType value against these.
    TestShaderObject& replacement = MakeShader({{{""}, "Opaque"}, {{""}, "Transparent"}}, "Transparent");
    SharedMaterialData* opaqueMaterial = MakeMaterial();
    opaqueMaterial->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    SharedMaterialData* transparentMaterial = MakeMaterial();
    transparentMaterial->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Transparent"));
    SharedMaterialData* cutoutMaterial = MakeMaterial();
    cutoutMaterial->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Cutout"));
    SharedMaterialData* untagged = MakeMaterial();
    AddNode(opaqueMaterial, 2000);
    // With no queue of its own, this node has to take one from the replacement shader, which is
    // what moves it to the transparent list.
    AddNode(transparentMaterial, -1);
    // Neither of the last two nodes can match: Cutout is a value no sub-shader has, and the
    // untagged material has no value to compare.
    AddNode(cutoutMaterial, 2000);
    AddNode(untagged, 2000);
    RenderLoopContext& context = MakeContext();
    context.replacementShader = &replacement;
    context.replacementTag = GetShaderTagID("RenderType");
    BuildRenderObjectLists(context);
    ASSERT_EQ(context.opaque.size(), 1u);
    EXPECT_EQ(context.opaque[0].nodeIndex, 0);
    EXPECT_EQ(context.opaque[0].subShaderIndex, 0);
    EXPECT_EQ(context.opaque[0].shader, &replacement);
    ASSERT_EQ(context.transparent.size(), 1u) << "the replacement sub-shader's queue";
    EXPECT_EQ(context.transparent[0].subShaderIndex, 1);
    // No tag given: every object takes sub-shader 0.
    context.replacementTag = 0;
    // Building again on the same context starts the lists afresh: the total is 4, where entries
    // kept from the first build would make it 6.
    BuildRenderObjectLists(context);
    EXPECT_EQ(context.opaque.size() + context.transparent.size(), 4u);
}

TEST_F(RenderLoopCoreTest, SortDistanceGrowsTowardTheCameraInEveryMode)
{
    RenderLoopContext& context = MakeContext();
    // A camera at z = -10 looking along +z: view space looks down -z.
    context.worldToCamera.Get(2, 2) = -1.0f;
    context.worldToCamera.Get(2, 3) = -10.0f;
    context.cameraPosition = Vector3f(0, 0, -10);
    context.sortAxis = Vector3f(0, 0, 1);
    // The scale of the distance differs between modes, so the loop compares only the order of the
    // two points. The depth is the same in all three modes.
    for (int32_t mode : {1, 2, 3})
    {
        context.sortMode = mode;
        float nearDistance, farDistance, nearDepth, farDepth;
        ComputeObjectSortDistance(context, Vector3f(0, 0, -5), nearDistance, nearDepth, 0.0f);
        ComputeObjectSortDistance(context, Vector3f(0, 0, 5), farDistance, farDepth, 0.0f);
        EXPECT_GT(nearDistance, farDistance) << "mode " << mode;
        EXPECT_FLOAT_EQ(nearDepth, -5.0f) << "mode " << mode;
        EXPECT_FLOAT_EQ(farDepth, -15.0f) << "mode " << mode;
    }
    float distance, depth;
    // Mode 1 without a bias: the point is 5 in front of the camera, which gives -(5 * 5) = -25.
    // The bias is added before squaring, so -7 turns 5 into -2 and the result into +4.
    context.sortMode = 1;
    ComputeObjectSortDistance(context, Vector3f(0, 0, -5), distance, depth, 0.0f);
    EXPECT_FLOAT_EQ(distance, -25.0f) << "minus the squared distance";
    ComputeObjectSortDistance(context, Vector3f(0, 0, -5), distance, depth, -7.0f);
    EXPECT_FLOAT_EQ(distance, 4.0f) << "a bias past the camera keeps its sign: -(s |s|) with s = -2";
    // Mode 2 is linear in view depth: 5 in front plus a bias of 1 gives -(5 + 1) = -6.
    context.sortMode = 2;
    ComputeObjectSortDistance(context, Vector3f(0, 0, -5), distance, depth, 1.0f);
    EXPECT_FLOAT_EQ(distance, -6.0f);
    // Mode 3 projects the world position on the sort axis without taking the camera position off:
    // -(-5 + 1) = 4. Measured from the camera it would be -6, as in mode 2.
    context.sortMode = 3;
    ComputeObjectSortDistance(context, Vector3f(0, 0, -5), distance, depth, 1.0f);
    EXPECT_FLOAT_EQ(distance, 4.0f);
}

// A node of a known sorting group takes the group's centre and key; no group, or a group index
// past the frame's groups, keeps the node's own.
TEST_F(RenderLoopCoreTest, GroupedNodesSortByTheirGroupsCentreAndKey)
{
    SharedMaterialData* plain = MakeMaterial();
    dynamic_array<SortingGroupRecord> groups(kMemTest);
    // Two records make index 1 a known group and index 5 one past the end.
    groups.resize_initialized(2);
    groups[1].position[2] = -3.0f;
    groups[1].sortKey = 0x12345678;
    // The group index sits above the low 12 bits of the word, so 1 << 12 names group 1 and the 7
    // below it does not affect the lookup.
    struct Case
    {
        uint32_t groupWord;
        uint32_t sortingKey;
        float distance;
    };
    // Distances are minus the square: the node's own 10 gives -100, and the group's centre at z =
    // -3 gives -9. Index 5 has no record among the two, so that node falls back to its own key and
    // distance just like the ungrouped one.
    for (const Case& c : {Case{0xFFFFF000u, 0x80008000u, -100.0f}, Case{(1u << 12) | 7u, 0x12345678u, -9.0f},
                          Case{(5u << 12) | 7u, 0x80008000u, -100.0f}})
    {
        nodes.clear();
        slots.clear();
        RenderNode& node = AddNode(plain, 2000, 10.0f);
        node.sortingKey = 0x80008000u;
        node.sortingGroupKey = c.groupWord;
        RenderLoopContext& context = MakeContext();
        context.sortMode = kSortModePerspective;
        context.sortingGroups = groups.data();
        context.sortingGroupCount = int32_t(groups.size());
        BuildRenderObjectLists(context);
        ASSERT_EQ(context.opaque.size(), 1u);
        EXPECT_EQ(context.opaque[0].sortingKey, c.sortingKey) << std::hex << c.groupWord;
        EXPECT_FLOAT_EQ(context.opaque[0].sortDistance, c.distance) << std::hex << c.groupWord;
        // The word is passed on unchanged even when its group is unknown; only the key and the
        // distance are replaced by the group's.
        EXPECT_EQ(context.opaque[0].sortingGroupWord, c.groupWord);
    }
}

// A colour is converted to linear once in linear colour space, and a property once marked as
// a colour stays one for writes that do not say so.
TEST(SetVectorPropertyWithColorSpaceTest, ColoursConvertOnceAndKeepTheirMark)
{
    // The active colour space is read from the registered player settings, so the test registers
    // its own object and switches the space on it for each case.
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    struct Case
    {
        int32_t colorSpace;
        // Flags of successive writes to the same property, applied in order; each write passes the
        // same raw colour of 0.5.
        std::vector<uint32_t> writes;
        float expected;
    };
    const float linear = ShaderGammaToLinear(0.5f);
    // In linear space flag 1 converts, while flags 0 and 2 alone store the value as given. For {1,
    // 0} the second write still converts because the first one left the mark, and for {0, 1} the
    // mark arrives with the second write. {1, 1} ends at one conversion, not two.
    for (const Case& c : {Case{0, {1}, 0.5f}, Case{1, {1}, linear}, Case{1, {0}, 0.5f}, Case{1, {2}, 0.5f}, Case{1, {1, 1}, linear},
                          Case{1, {1, 0}, linear}, Case{1, {0, 1}, linear}})
    {
        player->m_ActiveColorSpace = c.colorSpace;
        ASSERT_EQ(IsShaderLinearColorSpace(), c.colorSpace == 1);
        // The colour mark belongs to the property in its sheet, so each case needs a new sheet; a
        // shared one would carry the mark into the flag 0 case.
        ShaderPropertySheet sheet(kMemTest);
        const int32_t name = GetPropertyID("_TestTint");
        for (uint32_t flags : c.writes)
            SetVectorPropertyWithColorSpace(sheet, name, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), flags);
        const int32_t index = sheet.FindProperty(name, kShaderPropVector);
        ASSERT_GE(index, 0);
        // The stored value, as the device is given it.
        Vector4f stored;
        std::memcpy(&stored, sheet.GetValueData(index), sizeof(stored));
        EXPECT_FLOAT_EQ(stored.x, c.expected) << c.colorSpace << " writes " << c.writes.size() << " first " << c.writes[0];
        EXPECT_FLOAT_EQ(stored.w, 0.5f) << "alpha unchanged";
    }
    // Unregister before destroying, so that the manager slot does not keep pointing at a destroyed
    // object.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(player);
}

TEST(BitChannelMapTest, TheFirstFourSetBitsTakeThreeDownToZero)
{
    BitChannelMap map;
    // Bits 1, 2 and 4 are set. Going up from the lowest they take 3, 2 and 1, and clear bits read
    // -1.
    map.Init(0b10110);
    EXPECT_EQ(map.count, 3);
    for (int slot = 0; slot < 32; ++slot)
    {
        const int expected = slot == 1 ? 3 : slot == 2 ? 2 : slot == 4 ? 1 : -1;
        EXPECT_EQ(map.slots[slot], expected) << slot;
    }
    // The second Init has to wipe the first mapping: slot 4 held channel 1 and now reads -1. The
    // count covers all eight set bits even though just bits 0 to 3 receive a channel.
    map.Init(0xFFu);
    EXPECT_EQ(map.count, 8);
    EXPECT_EQ(map.slots[3], 0);
    EXPECT_EQ(map.slots[4], -1) << "only four channels";
}

TEST_F(PendingBatchTest, LODFadeStepsAndSigns)
{
    // Each step is compared with the state left by the earlier ones, so the order of the table
    // below is part of the test.
    LODFadeCache cache(*batcher);
    struct Step
    {
        float value;
        bool flushes;
    };
    // Positive fades compare by 1/16 step, negative ones within 1e-6, a sign change always.
    const Step steps[] = {{0.50f, true}, {0.53f, false}, {0.57f, true}, {0.2f, true},  {-0.2f, true},
                          {-0.5f, true}, {-0.5000005f, false}, {-0.5001f, true}, {0.0f, true}, {-0.0f, false}};
    for (const Step& step : steps)
    {
        Pend();
        cache.ApplyValue(step.value);
        EXPECT_EQ(Flushed(), step.flushes) << step.value;
        // Draws what a step without a flush left pending, so that the next Pend starts from an
        // empty batch.
        batcher->Flush();
    }
    // x holds the exact fade and y the stepped one. The top step is 15 of 16, so a fade of 1 gives
    // y = 0.9375, not 1.
    cache.ApplyValue(1.0f);
    EXPECT_FLOAT_EQ(Builtin("tolva_LODFade").x, 1.0f);
    EXPECT_FLOAT_EQ(Builtin("tolva_LODFade").y, 0.9375f);

    ShaderKeywordSet keywords;
    // The immediate form takes the values and keywords directly, with no cache or batch in
    // between. For a negative fade y is the magnitude and the percentage keyword goes on.
    SetLODFadeImmediate(Device().GetBuiltinParamValues(), keywords, -0.25f);
    EXPECT_FLOAT_EQ(Builtin("tolva_LODFade").y, 0.25f);
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("LOD_FADE_PERCENTAGE")));
    // Negative zero is no fade, so it must switch off the keyword that the call before enabled and
    // not select the cross-fade one instead.
    SetLODFadeImmediate(Device().GetBuiltinParamValues(), keywords, -0.0f);
    EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("LOD_FADE_PERCENTAGE")));
    EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("LOD_FADE_CROSSFADE")));
}

TEST_F(PendingBatchTest, ProbesOcclusionWithinTheToleranceKeepsTheBatch)
{
    ProbesOcclusionCache cache;
    // The reset ties the cache to its batcher; SetProbesOcclusion gets the cache alone and could
    // not flush without it.
    ResetProbesOcclusionCache(cache, *batcher);
    Pend();
    SetProbesOcclusion(cache, Vector4f(1, 1, 1, 1));
    EXPECT_TRUE(Flushed());
    Pend();
    SetProbesOcclusion(cache, Vector4f(1, 1 + 1e-6f, 1, 1));
    EXPECT_FALSE(Flushed()) << "1e-6 apart is equal";
    // The two nodes from the last Pend are still waiting, because the call before kept them, so
    // this flush again draws exactly two.
    SetProbesOcclusion(cache, Vector4f(1, 0.5f, 1, 1));
    EXPECT_TRUE(Flushed());
    EXPECT_FLOAT_EQ(Builtin("tolva_ProbesOcclusion").y, 0.5f);
}

TEST_F(PendingBatchTest, ReflectionProbeSamplesBreakTheBatchOnlyWhenTheyChange)
{
    int32_t cube0 = -1, cube1 = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam("tolva_SpecCube0", &cube0));
    ASSERT_TRUE(FindBuiltinTexEnvParam("tolva_SpecCube1", &cube1));
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    // A leftover texture ID, planted so that the check for 0 below proves Init wrote the slot and
    // did not just find it empty.
    values.texEnvs[cube0].values[0] = 77;
    ReflectionProbeSampleCache cache;
    Pend();
    cache.Init(*batcher);
    EXPECT_EQ(batcher->GetPendingCount(), 2u) << "set-up writes the device only";
    EXPECT_EQ(values.texEnvs[cube0].values[0], 0) << "the cleared sample binds no cubemap";
    EXPECT_EQ(values.texEnvs[cube0].values[1], int32_t(kTexDimCUBE));
    EXPECT_FLOAT_EQ(Builtin("tolva_SpecCube1_BoxMax").w, 1.0f);
    // Sheet keys for built-in textures are the slot index combined with a flag bit. Finding no
    // entry shows that set-up left the state used by the pending draws alone.
    EXPECT_FALSE(batcher->GetPropertySheet().FindTextureSlot(int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(cube0))) != nullptr);

    ReflectionProbeSample sample;
    EXPECT_FALSE(cache.Set(sample)) << "equal to the cleared one";
    EXPECT_EQ(batcher->GetPendingCount(), 2u);

    // Boxes are given as centre and extent but reach the shader as corners: centre (1, 2, 3) with
    // extent (1, 1, 2) becomes min (0, 1, 1) and max (2, 3, 5).
    sample.probes[0].boxCenter = Vector3f(1, 2, 3);
    sample.probes[0].boxExtent = Vector3f(1, 1, 2);
    sample.probes[0].textureID = 5;
    sample.probes[0].hdrDecode = Vector4f(2, 1, 0, 0);
    sample.probes[0].position = Vector4f(1, 2, 3, 1);
    sample.probes[1].boxCenter = Vector3f(-4, 0, 0);
    sample.probes[1].boxExtent = Vector3f(2, 2, 2);
    sample.probes[1].textureID = 6;
    sample.blendWeight = 0.75f;
    EXPECT_TRUE(cache.Set(sample));
    EXPECT_TRUE(Flushed());
    EXPECT_EQ(Builtin("tolva_SpecCube0_BoxMin"), Vector4f(0, 1, 1, 0.75f)) << "the weight rides in w";
    EXPECT_EQ(Builtin("tolva_SpecCube0_BoxMax"), Vector4f(2, 3, 5, 1));
    EXPECT_EQ(Builtin("tolva_SpecCube0_HDR"), Vector4f(2, 1, 0, 0));
    EXPECT_EQ(Builtin("tolva_SpecCube0_ProbePosition"), Vector4f(1, 2, 3, 1));
    // For the second probe -4 - 2 = -6 and -4 + 2 = -2. Its w stays 1, since the blend weight is
    // carried by the first probe's min corner alone.
    EXPECT_EQ(Builtin("tolva_SpecCube1_BoxMin"), Vector4f(-6, -2, -2, 1));
    EXPECT_EQ(Builtin("tolva_SpecCube1_BoxMax"), Vector4f(-2, 2, 2, 1));
    EXPECT_EQ(values.texEnvs[cube0].values[0], 5);
    EXPECT_EQ(values.texEnvs[cube1].values[0], 6);
    // The batcher's sheet carries the same values for the draws it makes.
    const ShaderTextureSlot* slot = batcher->GetPropertySheet().FindTextureSlot(int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(cube1)));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, 6);
    EXPECT_EQ(slot->dimension, int32_t(kTexDimCUBE));

    // The same sample again keeps the batch; any changed byte breaks it.
    Pend();
    EXPECT_FALSE(cache.Set(sample));
    EXPECT_FALSE(Flushed());
    // A single component is enough to count as a change, even on the second probe, whose box and
    // texture stay the same.
    sample.probes[1].position.w = 1.0f;
    EXPECT_TRUE(cache.Set(sample));
    EXPECT_TRUE(Flushed());
    EXPECT_EQ(Builtin("tolva_SpecCube1_ProbePosition").w, 1.0f);
    EXPECT_TRUE(cache.GetSample().SameAs(sample));
}

TEST_F(PendingBatchTest, AmbientLitObjectsInARowKeepOneBatchAndLightmapScaleOffsetsFollowTheNode)
{
    AmbientSHState state;
    // The state toggles keywords in the same pass context the batcher was set up with, which is
    // why the probe keyword can be checked there afterwards.
    state.Init(*batcher, passContext.keywords);
    LightProbeContext probes;
    SphericalHarmonicsL2 ambient;
    ambient.Get(0, 0) = 0.5f;
    // No probe data, just an ambient term: ambient mode uses that term, while the baked mode
    // further down has nothing to read and yields zero.
    probes.Init(nullptr, ambient, 1.0f);
    Pend();
    SetupRenderNodeSH(state, probes, nodes[0], kProbeModeAmbient);
    EXPECT_TRUE(Flushed()) << "the first ambient object sets the SH";
    EXPECT_TRUE(passContext.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("LIGHTPROBE_SH")));
    Pend();
    SetupRenderNodeSH(state, probes, nodes[1], kProbeModeAmbient);
    EXPECT_FALSE(Flushed()) << "the second keeps the batch";
    // Without light probes a probe-lit object gets zero SH.
    SetupRenderNodeSH(state, probes, nodes[1], kProbeModeBaked);
    EXPECT_TRUE(Flushed());
    EXPECT_TRUE(SameSphericalHarmonics(state.cachedSH, SphericalHarmonicsL2()));

    LightmapScaleOffsetState lightmaps;
    lightmaps.Init(*batcher);
    Pend();
    lightmaps.Apply(nodes[0]);
    EXPECT_FALSE(Flushed()) << "no lightmap stays identity";
    // Index 0 already counts as a lightmap. From here on the node's scale and offset apply, and as
    // they differ from identity the waiting batch is drawn.
    nodes[1].lightmapIndex = 0;
    nodes[1].lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    lightmaps.Apply(nodes[1]);
    EXPECT_TRUE(Flushed());
    EXPECT_FLOAT_EQ(Builtin("tolva_LightmapST").z, 0.25f);
    // The scale and offset stay set on the node; belonging to a static batch overrides them and
    // brings the state back to identity.
    nodes[1].staticBatchSubMeshCount = 1;
    lightmaps.Apply(nodes[1]);
    EXPECT_TRUE(lightmaps.IsIdentity()) << "a static batch's mesh carries final coordinates";
}

TEST_F(PendingBatchTest, ProbeVolumeDefaultsAtJobStartAndAVolumeOncePerChangeOfItsPair)
{
    int32_t shSlot = -1, matrixSlot = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam("tolva_ProbeVolumeSH", &shSlot));
    ASSERT_TRUE(FindBuiltinMatrixParam("tolva_ProbeVolumeWorldToObject", &matrixSlot));
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    // The texture, matrix and parameters get values that differ from the defaults, so the checks
    // after the reset can pass only if each was written.
    values.texEnvs[shSlot].values[0] = 99;
    values.matrices[matrixSlot].SetTranslate(Vector3f(5, 5, 5));
    WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_ProbeVolumeParams"), Vector4f(7, 7, 7, 7));

    LightProbeVolumeState state;
    Pend();
    ResetLightProbeVolumeState(state, *batcher);
    EXPECT_EQ(batcher->GetPendingCount(), 2u) << "the defaults go to the device only";
    LightProbeVolumeShaderData defaults;
    defaults.Init();
    EXPECT_EQ(values.texEnvs[shSlot].values[0], defaults.textureIDs[0]);
    EXPECT_EQ(values.texEnvs[shSlot].values[1], int32_t(kTexDim3D));
    EXPECT_EQ(std::memcmp(values.matrices[matrixSlot].m_Data, Matrix4x4f::identity.m_Data, sizeof(float) * 16), 0);
    EXPECT_EQ(Builtin("tolva_ProbeVolumeSizeInv"), Vector4f(1, 1, 1, 0));
    EXPECT_EQ(Builtin("tolva_ProbeVolumeParams"), Vector4f(0, 1, 1, 0));
    EXPECT_TRUE(std::isinf(Builtin("tolva_ProbeVolumeMin").x) && Builtin("tolva_ProbeVolumeMin").x < 0) << "an infinite box";
    EXPECT_EQ(state.volumeIndex, -1);
    // Empties the batch the reset left pending, as the loop below calls Pend first in each step.
    batcher->Flush();

    LightProbeContext probes;
    probes.Init(nullptr, SphericalHarmonicsL2(), 1.0f);
    LightProbeVolumeShaderData& sized = probes.volumes.emplace_back();
    sized.textureIDs[0] = 11;
    sized.textureIDs[1] = 12;
    sized.texelSize = 0.25f;
    sized.center = Vector3f(1, 2, 3);
    sized.extent = Vector3f(2, 4, 8);
    sized.worldToObject.SetTranslate(Vector3f(-1, -2, -3));
    sized.worldSpace = false;
    LightProbeVolumeShaderData& flat = probes.volumes.emplace_back();
    // A zero extent has no finite inverse size; the steps below expect 1 on each axis for this
    // volume instead of a division by zero.
    flat.extent = Vector3f(0, 0, 0);
    flat.textureIDs[0] = 21;
    flat.textureIDs[1] = 22;

    struct Step
    {
        int16_t volume;
        int32_t probeMode;
        bool applies;
        int32_t texture;
        Vector4f sizeInv;
    };
    // The inverse size is 1 / (2 * extent): extents 2, 4 and 8 give 0.25, 0.125 and 0.0625.
    // Realtime mode alone reads the second texture; baked, with or without realtime, reads the
    // first. Repeating a pair changes nothing, but a new mode on the same volume applies it again.
    // Each row relies on the state left by the one before.
    const Step steps[] = {
        {0, kProbeModeBaked, true, 11, Vector4f(0.25f, 0.125f, 0.0625f, 0)},
        {0, kProbeModeBaked, false, 11, Vector4f(0.25f, 0.125f, 0.0625f, 0)},
        {0, kProbeModeRealtime, true, 12, Vector4f(0.25f, 0.125f, 0.0625f, 0)},
        {1, kProbeModeRealtime, true, 22, Vector4f(1, 1, 1, 0)},
        {1, kProbeModeBakedAndRealtime, true, 21, Vector4f(1, 1, 1, 0)},
        // No volume after a volume: the default record, volume off; then nothing changes
        // until a volume comes again (an index outside the records is none).
        {-1, kProbeModeBaked, true, defaults.textureIDs[0], Vector4f(1, 1, 1, 0)},
        {-1, kProbeModeRealtime, false, defaults.textureIDs[0], Vector4f(1, 1, 1, 0)},
        {5, kProbeModeBaked, false, defaults.textureIDs[0], Vector4f(1, 1, 1, 0)},
        {1, kProbeModeBakedAndRealtime, true, 21, Vector4f(1, 1, 1, 0)},
        {5, kProbeModeBaked, true, defaults.textureIDs[0], Vector4f(1, 1, 1, 0)},
        {1, kProbeModeBakedAndRealtime, true, 21, Vector4f(1, 1, 1, 0)},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << "volume " << step.volume << " mode " << step.probeMode);
        nodes[0].lightProbeProxyVolumeIndex = step.volume;
        Pend();
        SetupRenderNodeProbeVolume(state, probes, nodes[0], step.probeMode);
        EXPECT_EQ(Flushed(), step.applies);
        EXPECT_EQ(values.texEnvs[shSlot].values[0], step.texture);
        EXPECT_EQ(Builtin("tolva_ProbeVolumeSizeInv"), step.sizeInv);
        // The shader's on switch has to agree with the remembered index, including for index 5,
        // which is remembered as -1.
        EXPECT_EQ(Builtin("tolva_ProbeVolumeParams").x, state.volumeIndex != -1 ? 1.0f : 0.0f) << "the volume is on";
        // An applied volume is on the batcher's sheet too, for the draws it makes next.
        const ShaderTextureSlot* slot = batcher->GetPropertySheet().FindTextureSlot(int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(shSlot)));
        if (step.applies)
        {
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->textureID, step.texture);
            EXPECT_EQ(slot->dimension, int32_t(kTexDim3D));
        }
        // Steps that apply nothing leave their two nodes pending; draw them here so the next step
        // counts its own nodes alone.
        batcher->Flush();
    }
    // The last applied volume (the flat one, world space).
    EXPECT_EQ(Builtin("tolva_ProbeVolumeParams"), Vector4f(1, 1, 1, 0));
    EXPECT_EQ(Builtin("tolva_ProbeVolumeMin"), Vector4f(0, 0, 0, 0));

    // The sized volume's box, parameters and matrix.
    ApplyLightProbeVolume(state, sized, kProbeModeBaked, true);
    // Centre (1, 2, 3) minus extent (2, 4, 8). In the parameters y is 0 because this volume is in
    // local space, and z is its texel size of 0.25.
    EXPECT_EQ(Builtin("tolva_ProbeVolumeMin"), Vector4f(-1, -2, -5, 0));
    EXPECT_EQ(Builtin("tolva_ProbeVolumeParams"), Vector4f(1, 0, 0.25f, 0));
    EXPECT_EQ(std::memcmp(values.matrices[matrixSlot].m_Data, sized.worldToObject.m_Data, sizeof(float) * 16), 0);
    // The last argument turns the volume off even though the record itself is valid; the matrix is
    // checked before this call for the enabled case.
    ApplyLightProbeVolume(state, sized, kProbeModeBaked, false);
    EXPECT_EQ(Builtin("tolva_ProbeVolumeSizeInv"), Vector4f(1, 1, 1, 0)) << "a disabled volume scales nothing";
    EXPECT_EQ(Builtin("tolva_ProbeVolumeParams").x, 0.0f);
}

TEST(LightProbeContextTest, ProbeLookupsWithAndWithoutProbes)
{
    LightProbeContext empty;
    empty.Init(nullptr, SphericalHarmonicsL2(), 1.0f);
    LightProbeSamplingCoordinates coordinates;
    coordinates.Init(0);
    SphericalHarmonicsL2 sh;
    // A non-zero start shows that the lookup overwrites the output with zero when there are no
    // probes, instead of leaving it untouched.
    sh.Get(1, 1) = 9.0f;
    empty.InterpolateSH(coordinates, kProbeModeBakedAndRealtime, sh);
    EXPECT_TRUE(SameSphericalHarmonics(sh, SphericalHarmonicsL2()));
    float occlusion[4] = {0, 0, 0, 0};
    empty.InterpolateOcclusion(coordinates, occlusion);
    // The array starts at 0, so a sum of 4 means the four channels were filled in as unoccluded.
    EXPECT_EQ(occlusion[0] + occlusion[1] + occlusion[2] + occlusion[3], 4.0f);
    const float position[3] = {0, 0, 0};
    // A failed search also resets the index, so the coordinates do not go on naming a cell.
    EXPECT_FALSE(empty.FindTetrahedron(position, 3, coordinates));
    EXPECT_EQ(coordinates.tetrahedronIndex, -1);

    // Four probes with SH value k + 1 in coefficient 0 of red; an outer cell of probes 0-2
    // (fourth index negative) and an inner cell of all four.
    SphericalHarmonicsL2 baked[4];
    LightProbeOcclusionRecord records[4];
    for (int k = 0; k < 4; ++k)
    {
        baked[k].Get(0, 0) = float(k + 1);
        records[k].lightIndex[0] = 7;
        records[k].occlusion[0] = 0.5f;
        records[k].channel[0] = 1;
    }
    LightProbeTetrahedron cells[2];
    cells[0].probes[0] = 0;
    cells[0].probes[1] = 1;
    cells[0].probes[2] = 2;
    cells[0].probes[3] = -1;
    for (int k = 0; k < 4; ++k)
        cells[1].probes[k] = k;
    LightProbeData data;
    // The data just points at the local arrays above, so they have to outlive its use by the
    // context.
    data.tetrahedra = cells;
    data.tetrahedronCount = 2;
    data.baked = baked;
    data.bakedCount = 4;
    data.occlusion = records;
    data.occlusionCount = 4;
    data.hasPositions = true;
    LightProbeContext context;
    context.Init(&data, SphericalHarmonicsL2(), 1.0f);
    EXPECT_EQ(context.flags, 3);
    coordinates.tetrahedronIndex = 0;
    coordinates.weights[0] = coordinates.weights[1] = coordinates.weights[2] = 0.25f;
    // An absurd weight on the fourth corner makes a wrong read obvious. The outer cell must ignore
    // it and give 0.25 * 6 = 1.5; the inner cell must use it and gives 1.5 + 400 = 401.5.
    coordinates.weights[3] = 100.0f;
    context.InterpolateSH(coordinates, kProbeModeBaked, sh);
    EXPECT_FLOAT_EQ(sh.Get(0, 0), 0.25f * (1 + 2 + 3)) << "an outer cell reads three probes";
    coordinates.tetrahedronIndex = 1;
    context.InterpolateSH(coordinates, kProbeModeBaked, sh);
    EXPECT_FLOAT_EQ(sh.Get(0, 0), 0.25f * 6 + 100.0f * 4);
    context.InterpolateSH(coordinates, kProbeModeRealtime, sh);
    EXPECT_FLOAT_EQ(sh.Get(0, 0), 0.0f) << "no realtime coefficients";

    coordinates.tetrahedronIndex = 0;
    // Three probes of weight 0.25 and occlusion 0.5 give 0.375 in channel 1. That sum replaces the
    // caller's 1 and is not added to it.
    float channels[4] = {1, 1, 1, 1};
    context.InterpolateOcclusion(coordinates, channels);
    EXPECT_FLOAT_EQ(channels[1], 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(channels[0], 1.0f) << "channels no probe names keep the caller's value";
    EXPECT_FLOAT_EQ(context.GetOcclusionForLight(2, 7), 0.5f);
    EXPECT_FLOAT_EQ(context.GetOcclusionForLight(2, 8), 1.0f) << "an unknown light";
    EXPECT_FLOAT_EQ(context.GetOcclusionForLight(2, -1), 1.0f);
    // Light 9 is unknown to the probes, so each counts as 1, yet the result is the weight sum of 3
    // * 0.25. Weights are used as they are, without scaling them to add up to 1.
    EXPECT_FLOAT_EQ(context.InterpolateOcclusionForLight(coordinates, 9), 0.75f);
}

TEST(LightProbeVolumeIndex, OnlyProxyVolumeUsageLooksAVolumeUp)
{
    // The finder answers 3 whatever it is asked, so a result of -1 can only come from the checks
    // around the lookup.
    auto finder = [](const void*, void*) -> int16_t { return 3; };
    for (uint32_t usage = 0; usage < 4; ++usage)
    {
        const uint32_t packed = usage << kRendererLightProbeUsageShift;
        // Usage 2 is the proxy volume value; the first argument is the number of volumes, and at 0
        // even that usage gives -1.
        EXPECT_EQ(GetRendererLightProbeVolumeIndex(2, packed, nullptr, finder, nullptr), usage == 2 ? 3 : -1) << usage;
        EXPECT_EQ(GetRendererLightProbeVolumeIndex(0, packed, nullptr, finder, nullptr), -1) << "no volumes in use";
    }
}

namespace
{
// Volumes by the instance ID of the game object they are on.
struct VolumeLighting : NullLightingServices
{
    // The count is set apart from the map, so a case can report no volumes while some are still
    // listed.
    int32_t GetLightProbeVolumeCount() override { return count; }
    // Uses find, not the index operator, which would insert unknown objects with volume 0 instead
    // of answering -1.
    int16_t GetLightProbeVolumeIndex(int32_t gameObjectInstanceID) override
    {
        const auto found = volumes.find(gameObjectInstanceID);
        return found != volumes.end() ? found->second : int16_t(-1);
    }
    int32_t count = 0;
    std::map<int32_t, int16_t> volumes;
};
} // namespace

TEST(LightProbeVolumeIndex, ARendererTakesTheVolumeOnItsObjectElseOnItsLiveOverride)
{
    VolumeLighting lighting;
    SetLightingServices(&lighting);
    GameObject* own = CreateGameObjectWithComponents("Own", true, {"Transform", "MeshFilter", "MeshRenderer"});
    GameObject* target = CreateGameObjectWithComponents("Target", true, {"Transform"});
    GameObject* bare = CreateGameObjectWithComponents("Bare", true, {"Transform"});
    GameObject* gone = CreateGameObjectWithComponents("Gone", true, {"Transform"});
    // The ID has to be read while the object exists; afterwards it serves as an override that
    // names nothing in memory.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectChecked(gone);
    Renderer& renderer = *own->QueryComponent<Renderer>();
    renderer.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    struct Case
    {
        const char* name;
        int32_t count;
        bool ownVolume;
        int32_t overrideID;
        int16_t expected;
    };
    // The renderer's own object carries volume 1 and the target volume 0, so the expected index
    // tells which of them was used. With a count of 0 neither is, although both are listed.
    const Case cases[] = {
        {"own object first", 2, true, target->GetInstanceID(), 1},
        {"the override", 2, false, target->GetInstanceID(), 0},
        {"an override without a volume", 2, false, bare->GetInstanceID(), -1},
        {"no volumes in use", 0, true, target->GetInstanceID(), -1},
        {"a destroyed override", 2, false, goneID, -1},
        {"no override", 2, false, 0, -1},
    };
    for (const Case& c : cases)
    {
        lighting.count = c.count;
        // The destroyed object's ID is still listed: only an object in memory may be used.
        lighting.volumes = {{target->GetInstanceID(), int16_t(0)}, {goneID, int16_t(0)}};
        if (c.ownVolume)
            lighting.volumes[own->GetInstanceID()] = 1;
        renderer.SetLightProbeVolumeOverride(c.overrideID);
        EXPECT_EQ(GetCameraServices().GetRendererLightProbeVolumeIndex(renderer), c.expected) << c.name;
    }
    // The services object lives on this test's stack, so it is unhooked before it goes out of
    // scope.
    SetLightingServices(nullptr);
    DestroyObjectChecked(bare);
    DestroyObjectChecked(target);
    DestroyObjectChecked(own);
}
