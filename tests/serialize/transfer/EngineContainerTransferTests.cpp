/*
 * Checks that the engine's arrays and strings serialize to the same type tree and bytes as their
 * standard-library counterparts. One record template is instantiated over two families of types
 * and shares a single Transfer, so a test can write one form and read the other. Bytes are read
 * back either directly or through the converting reader, which also needs the type tree of the
 * record that was written. The fixture provides the common string table, because shared strings
 * found in it are expected to point at its entries.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TransferConformance.h"
#include "core/strings/CommonStrings.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
// One record of every container and string field, in engine types or in standard-library
// types: the two must be the same file format.
template<class Types>
struct ContainersRecord
{
    typename Types::template Array<int32_t> m_Values;
    typename Types::template Array<Vector3f> m_Points;
    typename Types::template Array<typename Types::String> m_Names;
    typename Types::String m_Title;
    typename Types::Shared m_Kind;
    typename Types::template Array<typename Types::Shared> m_Kinds;

    // Both instantiations and OnlyTitle return the same name, so their trees describe one type and
    // differ only in their fields.
    static const char* GetTypeString() { return "EngineContainers"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This order is the order of the bytes: a direct read relies on it, so moving or inserting
        // a field changes the format.
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Kind, "m_Kind");
        transfer.Transfer(m_Kinds, "m_Kinds");
    }
};

struct EngineTypes
{
    template<class T> using Array = dynamic_array<T>;
    using String = core::string;
    using Shared = SharedConstString;
};
// String and Shared are the same type here, which is what requires a SharedConstString field to be
// stored like an ordinary string.
struct StandardTypes
{
    template<class T> using Array = std::vector<T>;
    using String = std::string;
    using Shared = std::string;
};
typedef ContainersRecord<EngineTypes> EngineContainersRecord;
typedef ContainersRecord<StandardTypes> StandardContainersRecord;

// A file holding just one of the record's fields, used to read data in which the others are
// missing.
struct OnlyTitle
{
    core::string m_Title;
    static const char* GetTypeString() { return "EngineContainers"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Title, "m_Title"); }
};

EngineContainersRecord MakeEngineRecord()
{
    EngineContainersRecord r;
    r.m_Values = {3, -1, 0x7FFFFFFF};
    r.m_Points = {Vector3f(1, 2, 3), Vector3f(-4, 5, 6)};
    r.m_Names.push_back(core::string("short"));
    r.m_Names.push_back(core::string(""));
    // The names have 5, 0 and 26 characters, covering an empty entry between a short and a long
    // one.
    r.m_Names.push_back(core::string("a name longer than fifteen"));
    r.m_Title = "title";
    // "Transform" and "m_Name" are entries of the common string table and "not common text" is
    // not, so both ways of holding a shared string are exercised.
    r.m_Kind.Assign("Transform");
    r.m_Kinds.push_back(SharedConstString("m_Name"));
    r.m_Kinds.push_back(SharedConstString("not common text"));
    return r;
}

class EngineContainerTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whether the table already existed, so TearDown removes it only when this
        // fixture built it and leaves another owner's table alone.
        m_TableWasBuilt = IsCommonStringTableInitialized();
        InitializeCommonStringTable();
    }
    void TearDown() override
    {
        if (!m_TableWasBuilt)
            CleanupCommonStringTable();
    }
    bool m_TableWasBuilt = false;
};

TEST_F(EngineContainerTransfer, JoinsTheConformanceHarness)
{
    EngineContainersRecord r = MakeEngineRecord();
    ExpectTransferConformance(r);
    dynamic_array<Keyframe> keys = {Keyframe(0, 1), Keyframe(2, 3, 4, 5)};
    // Arrays and strings are also run as the root value, not just as fields of a record.
    ExpectTransferConformance(keys);
    core::string text("hello");
    ExpectTransferConformance(text);
    SharedConstString shared("shared text");
    ExpectTransferConformance(shared);
}

TEST_F(EngineContainerTransfer, SameTreeAndBytesAsTheStandardContainers)
{
    EngineContainersRecord engine = MakeEngineRecord();
    StandardContainersRecord standard;
    // These values must stay equal to those in MakeEngineRecord, or the byte comparison fails for
    // reasons unrelated to the format.
    standard.m_Values = {3, -1, 0x7FFFFFFF};
    standard.m_Points = {Vector3f(1, 2, 3), Vector3f(-4, 5, 6)};
    standard.m_Names = {"short", "", "a name longer than fifteen"};
    standard.m_Title = "title";
    standard.m_Kind = "Transform";
    standard.m_Kinds = {"m_Name", "not common text"};

    TypeTree engineTree, standardTree;
    GenerateTypeTree(engine, engineTree);
    GenerateTypeTree(standard, standardTree);
    EXPECT_TRUE(IsTypeTreeEqual(RootOf(engineTree), RootOf(standardTree)));
    // The tree names the stored form, not the C++ type: dynamic_array appears as "vector" and
    // SharedConstString as "string".
    EXPECT_STREQ("vector", RootOf(engineTree).FindChildByPath("m_Values").GetType());
    EXPECT_STREQ("string", RootOf(engineTree).FindChildByPath("m_Kind").GetType());

    std::vector<uint8_t> engineBytes, standardBytes;
    ASSERT_TRUE(WriteToBytes(engine, engineBytes));
    ASSERT_TRUE(WriteToBytes(standard, standardBytes));
    EXPECT_EQ(standardBytes, engineBytes);
}

TEST_F(EngineContainerTransfer, SharedStringsReadAsCommonOrSharedCopies)
{
    StandardContainersRecord stored;
    stored.m_Kind = "Transform";
    stored.m_Kinds = {"m_Name", "not common text"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(stored, bytes));
    TypeTree tree;
    GenerateTypeTree(stored, tree);

    // Both readers get the same bytes and must resolve shared strings alike, so neither path can
    // skip the table lookup.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting" : "stream");
        EngineContainersRecord back;
        ASSERT_TRUE(converting ? ReadFromBytesConverting(back, tree, bytes) : ReadFromBytes(back, bytes));
        // Comparing the two character pointers compares addresses, so this passes only if the
        // field refers to the table's own entry and not to an equal copy.
        EXPECT_EQ(CommonString_Transform, back.m_Kind.c_str());
        EXPECT_TRUE(back.m_Kind.IsStatic());
        ASSERT_EQ(2u, back.m_Kinds.size());
        EXPECT_EQ(CommonString_m_Name, back.m_Kinds[0].c_str());
        EXPECT_STREQ("not common text", back.m_Kinds[1].c_str());
        EXPECT_FALSE(back.m_Kinds[1].IsStatic());
        // A count of 1 means the array element is the sole holder of the text, with no reference
        // left behind by the reader.
        EXPECT_EQ(1, back.m_Kinds[1].GetRefCount());
    }
}

TEST_F(EngineContainerTransfer, FieldsAbsentFromTheFileKeepTheirValues)
{
    OnlyTitle stored;
    stored.m_Title = "from the file";
    EngineContainersRecord current = MakeEngineRecord();
    // This copy keeps the original text pointer for comparison after the read.
    const SharedConstString kindBefore = current.m_Kind;

    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(stored, bytes));
    ASSERT_TRUE(ReadFromBytesConverting(current, tree, bytes));
    EXPECT_STREQ("from the file", current.m_Title.c_str());
    // The same address, not just equal text, shows that the absent field was left untouched.
    EXPECT_EQ(kindBefore.c_str(), current.m_Kind.c_str());
    EXPECT_EQ(3u, current.m_Values.size());
    EXPECT_EQ(3u, current.m_Names.size());
    EXPECT_EQ(2u, current.m_Kinds.size());
}

TEST_F(EngineContainerTransfer, NullSharedStringWritesAsEmpty)
{
    SharedConstString null;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(null, bytes));
    // An empty string is stored as a four-byte length of zero with no characters after it.
    EXPECT_EQ(std::vector<uint8_t>(4, 0), bytes);
    // Starting from other text proves that the read replaces it. Null does not survive the round
    // trip: it comes back as a non-null empty string.
    SharedConstString back("something");
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    ASSERT_FALSE(back.IsNull());
    EXPECT_STREQ("", back.c_str());
}
} // namespace
