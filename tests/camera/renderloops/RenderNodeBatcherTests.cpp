/*
 * Checks which scene nodes a node batcher draws together, which it draws alone and which callback
 * it uses for each. The nodes carry callbacks that turn a draw into a DrawBuffers call on the
 * recording device, with the node index stored as the first vertex, so a recorded call can be read
 * back as a list of nodes. A typical test sets up nodes and a shader, applies a pass, clears the
 * recorded calls, adds nodes and flushes, then compares the lists. Tests that turn instancing on
 * change the shared graphics caps, rerun the caps setup and undo the switch at the end. Two tests
 * need no device: the key comparison and the world transform sign.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ShaderRuntimeTestSupport.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Draws and batches reach the device as DrawBuffers calls: one range for a node drawn alone,
// one range per node for a batch; the range's first vertex is the node index.
void DrawOneNode(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t)
{
    DrawBuffersRange range;
    // The range carries no real geometry. The first vertex serves purely as a label that Draws()
    // later reads back.
    range.firstVertex = nodeIndex;
    GetGfxDevice().DrawBuffers(nullptr, 0, nullptr, 0, &range, 1, nullptr);
}
// Whether each batch the batcher handed over was to be drawn instanced.
std::vector<bool>& BatchesInstanced()
{
    // The list outlives a single test and DrawNodeBatch keeps appending to it, so a test that
    // compares it must clear it just before adding its nodes.
    static std::vector<bool> instanced;
    return instanced;
}
void DrawNodeBatch(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    // A non-null instancing pointer in the batch flags marks an instanced batch. Nodes drawn
    // through DrawOneNode leave no entry here, so four single draws give an empty list.
    BatchesInstanced().push_back(batch.flags.instancing != nullptr);
    // One range per node keeps the order inside the batch visible: nodes 0, 1 and 2 drawn together
    // give one call with first vertices 0, 1 and 2, not three calls.
    std::vector<DrawBuffersRange> ranges(batch.count);
    for (uint32_t i = 0; i < batch.count; ++i)
        ranges[i].firstVertex = batch.references[i].nodeIndex;
    GetGfxDevice().DrawBuffers(nullptr, 0, nullptr, 0, ranges.data(), int32_t(batch.count), nullptr);
}

// A custom draw reaches the device as one range whose first vertex is 100 + the node index,
// and keeps the extra argument it was handed.
void* g_CustomDrawArgument = nullptr;
void DrawCustomNode(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t, void* extra)
{
    g_CustomDrawArgument = extra;
    DrawBuffersRange range;
    // The fixture has nodes 0 to 3, so an offset of 100 cannot collide with a plain draw: node 1
    // shows up as 101 through this callback and as 1 through DrawOneNode.
    range.firstVertex = 100 + nodeIndex;
    GetGfxDevice().DrawBuffers(nullptr, 0, nullptr, 0, &range, 1, nullptr);
}

// Holds what a batcher points at: the nodes, the shared material and the pass context. Batchers
// are locals of the test bodies, so they are gone before these members are destroyed.
class RenderNodeBatcherTest : public ShaderRuntimeTest
{
protected:
    RenderNodeBatcherTest() : errorShader("Hidden/Error", 900)
    {
        SerializedShader source;
        source.m_Name = "Hidden/Error";
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeTestPass("", "error vs", "error fs"));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(errorShader, source);
        // The services keep a plain pointer to a member of this fixture, so the error shader has
        // to stay alive and in place for the whole test.
        services.errorShader = &errorShader;
        for (int i = 0; i < 4; ++i)
        {
            // All four nodes start with the same callbacks and the same key, so they can share one
            // batch. A test then changes one property of one node, and a split in the draw list
            // can be traced to that change.
            nodes[i].drawCallback = &DrawOneNode;
            nodes[i].batchDrawCallback = &DrawNodeBatch;
            // Bit 0 of the first key word: may batch dynamically.
            nodes[i].batchKey = 1;
        }
    }
    // Gives back the reference taken by Create in the member initializer. Tests must not release
    // this material themselves.
    ~RenderNodeBatcherTest() override { material->Release(); }

    // A shader of one pass whose sub-shader has the "DisableBatching" tag text (none for null).
    TestShaderObject& MakeShader(const char* disableBatching)
    {
        SerializedShader source;
        source.m_Name = "Batched";
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs"));
        if (disableBatching != nullptr)
            subShader.m_Tags.tags[kShaderTagDisableBatching] = GetShaderTagID(disableBatching);
        source.m_SubShaders.push_back(subShader);
        // Ids count up from 901 because the error shader has 900. The name is the same for each
        // shader, so the id is what tells them apart.
        TestShaderObject& shader = shaders.emplace_back("Batched", 901 + int32_t(shaders.size()));
        BuildTestShader(shader, source);
        return shader;
    }
    // Returns a reference into the shader's runtime data, so setting a flag on the result changes
    // the pass that a later ApplyShaderPass sees. Index 0 is valid because MakeShader builds
    // exactly one pass.
    static ShaderPass& PassOf(TestShaderObject& shader) { return shader.runtime->GetActiveSubShader().GetPass(0); }

    // The node indices of each DrawBuffers call since the last clear.
    std::vector<std::vector<uint32_t>> Draws()
    {
        // The outer list has one entry per DrawBuffers call and the inner one has one per range. A
        // batch of nodes 0 and 1 followed by node 2 alone reads {{0, 1}, {2}}, so both grouping
        // and order are compared.
        std::vector<std::vector<uint32_t>> draws;
        for (const GfxRecordedCall& call : Device().GetCalls())
        {
            if (call.name != "DrawBuffers")
                continue;
            std::vector<uint32_t> indices;
            size_t at = 0;
            // Each range prints as {topology, first+count, firstVertex+vertexCount, xInstances}.
            while ((at = call.arguments.find('{', at)) != std::string::npos)
            {
                // Skips two separators to reach the third field, and stoul stops at the plus sign.
                // For a range printed as {4, 0+6, 2+3, x1} the text from the third field on is
                // "2+3, x1}", which yields node 2.
                const size_t second = call.arguments.find(", ", call.arguments.find(", ", at) + 2);
                indices.push_back(uint32_t(std::stoul(call.arguments.substr(second + 2))));
                // Steps past the brace just handled; without this the next find would return the
                // same position and the loop would not end.
                ++at;
            }
            draws.push_back(indices);
        }
        return draws;
    }

    TestShaderServices services;
    TestShaderObject errorShader;
    // A list, because MakeShader returns references to its elements and a vector could move them
    // when a test makes another shader.
    std::list<TestShaderObject> shaders;
    ShaderPassContext context;
    SharedMaterialData* material = SharedMaterialData::Create();
    // The position in this array is the node index used in the references and in the expected draw
    // lists.
    RenderNode nodes[4];
};

typedef std::vector<std::vector<uint32_t>> DrawList;
} // namespace

TEST(BatchKeyTest, EachDifferenceHasItsOwnBreakReason)
{
    // Only the addresses of these integers matter. They stand for distinct identities, with d as
    // the one that differs from everything in the base key.
    int a = 0, b = 0, c = 0, d = 0;
    RenderNodeBatchKey base;
    base.material = &a;
    base.shader = &b;
    base.pass = &c;
    base.keyWord = 3;
    base.lightmapWord = 0xFFFFFFFFu;
    base.stencilReference = 0x20;
    // A row holds one changed key and the result expected from each of the two comparisons, where
    // 0 means the keys match. Most rows expect the same code from both; the two stencil rows are
    // where they part.
    struct Case
    {
        const char* what;
        RenderNodeBatchKey key;
        int32_t reason;
        int32_t withLightmap;
    };
    std::vector<Case> cases;
    cases.push_back({"equal", base, 0, 0});
    RenderNodeBatchKey k = base;
    k.material = &d;
    cases.push_back({"material", k, 3, 3});
    // Starting again from the base before each change keeps a row to one difference, so the
    // expected code cannot come from a leftover of the row before.
    k = base;
    k.pass = &d;
    cases.push_back({"pass", k, 4, 4});
    k = base;
    k.keyWord |= kBatchKeyOddNegativeScale;
    cases.push_back({"odd negative scale", k, 5, 5});
    k = base;
    k.keyWord |= kBatchKeyBit18;
    cases.push_back({"key bit 18", k, 6, 6});
    k = base;
    // Assigns rather than adds a bit: 3 becomes 4, so bits 0 and 1 go away and bit 2 appears. None
    // of these has a code of its own, hence the general reason 1.
    k.keyWord = 4;
    cases.push_back({"other key bits", k, 1, 1});
    k = base;
    k.lightmapWord = 0xFFFF0001u;
    cases.push_back({"lightmap", k, 14, 14});
    k = base;
    // 0x20 and 0x23 differ in the two lowest bits alone, which the lightmap comparison reports as
    // 8. The next row's 0x40 differs in higher bits and gives the general 1. The plain comparison
    // ignores the stencil reference in both rows.
    k.stencilReference = 0x23;
    cases.push_back({"light-layer stencil bits", k, 0, 8});
    k = base;
    k.stencilReference = 0x40;
    cases.push_back({"stencil reference", k, 0, 1});
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompareBatchKeys(c.key, base), c.reason) << c.what;
        EXPECT_EQ(CompareBatchKeysWithLightmap(c.key, base), c.withLightmap) << c.what;
    }
}

TEST_F(RenderNodeBatcherTest, DisableBatchingDecidesWhichNodesDrawAlone)
{
    // Set for all three cases, yet it matters only under "LodFading". With no tag the fading node
    // still joins the batch of four, and with "true" the nodes go alone anyway.
    nodes[2].lodFade = 0.5f;
    struct Case
    {
        const char* disableBatching;
        DrawList draws;
    };
    const Case cases[] = {
        {nullptr, {{0, 1, 2, 3}}},
        {"true", {{0}, {1}, {2}, {3}}},
        // Only the fading node goes alone; a batch of one is drawn as a single node.
        {"LodFading", {{0, 1}, {2}, {3}}},
    };
    for (const Case& c : cases)
    {
        TestShaderObject& shader = MakeShader(c.disableBatching);
        RenderNodeBatcher batcher(Device(), nullptr, nodes, true, false);
        batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, 0, false);
        ASSERT_EQ(batcher.GetPassChannels(), 1);
        // Applying the pass may record calls of its own. Clearing after it leaves the counts below
        // to Add and Flush.
        Device().ClearCalls();
        for (uint32_t i = 0; i < 4; ++i)
            batcher.Add(RenderNodeReference{i, 0});
        // The last nodes stay pending until this call. For "LodFading", nodes 0 and 1 gather, node
        // 2 forces them out and is drawn alone, and node 3 is still waiting here as a batch of
        // one.
        batcher.Flush();
        EXPECT_EQ(Draws(), c.draws) << (c.disableBatching != nullptr ? c.disableBatching : "none");
        // Every node drawn alone had its matrix set first.
        size_t singles = 0;
        for (const std::vector<uint32_t>& draw : c.draws)
            singles += draw.size() == 1 ? 1 : 0;
        // The count is exact, so it also shows that real batches set no matrix this way: 0 for no
        // tag, 4 for "true" and 2 for "LodFading".
        EXPECT_EQ(Device().CountCalls("SetWorldMatrixAndType"), singles);
    }
}

TEST_F(RenderNodeBatcherTest, NodesWithOtherCallbacksOrKeysStartANewBatch)
{
    TestShaderObject& shader = MakeShader(nullptr);
    // Bit 0 stays set, so node 2 may still batch, but its key no longer equals its neighbours'. It
    // splits the run twice: 3 differs from the 1 before it, and node 3's key of 1 differs from
    // that 3.
    nodes[2].batchKey = 3;
    RenderNodeBatcher batcher(Device(), nullptr, nodes, true, false);
    batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, 0, false);
    Device().ClearCalls();
    for (uint32_t i = 0; i < 4; ++i)
        batcher.Add(RenderNodeReference{i, 0});
    batcher.Flush();
    EXPECT_EQ(Draws(), (DrawList{{0, 1}, {2}, {3}}));
    // Without bit 0 of the first key word a node never batches.
    nodes[1].batchKey = 0;
    // The same batcher goes on without a new ApplyShaderPass: a flush ends the batch but keeps the
    // pass. The changed key counts because the nodes are looked at when they are added.
    Device().ClearCalls();
    batcher.Add(RenderNodeReference{0, 0});
    batcher.Add(RenderNodeReference{1, 0});
    batcher.Flush();
    EXPECT_EQ(Draws(), (DrawList{{0}, {1}}));
}

TEST_F(RenderNodeBatcherTest, ANodeAddedWithoutAPassIsDroppedWithItsValues)
{
    TestShaderObject& shader = MakeShader(nullptr);
    // A pass created empty gives the batcher nothing to draw with, which it reports as -1
    // channels. The test owns this reference and releases it at the end.
    ShaderPass* nothing = ShaderPass::Create(kShaderPassUse);
    RenderNodeBatcher batcher(Device(), nullptr, nodes, true, false);
    batcher.ApplyShaderPass(context, *material, &shader, *nothing, 0, 0, false);
    EXPECT_EQ(batcher.GetPassChannels(), -1);
    // Fills both parts of the sheet, a value and a dynamic entry, since the dropped node must take
    // both with it. Anything left over would be applied to the next node added.
    batcher.GetPropertySheet().SetFloat(GetPropertyID("_PerDraw"), 2.0f);
    batcher.GetPropertySheet().GetDynamicEntries().push_back(1);
    EXPECT_TRUE(batcher.GetPropertySheet().HasDynamicEntries());
    Device().ClearCalls();
    batcher.Add(RenderNodeReference{0, 0});
    batcher.Flush();
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(batcher.GetPropertySheet().IsEmpty());
    EXPECT_FALSE(batcher.GetPropertySheet().HasDynamicEntries());

    // With a pass the values set for a node reach the device before it.
    batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, 0, false);
    Device().ClearCalls();
    batcher.Add(RenderNodeReference{0, 0});
    // The first node had no values of its own, so adding it sends none. This makes the single
    // upload counted below belong to the value set for node 1.
    EXPECT_EQ(Device().CountCalls("SetShaderPropertiesCopied"), 0u);
    batcher.GetPropertySheet().SetFloat(GetPropertyID("_PerDraw"), 3.0f);
    batcher.Add(RenderNodeReference{1, 0});
    batcher.Flush();
    const std::vector<std::string> names = Device().GetCallNames();
    ASSERT_EQ(Device().CountCalls("SetShaderPropertiesCopied"), 1u);
    // With exactly one upload recorded and a draw as the last call, the upload must have come
    // before that draw.
    EXPECT_EQ(names.back(), "DrawBuffers");
    EXPECT_TRUE(batcher.GetPropertySheet().IsEmpty());
    nothing->Release();
}

TEST_F(RenderNodeBatcherTest, ApplyPassAndDrawNodeDrawsOneNodeThroughItsCustomOrSingleDraw)
{
    TestShaderObject& shader = MakeShader(nullptr);
    ShaderPass* nothing = ShaderPass::Create(kShaderPassUse);
    nodes[1].customDrawCallback = &DrawCustomNode;
    // The flag travels in the sub-mesh argument, above the low bits, so the rows that set it still
    // mean sub-mesh 0.
    const uint32_t customFlag = 1u << 16;
    // The custom callback runs only when both the flag and the callback are present; with either
    // one lacking the node falls back to its single draw. A pass that draws nothing leaves no draw
    // and no matrix, whatever the node offers.
    const struct
    {
        const char* what;
        bool drawingPass;
        uint32_t nodeIndex;
        uint32_t subMesh;
        DrawList draws;
        size_t matrices;
    } rows[] = {
        {"the custom-draw flag with a custom callback", true, 1, customFlag, {{101}}, 1},
        {"the custom-draw flag without a custom callback", true, 0, customFlag, {{0}}, 1},
        {"a custom callback without the flag", true, 1, 0, {{1}}, 1},
        {"a pass that draws nothing", false, 1, customFlag, {}, 0},
    };
    int extra = 0;
    for (const auto& row : rows)
    {
        RenderNodeBatcher batcher(Device(), nullptr, nodes, true, true);
        // Switched on beforehand so the check below proves that the call turns it off, even for
        // the row whose pass draws nothing and although this batcher allows instancing.
        context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON"));
        // Cleared per row, or the pointer stored by the first row would still be there when later
        // rows expect null.
        g_CustomDrawArgument = nullptr;
        Device().ClearCalls();
        batcher.ApplyPassAndDrawNode(context, *material, &shader, row.drawingPass ? PassOf(shader) : *nothing, 0, nullptr,
                                     row.nodeIndex, row.subMesh, &extra);
        EXPECT_EQ(Draws(), row.draws) << row.what;
        EXPECT_EQ(Device().CountCalls("SetWorldMatrixAndType"), row.matrices) << row.what;
        // Only the draw recorded as 101 went through DrawCustomNode, so only that row can have
        // received the extra argument.
        EXPECT_EQ(g_CustomDrawArgument, row.draws == DrawList{{101}} ? &extra : nullptr) << row.what;
        EXPECT_FALSE(context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON"))) << row.what;
        EXPECT_EQ(batcher.GetPassChannels(), row.drawingPass ? 1 : -1) << row.what;
    }
    nothing->Release();
}

TEST_F(RenderNodeBatcherTest, PropertyBlocksBreakInstancedAndPlainBatches)
{
    TestShaderObject& shader = MakeShader(nullptr);
    ShaderPropertySheet plainBlock(kMemTempAlloc);
    plainBlock.SetFloat(GetPropertyID("_Tint"), 1.0f);
    ShaderPropertySheet arrayBlock(kMemTempAlloc);
    const float values[2] = {1.0f, 2.0f};
    arrayBlock.SetArrayProperty(GetPropertyID("_Values"), kShaderPropFloat, values, 2);
    // The nodes hold plain pointers to these local sheets. The differing hashes, 11 and 12, set
    // the two blocks apart from each other and from nodes 0 and 3, which have none.
    nodes[1].customProperties = &plainBlock;
    nodes[1].propertyBlockHash[0] = 11;
    nodes[2].customProperties = &arrayBlock;
    nodes[2].propertyBlockHash[0] = 12;

    // A pass that is not instanced: another block breaks the batch.
    {
        RenderNodeBatcher batcher(Device(), nullptr, nodes, true, false);
        batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, 0, false);
        // CanAddInstanced compares with the batch in progress, so one node has to be pending
        // first. Node 3 has no block, like node 0, and fits; node 1 brings a block and does not.
        batcher.Add(RenderNodeReference{0, 0});
        EXPECT_EQ(batcher.CanAddInstanced(nodes[3], 0), kBatchBreakNone);
        EXPECT_EQ(batcher.CanAddInstanced(nodes[1], 0), kBatchBreakPropertyBlock);
        batcher.Flush();
    }

    // An instanced pass: a block the instancing state refuses (an array value) forces the node out.
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 65536;
    // The caps must be filled in before this call, and InstancingAvailable is asked only after it.
    InitInstancingCaps();
    ASSERT_TRUE(InstancingAvailable());
    // Instancing needs several permissions at once: this material flag, a pass with an instancing
    // variant, the batcher's last constructor argument and the node flag given to ApplyShaderPass.
    material->SetFlag(SharedMaterialData::kInstancingVariants, true);
    PassOf(shader).SetHasInstancingVariant(true);
    RenderNodeBatcher batcher(Device(), nullptr, nodes, true, true);
    batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, kNodeBatchingInstancing, false);
    EXPECT_TRUE(context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON")));
    EXPECT_TRUE(batcher.GetInstancingState().IsActive());
    batcher.Add(RenderNodeReference{0, 0});
    // The same block that broke the plain batch is accepted here, because a single float can
    // differ per instance. The array in node 2's block cannot, and it gets its own break reason.
    EXPECT_EQ(batcher.CanAddInstanced(nodes[1], kNodeBatchingInstancing), kBatchBreakNone);
    EXPECT_EQ(batcher.CanAddInstanced(nodes[2], kNodeBatchingInstancing), kBatchBreakInstancingPropertyBlock);
    // Another instancing kind.
    EXPECT_EQ(batcher.CanAddInstanced(nodes[1], kNodeBatchingProcedural), kBatchBreakOther);
    batcher.Flush();
    // The caps are shared by all tests in the process, so instancing is switched off and the
    // derived state computed again for whatever runs next.
    GetGraphicsCaps().hasInstancing = false;
    InitInstancingCaps();
}

TEST_F(RenderNodeBatcherTest, TheNodesBatchingFlagsAndTheMaterialsSwitchChooseInstancing)
{
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 65536;
    InitInstancingCaps();
    ASSERT_TRUE(InstancingAvailable());
    TestShaderObject& shader = MakeShader(nullptr);
    PassOf(shader).SetHasInstancingVariant(true);
    const int32_t instancingOn = ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON");
    const int32_t procedural = ShaderKeywordMap::GetOrCreateKeyword("PROCEDURAL_INSTANCING_ON");
    // Each row sets who asks for instancing and who permits it, then what follows: the keywords,
    // the grouping and whether the batch was handed over as instanced. Procedural instancing turns
    // on its own keyword but leaves the instancing state inactive, so its batch counts as not
    // instanced.
    struct Case
    {
        const char* what;
        uint32_t nodeFlags;
        bool materialSwitch;
        bool loopAllows;
        bool instancing;
        bool proceduralOn;
        DrawList draws;
        bool drawnInstanced;
    };
    const Case cases[] = {
        {"a sprite node of the batched preparation", kNodeBatchingDynamic | kNodeBatchingInstancing, true, true, true, false, {{0, 1, 2, 3}}, true},
        {"the material leaves instancing off", kNodeBatchingDynamic | kNodeBatchingInstancing, false, true, false, false, {{0, 1, 2, 3}}, false},
        {"the loop allows no instancing", kNodeBatchingDynamic | kNodeBatchingInstancing, true, false, false, false, {{0, 1, 2, 3}}, false},
        {"the node does not ask", kNodeBatchingDynamic, true, true, false, false, {{0, 1, 2, 3}}, false},
        {"procedural instancing", kNodeBatchingDynamic | kNodeBatchingProcedural, true, true, false, true, {{0, 1, 2, 3}}, false},
        // Instanced nodes share a batch even without the dynamic-batching bit.
        {"instanced, not dynamically batched", kNodeBatchingInstancing, true, true, true, false, {{0, 1, 2, 3}}, true},
        {"a sprite mask's node", 0, true, true, false, false, {{0}, {1}, {2}, {3}}, false},
    };
    for (const Case& c : cases)
    {
        // All nodes get equal keys, so no split can come from a key difference; the grouping
        // depends on the flags and permissions alone.
        for (RenderNode& node : nodes)
            node.batchKey = c.nodeFlags;
        material->SetFlag(SharedMaterialData::kInstancingVariants, c.materialSwitch);
        RenderNodeBatcher batcher(Device(), nullptr, nodes, true, c.loopAllows);
        // The pass context carries over from row to row. The second row therefore also checks that
        // applying a pass without instancing switches off the keyword the first row left on.
        batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, nodes[0].GetBatchingFlags(), false);
        EXPECT_EQ(context.keywords.IsEnabled(instancingOn), c.instancing) << c.what;
        EXPECT_EQ(context.keywords.IsEnabled(procedural), c.proceduralOn) << c.what;
        EXPECT_EQ(batcher.GetInstancingState().IsActive(), c.instancing) << c.what;
        Device().ClearCalls();
        BatchesInstanced().clear();
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Also holds for the row with no flags, whose nodes are nevertheless drawn one by one:
            // this check does not test whether a node may batch at all.
            EXPECT_EQ(batcher.CanAddInstanced(nodes[i], nodes[i].GetBatchingFlags()), kBatchBreakNone) << c.what;
            batcher.Add(RenderNodeReference{i, 0});
        }
        batcher.Flush();
        EXPECT_EQ(Draws(), c.draws) << c.what;
        EXPECT_EQ(Device().CountCalls("SetWorldMatrixAndType"), c.draws.size() == 4 ? 4u : 0u) << c.what;
        // One expected draw means one entry with the given flag. Four single draws mean an empty
        // list, since the batch callback was not called.
        EXPECT_EQ(BatchesInstanced(), std::vector<bool>(c.draws.size() == 1 ? 1 : 0, c.drawnInstanced)) << c.what;
    }

    // An object lit per object asks the instancing check without its instancing request, so
    // after an instanced pass it breaks the batch; its other flags stay.
    nodes[0].batchKey = kNodeBatchingDynamic | kNodeBatchingInstancing | (uint64_t(7) << 32);
    EXPECT_EQ(GetInstancingCheckFlags(nodes[0], false), kNodeBatchingDynamic | kNodeBatchingInstancing);
    EXPECT_EQ(GetInstancingCheckFlags(nodes[0], true), kNodeBatchingDynamic);
    material->SetFlag(SharedMaterialData::kInstancingVariants, true);
    RenderNodeBatcher batcher(Device(), nullptr, nodes, true, true);
    batcher.ApplyShaderPass(context, *material, &shader, PassOf(shader), 0, nodes[0].GetBatchingFlags(), false);
    // The applied pass is instanced while the flags passed here no longer ask for instancing, so
    // the kinds differ and the node cannot join. The same node with its full flags fits.
    EXPECT_EQ(batcher.CanAddInstanced(nodes[0], GetInstancingCheckFlags(nodes[0], true)), kBatchBreakOther);
    EXPECT_EQ(batcher.CanAddInstanced(nodes[0], GetInstancingCheckFlags(nodes[0], false)), kBatchBreakNone);
    context.keywords.Disable(instancingOn);
    GetGraphicsCaps().hasInstancing = false;
    InitInstancingCaps();
}

TEST(RenderNodeBatcherStaticTest, WorldTransformSignGoesIntoTheBuiltInVector)
{
    BuiltinShaderParamValues values;
    // Starts clean so that the flag found set afterwards must come from SetWorldTransformSign.
    values.stateDirty = false;
    RenderNodeBatcher::SetWorldTransformSign(values, true);
    const int32_t index = 37;
    // Ties the fixed index to the parameter's name. If the table of built-in vectors shifts, the
    // test stops here instead of checking the w of some other vector.
    ASSERT_STREQ(GetBuiltinVectorParamName(index), "tolva_WorldTransformParams");
    EXPECT_EQ(values.vectors[index].w, -1.0f);
    EXPECT_TRUE(values.stateDirty);
    // The sign is written both ways: true gives -1 and false puts back 1, so a mirrored node does
    // not leave its sign to the next one.
    RenderNodeBatcher::SetWorldTransformSign(values, false);
    EXPECT_EQ(values.vectors[index].w, 1.0f);
}
