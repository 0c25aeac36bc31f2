// The type-tree nodes of script fields: names, types, sizes, meta flags and align marks.
#include "ScriptFieldTestSupport.h"

#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The index must belong to a node that was found. A negative one turns into a huge size_t here and
// would read far outside the node array, as nothing checks it.
const TypeTreeNode& NodeAt(const TypeTree& tree, int index) { return tree.m_Nodes[size_t(index)]; }

// The component's script fields as a tree whose builder records offsets inside the instance.
TypeTree TreeWithInstanceOffsets(MonoBehaviour& behaviour)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    TypeTree tree;
    TransferTypeTreeBuilder builder(tree, 0);
    // The builder has to know where the instance lies before any field is declared. An address
    // inside this range is recorded as its distance from the instance's start with the top bit
    // set, so a field 24 bytes in is stored as 0x80000018.
    builder.SetSecondObjectRange(instance, ScriptingClassGetInstanceSize(behaviour.GetClass()));
    // The fields are transferred between this call and EndTransfer, so they become children of one
    // root node.
    builder.BeginTransfer("Base", "ScriptFields", nullptr, 0);
    TransferScriptFields(builder, instance, behaviour.GetClass(), behaviour.GetScriptCache());
    builder.EndTransfer();
    return tree;
}

// The offset the builder recorded for a node, or -1.
int32_t RecordedOffset(const TypeTree& tree, int index)
{
    // The sign is tested before the cast, since a negative index would otherwise become a large
    // positive one. A node that was not found and a node without an offset both give -1, so a
    // caller that must tell them apart has to check the index itself.
    return index >= 0 && size_t(index) < tree.m_ByteOffsets.size() ? tree.m_ByteOffsets[size_t(index)] : -1;
}
} // namespace

TEST(ScriptFieldTypeTree, NodesCarryTheirTypesFlagsSizesAndAlignMarks)
{
    MonoBehaviour* behaviour = NewScriptComponent("ShapesScript");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    const struct
    {
        const char* field;
        const char* type;
        // A row with 0 passes whatever flags the node has: it means that no flag is checked, not
        // that none is set.
        uint32_t flags;       // must be set
        // -1 stands for a size that is not fixed, as with a list or a class that holds vectors.
        // The fixed ones are sums of their children: 12 is a 4-byte file id plus an 8-byte path
        // id, 64 is sixteen 4-byte floats.
        int32_t size;
        bool aligned;
    } cases[] = {
        {"flag", "UInt8", 0x100, 1, true},
        {"letter", "UInt16", 0x2000000, 2, true},
        {"enemy", "PPtr<$Enemy>", 0, 12, false},
        {"items", "Item", 0, -1, false},
        {"buffers", "Buffers", 0, -1, false},
        {"matrix", "Matrix4x4f", 0, 64, false},
    };
    for (const auto& c : cases)
    {
        const int index = FindNode(tree, c.field);
        ASSERT_GE(index, 0) << c.field;
        const TypeTreeNode& node = NodeAt(tree, index);
        EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), c.type) << c.field;
        EXPECT_EQ(node.m_MetaFlag & c.flags, c.flags) << c.field;
        EXPECT_EQ(node.m_ByteSize, c.size) << c.field;
        // The align mark is compared both ways, so a mark that is set where it should not be fails
        // as well as a missing one.
        EXPECT_EQ((node.m_MetaFlag & kMetaAlignAfter) != 0, c.aligned) << c.field;
    }
    // A reference's two fields carry 0x800001.
    const int enemy = FindNode(tree, "enemy");
    // Each string is the depth below the starting node, the type and the name, with a trailing "A"
    // where the node carries the align mark.
    EXPECT_EQ(Subtree(tree, enemy), (std::vector<std::string>{"0 PPtr<$Enemy> enemy", "1 int m_FileID", "1 SInt64 m_PathID"}));
    // The whole flag word is compared here, unlike the masked check in the table, so an extra bit
    // on either child fails too.
    EXPECT_EQ(NodeAt(tree, enemy + 1).m_MetaFlag, 0x800001u);
    EXPECT_EQ(NodeAt(tree, enemy + 2).m_MetaFlag, 0x800001u);
    // A list of a Serializable class is typed with the class's name, not "vector".
    EXPECT_EQ(Subtree(tree, FindNode(tree, "items")),
              (std::vector<std::string>{"0 Item items", "1 Array Array", "2 int size", "2 Item data", "3 int value",
                                        "3 string label", "4 Array Array A", "5 int size", "5 char data"}));
    // Fixed buffers are vectors of their element type with 0x8000000; a 1-byte element aligns
    // the vector too.
    const int ints = FindNode(tree, "ints", 2);
    const int bytes = FindNode(tree, "bytes", 2);
    EXPECT_EQ(Subtree(tree, ints), (std::vector<std::string>{"0 vector ints", "1 Array Array A", "2 int size", "2 int data"}));
    EXPECT_EQ(Subtree(tree, bytes),
              (std::vector<std::string>{"0 vector bytes A", "1 Array Array A", "2 int size", "2 UInt8 data"}));
    EXPECT_NE(NodeAt(tree, ints).m_MetaFlag & 0x8000000u, 0u);
    EXPECT_NE(NodeAt(tree, bytes).m_MetaFlag & 0x8000000u, 0u);
    DestroySingleObject(behaviour);
}

TEST(ScriptFieldTypeTree, EveryEntryTypeHasItsForm)
{
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    const TypeTree tree = ScriptFieldTree(*behaviour);
    const struct
    {
        const char* field;
        std::vector<std::string> nodes;
    } cases[] = {
        {"color", {"0 ColorRGBA color", "1 float r", "1 float g", "1 float b", "1 float a"}},
        {"color32", {"0 ColorRGBA color32", "1 unsigned int rgba"}},
        {"rect", {"0 Rectf rect", "1 float x", "1 float y", "1 float width", "1 float height"}},
        {"v3i", {"0 int3_storage v3i", "1 int x", "1 int y", "1 int z"}},
        {"bounds", {"0 AABB bounds", "1 Vector3f m_Center", "2 float x", "2 float y", "2 float z", "1 Vector3f m_Extent",
                    "2 float x", "2 float y", "2 float z"}},
        {"layers", {"0 BitField layers", "1 unsigned int m_Bits"}},
        {"property", {"0 string property", "1 int id A"}},
        {"offset", {"0 RectOffset offset", "1 int m_Left", "1 int m_Right", "1 int m_Top", "1 int m_Bottom"}},
        {"mode", {"0 int mode"}},
        {"text", {"0 string text", "1 Array Array A", "2 int size", "2 char data"}},
        {"shorts", {"0 vector shorts A", "1 Array Array A", "2 int size", "2 SInt16 data"}},
        {"enemies", {"0 vector enemies", "1 Array Array", "2 int size", "2 PPtr<$Enemy> data", "3 int m_FileID",
                     "3 SInt64 m_PathID"}},
        {"properties", {"0 vector properties", "1 Array Array A", "2 int size", "2 string data", "3 int id A"}},
        {"inner", {"0 Inner inner", "1 int a", "1 float b"}},
        {"inners", {"0 Inner inners", "1 Array Array", "2 int size", "2 Inner data", "3 int a", "3 float b"}},
    };
    // The lists are compared whole, so a missing, extra or reordered child fails, not just a wrong
    // name. Note the two forms of an array in the table: references, primitives and property names
    // sit under "vector", while an array of a serializable struct takes the struct's own name.
    for (const auto& c : cases)
        EXPECT_EQ(Subtree(tree, FindNode(tree, c.field)), c.nodes) << c.field;
    // Both colours are typed "ColorRGBA" although one holds four floats and the other a single
    // packed integer. The version, 1 against 2, is what tells the two layouts apart.
    const TypeTreeNode& color = NodeAt(tree, FindNode(tree, "color"));
    const TypeTreeNode& color32 = NodeAt(tree, FindNode(tree, "color32"));
    EXPECT_NE(color.m_MetaFlag & kMetaVectorValue, 0u);
    EXPECT_EQ(color.m_Version, 1);
    EXPECT_EQ(color32.m_Version, 2);
    // Four floats alone do not make a vector value: the rectangle has as many as the colour but
    // lacks the flag.
    EXPECT_EQ(NodeAt(tree, FindNode(tree, "rect")).m_MetaFlag & kMetaVectorValue, 0u);
    // Nodes are stored parent first, so the index after "layers" is its first child, m_Bits.
    EXPECT_EQ(NodeAt(tree, FindNode(tree, "layers") + 1).m_MetaFlag, 0x400001u);
    EXPECT_STREQ(tree.GetString(NodeAt(tree, FindNode(tree, "curve")).m_TypeStrOffset), "AnimationCurve");
    EXPECT_STREQ(tree.GetString(NodeAt(tree, FindNode(tree, "gradient")).m_TypeStrOffset), "Gradient");
    DestroySingleObject(behaviour);
}

// With the nodes in row order, element (row, column) is node matrix + 1 + row * 4 + column, while
// its float in the struct is number column * 4 + row. The two orders agree only on the diagonal,
// so the test looks at two elements off it.
TEST(ScriptFieldTypeTree, MatrixNodesRunRowByRowOverAColumnMajorStruct)
{
    MonoBehaviour* behaviour = NewScriptComponent("MatrixScript");
    ScriptingObjectPtr instance = behaviour->GetInstance();
    const TypeTree tree = TreeWithInstanceOffsets(*behaviour);
    const int matrix = FindNode(tree, "matrix");
    ASSERT_GE(matrix, 0);
    const int32_t fieldOffset = int32_t(InstanceFieldAddress(*behaviour, "matrix") - ScriptingObjectBytes(instance));
    // The matrix node is followed by its sixteen elements, so index matrix + 16 has to exist
    // before the offsets below are read.
    ASSERT_GT(tree.m_ByteOffsets.size(), size_t(matrix + 16));
    // "e01" (row 0, column 1) is the second node and the fifth float of the struct.
    EXPECT_STREQ(tree.GetString(tree.m_Nodes[size_t(matrix + 2)].m_NameStrOffset), "e01");
    EXPECT_EQ(uint32_t(tree.m_ByteOffsets[size_t(matrix + 2)]), 0x80000000u | uint32_t(fieldOffset + 4 * 4));
    // Row 1, column 0 is node 1 + 4 + 0 = 5 but float 0 * 4 + 1 = 1, which puts it 4 bytes into
    // the field.
    EXPECT_EQ(uint32_t(tree.m_ByteOffsets[size_t(matrix + 5)]), 0x80000000u | uint32_t(fieldOffset + 1 * 4)) << "e10";
    DestroySingleObject(behaviour);
}

// Primitives and the values with children are declared at their place in the instance, so
// their offsets are recorded; strings, references, nested values, wrapped values and arrays
// are declared on temporaries and have none.
TEST(ScriptFieldTypeTree, OnlyValuesDeclaredInPlaceRecordTheirOffsets)
{
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    const TypeTree tree = TreeWithInstanceOffsets(*behaviour);
    char* base = ScriptingObjectBytes(behaviour->GetInstance());
    const struct
    {
        const char* field;
        bool firstChild;      // the node's first child instead of the node
        const char* placedAt; // the field whose offset is recorded, null for none
    } cases[] = {
        {"intValue", false, "intValue"}, {"flag", false, "flag"},   {"v3", false, "v3"},     {"layers", false, "layers"},
        {"bounds", true, "bounds"},      {"inner", false, nullptr}, {"inner", true, "inner"}, {"enemy", false, nullptr},
        {"text", false, nullptr},        {"curve", false, nullptr}, {"ints", false, nullptr}, {"item", false, nullptr},
        {"style", false, nullptr},
    };
    for (const auto& c : cases)
    {
        const int node = FindNode(tree, c.field);
        // Without this check a misspelt or missing field would pass in the rows that expect no
        // offset, because RecordedOffset gives -1 for it as well.
        ASSERT_GE(node, 0) << c.field;
        // A placed offset also turns negative through its top bit, but it would equal -1 only at
        // 0x7FFFFFFF bytes into the instance, so the two outcomes cannot be mixed up.
        const int32_t expected =
            c.placedAt != nullptr ? int32_t(0x80000000u | uint32_t(InstanceFieldAddress(*behaviour, c.placedAt) - base)) : -1;
        // The first child starts where its parent's value starts. That is why "inner" has no
        // offset of its own while its child "a" is expected at the address of the field "inner".
        EXPECT_EQ(RecordedOffset(tree, c.firstChild ? node + 1 : node), expected) << c.field << (c.firstChild ? " first child" : "");
    }
    DestroySingleObject(behaviour);
}
