/*
 * Checks how a stored scalar becomes a field of another type when the converting reader meets a
 * type mismatch. Convert and ConvertType write a one-field record, describe it with its own type
 * tree, and read the bytes into a record whose field has the same name but may have another type.
 * The holder types all report one type name, so the records differ in the field alone. The fixture
 * registers the conversion table and a class-ID lookup before each test and puts the former lookup
 * back afterwards.
 */
#include <gtest/gtest.h>

#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
template<typename T>
struct ValueHolder
{
    T m_Value{};
    static const char* GetTypeString() { return "ValueHolder"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Value, "m_Value"); }
};

// "Type*" fields: a pointer to a type record.
struct TypeRecord
{
    int32_t classID;
};
const TypeRecord kGameObjectRecord{1};
const TypeRecord kPlaceholderRecord{-1};
// IDs other than 1 get the placeholder and never null, so a null seen in a test cannot have come
// from this lookup.
const void* LookUpTypeRecord(int32_t classID)
{
    return classID == 1 ? &kGameObjectRecord : &kPlaceholderRecord;
}

struct TypePointerHolder
{
    const void* m_Type = &kPlaceholderRecord;
    static const char* GetTypeString() { return "ValueHolder"; }
    template<class TF>
    void Transfer(TF& t)
    {
        // Only ever read through a conversion; the current layout names it "Type*".
        if constexpr (TF::kIsConverting)
        {
            ConversionFunction* conversion = nullptr;
            // Zero opens nothing, so the early return below must skip EndTransfer; any other
            // result has to be closed by it. A negative result marks a stored type that needs the
            // returned conversion, which may still be null when there is none.
            const int result = t.BeginTransfer("m_Value", "Type*", &conversion, false);
            if (result == 0)
                return;
            if (result < 0 && conversion != nullptr)
                conversion(&m_Type, t);
            t.EndTransfer();
        }
    }
};

class Conversions : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTypeConversions();
        m_PreviousLookup = SetTypeRecordByClassIDFunction(LookUpTypeRecord);
    }
    void TearDown() override { SetTypeRecordByClassIDFunction(m_PreviousLookup); }
    TypeRecordByClassIDFunction m_PreviousLookup = nullptr;

    // The initial value is what remains when no conversion exists, so a caller picks one that
    // differs from the converted result. The read itself must report success in either case.
    template<typename Target, typename Source>
    Target Convert(Source stored, Target initial = Target{})
    {
        ValueHolder<Source> from;
        from.m_Value = stored;
        TypeTree tree;
        GenerateTypeTree(from, tree);
        std::vector<uint8_t> bytes;
        WriteToBytes(from, bytes);
        ValueHolder<Target> to;
        to.m_Value = initial;
        EXPECT_TRUE(ReadFromBytesConverting(to, tree, bytes));
        return to.m_Value;
    }
    template<typename Source>
    const void* ConvertType(Source stored)
    {
        ValueHolder<Source> from;
        from.m_Value = stored;
        TypeTree tree;
        GenerateTypeTree(from, tree);
        std::vector<uint8_t> bytes;
        WriteToBytes(from, bytes);
        TypePointerHolder to;
        // Null replaces the placeholder that the field starts with, so a placeholder in the result
        // proves that the lookup was asked.
        to.m_Type = nullptr;
        EXPECT_TRUE(ReadFromBytesConverting(to, tree, bytes));
        return to.m_Type;
    }
};

TEST_F(Conversions, TableHasExactlyTheEngineEntries)
{
    // The total is 8 x 9 = 72 integer pairs, 3 entries among int, float and double, and 4 into
    // "Type*": 79. Registering again must not add duplicates.
    EXPECT_EQ(79u, GetConversionCount());
    RegisterTypeConversions();
    EXPECT_EQ(79u, GetConversionCount());
    const char* integers[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* targets[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    for (const char* from : integers)
        for (const char* to : targets)
            EXPECT_NE(nullptr, FindConversion(from, to)) << from << " -> " << to;
    // SInt64 appears among the targets but not among the sources.
    EXPECT_EQ(nullptr, FindConversion("SInt64", "int"));
    EXPECT_EQ(nullptr, FindConversion("float", "int"));
    EXPECT_NE(nullptr, FindConversion("int", "float"));
    EXPECT_NE(nullptr, FindConversion("float", "double"));
    EXPECT_NE(nullptr, FindConversion("double", "float"));
    for (const char* from : {"SInt16", "UInt16", "int", "unsigned int"})
        EXPECT_NE(nullptr, FindConversion(from, "Type*"));
    EXPECT_EQ(nullptr, FindConversion("UInt8", "Type*"));
}

TEST_F(Conversions, IntegersExtendByTheirSourceAndTruncateToTheTarget)
{
    EXPECT_EQ(true, Convert<bool>(int32_t(2)));
    // Starting from true shows that the zero was really converted and the field not just left
    // alone.
    EXPECT_EQ(false, Convert<bool>(int32_t(0), true));
    // The low 32 bits of this value are all zero, so narrowing it before the test for non-zero
    // would give false.
    EXPECT_EQ(true, Convert<bool>(uint64_t(1) << 40));
    // 200 does not fit into a signed byte and wraps to 200 - 256 = -56.
    EXPECT_EQ(-56, Convert<int8_t>(uint8_t(200)));
    EXPECT_EQ(255, Convert<int32_t>(uint8_t(255)));
    EXPECT_EQ(-2, Convert<int32_t>(int16_t(-2)));
    // The sign is extended first, by the signed source, and only then is the value taken as
    // unsigned.
    EXPECT_EQ(0xFFFFFFFEu, Convert<uint32_t>(int8_t(-2)));
    EXPECT_EQ(uint64_t(0xFFFFFFFFFFFFFFFEull), Convert<uint64_t>(int32_t(-2)));
    EXPECT_EQ(int64_t(4000000000ll), Convert<int64_t>(uint32_t(4000000000u)));
    EXPECT_EQ(0x2345, Convert<uint16_t>(int32_t(0x12345)));
    EXPECT_EQ(1, Convert<int32_t>(true));
    EXPECT_EQ(7.0f, Convert<float>(int32_t(7)));
    EXPECT_EQ(1.5, Convert<double>(1.5f));
    EXPECT_EQ(0.25f, Convert<float>(0.25));
}

TEST_F(Conversions, BoolToBoolCopiesTheStoredByte)
{
    ValueHolder<uint8_t> raw;
    raw.m_Value = 1;
    TypeTree tree;
    GenerateTypeTree(raw, tree);
    // Node 0 is the record and node 1 its field. Relabelling the field makes the reader take the
    // stored byte for a bool.
    tree.m_Nodes[1].m_TypeStrOffset = tree.AddString("bool");
    ValueHolder<int32_t> into;
    std::vector<uint8_t> bytes = {1};
    EXPECT_TRUE(ReadFromBytesConverting(into, tree, bytes));
    EXPECT_EQ(1, into.m_Value);
}

TEST_F(Conversions, TypeRecordsFromClassIDs)
{
    EXPECT_EQ(nullptr, ConvertType(int16_t(-1)));
    // An all-ones ID means no type at its own width: widened to 65535 and looked up, it would give
    // the placeholder and not null.
    EXPECT_EQ(nullptr, ConvertType(uint16_t(0xFFFF)));
    EXPECT_EQ(nullptr, ConvertType(uint32_t(0xFFFFFFFF)));
    EXPECT_EQ(&kGameObjectRecord, ConvertType(int32_t(1)));
    EXPECT_EQ(&kPlaceholderRecord, ConvertType(int32_t(4321)));
    EXPECT_EQ(&kGameObjectRecord, ConvertType(uint16_t(1)));
}

TEST_F(Conversions, WithoutAConversionTheFieldKeepsItsValueSilently)
{
    LogCapture log;
    // No table entry starts from SInt64, so the 99 passed in must survive, with nothing logged.
    EXPECT_EQ(99, Convert<int32_t>(int64_t(5), 99));
    // A record stored as another record type is not converted either.
    EXPECT_EQ(77, Convert<int32_t>(std::string("x"), 77));
    EXPECT_EQ("", log.Text());
}

TEST_F(Conversions, WithoutATypeRegistryTypeRecordsReadAsNull)
{
    const TypeRecordByClassIDFunction installed = SetTypeRecordByClassIDFunction(nullptr);
    // With the fixture's lookup in place, the same stored 1 gives the game object record.
    EXPECT_EQ(nullptr, ConvertType(int32_t(1)));
    SetTypeRecordByClassIDFunction(installed);
}
} // namespace
