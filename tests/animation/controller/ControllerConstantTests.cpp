/*
 * Checks that controller constants survive being written to bytes and read back, through two
 * readers: the plain stream reader, which expects the current layout, and the converting reader,
 * which follows a type tree describing the bytes. Most tests build records in a chained allocator,
 * write them and compare the values or bytes that return. The upgrade tests write through records
 * that report the real type's name but transfer an older set of fields, so the tree generated from
 * them describes an old layout. The fixture registers the conversions before each test, because
 * reads of renamed fields look them up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/AvatarConstant.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/FieldRenameChecks.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
class ControllerConstantTest : public testing::Test
{
protected:
    // gtest calls this before each test, so within one process the three registrations run many
    // times and have to tolerate being repeated.
    void SetUp() override
    {
        // What the Animator's class initialisation registers.
        RegisterControllerConstantConversions();
        RegisterAvatarConstantConversions();
        RegisterStateConstantConversions();
    }
    // Backs the arrays and records behind the OffsetPtr fields. Each test gets a new fixture and
    // with it a new allocator, and records local to a test body are gone before the allocator is.
    memory::ChainedAllocator m_Allocator{4096, kMemAnimation};
};

// Old layouts of the records, written by the same transfer back ends: each says it is the
// record and carries the fields of an older version.
int gOldStateVersion = 2;
// Both globals are read inside OldStateConstant::Transfer, which runs once to generate the tree
// and again to write the bytes. They must not change between the two runs, or the tree would no
// longer describe the bytes.
bool gOldStateHasIndexArray = true;

// Inherits the current fields, so only the old ones are declared here. Its GetTypeString and
// Transfer hide the inherited ones, which works because the templates are instantiated with this
// type; passing it as a StateConstant& would transfer the current layout instead.
struct OldStateConstant : StateConstant
{
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray");
        // When the flag is false, neither the tree nor the bytes mention this array, and the
        // converting read has to produce the indices itself.
        if (gOldStateHasIndexArray)
            TransferBlobArray(transfer, m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexArray");
        TransferBlobArray(transfer, m_BlendTreeConstantArray, m_BlendTreeConstantCount, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        // Goes out under the old field name, so the value reaches m_PathID only through the
        // registered rename.
        transfer.Transfer(m_PathID, "m_ID");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        TransferBlobArray(transfer, m_LeafInfoArray, m_LeafInfoCount, "m_LeafInfoArray");
        transfer.SetVersion(gOldStateVersion);
    }
};

// In version 1 the thresholds sit in the node itself with a count of their own, not in a separate
// Blend1dDataConstant.
struct OldBlendTreeNodeConstant : BlendTreeNodeConstant
{
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BlendType, "m_BlendType");
        TransferBlobArray(transfer, m_ChildIndices, m_ChildCount, "m_ChildIndices");
        TransferBlobArray(transfer, m_ChildThresholdArray, m_ThresholdCount, "m_ChildThresholdArray");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.SetVersion(1);
    }
};

// Only the state machines: no layers, no parameters.
struct ControllerWithoutLayers
{
    static constexpr bool kAllowTypeMismatch = true;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray");
    }
};

// Tree and bytes come from the same value through the same Transfer, so they agree on the layout.
// The result reports the write alone; the tree is filled either way.
template<typename T>
bool WriteWithTree(T& value, memory::Allocator& allocator, TypeTree& tree, std::vector<uint8_t>& bytes)
{
    GenerateTypeTree(value, tree);
    return WriteToBytes(value, bytes, 0, &allocator);
}

// Returns the first node in storage order whose name and type both match, or null. The pointer
// leads into tree.m_Nodes, so it is good only while that vector stays in place, and a caller can
// subtract data() from it to get the index back.
const TypeTreeNode* FindNode(const TypeTree& tree, const char* name, const char* type)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.GetName(), name) == 0 && std::strcmp(it.GetType(), type) == 0)
            return &tree.m_Nodes[i];
    }
    return nullptr;
}

// Gives an empty list when no node has the type. A loop over that list then checks nothing, so
// callers also assert somewhere that the type occurs.
std::vector<const TypeTreeNode*> FindNodesOfType(const TypeTree& tree, const char* type)
{
    std::vector<const TypeTreeNode*> nodes;
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        if (std::strcmp(TypeTreeIterator(&tree, i).GetType(), type) == 0)
            nodes.push_back(&tree.m_Nodes[i]);
    return nodes;
}
} // namespace

TEST_F(ControllerConstantTest, EmptyConstantWritesCountsAndEmptyParameterRecordsAndReadsBackToTheSameBytes)
{
    ControllerConstant empty;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(empty, bytes, 0, &m_Allocator));
    // Layer count, state machine count, the value constant's count, six value counts; the
    // bool array's alignment adds nothing after a count.
    ASSERT_EQ(bytes.size(), 36u);
    // Nine counts of four bytes make the 36, and with nothing to count each of those bytes is
    // zero.
    EXPECT_EQ(bytes, std::vector<uint8_t>(36, 0));
    // The writer gave the null pointers their default records from the allocator.
    ASSERT_FALSE(empty.m_Values.IsNull());
    ASSERT_FALSE(empty.m_DefaultValues.IsNull());
    EXPECT_NE(m_Allocator.GetHead(), nullptr);

    // Both readers have to take the same bytes. The tree comes from a current record, so the
    // converting pass involves no upgrade.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting" : "stream");
        ControllerConstant read;
        TypeTree tree;
        GenerateTypeTree(read, tree);
        ASSERT_TRUE(converting ? ReadFromBytesConverting(read, tree, bytes, 0, kMemDefault, &m_Allocator)
                               : ReadFromBytes(read, bytes, 0, kMemDefault, &m_Allocator));
        EXPECT_EQ(read.m_LayerCount, 0u);
        EXPECT_TRUE(read.m_LayerArray.IsNull());
        // Writing the result again and comparing bytes covers the fields that the two checks above
        // do not name.
        std::vector<uint8_t> again;
        ASSERT_TRUE(WriteToBytes(read, again, 0, &m_Allocator));
        EXPECT_EQ(again, bytes);
    }
}

TEST_F(ControllerConstantTest, PopulatedConstantAndItsRecordsJoinTheConformanceHarness)
{
    ControllerConstant* constant = BuildTwoLayerConstant(m_Allocator);
    // The machine, a layer and the default values also run as roots of their own, so a fault in
    // one of them shows up without the whole constant around it.
    ExpectTransferConformance(*constant, 0, &m_Allocator);
    ExpectTransferConformance(*constant->m_StateMachineArray.Get()[0].Get(), 0, &m_Allocator);
    ExpectTransferConformance(*constant->m_LayerArray.Get()[0].Get(), 0, &m_Allocator);
    ExpectTransferConformance(*constant->m_DefaultValues.Get(), 0, &m_Allocator);

    // The values survive a stream round trip.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(*constant, bytes, 0, &m_Allocator));
    ControllerConstant read;
    ASSERT_TRUE(ReadFromBytes(read, bytes, 0, kMemDefault, &m_Allocator));
    ASSERT_EQ(read.m_LayerCount, 2u);
    // Layer 1 has explicit values for all three fields below, whereas layer 0 leaves its motion
    // set and blending mode at their defaults.
    const LayerConstant& synced = *read.m_LayerArray.Get()[1].Get();
    EXPECT_EQ(synced.m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(synced.m_LayerBlendingMode, 1);
    EXPECT_FLOAT_EQ(synced.m_DefaultWeight, 0.5f);
    // State 1, tree 1, node 0 is the 2D gradient node. Reaching its neighbour lists crosses
    // machine, state, tree, node and 2D data, which makes it the deepest path checked here.
    const StateConstant& run = *read.m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[1].Get();
    const BlendTreeNodeConstant& gradient = *run.m_BlendTreeConstantArray.Get()[1]->m_NodeArray.Get()[0].Get();
    // Two children give 2 * 2 = 4 pair vectors. Entry 1 belongs to the pair (0, 1): from x = -1 to
    // x = 1, so its x is 2.
    ASSERT_EQ(gradient.m_Blend2dData->m_ChildPairVectorCount, 4u);
    EXPECT_EQ(gradient.m_Blend2dData->m_ChildPairVectorArray.Get()[1].x, 2.0f);
    EXPECT_EQ(gradient.m_Blend2dData->m_ChildNeighborListArray.Get()[1].m_NeighborArray.Get()[0], 0u);
    EXPECT_EQ(read.m_DefaultValues->m_BoolValues.Get()[0], true);
    EXPECT_EQ(read.m_Values->m_ValueArray.Get()[2].m_Type, uint32_t(kTriggerType));
}

TEST_F(ControllerConstantTest, TypeTreeCarriesVersionsSizesAndAlignMarks)
{
    ControllerConstant* constant = BuildTwoLayerConstant(m_Allocator);
    TypeTree tree;
    GenerateTypeTree(*constant, tree);
    ASSERT_FALSE(tree.m_Nodes.empty());
    // These are the current versions. The old records above report lower ones, and that difference
    // is what triggers an upgrade, so raising a version in a record means changing the number here
    // too.
    for (const TypeTreeNode* node : FindNodesOfType(tree, "StateConstant"))
        EXPECT_EQ(node->m_Version, 3);
    for (const TypeTreeNode* node : FindNodesOfType(tree, "BlendTreeNodeConstant"))
        EXPECT_EQ(node->m_Version, 2);
    // The loops above would pass on empty lists; these two checks make sure they looked at
    // something.
    EXPECT_FALSE(FindNodesOfType(tree, "StateConstant").empty());
    EXPECT_FALSE(FindNodesOfType(tree, "BlendTreeNodeConstant").empty());

    // Records of fixed layout report their size in bytes, such as 3 * 4 = 12 for float3. Those
    // holding an array or an OffsetPtr report -1, because their length depends on the data.
    const struct
    {
        const char* type;
        int32_t size;
    } sizes[] = {{"HumanPoseMask", 12}, {"SkeletonMaskElement", 8}, {"ConditionConstant", 16}, {"ValueConstant", 12},
                 {"float3", 12}, {"float4", 16}, {"Vector2f", 8}, {"ControllerConstant", -1}, {"LayerConstant", -1},
                 {"StateConstant", -1}, {"ValueArray", -1}, {"SkeletonMask", -1}, {"MotionNeighborList", -1}};
    for (const auto& c : sizes)
    {
        const std::vector<const TypeTreeNode*> nodes = FindNodesOfType(tree, c.type);
        ASSERT_FALSE(nodes.empty()) << c.type;
        for (const TypeTreeNode* node : nodes)
            EXPECT_EQ(node->m_ByteSize, c.size) << c.type;
    }
    // A bool array can end off a four-byte boundary, for example after two elements, so the
    // alignment mark has to be in the tree for a reader to skip the padding. It is expected on the
    // vector node and on its Array child.
    const TypeTreeNode* boolField = FindNode(tree, "m_BoolValues", "vector");
    ASSERT_NE(boolField, nullptr);
    EXPECT_NE(boolField->m_MetaFlag & kMetaAlignAfter, 0u);
    // Pointer subtraction turns the node found by name back into the index an iterator starts
    // from.
    const size_t boolIndex = size_t(boolField - tree.m_Nodes.data());
    const TypeTreeIterator boolArray = TypeTreeIterator(&tree, boolIndex).Children();
    ASSERT_FALSE(boolArray.IsNull());
    EXPECT_STREQ(boolArray.GetName(), "Array");
    EXPECT_NE(boolArray.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Pointers and vectors.
    const TypeTreeNode* values = FindNode(tree, "m_Values", "OffsetPtr");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_MetaFlag, 0u);
    for (const TypeTreeNode* node : FindNodesOfType(tree, "Vector2f"))
        EXPECT_NE(node->m_MetaFlag & kMetaVectorValue, 0u);
    // The cast is part of the field name as the tree stores it, so respelling it in the record's
    // Transfer would change the name that readers match.
    EXPECT_NE(FindNode(tree, "(int&)m_LayerBlendingMode", "int"), nullptr);
}

// Writes the same old state in three variants and checks each upgrade step by its result: the
// cycle offset, the clip remapping and the tree index per motion set.
TEST_F(ControllerConstantTest, OldStateVersionsUpgradeOnConvertingRead)
{
    // The state is written with an offset of 0.75, which version 1 has to lose and version 2 has
    // to keep. The expected indices are alike in all cases, but in the last one they are not in
    // the bytes: the upgrade must derive 0 for the set that has a tree and -1 for the set without
    // one.
    const struct
    {
        const char* name;
        int version;
        bool hasIndexArray;
        float cycleOffset;
        std::vector<int32_t> indices;
    } cases[] = {
        {"version 1: offset dropped, clips remapped", 1, true, 0.0f, {0, -1}},
        {"version 2: clips remapped only", 2, true, 0.75f, {0, -1}},
        {"version 2 without index array: indices of their own", 2, false, 0.75f, {0, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gOldStateVersion = c.version;
        gOldStateHasIndexArray = c.hasIndexArray;
        // Declared before the records of the case, so it is destroyed after them.
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        OldStateConstant old;
        old.m_NameID = 9;
        old.m_PathID = 0xBEEF;
        old.m_CycleOffset = 0.75f;
        // Filled even for the case without an index array; there the flag keeps it out of the
        // transfer.
        Fill(allocator, old.m_BlendTreeConstantIndexArray, old.m_BlendTreeConstantIndexCount, {int32_t(0), int32_t(-1)});
        Array(allocator, old.m_BlendTreeConstantArray, old.m_BlendTreeConstantCount, 1);
        BlendTreeConstant* tree = Element(allocator, old.m_BlendTreeConstantArray, 0);
        Array(allocator, tree->m_NodeArray, tree->m_NodeCount, 3);
        // An inner node has no clip, and the remapping must leave kNoIndex as it is.
        Element(allocator, tree->m_NodeArray, 0)->m_ClipID = kNoIndex;
        // In the old layout a leaf holds an ID, which the upgrade looks up in the table of its
        // motion set. Table 0 is {5, 77} and starts at 10, so 77 at position 1 becomes 10 + 1 = 11
        // and 5 at position 0 becomes 10.
        Leaf(allocator, *tree, 1, 77);
        Leaf(allocator, *tree, 2, 5);
        // Two motion sets: table 0 for set 0 starts at clip 10, table 1 at clip 20.
        LeafInfoConstant* tables = Array(allocator, old.m_LeafInfoArray, old.m_LeafInfoCount, 2);
        Fill(allocator, tables[0].m_IDArray, tables[0].m_Count, {5u, 77u});
        tables[0].m_IndexOffset = 10;
        // Motion set 1 has no tree in this state, so neither 8 nor the offset 20 may influence the
        // clips checked below.
        Fill(allocator, tables[1].m_IDArray, tables[1].m_Count, {8u});
        tables[1].m_IndexOffset = 20;

        TypeTree fileTree;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteWithTree(old, allocator, fileTree, bytes));
        StateConstant state;
        ASSERT_TRUE(ReadFromBytesConverting(state, fileTree, bytes, 0, kMemDefault, &allocator));
        EXPECT_EQ(state.m_PathID, 0xBEEFu) << "m_ID is read as m_PathID";
        EXPECT_EQ(state.m_NameID, 9u);
        EXPECT_FLOAT_EQ(state.m_CycleOffset, c.cycleOffset);
        const BlendTreeConstant& read = *state.m_BlendTreeConstantArray.Get()[0].Get();
        EXPECT_EQ(read.m_NodeArray.Get()[0]->m_ClipID, kNoIndex);
        EXPECT_EQ(read.m_NodeArray.Get()[1]->m_ClipID, 11u);
        EXPECT_EQ(read.m_NodeArray.Get()[2]->m_ClipID, 10u);
        ASSERT_EQ(state.m_BlendTreeConstantIndexCount, 2u);
        ASSERT_FALSE(state.m_BlendTreeConstantIndexArray.IsNull());
        EXPECT_EQ(std::vector<int32_t>(state.m_BlendTreeConstantIndexArray.Get(), state.m_BlendTreeConstantIndexArray.Get() + 2),
                  c.indices);
    }
    // The globals outlive the test, so their initial values are put back for whatever runs next.
    gOldStateVersion = 2;
    gOldStateHasIndexArray = true;
}

// The node is read twice from the same bytes, first with the tree marked version 1 and then
// version 2, to show that the version decides whether 1D data is created.
TEST_F(ControllerConstantTest, OldBlendNodeThresholdsMoveIntoNewOneDimensionalData)
{
    OldBlendTreeNodeConstant old;
    Fill(m_Allocator, old.m_ChildIndices, old.m_ChildCount, {1u, 2u});
    Fill(m_Allocator, old.m_ChildThresholdArray, old.m_ThresholdCount, {-1.0f, 2.5f});
    TypeTree fileTree;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteWithTree(old, m_Allocator, fileTree, bytes));
    EXPECT_EQ(fileTree.m_Nodes[0].m_Version, 1);

    BlendTreeNodeConstant node;
    ASSERT_TRUE(ReadFromBytesConverting(node, fileTree, bytes, 0, kMemDefault, &m_Allocator));
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 2u);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray.Get()[0], -1.0f);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray.Get()[1], 2.5f);
    EXPECT_TRUE(node.m_Blend2dData.IsNull());

    // A current node keeps what it had.
    fileTree.m_Nodes[0].m_Version = 2;
    BlendTreeNodeConstant current;
    ASSERT_TRUE(ReadFromBytesConverting(current, fileTree, bytes, 0, kMemDefault, &m_Allocator));
    EXPECT_TRUE(current.m_Blend1dData.IsNull());
}

// The tree here knows only the state machine array. Fields it does not mention must keep what the
// target held before the read, whether that is a filled array or a null pointer.
TEST_F(ControllerConstantTest, ConvertingReadLeavesAbsentArraysAndPointersAlone)
{
    ControllerWithoutLayers old;
    Array(m_Allocator, old.m_StateMachineArray, old.m_StateMachineCount, 1);
    Element(m_Allocator, old.m_StateMachineArray, 0)->m_DefaultState = 4;
    TypeTree fileTree;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteWithTree(old, m_Allocator, fileTree, bytes));

    ControllerConstant constant;
    // The layer is put in place before the read and its address is compared afterwards, so a read
    // that rebuilt the array with equal contents would fail as well.
    LayerConstant* kept = Array(m_Allocator, constant.m_LayerArray, constant.m_LayerCount, 1) != nullptr
                              ? Element(m_Allocator, constant.m_LayerArray, 0)
                              : nullptr;
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(ReadFromBytesConverting(constant, fileTree, bytes, 0, kMemDefault, &m_Allocator));
    EXPECT_EQ(constant.m_LayerCount, 1u);
    EXPECT_EQ(constant.m_LayerArray.Get()[0].Get(), kept);
    // A write fills null pointers with default records, but a converting read must not do so for a
    // field the tree lacks.
    EXPECT_TRUE(constant.m_Values.IsNull());
    EXPECT_TRUE(constant.m_DefaultValues.IsNull());
    ASSERT_EQ(constant.m_StateMachineCount, 1u);
    EXPECT_EQ(constant.m_StateMachineArray.Get()[0]->m_DefaultState, 4u);
}

TEST_F(ControllerConstantTest, RenamesAreRegisteredOnce)
{
    // Each entry gives the record type, the old field name and the current one.
    ExpectFieldRenamesRegistered({{"StateConstant", "m_ID", "m_PathID"},
                                  {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
                                  {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
                                  {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
                                  {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"}});
}

// The count checks of the stream reader rely on each record's smallest stream form: a
// default record writes exactly that many bytes.
TEST_F(ControllerConstantTest, SmallestStreamFormsMatchDefaultRecords)
{
    // The record is taken by value, so decltype(record) is the plain record type and the size is
    // looked up for the very type being written. A failed ASSERT leaves only the lambda, and the
    // remaining records are still checked.
    auto check = [this](auto record, const char* name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(record, bytes, 0, &m_Allocator)) << name;
        EXPECT_EQ(bytes.size(), BlobElementStreamSize<decltype(record)>::value) << name;
    };
    check(LayerConstant(), "LayerConstant");
    check(TransitionConstant(), "TransitionConstant");
    check(SelectorTransitionConstant(), "SelectorTransitionConstant");
    check(SelectorStateConstant(), "SelectorStateConstant");
    check(BlendTreeNodeConstant(), "BlendTreeNodeConstant");
    check(StateConstant(), "StateConstant");
    check(StateMachineConstant(), "StateMachineConstant");
    check(ConditionConstant(), "ConditionConstant");
    check(HumanPoseMask(), "HumanPoseMask");
    check(SkeletonMaskElement(), "SkeletonMaskElement");
    check(ValueConstant(), "ValueConstant");
    check(BlendTreeConstant(), "BlendTreeConstant");
}
