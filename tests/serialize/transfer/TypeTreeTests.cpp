/*
 * Pins down how a type tree is built, searched, compared, stored and read back. Most tests give a
 * small object to GenerateTypeTree, which runs its Transfer method to produce nodes in depth-first
 * order, and then compare those nodes with rows written out by hand. The storage tests pass such a
 * tree through WriteTypeTree and ReadTypeTree, then damage the bytes and expect a refusal. The
 * last tests drive TransferTypeTreeBuilder directly, where each Begin call needs its End call and
 * Align or SetVersion affects whatever was transferred or opened last. Names are stored as offsets
 * into either the common buffer or the tree's own buffer, so the string tests underpin the others.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/CommonStringBuffer.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
// The nested-form test wants this text logged exactly once per refused tree, so a failure deep in
// the recursion must not be reported again by each level above it.
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";

// One curve field is enough for a tree with nested structs, an array and plain integers: 13 nodes
// with the root. Several tests below address these nodes by fixed position, so a change to the
// field shifts their numbers.
struct CurveHolder
{
    AnimationCurve m_Curve;
    static const char* GetTypeString() { return "CurveHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Curve, "m_Curve"); }
};

// Rows are filled by position, with the name before the type, the reverse of the order used in a
// nested record on disk.
struct NodeRow
{
    int level;
    const char* name;
    const char* type;
    int version;
    int byteSize;
    uint32_t meta;
    int isArray;
};

TEST(CommonStringBuffer, IsTheFixedTableOfTheFormat)
{
    const char* buffer = GetSerializeCommonStringBuffer();
    EXPECT_EQ(1094u, kSerializeCommonStringBufferSize);
    EXPECT_STREQ("AABB", buffer);
    EXPECT_STREQ("int", buffer + 222);
    EXPECT_STREQ("Base", buffer + 55);
    EXPECT_STREQ("BoundsInt", buffer + 1083);
    // "BoundsInt" starts at 1083 and has nine characters, so its terminator is byte 1092. Byte
    // 1093 is the empty string that ends the table.
    EXPECT_EQ('\0', buffer[1093]);
    EXPECT_EQ('\0', buffer[1092]);
    // 104 strings then the final empty one.
    int count = 0;
    // Steps from one string to the next by its length plus the terminator. The bound p + 1 < size
    // stops the walk at 1093, before the final empty string is counted.
    for (size_t p = 0; p + 1 < kSerializeCommonStringBufferSize; p += strlen(buffer + p) + 1)
        ++count;
    EXPECT_EQ(104, count);
    // The temporary std::string has an address of its own, so the lookup can only succeed by
    // comparing text, and it must return the pointer inside the table rather than the argument.
    EXPECT_EQ(buffer + 222, FindSerializeCommonString(std::string("int").c_str()));
    EXPECT_EQ(nullptr, FindSerializeCommonString("Keyframe"));
}

TEST(TypeTree, AddStringUsesCommonOffsetsAndStoresOwnNamesOnce)
{
    TypeTree tree;
    // The top bit marks an offset into the common buffer: 222 is 0xDE, giving 0x800000DE, and 55
    // is 0x37, giving 0x80000037.
    EXPECT_EQ(0x800000DEu, tree.AddString("int"));
    EXPECT_EQ(0x80000037u, tree.AddString("Base"));
    EXPECT_EQ(0x80000000u | 1083u, tree.AddString("BoundsInt"));
    // Names found in the common table take no room in the tree's own buffer.
    EXPECT_TRUE(tree.m_StringBuffer.empty());

    const uint32_t a = tree.AddString("m_Speed");
    const uint32_t b = tree.AddString("m_Other");
    EXPECT_EQ(a, tree.AddString(std::string("m_Speed").c_str()));
    EXPECT_EQ(0u, a);
    // "m_Speed" fills seven bytes and a terminator, so the next name starts at 8. The repeated
    // request in between must add nothing, which leaves 16 bytes after both names.
    EXPECT_EQ(8u, b);
    EXPECT_EQ(16u, tree.m_StringBuffer.size());
    EXPECT_STREQ("m_Other", tree.GetString(b));
    EXPECT_STREQ("int", tree.GetString(0x800000DE));
    // Offsets outside either buffer resolve to an empty name, not stray memory.
    EXPECT_STREQ("", tree.GetString(0x80000000u | 1094u));
    // The buffer holds 16 bytes, so 16 is the first offset outside it.
    EXPECT_STREQ("", tree.GetString(16));
}

// The offset a scan of the whole buffer from the start gives: the first terminated equal
// string, or the end of the buffer where the text is appended.
uint32_t ScannedStringOffset(const dynamic_array<char>& buffer, const std::string& text)
{
    for (size_t p = 0; p < buffer.size();)
    {
        // The search is limited to the bytes left because a buffer read from a file may end
        // without a terminator.
        const size_t n = strnlen(buffer.data() + p, buffer.size() - p);
        // p + n below the size means a terminator was found. In "m_A\0m_Ta" the tail gives p = 4
        // and n = 4, which reaches the size of 8, so the unterminated "m_Ta" does not count as a
        // match.
        if (p + n < buffer.size() && text == std::string(buffer.data() + p, n))
            return uint32_t(p);
        p += n + 1;
    }
    return uint32_t(buffer.size());
}

TEST(TypeTree, AddStringIndexMatchesAScanFromTheStart)
{
    struct Case
    {
        const char* what;
        std::string readBuffer;  // a buffer as read from a file, before any AddString
    };
    // The explicit lengths keep the embedded zeros; without them each std::string would end at its
    // first terminator.
    const Case cases[] = {
        {"empty", std::string()},
        {"read names with a duplicate", std::string("m_A\0m_B\0m_A\0", 12)},
        {"empty string inside", std::string("m_A\0\0m_B\0", 9)},
        {"unterminated tail", std::string("m_A\0m_Ta", 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        tree.m_StringBuffer.assign(c.readBuffer.data(), c.readBuffer.data() + c.readBuffer.size());
        // The buffer was filled directly instead of through AddString, so the index has to be told
        // to start again from the new contents.
        tree.ResetStringIndex();
        // Enough unique names to grow the index several times, each asked for twice.
        std::vector<std::string> names = {"m_A", "m_B", "il", "m_Tail", "m_Ta"};
        for (int i = 0; i < 300; ++i)
            names.push_back("m_Field" + std::to_string(i));
        // The first round mostly appends and the second mostly finds. The unterminated tail is the
        // odd case: "m_B" is appended at 8, right behind "m_Ta", so a scan then sees "m_Tam_B" at
        // 4 and the second request has to append "m_B" once more.
        for (int round = 0; round < 2; ++round)
        {
            for (const std::string& name : names)
            {
                // Computed before the call, because AddString may append to the very buffer being
                // scanned.
                const uint32_t expected = ScannedStringOffset(tree.m_StringBuffer, name);
                ASSERT_EQ(expected, tree.AddString(name.c_str())) << name;
            }
        }
        // A copy keeps answering from its own buffer; clearing starts the index over.
        TypeTree copy = tree;
        EXPECT_EQ(ScannedStringOffset(copy.m_StringBuffer, "m_Field7"), copy.AddString("m_Field7"));
        // ResetStringIndex is deliberately not called here: AddString itself must notice that the
        // buffer is empty and not return an old offset.
        tree.m_StringBuffer.clear();
        EXPECT_EQ(0u, tree.AddString("m_Field7"));
        // "m_Field7" takes eight characters and a terminator, so the next name lands at 9.
        EXPECT_EQ(9u, tree.AddString("m_A"));
        EXPECT_EQ(0u, tree.AddString("m_Field7"));
    }
}

TEST(TypeTree, StringEqualityComparesCommonPointersAndOtherTexts)
{
    const char* commonInt = SerializeCommonString("int");
    std::string ownInt = "int";
    // Only one of the two pointers lies in the common buffer, so the result must come from the
    // text.
    EXPECT_TRUE(TypeTreeString::Equals(commonInt, ownInt.c_str()));
    EXPECT_TRUE(TypeTreeString::Equals(commonInt, commonInt));
    // Two different pointers into the common buffer are different strings, even where one
    // is the tail of the other ("int" inside "unsigned int").
    const char* tailOfUnsigned = SerializeCommonString("unsigned int") + 9;
    EXPECT_STREQ("int", tailOfUnsigned);
    EXPECT_FALSE(TypeTreeString::Equals(commonInt, tailOfUnsigned));
    // A null string equals only another null string.
    EXPECT_FALSE(TypeTreeString::Equals(commonInt, nullptr));
    EXPECT_TRUE(TypeTreeString::Equals(nullptr, nullptr));
    EXPECT_FALSE(TypeTreeString::Equals("float", ownInt.c_str()));
}

TEST(TypeTree, AnimationCurveFieldNodesNodeForNode)
{
    CurveHolder holder;
    TypeTree tree;
    GenerateTypeTree(holder, tree);

    // Row i describes node i + 1, as node 0 is the root. Keyframe is 16 bytes, the sum of its four
    // floats, while -1 marks the array and the nodes that contain it. The 0x4000 alignment mark on
    // "Array" shows up as 0x8000 on both nodes above it.
    const NodeRow expected[] = {
        {1, "m_Curve", "AnimationCurve", 2, -1, 0x8000, 0},
        {2, "m_Curve", "vector", 1, -1, 0x8001, 0},
        {3, "Array", "Array", 1, -1, 0x4001, 1},
        {4, "size", "int", 1, 4, 0x1, 0},
        {4, "data", "Keyframe", 2, 16, 0x1, 0},
        {5, "time", "float", 1, 4, 0x1, 0},
        {5, "value", "float", 1, 4, 0x1, 0},
        {5, "inSlope", "float", 1, 4, 0x1, 0},
        {5, "outSlope", "float", 1, 4, 0x1, 0},
        {2, "m_PreInfinity", "int", 1, 4, 0x1, 0},
        {2, "m_PostInfinity", "int", 1, 4, 0x1, 0},
        {2, "m_RotationOrder", "int", 1, 4, 0x1, 0},
    };
    // An ASSERT, since the loop below indexes nodes by row and would run past the end of a shorter
    // tree.
    ASSERT_EQ(1u + std::size(expected), tree.m_Nodes.size());
    EXPECT_STREQ("Base", RootOf(tree).GetName());
    EXPECT_STREQ("CurveHolder", RootOf(tree).GetType());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        TypeTreeIterator it(&tree, i + 1);
        const TypeTreeNode& n = it.GetNode();
        EXPECT_EQ(expected[i].level, n.m_Level);
        EXPECT_STREQ(expected[i].name, it.GetName());
        EXPECT_STREQ(expected[i].type, it.GetType());
        EXPECT_EQ(expected[i].version, n.m_Version);
        EXPECT_EQ(expected[i].byteSize, n.m_ByteSize);
        EXPECT_EQ(expected[i].meta, n.m_MetaFlag);
        EXPECT_EQ(expected[i].isArray, n.m_TypeFlags);
        EXPECT_EQ(int(i + 1), n.m_Index);
    }
    // Byte offsets of fields inside the object are recorded by node position.
    TypeTreeIterator curveNode(&tree, 1);
    EXPECT_EQ(0, curveNode.GetByteOffset());
    const int32_t preInfinityOffset = int32_t(reinterpret_cast<const char*>(&holder.m_Curve.m_PreInfinity) -
                                              reinterpret_cast<const char*>(&holder));
    // Node 10 is m_PreInfinity. Its expected offset is measured on the live object, so the test
    // does not depend on how the compiler lays out the curve.
    EXPECT_EQ(preInfinityOffset, TypeTreeIterator(&tree, 10).GetByteOffset());
    // Node 4 is the array's "size", which is no member of the object and so has no offset.
    EXPECT_EQ(-1, TypeTreeIterator(&tree, 4).GetByteOffset());
}

TEST(TypeTree, CursorWalksAndPathSearch)
{
    CurveHolder holder;
    TypeTree tree;
    GenerateTypeTree(holder, tree);
    TypeTreeIterator curve = RootOf(tree).Children();

    // The path starts at a child of the cursor, not at the cursor itself: the first "m_Curve" is
    // the vector at node 2, followed by Array at 3 and size at 4.
    TypeTreeIterator size = curve.FindChildByPath("m_Curve.Array.size");
    ASSERT_FALSE(size.IsNull());
    EXPECT_EQ(4u, size.GetIndex());
    // A path part has to match a whole name; neither a prefix such as "m_Cur" nor a longer word
    // such as "sizes" is accepted.
    EXPECT_TRUE(curve.FindChildByPath("m_Cur").IsNull());
    EXPECT_TRUE(curve.FindChildByPath("m_Curve.Array.sizes").IsNull());

    // Next of the last key field ends at the shallower "m_PreInfinity".
    TypeTreeIterator outSlope(&tree, 9);
    EXPECT_STREQ("outSlope", outSlope.GetName());
    EXPECT_TRUE(outSlope.Next().IsNull());
    // Parent three levels down is the nearest earlier node one level up.
    TypeTreeIterator time(&tree, 6);
    EXPECT_EQ(5u, time.Parent().GetIndex());
    // From "data" at node 5 the search for a parent passes "size" at node 4, which has the same
    // level, and stops at Array.
    EXPECT_EQ(3u, time.Parent().Parent().GetIndex());
    EXPECT_STREQ("m_RotationOrder", curve.Children().Last().GetName());

    // A new tree already has a root that a cursor can stand on, but nothing around it.
    TypeTree single;
    EXPECT_TRUE(RootOf(single).Children().IsNull());
    EXPECT_TRUE(RootOf(single).Next().IsNull());
    EXPECT_TRUE(RootOf(single).Parent().IsNull());
}

TEST(TypeTree, EqualityIgnoresOtherMetaBitsButSeesAlignment)
{
    CurveHolder holder;
    TypeTree a, b;
    GenerateTypeTree(holder, a);
    GenerateTypeTree(holder, b);
    EXPECT_TRUE(IsTypeTreeEqual(RootOf(a), RootOf(b)));

    // Node 10 is m_PreInfinity. Neither the 0x1 flag nor the index changes how the bytes are laid
    // out, so both trees must still compare equal.
    b.m_Nodes[10].m_MetaFlag &= ~0x1u;
    b.m_Nodes[10].m_Index = 77;
    EXPECT_TRUE(IsTypeTreeEqual(RootOf(a), RootOf(b)));

    // 0x4000 does change the layout, because padding follows the node.
    b.m_Nodes[10].m_MetaFlag |= 0x4000;
    EXPECT_FALSE(IsTypeTreeEqual(RootOf(a), RootOf(b)));

    TypeTree c = a;
    c.m_Nodes[6].m_ByteSize = 8;
    EXPECT_FALSE(IsTypeTreeEqual(RootOf(a), RootOf(c)));
    TypeTree d = a;
    // Drops m_RotationOrder, so one tree ends while the other still has a sibling. The nodes they
    // share are all equal, and comparing only those would miss the difference.
    d.m_Nodes.pop_back();
    EXPECT_FALSE(IsTypeTreeEqual(RootOf(a), RootOf(d)));
}

// Reading back every stored form gives the same layout.
TEST(TypeTree, BlobAndNestedFormsRoundTrip)
{
    CurveHolder holder;
    TypeTree built;
    GenerateTypeTree(holder, built);
    for (int version : {2, 3, 5, 9, 10, 11, 12, 17})
    {
        for (bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " swap " << swap);
            std::vector<uint8_t> bytes;
            WriteTypeTree(built, bytes, version, swap);
            bytes.push_back(0xAB); // what follows the tree in the metadata
            TypeTree read;
            const uint8_t* p = bytes.data();
            ASSERT_TRUE(ReadTypeTree(read, p, bytes.data() + bytes.size(), version, swap));
            // The reader must leave the position on the 0xAB byte, which is the last one, so that
            // the caller can go on reading the metadata from there.
            EXPECT_EQ(bytes.data() + bytes.size() - 1, p);
            // Version 3 stores no meta flags, so its alignment marks are gone.
            EXPECT_EQ(version != 3, IsTypeTreeEqual(RootOf(built), RootOf(read)));
            ASSERT_EQ(built.m_Nodes.size(), read.m_Nodes.size());
            if (version == 3)
            {
                // The index is not kept by version 3 either: it reads back as -1 instead of the
                // built value.
                EXPECT_EQ(-1, read.m_Nodes[4].m_Index);
                EXPECT_EQ(0u, read.m_Nodes[3].m_MetaFlag);
            }
            else
            {
                EXPECT_EQ(built.m_Nodes[4].m_Index, read.m_Nodes[4].m_Index);
                EXPECT_EQ(built.m_Nodes[3].m_MetaFlag, read.m_Nodes[3].m_MetaFlag);
            }
            EXPECT_EQ(1, read.m_Nodes[3].m_TypeFlags);
        }
    }
}

// Nested form builders for damaged trees.
void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    // Bytes go out in the machine's own order, which is why the tests using these helpers read
    // with swap set to false.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}
// A record is two terminated strings followed by six 32-bit integers, so "Base", "Base" takes 5 +
// 5 + 24 = 34 bytes. Child records follow their parent directly, and only the child count tells
// the reader where a branch ends.
void PutNestedRecord(std::vector<uint8_t>& out, const char* type, const char* name, int32_t size, int32_t children)
{
    out.insert(out.end(), type, type + strlen(type) + 1);
    out.insert(out.end(), name, name + strlen(name) + 1);
    PutInt(out, size);
    PutInt(out, 0); // index
    PutInt(out, 0); // is-array
    PutInt(out, 1); // version
    PutInt(out, 0); // meta flags
    PutInt(out, children);
}

TEST(TypeTree, NestedFormRefusesTooManyChildrenAndTooDeepNesting)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        Case c{"5001 children", {}};
        PutNestedRecord(c.bytes, "Base", "Base", -1, 5001);
        cases.push_back(c);
    }
    {
        Case c{"negative child count", {}};
        PutNestedRecord(c.bytes, "Base", "Base", -1, -1);
        cases.push_back(c);
    }
    {
        Case c{"depth 50", {}};
        // Writes a chain of 51 records at depths 0 to 50. Each announces one child except the
        // last, so the nesting depth is the only thing wrong with it.
        for (int depth = 0; depth <= 50; ++depth)
            PutNestedRecord(c.bytes, "Rec", "f", -1, depth == 50 ? 0 : 1);
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture log;
        TypeTree tree;
        const uint8_t* p = c.bytes.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, c.bytes.data() + c.bytes.size(), 9, false));
        EXPECT_EQ(1u, log.Count(kHeaderInvalid));
        // A refused tree leaves the read position where it was and keeps no half-read nodes; only
        // the single root remains.
        EXPECT_EQ(c.bytes.data(), p);
        EXPECT_EQ(1u, tree.m_Nodes.size());
    }

    // Depth 49 is still fine, and 5000 children are allowed when they are all there.
    std::vector<uint8_t> deep;
    // Depths 0 to 49 make 50 records, one fewer than the chain refused above, which fixes the
    // limit from both sides.
    for (int depth = 0; depth <= 49; ++depth)
        PutNestedRecord(deep, "Rec", "f", -1, depth == 49 ? 0 : 1);
    TypeTree tree;
    const uint8_t* p = deep.data();
    EXPECT_TRUE(ReadTypeTree(tree, p, deep.data() + deep.size(), 9, false));
    EXPECT_EQ(50u, tree.m_Nodes.size());
    EXPECT_EQ(49, tree.m_Nodes.back().m_Level);
}

TEST(TypeTree, NestedFormStopsAtTheEndOfTheMetadata)
{
    std::vector<uint8_t> full;
    PutNestedRecord(full, "Base", "Base", 4, 1);
    PutNestedRecord(full, "SInt32", "m_Value", 4, 0);
    {
        TypeTree tree;
        const uint8_t* p = full.data();
        ASSERT_TRUE(ReadTypeTree(tree, p, full.data() + full.size(), 9, false));
        // Old 32-bit type names read as the common "int".
        EXPECT_EQ(0x800000DEu, tree.m_Nodes[1].m_TypeStrOffset);
    }
    // Every truncation fails cleanly, none reads past the end.
    for (size_t length = 0; length < full.size(); ++length)
    {
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(length));
        TypeTree tree;
        const uint8_t* p = cut.data();
        LogCapture log;
        EXPECT_FALSE(ReadTypeTree(tree, p, cut.data() + cut.size(), 9, false)) << length;
    }
}

TEST(TypeTree, BlobFormRefusesDataThatDoesNotFit)
{
    CurveHolder holder;
    TypeTree built;
    GenerateTypeTree(holder, built);
    built.AddString("own_name"); // give the tree a string buffer
    std::vector<uint8_t> bytes;
    // The offsets patched below follow the blob layout: eight header bytes beginning with the node
    // count, then 24 bytes per node. Within a node the level is at byte 2, the type offset at byte
    // 4 and the name offset at byte 8.
    WriteTypeTree(built, bytes, 17, false);

    {
        // A node count larger than the data: silent failure.
        std::vector<uint8_t> big = bytes;
        const uint32_t count = 0x7FFFFFFF;
        memcpy(big.data(), &count, 4);
        LogCapture log;
        TypeTree tree;
        const uint8_t* p = big.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, big.data() + big.size(), 17, false));
        EXPECT_EQ(big.data(), p);
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        // count * 24 that wraps around 32 bits must not pass the check.
        std::vector<uint8_t> wrap = bytes;
        const uint32_t count = 0xAAAAAAAB; // * 24 == 0x1_0000_0008 in 64 bits
        memcpy(wrap.data(), &count, 4);
        TypeTree tree;
        const uint8_t* p = wrap.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, wrap.data() + wrap.size(), 17, false));
    }
    {
        // A name offset past the string buffer.
        std::vector<uint8_t> bad = bytes;
        // With the top bit clear, the offset refers to the tree's own buffer, which holds only a
        // few short names. The patch hits the name offset of node 2.
        const uint32_t offset = 4000;
        memcpy(bad.data() + 8 + 24 * 2 + 8, &offset, 4);
        LogCapture log;
        TypeTree tree;
        const uint8_t* p = bad.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, bad.data() + bad.size(), 17, false));
        EXPECT_TRUE(log.Contains("Type tree data is corrupted: a string offset lies outside its string buffer."));
    }
    {
        // A common-buffer offset past its 1094 bytes.
        std::vector<uint8_t> bad = bytes;
        // 1094 is the first offset past the common buffer. It goes into the type offset of node 1,
        // so this case covers the other buffer and the other string field.
        const uint32_t offset = 0x80000000u | 1094u;
        memcpy(bad.data() + 8 + 24 * 1 + 4, &offset, 4);
        LogCapture log;
        TypeTree tree;
        const uint8_t* p = bad.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, bad.data() + bad.size(), 17, false));
        EXPECT_TRUE(log.Contains("Type tree data is corrupted: a string offset lies outside its string buffer."));
    }
    {
        // Levels that skip a generation.
        std::vector<uint8_t> bad = bytes;
        // Node 2 follows a node of level 1, so its level can be 2 at most; 7 leaves it without a
        // parent.
        bad[8 + 24 * 2 + 2] = 7;
        LogCapture log;
        TypeTree tree;
        const uint8_t* p = bad.data();
        EXPECT_FALSE(ReadTypeTree(tree, p, bad.data() + bad.size(), 17, false));
        EXPECT_TRUE(log.Contains("Type tree data is corrupted: the node levels do not form a tree."));
    }
}
} // namespace

namespace
{
// Puts one value of the type under test behind a field "v", so that its nodes start at position 1
// with level 1 whatever the type is.
template<typename T>
struct OneValueField
{
    T v;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(v, "v"); }
};

// One field "v" of a value type; its nodes as "level name type version meta" rows.
template<typename T>
std::vector<std::string> ValueTypeRows(T value = T{})
{
    OneValueField<T> holder{value};
    TypeTree tree;
    GenerateTypeTree(holder, tree);
    std::vector<std::string> rows;
    // Starts after the root, which belongs to the holder and is the same for each type.
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
    {
        const TypeTreeNode& n = tree.m_Nodes[i];
        char meta[16];
        snprintf(meta, sizeof(meta), "%x", n.m_MetaFlag);
        rows.push_back(std::to_string(n.m_Level) + " " + tree.GetString(n.m_NameStrOffset) + " " +
                       tree.GetString(n.m_TypeStrOffset) + " " + std::to_string(n.m_Version) + " " + meta);
    }
    return rows;
}

// Gives the color node and its four channels the same flags. That fits a color inside a gradient;
// a color that is itself the field carries 200000 on its top node, so that test replaces the first
// row.
std::vector<std::string> ColorRows(int level, const char* name, uint32_t inherited)
{
    char meta[16];
    snprintf(meta, sizeof(meta), "%x", 0x200001u | inherited);
    const std::string l = std::to_string(level), c = std::to_string(level + 1);
    return {l + " " + name + " ColorRGBA 1 " + meta, c + " r float 1 " + meta, c + " g float 1 " + meta,
            c + " b float 1 " + meta, c + " a float 1 " + meta};
}
} // namespace

// Every value type's node, fields, versions and meta flags, as the file format fixes them.
TEST(TypeTree, ValueTypeNodesNodeForNode)
{
    // The expected vector stands in extra parentheses because the macro would otherwise split its
    // arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"1 v PPtr<Object> 1 0", "2 m_FileID int 1 800001", "2 m_PathID SInt64 1 800001"}),
              ValueTypeRows<ObjectReference>());
    EXPECT_EQ((std::vector<std::string>{"1 v PPtr<GameObject> 1 0", "2 m_FileID int 1 1", "2 m_PathID SInt64 1 1"}),
              ValueTypeRows<OwnerLinkReference<GameObject>>());
    std::vector<std::string> hash = {"1 v Hash128 1 0"};
    // The hash is described as 16 separate one-byte fields, "bytes[0]" to "bytes[15]", and not as
    // an array with a size.
    for (int i = 0; i < 16; ++i)
        hash.push_back("2 bytes[" + std::to_string(i) + "] UInt8 1 0");
    EXPECT_EQ(hash, ValueTypeRows<Hash128>());
    std::vector<std::string> color = ColorRows(1, "v", 0);
    color[0] = "1 v ColorRGBA 1 200000";
    EXPECT_EQ(color, ValueTypeRows<ColorRGBAf>());
    EXPECT_EQ((std::vector<std::string>{"1 v ColorRGBA 2 0", "2 rgba unsigned int 1 1"}), ValueTypeRows<ColorRGBA32>());
    EXPECT_EQ((std::vector<std::string>{"1 v Vector2f 1 200000", "2 x float 1 200000", "2 y float 1 200000"}),
              ValueTypeRows<Vector2f>());
    EXPECT_EQ((std::vector<std::string>{"1 v Vector3f 1 200000", "2 x float 1 200000", "2 y float 1 200000",
                                        "2 z float 1 200000"}),
              ValueTypeRows<Vector3f>());
    for (auto [rows, type] : {std::pair{ValueTypeRows<Vector4f>(), "Vector4f"}, std::pair{ValueTypeRows<Quaternionf>(), "Quaternionf"}})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ((std::vector<std::string>{std::string("1 v ") + type + " 1 200000", "2 x float 1 200000",
                                            "2 y float 1 200000", "2 z float 1 200000", "2 w float 1 200000"}),
                  rows);
    }
    EXPECT_EQ((std::vector<std::string>{"1 v Rectf 2 0", "2 x float 1 0", "2 y float 1 0", "2 width float 1 0",
                                        "2 height float 1 0"}),
              ValueTypeRows<Rectf>());
    EXPECT_EQ((std::vector<std::string>{"1 v Keyframe 2 0", "2 time float 1 0", "2 value float 1 0",
                                        "2 inSlope float 1 0", "2 outSlope float 1 0"}),
              ValueTypeRows<Keyframe>());
    // The gradient has 60 nodes: its own, 8 colors of 5 nodes each, 16 key times and 3 closing
    // fields. All ctime entries come before the first atime. The alignment mark on the last field
    // is what puts 8000 on the top node.
    std::vector<std::string> gradient = {"1 v Gradient 2 8000"};
    for (int i = 0; i < 8; ++i)
    {
        const std::vector<std::string> key = ColorRows(2, ("key" + std::to_string(i)).c_str(), 0);
        gradient.insert(gradient.end(), key.begin(), key.end());
    }
    for (const char* times : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            gradient.push_back(std::string("2 ") + times + std::to_string(i) + " UInt16 1 1");
    gradient.insert(gradient.end(), {"2 m_Mode int 1 1", "2 m_NumColorKeys UInt8 1 1", "2 m_NumAlphaKeys UInt8 1 4001"});
    EXPECT_EQ(gradient, ValueTypeRows<Gradient>());
    // All three string classes must give these same four nodes, so a field can change from one
    // class to another without changing its layout in the file.
    const std::vector<std::string> text = {"1 v string 1 8000", "2 Array Array 1 4001", "3 size int 1 1", "3 data char 1 1"};
    EXPECT_EQ(text, ValueTypeRows<std::string>());
    EXPECT_EQ(text, ValueTypeRows<core::string>());
    EXPECT_EQ(text, ValueTypeRows<SharedConstString>());
}

namespace
{
// The byte between two four-byte members normally causes padding in memory, which is why expected
// offsets come from offsetof while the sizes in the tree count only the data.
struct BuilderProbe
{
    int32_t a = 0;
    uint8_t b = 0;
    float c = 0;
};

struct BuiltNode
{
    const char* name;
    int level;
    int32_t index;      // with transfer flag 0x20 / without it
    int32_t indexNo20;
    uint32_t meta;
    int32_t byteSize;
    int32_t offset;     // recorded byte offset, -1 for none
};
} // namespace

// The builder's bookkeeping for each node: meta flags inherited from the parent (all but
// 0x8000), alignment marks, running indices (none for 0x1000 nodes under flag 0x20), sizes
// summed into the parent, and byte offsets inside the object or the managed data.
TEST(TypeTree, BuilderRecordsFlagsIndicesSizesAndOffsets)
{
    BuilderProbe probe;
    float managed[2] = {0, 0};
    int32_t outside = 0;
    // Base sums its children to 17: 4 + 1 + 4 + 4 + 4, with nothing added for the alignment after
    // "b". "rec" joins the inherited 0x10 with its own 0x40, and "c" inherits both. The top bit in
    // the offset of "m" marks the second range, where managed[1] lies 4 bytes in; "o" lies in
    // neither range and gets -1. Without an index for "a" under flag 0x20, later nodes count one
    // lower.
    const BuiltNode expected[] = {
        {"Base", 0, 0, 0, 0x10 | 0x8000, 17, 0},
        {"a", 1, -1, 1, 0x10 | 0x1000, 4, int32_t(offsetof(BuilderProbe, a))},
        {"b", 1, 1, 2, 0x10 | 0x4000, 1, int32_t(offsetof(BuilderProbe, b))},
        {"m", 1, 2, 3, 0x10, 4, int32_t(0x80000004u)},
        {"o", 1, 3, 4, 0x10, 4, -1},
        {"rec", 1, 4, 5, 0x50 | 0x8000, 4, -1},
        {"c", 2, 5, 6, 0x50 | 0x4000, 4, int32_t(offsetof(BuilderProbe, c))},
    };
    for (uint32_t flags : {0x20u, 0u})
    {
        SCOPED_TRACE(flags);
        TypeTree tree;
        TransferTypeTreeBuilder b(tree, flags);
        b.SetObjectRange(&probe, int32_t(sizeof(probe)));
        b.SetSecondObjectRange(managed, int32_t(sizeof(managed)));
        b.BeginTransfer("Base", "BuilderProbe", &probe, 0x10);
        b.Transfer(probe.a, "a", 0x1000);
        b.Transfer(probe.b, "b");
        // Marks the node transferred last, so it has to follow "b" directly; after "m" it would
        // put the padding in the wrong place.
        b.Align();
        b.Transfer(managed[1], "m", 0x8000);  // a computed flag is never inherited or declared
        b.Transfer(outside, "o");
        // The null address leaves "rec" without an offset, yet "c" inside it still gets one,
        // because offsets come from each field's own address and not from its parent.
        b.BeginTransfer("rec", "Rec", nullptr, 0x40);
        b.Transfer(probe.c, "c");
        b.Align();
        b.EndTransfer();
        b.EndTransfer();
        EXPECT_TRUE(b.GetCurrent().IsNull());

        ASSERT_EQ(std::size(expected), tree.m_Nodes.size());
        for (size_t i = 0; i < std::size(expected); ++i)
        {
            const BuiltNode& e = expected[i];
            const TypeTreeNode& n = tree.m_Nodes[i];
            SCOPED_TRACE(e.name);
            EXPECT_STREQ(e.name, tree.GetString(n.m_NameStrOffset));
            EXPECT_EQ(e.level, n.m_Level);
            EXPECT_EQ(1, n.m_Version);
            EXPECT_EQ(flags == 0x20 ? e.index : e.indexNo20, n.m_Index);
            EXPECT_EQ(e.meta, n.m_MetaFlag);
            EXPECT_EQ(e.byteSize, n.m_ByteSize);
            // The offset list may be shorter than the node list; a missing entry means the same as
            // -1.
            const int32_t offset = i < tree.m_ByteOffsets.size() ? tree.m_ByteOffsets[i] : -1;
            EXPECT_EQ(e.offset, offset);
        }
    }
}

// Arrays: the array node with its "size" child is variable-sized and so is every node
// that holds one; typeless data is an array of bytes aligned after.
TEST(TypeTree, BuilderArraysAndTypelessDataAreVariableSized)
{
    TypeTree tree;
    TransferTypeTreeBuilder b(tree, 0);
    int32_t count = 0;
    int32_t typeless = 0;
    int32_t after = 0;
    b.BeginTransfer("Base", "Holder", nullptr, 0);
    // Opens the "list" node and adds its "size" child in one call. No element is transferred
    // before the end, so the array has no "data" child.
    b.BeginArrayTransfer("list", "Array", count, 0);
    b.EndArrayTransfer();
    // Adds three nodes at once, the data node with its "size" and "data" children, and sets the
    // alignment mark without a call to Align.
    b.TransferTypelessSize(typeless, "image data");
    b.Transfer(after, "after");
    // Applies to the node still open, which is Base now that the array is closed, so it must come
    // before EndTransfer. The field "after" keeps version 1.
    b.SetVersion(3);
    b.EndTransfer();

    // The -1 of "list" carries up to Base and stays there, even though "after" adds a known 4
    // bytes later.
    const NodeRow rows[] = {
        {0, "Base", "Holder", 3, -1, 0x8000, 0},
        {1, "list", "Array", 1, -1, 0, 1},
        {2, "size", "int", 1, 4, 0, 0},
        {1, "image data", "TypelessData", 1, -1, 0x4000, 1},
        {2, "size", "int", 1, 4, 0, 0},
        {2, "data", "UInt8", 1, 1, 0, 0},
        {1, "after", "int", 1, 4, 0, 0},
    };
    ASSERT_EQ(std::size(rows), tree.m_Nodes.size());
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const NodeRow& r = rows[i];
        const TypeTreeNode& n = tree.m_Nodes[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.level, n.m_Level);
        EXPECT_STREQ(r.name, tree.GetString(n.m_NameStrOffset));
        EXPECT_STREQ(r.type, tree.GetString(n.m_TypeStrOffset));
        EXPECT_EQ(r.version, n.m_Version);
        EXPECT_EQ(r.byteSize, n.m_ByteSize);
        EXPECT_EQ(r.meta, n.m_MetaFlag);
        // Reduced to 0 or 1 because the rows state only whether a node is an array, not which type
        // flags mark it as one.
        EXPECT_EQ(r.isArray, n.m_TypeFlags != 0 ? 1 : 0);
    }
}
