// Light probes: the stored form (empty, full, the short occlusion array of older data and the
// long one of altered data, matrices stored row by row), attaching real-time coefficients,
// the probe-set lookup, data whose indices do not fit the probes, and the walk through the
// probe mesh with the probe lighting the render loops read from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "camera/renderloops/LightProbeContext.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/ProbeGridMesh.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/probes/SceneLightProbes.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/managers/GameManager.h"
#include "camera/lighting/LightingServices.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
using lightingtest::LightingWorld;
using ProbesView = lightingtest::ManagerView<LightProbes>;

int gProbesChanged = 0;
void CountProbesChanged() { ++gProbesChanged; }

class LightProbesTest : public LightingWorld
{
protected:
    void SetUp() override
    {
        // The base world is set up before the callback is registered, and the counter is cleared
        // last, so changes announced during setup don't count. TearDown undoes the steps in
        // reverse.
        LightingWorld::SetUp();
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbesChanged);
        gProbesChanged = 0;
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbesChanged);
        LightingWorld::TearDown();
    }
};

// Grid probes with coefficients that differ per probe, occlusion and one probe set.
void FillGridProbes(LightProbes& probes, int nx, int ny, int nz)
{
    // The sizes count grid cubes, not probes: 1, 1, 1 gives 2 * 2 * 2 = 8 probes and 2, 1, 1 gives
    // 12. A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(probetest::MakeGridProbes(nx, ny, nz, 1.0f, probes.GetWritableData()));
    const size_t count = probes.GetData().m_Positions.size();
    dynamic_array<SphericalHarmonicsL2>& sh = probes.GetWritableBakedCoefficients();
    sh.resize_initialized(count);
    // Coefficient k of probe i is i + 0.01k, so coefficient 5 of probe 3 is 3.05. The second part
    // ends at 0.26, so the values of two probes never overlap and a mixed-up probe or coefficient
    // shows.
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 27; ++k)
            sh[i].sh[k] = float(i) + 0.01f * float(k);
    dynamic_array<LightProbeOcclusion>& occlusion = probes.GetWritableBakedLightOcclusion();
    occlusion.resize_initialized(count);
    // Only the first slot of probe 0 is filled. The other slots keep their defaults of light index
    // -1, occlusion 1 and channel -1, which later checks rely on.
    occlusion[0].m_ProbeOcclusionLightIndex[0] = 3;
    occlusion[0].m_Occlusion[0] = 0.25f;
    occlusion[0].m_OcclusionMaskChannel[0] = 1;
    ProbeSetIndex set;
    set.m_Hash.u64[0] = 7;
    set.m_Offset = 0;
    // The set starts at 0 and covers exactly the probes there are. One more would reach past the
    // last position, and a read would then drop the data.
    set.m_Size = int32_t(count);
    probes.GetWritableData().m_ProbeSets.push_back(set);
    probes.GetWritableData().m_NonTetrahedralizedProbeSetIndexMap.push_back(std::make_pair(set.m_Hash, 0));
}

TEST_F(LightProbesTest, EmptyProbesStoreAsEmptyArraysAndAcceptNoCoefficients)
{
    ProbesView view;
    ExpectTransferConformance(view);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes));
    ProbesView read;
    // Cleared again right before the read, so that the count of 1 belongs to the read alone.
    gProbesChanged = 0;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(gProbesChanged, 1) << "a read ends by announcing the change";
    EXPECT_EQ(read.manager->GetData().GetPositionCount(), 0);
    EXPECT_TRUE(read.manager->GetData().m_Tetrahedralization.m_Tetrahedra.empty());
    EXPECT_TRUE(read.manager->GetBakedCoefficients().empty());

    gProbesChanged = 0;
    // With no probes a null array is accepted and announced. Once there are probes the same call
    // is ignored, as the next test shows.
    read.manager->AttachRealtimeCoefficients(nullptr);
    EXPECT_EQ(gProbesChanged, 1);
}

TEST_F(LightProbesTest, RealtimeCoefficientsAttachOnlyWithOneEntryPerProbe)
{
    LightProbes& probes = *Make<LightProbes>();
    FillGridProbes(probes, 1, 1, 1);
    const size_t count = probes.GetData().m_Positions.size();
    // The grid has 8 probes, so the arrays hold 8 and 9 entries. Only an exact match attaches, and
    // a longer array is refused too.
    dynamic_array<SphericalHarmonicsL2> right(count, kMemTest), wrong(count + 1, kMemTest);

    gProbesChanged = 0;
    probes.AttachRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), nullptr);
    probes.AttachRealtimeCoefficients(&right);
    // The probes keep the address of the caller's array, not a copy of its entries. The single
    // change counted below also shows that the refused array was not announced.
    EXPECT_EQ(probes.GetRealtimeCoefficients(), &right);
    EXPECT_EQ(gProbesChanged, 1);
    probes.AttachRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), &right) << "none is ignored while there are probes";
    EXPECT_EQ(gProbesChanged, 1);
}

TEST_F(LightProbesTest, StoredFormOfAFullMesh)
{
    ProbesView view;
    FillGridProbes(*view.manager, 2, 1, 1);
    ExpectTransferConformance(view);

    TypeTree tree;
    GenerateTypeTree(view, tree);
    const TypeTreeIterator root = RootOf(tree);
    // Paths name nested fields with dots, starting at the root of the type tree. The names and
    // type strings are part of the stored form, so renaming one in the code breaks this table.
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {
        {"m_Data", "LightProbeData"},
        {"m_Data.m_Tetrahedralization", "ProbeSetTetrahedralization"},
        {"m_Data.m_Tetrahedralization.m_Tetrahedra", "vector"},
        {"m_Data.m_Tetrahedralization.m_HullRays", "vector"},
        {"m_Data.m_ProbeSets", "vector"},
        {"m_Data.m_Positions", "vector"},
        {"m_Data.m_NonTetrahedralizedProbeSetIndexMap", "map"},
        {"m_BakedCoefficients", "vector"},
        {"m_BakedLightOcclusion", "vector"},
    };
    for (const auto& field : fields)
    {
        const TypeTreeIterator node = root.FindChildByPath(field.path);
        ASSERT_FALSE(node.IsNull()) << field.path;
        EXPECT_STREQ(node.GetType(), field.type) << field.path;
    }

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes));
    ProbesView converted;
    // This read is driven by the type tree and matches the stored fields to the current ones,
    // where a plain read takes the bytes in order.
    ASSERT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
    const LightProbes& copy = *converted.manager;
    ASSERT_EQ(copy.GetData().GetTetrahedronCount(), view.manager->GetData().GetTetrahedronCount());
    EXPECT_EQ(copy.GetBakedLightOcclusion()[0].m_Occlusion[0], 0.25f);
    EXPECT_EQ(copy.GetBakedLightOcclusion()[0].m_OcclusionMaskChannel[0], 1);
    // FillGridProbes never touched this slot, so -1 shows that the default itself survives being
    // written and read.
    EXPECT_EQ(copy.GetBakedLightOcclusion()[1].m_ProbeOcclusionLightIndex[2], -1);
    EXPECT_EQ(copy.GetData().m_NonTetrahedralizedProbeSetIndexMap.size(), 1u);
}

// Occlusion elements as other data may hold them: staticvectors of another length.
template<size_t N>
struct OcclusionOfLength
{
    // The type string and the three field names equal those of LightProbeOcclusion, so bytes
    // written from this struct read back as the real type. Only the number of entries differs.
    int32_t lights[N];
    float occlusion[N];
    int8_t channels[N];
    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StaticVectorTransfer<int32_t, N> a(lights);
        transfer.Transfer(a, "m_ProbeOcclusionLightIndex");
        StaticVectorTransfer<float, N> b(occlusion);
        transfer.Transfer(b, "m_Occlusion");
        StaticVectorTransfer<int8_t, N> c(channels);
        transfer.Transfer(c, "m_OcclusionMaskChannel");
    }
};

template<class Element>
struct OcclusionList
{
    dynamic_array<Element> elements{kMemTest};
    static const char* GetTypeString() { return "OcclusionList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The array goes under the same name in writer and reader, whatever the element type is.
        // That lets one list write wide or narrow elements and another read them as
        // LightProbeOcclusion.
        TransferAlignedArray(transfer, elements, "m_BakedLightOcclusion");
    }
};

TEST_F(LightProbesTest, OcclusionStoredWithSixEntriesKeepsFourAndReadsOn)
{
    OcclusionList<OcclusionOfLength<6>> wide;
    wide.elements.resize_initialized(2);
    for (size_t e = 0; e < 2; ++e)
        for (int i = 0; i < 6; ++i)
        {
            // Element 1, entry 2 holds light 12, occlusion 1.52 and channel 2. Since the elements
            // differ, a correct second element proves that the reader stepped over entries 4 and 5
            // of the first and did not take them for the next field.
            wide.elements[e].lights[i] = int32_t(10 * e + size_t(i));
            wide.elements[e].occlusion[i] = 0.5f + float(e) + 0.01f * float(i);
            wide.elements[e].channels[i] = int8_t(i % 4);
        }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(wide, bytes));
    OcclusionList<LightProbeOcclusion> read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    ASSERT_EQ(read.elements.size(), 2u);
    for (size_t e = 0; e < 2; ++e)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(read.elements[e].m_ProbeOcclusionLightIndex[i], int32_t(10 * e + size_t(i)));
            EXPECT_EQ(read.elements[e].m_Occlusion[i], 0.5f + float(e) + 0.01f * float(i));
            EXPECT_EQ(read.elements[e].m_OcclusionMaskChannel[i], int8_t(i % 4));
        }

    // A shorter array leaves the slots it does not reach at their defaults.
    OcclusionList<OcclusionOfLength<2>> narrow;
    narrow.elements.resize_initialized(1);
    // Two entries reach slots 0 and 1 only. Slot 1 must read 5, while slots 2 and 3 must show the
    // defaults and not zeros.
    narrow.elements[0] = OcclusionOfLength<2>{{4, 5}, {0.1f, 0.2f}, {2, 3}};
    ASSERT_TRUE(WriteToBytes(narrow, bytes));
    OcclusionList<LightProbeOcclusion> partial;
    ASSERT_TRUE(ReadFromBytes(partial, bytes));
    ASSERT_EQ(partial.elements.size(), 1u);
    EXPECT_EQ(partial.elements[0].m_ProbeOcclusionLightIndex[1], 5);
    EXPECT_EQ(partial.elements[0].m_ProbeOcclusionLightIndex[2], -1);
    EXPECT_EQ(partial.elements[0].m_Occlusion[3], 1.0f);
    EXPECT_EQ(partial.elements[0].m_OcclusionMaskChannel[3], -1);
}

struct OneTetrahedron
{
    Tetrahedron cell;
    static const char* GetTypeString() { return "OneTetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(cell, "cell");
    }
};

// Pins two layouts at once: the bytes hold the matrix row after row, while memory holds it column
// after column. Changing only one side of the conversion would transpose the elements.
TEST(LightProbeMatrix, KeepsRowAndColumnAlthoughStoredRowByRow)
{
    OneTetrahedron sample;
    // Each element encodes its place as 10 * row + column, so row 2, column 3 holds 23 and any
    // swap is visible.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            sample.cell.matrix.Get(r, c) = float(10 * r + c);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // Four probe indices and four neighbours of 4 bytes each take 32 bytes, and the matrix follows
    // with 12 floats, 80 bytes in total. That is why the copy below starts at byte 32.
    ASSERT_EQ(bytes.size(), 8 * 4 + 12 * 4u);
    float stored[12];
    std::memcpy(stored, bytes.data() + 32, sizeof(stored));
    // Position 6 gives row 6 / 4 = 1 and column 6 % 4 = 2, so it must hold 12.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(stored[i], float(10 * (i / 4) + i % 4)) << "file position " << i;
    EXPECT_EQ(sample.cell.matrix.m_Data[1], 10.0f) << "memory holds e10 second";
    OneTetrahedron read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(read.cell.matrix.Get(r, c), float(10 * r + c));
}

TEST(ProbeSetLookup, FindsOffsetsByHash)
{
    LightProbeSetData data;
    ProbeSetLookup lookup;
    Hash128 unknown;
    unknown.u64[0] = 99;
    // An empty table must be buildable and answer -1 for any hash, so callers need no check of
    // their own before the lookup.
    lookup.Build(data);
    EXPECT_EQ(lookup.FindOffset(unknown), -1) << "empty table";

    // The entries are out of order on purpose. Two share the first half 5 and differ only in the
    // second, one hash appears twice, and one has the top bit set, which a signed comparison would
    // order differently.
    const struct
    {
        uint64_t first, second;
        int32_t offset;
    } sets[] = {{5, 1, 40}, {2, 9, 10}, {5, 0, 30}, {2, 9, 20}, {1ull << 63, 0, 50}};
    for (const auto& entry : sets)
    {
        ProbeSetIndex set;
        set.m_Hash.u64[0] = entry.first;
        set.m_Hash.u64[1] = entry.second;
        set.m_Offset = entry.offset;
        data.m_ProbeSets.push_back(set);
    }
    lookup.Build(data);
    // The two entries with equal hashes are left out here, because a lookup can return only one of
    // their offsets. They get their own check below.
    for (const auto& entry : {sets[0], sets[2], sets[4]})
    {
        Hash128 hash;
        hash.u64[0] = entry.first;
        hash.u64[1] = entry.second;
        EXPECT_EQ(lookup.FindOffset(hash), entry.offset);
    }
    Hash128 twice;
    twice.u64[0] = 2;
    twice.u64[1] = 9;
    EXPECT_EQ(lookup.FindOffset(twice), 10) << "the first of two equal hashes";
    EXPECT_EQ(lookup.FindOffset(unknown), -1);
}

TEST_F(LightProbesTest, InconsistentDataIsDroppedAfterARead)
{
    // Each row breaks one rule of a sound mesh with 8 probes and 6 + 12 = 18 cells: index 1000 and
    // neighbour 500 lie past the end, 3 rays, 2 coefficients and 5 occlusion entries don't match 8
    // probes, and the set would end at 9. The first row is the control, which must load without
    // the message.
    const struct
    {
        const char* name;
        std::function<void(LightProbes&)> alter;
    } cases[] = {
        {"consistent", [](LightProbes&) {}},
        {"probe index", [](LightProbes& p) { p.GetWritableData().m_Tetrahedralization.m_Tetrahedra[0].indices[1] = 1000; }},
        {"negative probe index", [](LightProbes& p) { p.GetWritableData().m_Tetrahedralization.m_Tetrahedra[2].indices[0] = -3; }},
        {"neighbour index", [](LightProbes& p) { p.GetWritableData().m_Tetrahedralization.m_Tetrahedra[1].neighbors[2] = 500; }},
        {"hull rays", [](LightProbes& p) { p.GetWritableData().m_Tetrahedralization.m_HullRays.resize_initialized(3); }},
        {"coefficients", [](LightProbes& p) { p.GetWritableBakedCoefficients().resize_initialized(2); }},
        {"occlusion", [](LightProbes& p) { p.GetWritableBakedLightOcclusion().resize_initialized(5); }},
        {"probe set", [](LightProbes& p) { p.GetWritableData().m_ProbeSets[0].m_Size += 1; }},
    };
    for (const auto& entry : cases)
    {
        ProbesView view;
        // The message quotes the name, and the object that is read is never named here, so the
        // name has to come from the bytes.
        view.manager->SetName("Probes");
        FillGridProbes(*view.manager, 1, 1, 1);
        entry.alter(*view.manager);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(view, bytes));
        TypeTree tree;
        GenerateTypeTree(view, tree);
        // The check has to run after both kinds of read, the plain one and the one that converts
        // by type tree.
        for (bool converting : {false, true})
        {
            ProbesView read;
            // A new capture for each read keeps the message of one read from counting for the
            // next. It has to exist before the read starts.
            LogCapture log;
            if (converting)
                ASSERT_TRUE(ReadFromBytesConverting(read, tree, bytes));
            else
                ASSERT_TRUE(ReadFromBytes(read, bytes));
            const bool consistent = std::strcmp(entry.name, "consistent") == 0;
            EXPECT_EQ(log.Contains("LightProbes 'Probes' has inconsistent data and is ignored."), !consistent) << entry.name;
            // One bad part empties the whole object: positions, cells and coefficients go
            // together, even where only a single neighbour index was wrong.
            EXPECT_EQ(read.manager->GetData().GetPositionCount() == 0, !consistent) << entry.name;
            EXPECT_EQ(read.manager->GetData().GetTetrahedronCount() == 0, !consistent) << entry.name;
            EXPECT_EQ(read.manager->GetBakedCoefficients().empty(), !consistent) << entry.name;
        }
    }
}

// The lightmap settings answer whether their light probes have positions and tetrahedra.
TEST_F(LightProbesTest, LightmapSettingsTellProbesAndTetrahedra)
{
    LightmapSettings& settings = *Make<LightmapSettings>();
    LightProbes& empty = *Make<LightProbes>();
    LightProbes& loose = *Make<LightProbes>();
    // One position without any cells separates the two questions: the settings have probes to
    // offer but no mesh to walk through.
    loose.GetWritableData().m_Positions.push_back(Vector3f(0, 0, 0));
    LightProbes& grid = *Make<LightProbes>();
    FillGridProbes(grid, 1, 1, 1);
    // Resolving and having probes are separate columns because an empty LightProbes object is
    // found by its reference yet has nothing to offer. The id of the settings themselves is valid
    // but belongs to another class, so it must give null.
    const struct
    {
        const char* name;
        int32_t reference;
        bool resolves, probes, tetrahedra;
    } rows[] = {
        {"no reference", 0, false, false, false},
        {"an object of another class", settings.GetInstanceID(), false, false, false},
        {"empty probes", empty.GetInstanceID(), true, false, false},
        {"a probe without a mesh", loose.GetInstanceID(), true, true, false},
        {"a grid of probes", grid.GetInstanceID(), true, true, true},
    };
    for (const auto& row : rows)
    {
        settings.SetLightProbesInstanceID(row.reference);
        EXPECT_EQ(settings.GetLightProbes() != nullptr, row.resolves) << row.name;
        EXPECT_EQ(settings.HasLightProbes(), row.probes) << row.name;
        EXPECT_EQ(settings.HasLightProbeTetrahedra(), row.tetrahedra) << row.name;
    }
}

TEST_F(LightProbesTest, TheSceneProbesComeFromTheLightmapSettingsReference)
{
    LightingServices& services = GetLightingLibraryServices();
    // Null is the answer in two stages: first without a settings manager, then with one that
    // refers to no probes. Callers of both functions must be ready for it.
    EXPECT_EQ(GetSceneLightProbes(), nullptr) << "no lightmap settings";
    EXPECT_EQ(services.GetLightProbeData(), nullptr);

    LightProbes& probes = *Make<LightProbes>();
    FillGridProbes(probes, 1, 1, 1);
    LightmapSettings& settings = *Make<LightmapSettings>();
    SetGameManagerByIndex(kLightmapSettingsIndex, &settings);
    EXPECT_EQ(GetSceneLightProbes(), nullptr) << "no reference";
    settings.SetLightProbesInstanceID(probes.GetInstanceID());
    ASSERT_EQ(GetSceneLightProbes(), &probes);

    const LightProbeData* view = services.GetLightProbeData();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hasPositions);
    EXPECT_EQ(view->tetrahedronCount, probes.GetData().GetTetrahedronCount());
    // A single cube has 8 corner probes. The channel below is the one FillGridProbes gave to the
    // first slot of probe 0.
    EXPECT_EQ(view->bakedCount, 8);
    EXPECT_EQ(view->occlusion[0].channel[0], 1);

    // Probe modes: probe-lit nodes blend baked and real-time probes, lightmapped ones none,
    // nodes that use no probes the ambient probe.
    // Further LOD levels (mask above 1) of probe-lit nodes take probes when the flag asks.
    const struct
    {
        uint32_t usage;
        uint16_t lightmapIndex;
        uint16_t realtimeIndex;
        uint8_t lodMask;
        bool flag;
        int32_t mode;
    } modes[] = {
        {kLightProbeUsageBlendProbes, 0xFFFF, 0xFFFF, 0, false, 6},
        {kLightProbeUsageBlendProbes, 0, 0xFFFF, 0, true, 0},
        {0, 0xFFFF, 0xFFFF, 0, false, 1},
        {kLightProbeUsageBlendProbes, 0xFFFF, 0, 0, false, 0},
        {kLightProbeUsageBlendProbes, 0, 0xFFFF, 2, true, 4},
        {kLightProbeUsageBlendProbes, 0xFFFE, 0xFFFF, 2, true, 6},
        {kLightProbeUsageBlendProbes, 0, 0xFFFF, 2, false, 0},
        {kLightProbeUsageBlendProbes, 0, 0xFFFF, 1, true, 0},
        {0, 0, 0xFFFF, 2, true, 0},
    };
    for (const auto& row : modes)
    {
        RenderNode node;
        // The usage is one field within the packed settings and must be shifted into place. The
        // remaining bits are zero here.
        node.packedSettings = row.usage << kRendererLightProbeUsageShift;
        node.lightmapIndex = row.lightmapIndex;
        node.realtimeLightmapIndex = row.realtimeIndex;
        node.lodMask = row.lodMask;
        EXPECT_EQ(services.GetNodeProbeMode(node, row.flag), row.mode)
            << row.usage << " " << row.lightmapIndex << " " << int(row.lodMask) << " " << row.flag;
    }

    // A change of the probes is seen at the next look.
    const dynamic_array<SphericalHarmonicsL2> realtime(8, kMemTest);
    probes.AttachRealtimeCoefficients(&realtime);
    // The view is fetched anew after the change instead of reading the pointer taken earlier.
    EXPECT_EQ(services.GetLightProbeData()->realtimeCount, 8);
}

// ---- The walk

class ProbeWalkTest : public testing::Test
{
protected:
    // Two cubes along each axis give 27 probes, from 0 to 2 in x, y and z. Points beyond that
    // range can only lie in outer cells.
    void SetUp() override { ASSERT_TRUE(probetest::MakeGridProbes(2, 2, 2, 1.0f, m_Data)); }

    // The point the weights give back in the cell (outer cells: on the swept triangle).
    Vector3f Reconstruct(int32_t index, const float w[4], float t) const
    {
        const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(index)];
        Vector3f p(0, 0, 0);
        // A negative fourth index marks an outer cell, which has three probes and no fourth to
        // look up. Reading a position with it would go out of bounds.
        for (int k = 0; k < (cell.indices[3] < 0 ? 3 : 4); ++k)
        {
            Vector3f q = m_Data.m_Positions[size_t(cell.indices[k])];
            // Rays are looked up by probe index, not by corner of the cell, so neighbouring outer
            // cells share the ray at a common probe. Each corner moves t along its ray before the
            // weights apply.
            if (cell.indices[3] < 0)
                q = q + m_Data.m_Tetrahedralization.m_HullRays[size_t(cell.indices[k])] * t;
            p = p + q * w[k];
        }
        return p;
    }

    LightProbeSetData m_Data;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ProbeWalkTest, WalksToTheCellThatHoldsThePoint)
{
    const int32_t n = m_Data.GetTetrahedronCount();
    // The outer count comes from 6 sides with 2 * 2 squares each, 24 squares, and two triangles
    // per square. Together with 8 cubes of 6 cells that makes 96.
    ASSERT_EQ(n, 8 * 6 + 24 * 2) << "48 inner cells, two outer cells per outer grid square";
    // Cells 0 and 1 (the first cube's splits along x-y-z and x-z-y) share the face through
    // probes (0,0,0), (1,0,0) and (1,1,1); (0.75, 0.25, 0.25) lies on it.
    const Vector3f onFace(0.75f, 0.25f, 0.25f);
    // A zero weight counts as inside, so a point on a shared face stays in whichever of the two
    // cells the walk starts from. A start outside 0 to n - 1 falls back to cell 0.
    const struct
    {
        const char* name;
        Vector3f point;
        int32_t start;
        int32_t expectedCell; // -1: any inner cell, -2: any outer cell
    } cases[] = {
        {"shared face from cell 0", onFace, 0, 0},
        {"shared face from cell 1", onFace, 1, 1},
        {"start -1 starts at cell 0", onFace, -1, 0},
        {"start n starts at cell 0", onFace, n, 0},
        {"inside, started far away", Vector3f(1.6f, 1.3f, 1.1f), 0, -1},
        {"inside, started in an outer cell", Vector3f(0.4f, 1.7f, 0.2f), n - 1, -1},
        {"outside, beyond x", Vector3f(3.5f, 1.0f, 1.2f), 0, -2},
        {"outside, below a corner", Vector3f(-1.0f, -0.5f, -2.0f), 17, -2},
    };
    for (const auto& entry : cases)
    {
        // The index is both input and output: it goes in as the starting cell and comes back as
        // the cell found. The copy keeps the table unchanged.
        int32_t index = entry.start;
        float w[4];
        float t = 0.0f;
        m_Data.FindTetrahedron(entry.point, index, w, t);
        // These checks are ASSERTs because the index is used on the cell array next, where a bad
        // one would read out of bounds.
        ASSERT_GE(index, 0) << entry.name;
        ASSERT_LT(index, n) << entry.name;
        const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(index)];
        if (entry.expectedCell >= 0)
        {
            EXPECT_EQ(index, entry.expectedCell) << entry.name;
        }
        if (entry.expectedCell == -1)
        {
            EXPECT_GE(cell.indices[3], 0) << entry.name;
        }
        if (entry.expectedCell == -2)
        {
            EXPECT_LT(cell.indices[3], 0) << entry.name;
            EXPECT_EQ(w[3], 0.0f) << entry.name;
            EXPECT_GT(t, 0.0f) << entry.name;
        }
        // Inner cells must give weights of zero or more, because a negative one means the walk
        // should have gone on. Outer weights are measured on the swept triangle and may fall just
        // below zero by rounding.
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(w[k], entry.expectedCell == -2 ? -1e-5f : 0.0f) << entry.name << " weight " << k;
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f) << entry.name;
        // The round trip ties weights, cell and t together: a wrong cell or t would put the point
        // elsewhere even if the weights add up to 1.
        ExpectNear(Reconstruct(index, w, t), entry.point, 1e-4f);
    }
    // On the face the weight of the vertex across from it is zero.
    int32_t index = 0;
    float w[4], t;
    m_Data.FindTetrahedron(onFace, index, w, t);
    // Cell 0 runs through (0,0,0), (1,0,0), (1,1,0) and (1,1,1). The point is 0.25 of the first,
    // 0.5 of the second and 0.25 of the last, which leaves nothing for (1,1,0) in slot 2.
    EXPECT_EQ(w[2], 0.0f);
}

TEST_F(ProbeWalkTest, AnOuterCellSendsInnerPointsInward)
{
    const int32_t n = m_Data.GetTetrahedronCount();
    const int32_t outer = n - 1;
    const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(outer)];
    ASSERT_LT(cell.indices[3], 0);
    float w[4], t;
    // The point is the middle of the grid, on the inner side of the hull triangle. For such a
    // point the weights are a signal and not a blend: they sum to -1 and must not be used to mix
    // probes.
    m_Data.GetCellWeights(outer, Vector3f(1.0f, 1.0f, 1.0f), w, t);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], -1.0f);
    // The meaning of t depends on the outcome. It is the distance along the rays only when the
    // point lies outside; here it is the negative result of the side test.
    EXPECT_LT(t, 0.0f) << "t holds the side test";
    int32_t index = outer;
    m_Data.FindTetrahedron(Vector3f(1.0f, 1.0f, 1.0f), index, w, t);
    EXPECT_GE(m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(index)].indices[3], 0);
}

// Hand-made cells that the data builder would not make.
struct HandMesh
{
    HandMesh()
    {
        data.m_Positions.push_back(Vector3f(0, 0, 0));
        data.m_Positions.push_back(Vector3f(1, 0, 0));
        data.m_Positions.push_back(Vector3f(0, 1, 0));
        data.m_Positions.push_back(Vector3f(0, 0, 1));
        data.m_Tetrahedralization.m_HullRays.resize_initialized(4);
        // With equal rays the swept triangle only shifts along z and never changes shape, so
        // weights in x and y don't depend on t.
        for (Vector3f& ray : data.m_Tetrahedralization.m_HullRays)
            ray = Vector3f(0, 0, 1);
        data.m_Tetrahedralization.m_Tetrahedra.resize_initialized(4);
        for (Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
        {
            for (int k = 0; k < 4; ++k)
                cell.indices[k] = k;
            // The tests set only a few entries and count on the rest being zero. Any other start
            // value would leak into the weights they compare.
            cell.matrix = Matrix3x4f();
        }
    }
    Tetrahedron& Cell(int i) { return data.m_Tetrahedralization.m_Tetrahedra[size_t(i)]; }
    LightProbeSetData data;
};

// Each cell sends the walk to the other, so without a stop it would bounce 0, 1, 0, 1 for good.
// The walk ends in cell 0 and still returns its negative weight, so callers can't take weights of
// zero or more for granted on broken meshes.
TEST(ProbeWalkCells, DegenerateCellsStopAfterTheSecondVisit)
{
    HandMesh mesh;
    // Both cells give the point a negative first weight and point at each other.
    for (int i = 0; i < 2; ++i)
    {
        mesh.Cell(i).matrix.Get(0, 0) = -1.0f;
        for (int k = 0; k < 4; ++k)
            mesh.Cell(i).neighbors[k] = 1 - i;
    }
    int32_t index = 0;
    float w[4], t;
    mesh.data.FindTetrahedron(Vector3f(1.0f, 0.0f, -1.0f), index, w, t);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(w[0], -1.0f);
    // The fourth weight is what the first three leave of 1: 1 - (-1 + 0 + 0) = 2.
    EXPECT_EQ(w[3], 2.0f);
}

TEST(ProbeWalkCells, TheRayParameterIsTheChosenRootOfTheCellsPolynomial)
{
    // The triangle of the hand mesh swept along +z: t is the height of the triangle through
    // the point, and the weights stay those of the point's projection.
    const struct
    {
        const char* name;
        int32_t marker;
        float a, b, c;
        float t;
    } cases[] = {
        {"cubic, roots -1, 1, 2: the smallest non-negative", -1, -2.0f, -1.0f, 2.0f, 1.0f},
        {"cubic, roots -1, -2, -3: the largest", -1, 6.0f, 11.0f, 6.0f, -1.0f},
        {"cubic, one real root 2", -1, 0.0f, 0.0f, -8.0f, 2.0f},
        {"cubic, one real root -2", -1, 0.0f, 1.0f, 10.0f, -2.0f},
        {"cubic, a triple root 1", -1, -3.0f, 3.0f, -1.0f, 1.0f},
        {"quadratic, roots 1 and 2", -2, 1.0f, -3.0f, 2.0f, 2.0f},
        {"quadratic without real roots", -2, 1.0f, 0.0f, 1.0f, 0.0f},
        {"quadratic, a leading coefficient below 1e-5", -2, 0.0f, 2.0f, -4.0f, 2.0f},
        {"quadratic opening downwards", -2, -1.0f, 0.0f, 4.0f, -2.0f},
        // Degenerate polynomials give the hull triangle itself.
        {"quadratic with |a| and |b| tiny", -2, 5e-6f, -5e-6f, 3.0f, 0.0f},
        {"cubic whose single root meets s = 0", -1, 0.0f, 0.0f, 2.0f, 0.0f},
    };
    for (const auto& entry : cases)
    {
        HandMesh mesh;
        Tetrahedron& cell = mesh.Cell(0);
        cell.indices[0] = 0;
        cell.indices[1] = 2;
        cell.indices[2] = 1;
        // The marker sits in the fourth index, so the same negative value that marks an outer cell
        // also tells the degree of its polynomial.
        cell.indices[3] = entry.marker;
        // In an outer cell the last matrix column holds the coefficients, from a in row 0 to c in
        // row 2.
        cell.matrix.Get(0, 3) = entry.a;
        cell.matrix.Get(1, 3) = entry.b;
        cell.matrix.Get(2, 3) = entry.c;
        // The start value is one that no row expects. Several rows expect 0, so starting at 0
        // would hide a t that was never written.
        float w[4], t = -100.0f;
        mesh.data.GetCellWeights(0, Vector3f(0.25f, 0.25f, 2.0f), w, t);
        EXPECT_NEAR(t, entry.t, 1e-4f) << entry.name;
        // The weights are 1 - 0.25 - 0.25 = 0.5 and twice 0.25, the same in every row, since the
        // rays are parallel and only t varies.
        EXPECT_NEAR(w[0], 0.5f, 1e-5f) << entry.name;
        EXPECT_NEAR(w[1], 0.25f, 1e-5f) << entry.name;
        EXPECT_NEAR(w[2], 0.25f, 1e-5f) << entry.name;
        EXPECT_EQ(w[3], 0.0f) << entry.name;
    }
}

TEST(ProbeWalkCells, TriangleBarycentricDropsTheLargestNormalAxis)
{
    // The triangle lies in the x-y plane, so z of the point is ignored, be it 5 or -3. Points
    // outside are not clamped: for x = 3 on an edge of length 2 the weights are 1.5 for b and -0.5
    // for a.
    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    const struct
    {
        Vector3f p;
        Vector3f expected;
    } cases[] = {
        {Vector3f(0, 0, 5), Vector3f(1, 0, 0)},
        {Vector3f(1, 1, -3), Vector3f(0, 0.5f, 0.5f)},
        {Vector3f(3, 0, 0), Vector3f(-0.5f, 1.5f, 0)},
    };
    for (const auto& entry : cases)
        ExpectNear(TriangleBarycentric(a, b, c, entry.p), entry.expected, 1e-6f);
    // Triangles in the x-z and y-z planes.
    ExpectNear(TriangleBarycentric(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0.25f, 7, 0.5f)),
               Vector3f(0.25f, 0.25f, 0.5f), 1e-6f);
    // The normal points along x here, so the -2 has no effect, just as the 7 in y had none above.
    // The weights of b and c are then simply y and z.
    ExpectNear(TriangleBarycentric(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(-2, 0.5f, 0.25f)),
               Vector3f(0.25f, 0.5f, 0.25f), 1e-6f);
}

TEST_F(LightProbesTest, ProbeLightingAtACentroidIsTheMeanOfItsProbes)
{
    LightProbes& probes = *Make<LightProbes>();
    FillGridProbes(probes, 2, 2, 2);
    // The probes were filled by direct writes to their data, so the change is announced by hand
    // before the view is taken.
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
    const LightProbeData* view = GetLightProbeView(&probes);
    ASSERT_NE(view, nullptr);
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    context.Init(view, ambient, 1.0f);
    const LightProbeSetData& data = probes.GetData();
    // These have to be inner cells, since the loop below uses the fourth index as a probe. In an
    // outer cell it is negative.
    for (int32_t cellIndex : {0, 13, 47})
    {
        const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[size_t(cellIndex)];
        // Cell 0 has its centroid at (0.75, 0.5, 0.25). A centroid lies strictly inside its cell,
        // so no neighbour could be returned in its place and the index can be compared exactly.
        Vector3f centroid(0, 0, 0);
        SphericalHarmonicsL2 mean;
        for (int k = 0; k < 4; ++k)
        {
            centroid = centroid + data.m_Positions[size_t(cell.indices[k])] * 0.25f;
            mean.AddWeighted(probes.GetBakedCoefficients()[size_t(cell.indices[k])], 0.25f);
        }
        const float at[3] = {centroid.x, centroid.y, centroid.z};
        LightProbeSamplingCoordinates coordinates;
        ASSERT_TRUE(context.FindTetrahedron(at, 0, coordinates));
        EXPECT_EQ(coordinates.tetrahedronIndex, cellIndex);
        SphericalHarmonicsL2 blended;
        context.InterpolateSH(coordinates, kProbeModeBaked, blended);
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(blended.sh[i], mean.sh[i], 1e-4f) << "cell " << cellIndex << " coefficient " << i;
    }
    // The probe with occlusion weighs in by its weight.
    float occlusion[4];
    LightProbeSamplingCoordinates atProbe;
    const float corner[3] = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(context.FindTetrahedron(corner, 0, atProbe));
    context.InterpolateOcclusion(atProbe, occlusion);
    // At the corner probe 0 has the whole weight, so its 0.25 arrives undiluted. It was stored in
    // slot 0 with channel 1 and comes out at index 1, which shows that the result is ordered by
    // mask channel and not by slot.
    EXPECT_NEAR(occlusion[1], 0.25f, 1e-5f);
}
} // namespace
