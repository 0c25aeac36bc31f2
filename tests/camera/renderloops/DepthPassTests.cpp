/*
 * Checks which objects the depth and replacement passes draw, how their records are sorted and
 * split into jobs, and which builtin shader values the draws see. A typical test builds shaders,
 * material and nodes, calls MakeContext, and then adds objects that name their node by its index.
 * The objects go either to a pass's PrepareFromObjects, whose records are inspected, or to a
 * Render function, whose draws show up in DrawnNodes. That list keeps growing within a test, so a
 * second render appends to the first one's entries unless the list is cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderLoopTestSupport.h"
#include "camera/renderloops/DepthPasses.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "core/jobs/JobSystem.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderPassState.h"

namespace renderlooptest
{
namespace
{
// Holds the inputs the render functions take besides the context. The nodes and shaders come from
// the base fixture, so a test that empties nodes must also empty objects, whose indices would
// otherwise point at the old nodes.
class DepthPassTest : public RenderLoopTest
{
protected:
    // A render object of the node's first material slot drawn with the shader.
    void AddObject(int32_t nodeIndex, const ShaderObject* shader, float viewDepth = -5.0f)
    {
        // The nodeIndex is the position of the matching AddNode call, counted from 0. Nothing here
        // checks it, so the nodes must be added in the order the test refers to them.
        RenderObjectData object;
        object.nodeIndex = nodeIndex;
        object.shader = shader;
        object.viewDepth = viewDepth;
        objects.push_back(object);
    }
    dynamic_array<RenderObjectData> objects{kMemTest};
    ShaderPassContext passContext;
    Matrix4x4f view;
};
} // namespace

TEST_F(DepthPassTest, TransparentQueuesAndShadersWithoutACasterPassStayOutOfTheDepthTexture)
{
    // Each of the two excluded nodes fails for one reason only: node 1 has a caster shader but
    // queue 2501, and node 2 has queue 2000 but a pass without SHADOWCASTER. Node 3 sits on the
    // boundary, since 2500 is still drawn.
    TestShaderObject& caster = MakeShader({{{"", "SHADOWCASTER"}}});
    TestShaderObject& plain = MakeShader({{{""}}});
    SharedMaterialData* material = MakeMaterial();
    AddNode(material, 2000);
    AddNode(material, 2501);
    AddNode(material, 2000);
    AddNode(material, 2500);
    RenderLoopContext& context = MakeContext();
    AddObject(0, &caster);
    AddObject(1, &caster);
    AddObject(2, &plain);
    AddObject(3, &caster);

    DepthPass pass(context.nodes, view, false);
    pass.PrepareFromObjects(objects, ReplacementData());
    ASSERT_EQ(pass.GetRecords().size(), 2u);
    EXPECT_EQ(pass.GetRecords()[0].nodeIndex, 0);
    EXPECT_EQ(pass.GetRecords()[1].nodeIndex, 3);

    // The full render must agree with the prepared records. The drawn nodes are sorted first
    // because the draw order comes from the keys and is not what this test is about.
    RenderObjectsDepth(objects, context.nodes, view, ReplacementData(), true, passContext);
    std::vector<uint32_t> drawn = DrawnNodes();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 3}));
}

// The number of jobs behaves like records / 256 rounded up, capped by the parallel count and never
// below one. 1000 records give 3.9, so four jobs of 250, which means a share can be smaller than
// 256. 5000 records would give 20 jobs but are capped at 8, of 625 each.
TEST_F(DepthPassTest, RecordsSplitIntoJobsOfAtLeast256)
{
    struct Case
    {
        int32_t records, parallel;
        std::vector<int32_t> counts;
    };
    // With 1001 records the remainder goes to the last job, 250 + 250 + 250 + 251. Zero records
    // still yield one range, with a count of 0, so a caller gets at least one job in these cases.
    const Case cases[] = {
        {1000, 8, {250, 250, 250, 250}}, {1001, 8, {250, 250, 250, 251}}, {1000, 1, {1000}},
        {255, 8, {255}},                 {0, 8, {0}},                      {5000, 8, {625, 625, 625, 625, 625, 625, 625, 625}},
    };
    for (const Case& c : cases)
    {
        // Packs both inputs into one number for the failure message: 1000 records with 8 in
        // parallel read as 100008.
        SCOPED_TRACE(c.records * 100 + c.parallel);
        const std::vector<DepthJobRange> ranges = SplitDepthPassJobs(c.records, c.parallel);
        std::vector<int32_t> counts;
        int32_t next = 0;
        for (const DepthJobRange& r : ranges)
        {
            // Ranges must follow each other without gaps or overlaps, otherwise records would be
            // skipped or drawn twice. The counts alone would not show that.
            EXPECT_EQ(r.first, next);
            next += r.count;
            counts.push_back(r.count);
        }
        EXPECT_EQ(counts, c.counts);
    }
}

// The fields are checked by shifting the 64-bit key. The sub-shader starts at bit 56, the 14-bit
// static batch field at bit 42 and the third argument at bit 24. Higher fields dominate when keys
// are compared as integers.
TEST_F(DepthPassTest, TheDrawKeyGroupsBySubShaderThenStaticBatchThenDepth)
{
    RenderNode node;
    const uint64_t near = MakeDepthDrawKey(0, node, 3, -1.0f);
    const uint64_t far = MakeDepthDrawKey(0, node, 3, -100.0f);
    EXPECT_EQ(near >> 56, 0u);
    EXPECT_EQ((near >> 42) & 0x3FFFu, 0x3FFFu) << "not statically batched";
    EXPECT_EQ((near >> 24) & 0xFFu, 3u);
    EXPECT_NE(near, far);
    // Sub-shader 0 sorts ahead of sub-shader 1 even though its third argument is larger and its
    // depth differs, because the sub-shader holds the top bits.
    EXPECT_LT(MakeDepthDrawKey(0, node, 3, -100.0f), MakeDepthDrawKey(1, node, 0, -1.0f));
    node.staticBatchSubMeshCount = 2;
    // The index is wider than its fields on purpose. 0x12345 keeps 0x2345 in the 14 bits at 42 and
    // also in the low 16 bits, while the first sub-mesh, 7, lands in the 8 bits at 16.
    node.staticBatchIndex = 0x12345;
    node.staticBatchFirstSubMesh = 7;
    const uint64_t batched = MakeDepthDrawKey(2, node, 0, -1.0f);
    EXPECT_EQ(batched >> 56, 2u);
    EXPECT_EQ((batched >> 42) & 0x3FFFu, 0x2345u);
    EXPECT_EQ((batched >> 16) & 0xFFu, 7u);
    EXPECT_EQ(batched & 0xFFFFu, 0x2345u);
}

TEST_F(DepthPassTest, TheReplacementSubShaderFollowsTheObjectsTagValue)
{
    // Sub-shader 0 is Transparent with one pass, 1 is Opaque with three passes and 2 is Opaque
    // with one. The differing pass counts let the draw totals reveal which sub-shader was chosen:
    // three draws for an Opaque object mean sub-shader 1, not 2.
    TestShaderObject& replacement = MakeShader({{{""}, "Transparent"}, {{"", "", ""}, "Opaque"}, {{""}, "Opaque"}});
    TestShaderObject& opaqueShader = MakeShader({{{""}, "Opaque"}});
    TestShaderObject& untaggedShader = MakeShader({{{""}}});
    SharedMaterialData* plain = MakeMaterial();
    SharedMaterialData* overridden = MakeMaterial();
    // Object 1 uses the same Opaque shader as object 0, so only this material tag can send it to
    // sub-shader 0.
    overridden->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Transparent"));
    AddNode(plain, 2000);
    AddNode(overridden, 2000);
    AddNode(plain, 2000);
    RenderLoopContext& context = MakeContext();
    AddObject(0, &opaqueShader);
    AddObject(1, &opaqueShader);
    AddObject(2, &untaggedShader);
    const ReplacementData byType{&replacement, GetShaderTagID("RenderType")};

    ReplacementPass pass(context.nodes, view);
    pass.PrepareFromObjects(objects, byType);
    ASSERT_EQ(pass.GetRecords().size(), 2u) << "the object without a RenderType value is not drawn";
    EXPECT_EQ(pass.GetRecords()[0].subShader, 1) << "the first sub-shader tagged Opaque";
    EXPECT_EQ(pass.GetRecords()[1].subShader, 0) << "the material's own value wins";

    RenderObjectsWithReplacementShader(objects, context.nodes, view, byType, passContext);
    // A copy, not a reference: the render with the job queue below appends to the same list, and
    // this snapshot is what its new entries are compared with.
    std::vector<uint32_t> drawn = DrawnNodes();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0u), 3) << "three passes, three draws";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 1u), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 2u), 0);

    // With a job queue the records are sorted on a worker and the draws wait for it: the same
    // draws in the same order.
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
    RenderObjectsWithReplacementShader(objects, context.nodes, view, byType, passContext);
    ShutdownJobSystem();
    CleanupJobSystem();
    const std::vector<uint32_t> all = DrawnNodes();
    ASSERT_EQ(all.size(), 2 * drawn.size());
    // The first four entries belong to the render without a queue, so the comparison starts after
    // them. Order matters here, and nothing is sorted.
    EXPECT_EQ(std::vector<uint32_t>(all.begin() + ptrdiff_t(drawn.size()), all.end()), drawn);

    // Without a tag every object takes sub-shader 0.
    ReplacementPass untagged(context.nodes, view);
    // Tag 0 means no tag lookup, so object 2, which was dropped for lacking a RenderType value,
    // now gets a record too.
    untagged.PrepareFromObjects(objects, ReplacementData{&replacement, 0});
    ASSERT_EQ(untagged.GetRecords().size(), 3u);
    for (const ReplacementPassRecord& record : untagged.GetRecords())
        EXPECT_EQ(record.subShader, 0);
}

TEST_F(DepthPassTest, ThePassesSetTheNodesLODFadeAndTheDepthPassHasNoShadowBias)
{
    TestShaderObject& caster = MakeShader({{{"", "SHADOWCASTER"}, "Opaque"}});
    SharedMaterialData* material = MakeMaterial();
    AddNode(material, 2000).lodFade = -0.25f;
    RenderLoopContext& context = MakeContext();
    AddObject(0, &caster);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const int32_t fade = GetBuiltinVectorIndex("tolva_LODFade");
    const int32_t bias = GetBuiltinVectorIndex("tolva_LightShadowBias");
    ASSERT_GE(fade, 0);
    ASSERT_GE(bias, 0);
    // Seeded with non-zero values so that the zeros expected later can only come from the depth
    // pass writing the vector.
    values.vectors[bias] = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);

    RenderObjectsDepth(objects, context.nodes, view, ReplacementData(), true, passContext);
    ASSERT_EQ(DrawnNodes().size(), 1u);
    // The node's fade is -0.25, yet x receives its magnitude.
    EXPECT_EQ(values.vectors[fade].x, 0.25f);
    EXPECT_EQ(values.vectors[bias].x, 0.0f);
    EXPECT_EQ(values.vectors[bias].w, 0.0f);

    // Changed without another MakeContext: the context has to see the same node storage for the
    // 0.5 to reach the shader value.
    nodes[0].lodFade = 0.5f;
    RenderObjectsWithReplacementShader(objects, context.nodes, view, ReplacementData{&caster, GetShaderTagID("RenderType")},
                                       passContext);
    EXPECT_EQ(values.vectors[fade].x, 0.5f);
}

namespace
{
// The sign of tolva_WorldTransformParams.w each node was drawn with.
std::vector<float>& DrawnSigns()
{
    // The draw callbacks are plain functions without access to the fixture, so they share this
    // list. It outlives a single case and must be cleared before each render.
    static std::vector<float> signs;
    return signs;
}
float CurrentSign()
{
    return GetGfxDevice().GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_WorldTransformParams")].w;
}
void DrawOneWithSign(const RenderNode*, uint32_t, int32_t, uint32_t) { DrawnSigns().push_back(CurrentSign()); }
void DrawManyWithSign(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    // A batch is drawn under one set of builtin values, so the same sign is recorded once per
    // node. If a mirrored node were merged with a normal one, the list would hold two equal signs
    // instead of 1 and -1.
    for (uint32_t i = 0; i < batch.count; ++i)
        DrawnSigns().push_back(CurrentSign());
}
} // namespace

// Nodes of one material and depth batch together only while their transform sign and LOD
// fade kind agree: a mirrored node gets its own draw with the sign -1.
TEST_F(DepthPassTest, TheDepthDrawKeySplitsBatchesByTransformSignAndFadeKind)
{
    TestShaderObject& caster = MakeShader({{{"", "SHADOWCASTER"}}});
    SharedMaterialData* material = MakeMaterial();
    struct Case
    {
        std::vector<uint32_t> transformTypes;
        std::vector<float> fades;
        std::vector<float> signs;
    };
    // Transform type 4 is the mirrored one, expected with sign -1. The second and third cases swap
    // the order of the two nodes, so the result cannot depend on which one comes first.
    for (const Case& c : {Case{{0, 0}, {0, 0}, {1, 1}}, Case{{0, 4}, {0, 0}, {1, -1}}, Case{{4, 0}, {0, 0}, {-1, 1}},
                          Case{{4, 4}, {0.5f, -0.5f}, {-1, -1}}})
    {
        nodes.clear();
        slots.clear();
        objects.clear();
        for (size_t i = 0; i < c.transformTypes.size(); ++i)
        {
            RenderNode& node = AddNode(material, 2000);
            node.transformType = c.transformTypes[i];
            node.lodFade = c.fades[i];
            node.drawCallback = &DrawOneWithSign;
            node.batchDrawCallback = &DrawManyWithSign;
        }
        RenderLoopContext& context = MakeContext();
        for (int32_t i = 0; i < int32_t(c.transformTypes.size()); ++i)
            AddObject(i, &caster);
        DrawnSigns().clear();
        RenderObjectsDepth(objects, context.nodes, view, ReplacementData(), false, passContext);
        std::vector<float> signs = DrawnSigns();
        std::vector<float> expected = c.signs;
        // Both lists are sorted because the keys decide which batch is drawn first; only the set
        // of signs is compared.
        std::sort(signs.begin(), signs.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(signs, expected) << c.transformTypes[0] << " " << c.transformTypes[1];
    }
}

TEST_F(DepthPassTest, TheNodeFormsWalkEveryMaterialSlot)
{
    // One sub-shader with two passes, drawn for two nodes, makes four draws. This form takes the
    // nodes directly, so objects stays empty.
    TestShaderObject& replacement = MakeShader({{{"", ""}}});
    SharedMaterialData* material = MakeMaterial();
    AddNode(material, 2000);
    AddNode(material, 2000);
    RenderLoopContext& context = MakeContext();
    RenderNodesWithReplacementShader(context.nodes, context.nodeCount, view, &replacement, nullptr, passContext);
    EXPECT_EQ(DrawnNodes().size(), 4u) << "two nodes, two passes each";
}
} // namespace renderlooptest

namespace renderlooptest
{
// The casters are drawn with the keywords of a hard-shadowed directional light: a soft,
// screen-space or cube keyword left on in the caller's context does not choose their variant.
TEST_F(DepthPassTest, CastersDrawWithTheHardDirectionalShadowKeywordsWhateverTheCallerHadOn)
{
    for (const char* stray : {"SHADOWS_SOFT", "SHADOWS_SCREEN", "SHADOWS_CUBE"})
    {
        SerializedShader source;
        source.m_Name = std::string("Caster") + stray;
        SerializedSubShader subShader;
        SerializedPass pass = MakeTestPass("", nullptr, "fs", "SHADOWCASTER");
        // Turns on the vertex stage for the pass, which then gets two variants. The second also
        // carries the stray keyword, so it would be the closer match if that keyword survived into
        // the caster draw.
        pass.m_ProgramMask |= 1u << kShaderVertex;
        pass.programs[kShaderVertex].m_SubPrograms.push_back(MakeTestSubProgram("depth vs", {"SHADOWS_DEPTH"}));
        pass.programs[kShaderVertex].m_SubPrograms.push_back(MakeTestSubProgram("stray vs", {"SHADOWS_DEPTH", stray}));
        subShader.m_Passes.push_back(pass);
        source.m_SubShaders.push_back(subShader);
        // The id grows with the number of shaders made so far, so the three rounds get different
        // ids.
        TestShaderObject& caster = shaders.emplace_back(source.m_Name.c_str(), 2000 + int32_t(shaders.size()));
        BuildTestShader(caster, source);

        nodes.clear();
        slots.clear();
        objects.clear();
        AddNode(MakeMaterial(), 2000);
        RenderLoopContext& context = MakeContext();
        AddObject(0, &caster);
        // Plays the caller that left the keyword on; the render must not let it reach the variant
        // choice.
        passContext.keywords = MakeKeywordSet({stray});
        DrawnNodes().clear();
        RenderObjectsDepth(objects, context.nodes, view, ReplacementData(), true, passContext);
        ASSERT_EQ(DrawnNodes().size(), 1u) << stray;

        const ShaderProgram* vertex = caster.GetRuntimeShader()->GetSubShader(0).GetPass(0).GetState().GetProgram(kShaderVertex);
        ASSERT_NE(vertex, nullptr);
        // The variant bound is the one whose keywords are SHADOWS_DEPTH alone.
        const ShaderKeywordSet depthOnly = MakeKeywordSet({"SHADOWS_DEPTH"});
        // Finds the variant through the GPU program the device still has bound after the draw. It
        // stays null if no variant of this shader matches, which the assertion below catches
        // before the keywords are read.
        const ProgramVariant* bound = nullptr;
        for (int32_t v = 0; v < vertex->GetVariantCount(); ++v)
            if (vertex->GetVariantAt(v)->GetGpuProgram() == Device().GetBoundProgram(kShaderVertex))
                bound = vertex->GetVariantAt(v);
        ASSERT_NE(bound, nullptr) << stray;
        EXPECT_TRUE(bound->GetKeywords() == depthOnly) << stray;
    }
}
} // namespace renderlooptest
