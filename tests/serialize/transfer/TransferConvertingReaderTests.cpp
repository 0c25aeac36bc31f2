/*
 * Reads bytes stored in one layout into a record of another and checks how the converting reader
 * matches the two by field name. ConvertInto does this for pairs of structs that share a type name
 * but differ in field order, names or number. The FieldRenames tests add a registry that maps old
 * field names to current ones, started before each test and ended after it. Other tests edit the
 * tree or the bytes by hand to cover a foreign root name, the other byte order, an older gradient
 * layout and false counts, and one drives the reader step by step to change its tree in mid-read.
 */
#include <gtest/gtest.h>

#include "SerializeTestTypes.h"
#include "TypeTreeByteSwap.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
// Writes a value of the "file" layout and reads it into the current layout.
template<typename Current, typename Stored>
bool ConvertInto(Current& current, Stored& stored, uint32_t flags = 0)
{
    // Tree and bytes both come from the stored value with default flags, so they agree with each
    // other; the flags argument reaches the read alone.
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    return ReadFromBytesConverting(current, tree, bytes, flags);
}

struct OrderAB
{
    float m_A = 0;
    int32_t m_B = 0;
    std::string m_C;
    static const char* GetTypeString() { return "Ordered"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_A, "m_A");
        t.Transfer(m_B, "m_B");
        t.Transfer(m_C, "m_C");
    }
};

// Holds the fields of OrderAB in reverse under the same type name. With the string in front, the
// offsets of the two numbers depend on its length.
struct OrderCBA
{
    std::string m_C;
    int32_t m_B = 0;
    float m_A = 0;
    static const char* GetTypeString() { return "Ordered"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_C, "m_C");
        t.Transfer(m_B, "m_B");
        t.Transfer(m_A, "m_A");
    }
};

TEST(TransferConvertingReader, ReadsFieldsStoredInAnotherOrder)
{
    OrderCBA stored;
    stored.m_C = "text of C";
    stored.m_B = -17;
    stored.m_A = 4.25f;
    OrderAB current;
    // OrderAB asks first for m_A, which is stored last. The string takes 4 + 9 bytes and 3 of
    // filler, so m_B lies at 16 and m_A at 20; the reader must measure the string to get there,
    // then come back for the other fields.
    ASSERT_TRUE(ConvertInto(current, stored));
    EXPECT_EQ(4.25f, current.m_A);
    EXPECT_EQ(-17, current.m_B);
    EXPECT_EQ("text of C", current.m_C);
}

struct WithExtra
{
    int32_t m_Kept = 0;
    int32_t m_New = 0;
    static const char* GetTypeString() { return "Extra"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Kept, "m_Kept");
        t.Transfer(m_New, "m_New");
    }
};
struct WithoutExtra
{
    int32_t m_Kept = 0;
    static const char* GetTypeString() { return "Extra"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Kept, "m_Kept"); }
};

TEST(TransferConvertingReader, FieldMissingFromTheFileKeepsItsValueSilently)
{
    WithoutExtra stored;
    stored.m_Kept = 5;
    WithExtra current;
    // Any value other than the default 0 would do: it shows that the read leaves the field alone
    // and does not reset it.
    current.m_New = 99;
    LogCapture log;
    ASSERT_TRUE(ConvertInto(current, stored));
    EXPECT_EQ(5, current.m_Kept);
    EXPECT_EQ(99, current.m_New);
    // A field that the file lacks is an ordinary case and must not be logged.
    EXPECT_TRUE(log.Lines().empty());
}

// Two of these old fields stand for the same current one, which makes the file ambiguous on
// purpose.
struct OldPhysicsManager
{
    float m_BounceTreshold = 0;
    int32_t m_SolverVelocityIterationCount = 0;
    int32_t m_SolverVelocityIterations = 0;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_BounceTreshold, "m_BounceTreshold");
        t.Transfer(m_SolverVelocityIterationCount, "m_SolverVelocityIterationCount");
        t.Transfer(m_SolverVelocityIterations, "m_SolverVelocityIterations");
    }
};
struct PhysicsManager
{
    float m_BounceThreshold = 0;
    int32_t m_DefaultSolverVelocityIterations = 0;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_BounceThreshold, "m_BounceThreshold");
        t.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
    }
};

// Same field names under a record type that has no registered renames.
struct OldCameraLike
{
    bool m_Ortho = false;
    static const char* GetTypeString() { return "NotACamera"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Ortho, "is ortho graphic"); }
};
struct CameraLike
{
    bool m_Ortho = false;
    static const char* GetTypeString() { return "NotACamera"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Ortho, "orthographic"); }
};
struct OldCamera
{
    bool m_Ortho = false;
    static const char* GetTypeString() { return "Camera"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Ortho, "is ortho graphic"); }
};
struct Camera
{
    bool m_Ortho = false;
    static const char* GetTypeString() { return "Camera"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Ortho, "orthographic"); }
};

// The registry lives for one test, so a rename that a test registers itself, such as the one for
// MyScript, needs no cleanup of its own.
class FieldRenames : public testing::Test
{
protected:
    void SetUp() override
    {
        // The changes the classes register for themselves at start-up.
        static const char* const kChanges[][3] = {
            {"Camera", "is ortho graphic", "orthographic"},
            {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
            {"PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations"},
            {"PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations"},
        };
        InitializeTransferConversionRegistry();
        // The arguments are the type name, the name in the file and the current name, in that
        // order.
        for (const auto& change : kChanges)
            RegisterFieldNameConversion(change[0], change[1], change[2]);
    }
    void TearDown() override { CleanupTransferConversionRegistry(); }
};

TEST_F(FieldRenames, OldNamesInTheFileStandForTheCurrentOnes)
{
    OldPhysicsManager stored;
    stored.m_BounceTreshold = 2.5f;
    // The two counts differ so that the result tells which of the old fields was taken.
    stored.m_SolverVelocityIterationCount = 8;
    stored.m_SolverVelocityIterations = 12;
    PhysicsManager current;
    ASSERT_TRUE(ConvertInto(current, stored));
    EXPECT_EQ(2.5f, current.m_BounceThreshold);
    // Both old names are registered; the first in file order wins.
    EXPECT_EQ(8, current.m_DefaultSolverVelocityIterations);

    OldCamera oldCamera;
    oldCamera.m_Ortho = true;
    Camera camera;
    ASSERT_TRUE(ConvertInto(camera, oldCamera));
    EXPECT_TRUE(camera.m_Ortho);
}

TEST_F(FieldRenames, ApplyOnlyUnderTheirOwnTypeName)
{
    OldCameraLike stored;
    stored.m_Ortho = true;
    CameraLike current;
    ASSERT_TRUE(ConvertInto(current, stored));
    // The file holds true, so false means that the stored field was not matched: the same pair of
    // names is registered for Camera only.
    EXPECT_FALSE(current.m_Ortho);

    const TransferConversionRegistry* registry = GetTransferConversionRegistry();
    ASSERT_NE(nullptr, registry);
    // The lookup goes from the current name to the old ones, and one current name can have
    // several: here both old iteration counts.
    const auto* names = TransferConversionRegistry::FindConversion(registry, "PhysicsManager", "m_DefaultSolverVelocityIterations");
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(2u, names->size());
    // A null registry is accepted and simply finds nothing, so a lookup works without any registry
    // set up.
    EXPECT_EQ(nullptr, TransferConversionRegistry::FindConversion(nullptr, "PhysicsManager", "m_BounceThreshold"));
    // An old name is not a key, so asking for it gives null even though a rename from it exists.
    EXPECT_EQ(nullptr, TransferConversionRegistry::FindConversion(registry, "PhysicsManager", "m_BounceTreshold"));
}

// A record named by the script class through SetCurrentConversionData.
struct ScriptFields
{
    int32_t m_Speed = 0;
    static const char* GetTypeString() { return "ScriptFields"; }
    template<class TF>
    void Transfer(TF& t)
    {
        // Has to come before the field is transferred, because the rename of m_Speed is registered
        // under MyScript while the record's own type string is ScriptFields. The condition keeps
        // the call out of the other back ends.
        if constexpr (TF::kIsConverting)
            t.SetCurrentConversionData("MyScript");
        t.Transfer(m_Speed, "m_Speed");
    }
};
struct OldScriptFields
{
    int32_t m_Velocity = 0;
    static const char* GetTypeString() { return "ScriptFields"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(m_Velocity, "m_Velocity"); }
};

TEST_F(FieldRenames, ConversionDataNamesTheTypeForRenames)
{
    RegisterFieldNameConversion("MyScript", "m_Velocity", "m_Speed");
    OldScriptFields stored;
    stored.m_Velocity = 31;
    ScriptFields current;
    ASSERT_TRUE(ConvertInto(current, stored));
    EXPECT_EQ(31, current.m_Speed);
}

TEST(TransferConvertingReader, RootNameMismatchIsReportedAndReadingGoesOn)
{
    OrderAB stored;
    stored.m_A = 1.5f;
    stored.m_B = 3;
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    // Only the root's name changes; its type is still "Ordered". The mismatch is logged once and
    // the fields must arrive all the same.
    tree.m_Nodes[0].m_NameStrOffset = tree.AddString("Root");
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    LogCapture log;
    OrderAB current;
    EXPECT_TRUE(ReadFromBytesConverting(current, tree, bytes));
    EXPECT_EQ(1u, log.Count("name != m_OldBaseType.Name()"));
    EXPECT_EQ(1.5f, current.m_A);
    EXPECT_EQ(3, current.m_B);
}


// A reader given another tree mid-read starts over at that tree's root: what it held of the
// first read is let go, and the second reads as a fresh one.
TEST(TransferConvertingReader, ANewTreeEndsTheReadInProgress)
{
    // This value supplies nothing but a tree. The bytes are written from the second one, so the
    // first read runs over data it does not describe.
    OrderCBA firstStored;
    firstStored.m_C = "first";
    TypeTree firstTree;
    GenerateTypeTree(firstStored, firstTree);
    OrderAB secondStored;
    secondStored.m_A = 2.5f;
    secondStored.m_B = 9;
    secondStored.m_C = "second";
    TypeTree secondTree;
    GenerateTypeTree(secondStored, secondTree);
    std::vector<uint8_t> bytes;
    WriteToBytes(secondStored, bytes);

    MemoryCacheReader cacher(bytes);
    TransferConvertingReader reader(0, kMemDefault);
    // The reader is set up by hand because ReadFromBytesConverting would run the whole read, and
    // this one has to stop halfway. Source, data range and tree must be in place before the root
    // is opened.
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.SetDataRange(0, bytes.size());
    reader.SetOldBaseType(RootOf(firstTree));
    ASSERT_EQ(1, reader.BeginTransfer("Base", "Ordered", nullptr, true));
    int32_t count = 0;
    // The first tree expects a string length at the start, where the bytes hold the float 2.5, so
    // the count is meaningless. What matters is that two levels are now open, the root and the
    // string's array, and that neither is closed.
    ASSERT_EQ(1, reader.BeginArrayTransfer("m_C", "string", count));
    EXPECT_EQ(2u, reader.GetPositionDepth());
    EXPECT_EQ(1u, reader.GetArrayDepth());

    // Both stacks must drop to zero here. Levels left over from the first read would put the
    // second at the wrong depth, and its single EndTransfer could not bring the depth back to
    // zero.
    reader.SetOldBaseType(RootOf(secondTree));
    EXPECT_EQ(0u, reader.GetPositionDepth());
    EXPECT_EQ(0u, reader.GetArrayDepth());
    OrderAB current;
    // Opening the root, transferring the fields and closing the root again are the steps of a
    // complete read, so the depth ends at zero.
    ASSERT_EQ(1, reader.BeginTransfer("Base", "Ordered", nullptr, true));
    current.Transfer(reader);
    reader.EndTransfer();
    EXPECT_EQ(0u, reader.GetPositionDepth());
    EXPECT_EQ(2.5f, current.m_A);
    EXPECT_EQ(9, current.m_B);
    EXPECT_EQ("second", current.m_C);
}

TEST(TransferConvertingReader, ReadsTheOtherByteOrder)
{
    EveryKindRecord stored = MakeEveryKindRecord();
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    std::vector<uint8_t> swapped = bytes;
    // The swap returns the position where it ended; a match with the size shows that the whole
    // record was swapped.
    ASSERT_EQ(bytes.size(), SwapByTree(RootOf(tree), swapped, 0));
    // If swapping changed nothing, the test would pass without the reader swapping anything.
    ASSERT_NE(bytes, swapped);

    // The tree as a big-endian file stores it.
    std::vector<uint8_t> treeBytes;
    WriteTypeTree(tree, treeBytes, 17, true);
    // The read uses the tree that came back from its big-endian form, not the generated one, so
    // both the tree and the data have been through the other byte order.
    TypeTree fileTree;
    const uint8_t* p = treeBytes.data();
    ASSERT_TRUE(ReadTypeTree(fileTree, p, treeBytes.data() + treeBytes.size(), 17, true));

    EveryKindRecord current;
    ASSERT_TRUE(ReadFromBytesConverting(current, fileTree, swapped, kTransferSwapBytes));
    std::vector<uint8_t> back;
    WriteToBytes(current, back);
    // Written again in the native order, the record must give the original bytes, which compares
    // all its serialized fields at once.
    EXPECT_EQ(bytes, back);
}

TEST(TransferConvertingReader, ColorBytesKeepTheirFileOrderInBothByteOrders)
{
    // The four channels are single bytes and have no byte order. Read as one 32-bit number and
    // swapped, they would come out reversed, with 0x44 in r.
    for (uint32_t flags : {0u, uint32_t(kTransferSwapBytes)})
    {
        ColorRGBA32 stored{0x11, 0x22, 0x33, 0x44};
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        // The bytes are spelled out so that the expected order does not depend on the writer.
        const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33, 0x44};
        ColorRGBA32 current;
        ASSERT_TRUE(ReadFromBytesConverting(current, tree, bytes, flags));
        EXPECT_EQ(0x11, current.r);
        EXPECT_EQ(0x22, current.g);
        EXPECT_EQ(0x33, current.b);
        EXPECT_EQ(0x44, current.a);
    }
}

// The version-1 gradient stored its keys as four bytes.
struct GradientV1
{
    ColorRGBA32 m_Keys[8];
    uint16_t m_Times[16] = {};
    int32_t m_Mode = 0;
    uint8_t m_NumColorKeys = 2;
    uint8_t m_NumAlphaKeys = 2;
    static const char* GetTypeString() { return "Gradient"; }
    template<class TF>
    void Transfer(TF& t)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kTimes[16] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7",
                                               "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < 8; ++i)
            t.Transfer(m_Keys[i], kKeys[i]);
        for (int i = 0; i < 16; ++i)
            t.Transfer(m_Times[i], kTimes[i]);
        t.Transfer(m_Mode, "m_Mode");
        t.Transfer(m_NumColorKeys, "m_NumColorKeys");
        t.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        // The fields add up to 32 + 32 + 4 + 2 = 70 bytes, so aligning to four adds two bytes of
        // filler.
        t.Align();
    }
};

TEST(TransferConvertingReader, VersionOneGradientKeysAreBytes)
{
    GradientV1 stored;
    stored.m_Keys[0] = {0xFF, 0x00, 0x00, 0xFF};
    stored.m_Keys[1] = {0x00, 0x33, 0x66, 0x99};
    stored.m_NumColorKeys = 2;
    stored.m_Times[1] = 65535;
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    // GradientV1 sets no version itself, so the tree must carry 1 by default. The type name is the
    // same as the current gradient's and does not tell the two layouts apart.
    ASSERT_EQ(1, tree.m_Nodes[0].m_Version);
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    // A key of floats would begin with 0x00, the lowest byte of 1.0f, so 0xFF shows that the keys
    // were stored as bytes.
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(0x00, bytes[1]);

    Gradient current;
    current.m_Keys[5] = {0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(ReadFromBytesConverting(current, tree, bytes));
    EXPECT_EQ(1.0f, current.m_Keys[0].r);
    EXPECT_EQ(0.0f, current.m_Keys[0].g);
    EXPECT_EQ(0.0f, current.m_Keys[0].b);
    EXPECT_EQ(1.0f, current.m_Keys[0].a);
    // Each byte is divided by 255: 0x33 is 51 and gives 0.2, 0x99 is 153 and gives 0.6.
    EXPECT_FLOAT_EQ(0.2f, current.m_Keys[1].g);
    EXPECT_FLOAT_EQ(0.6f, current.m_Keys[1].a);
    // Times are copied unscaled: the stored ctime1 arrives as the second colour time.
    EXPECT_EQ(65535, current.m_ColorTimes[1]);
}

TEST(TransferConvertingReader, CountsBeyondTheDataAreRefused)
{
    std::vector<int32_t> stored = {1, 2, 3};
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    // Four bytes for each of 0x40000000 elements make 2 to the power of 32, which wraps to 0 in 32
    // bits, so a size check done in 32 bits would let this count through. The 12 bytes in the
    // message are the three integers after the count.
    const int32_t huge = 0x40000000;
    memcpy(bytes.data(), &huge, 4);
    LogCapture log;
    // Starts with an element so that an empty result shows the refused read cleared the vector.
    std::vector<int32_t> current = {9};
    ReadFromBytesConverting(current, tree, bytes);
    EXPECT_TRUE(current.empty());
    EXPECT_TRUE(log.Contains("Serialized data is corrupted: a count of 1073741824 does not fit into the 12 bytes left."));
}

// Skipping over variable-size data whose counts lie: the search must end, not loop.
TEST(TransferConvertingReader, SkippingCorruptArraysEnds)
{
    OrderCBA stored;
    stored.m_C = "abc";
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    WriteToBytes(stored, bytes);
    // The largest count an int32 can hold: adding the 4 bytes of the length itself, or rounding up
    // to the next multiple of four, already overflows 32 bits.
    const int32_t huge = 0x7FFFFFFF;
    memcpy(bytes.data(), &huge, 4); // the string's length
    LogCapture log;
    OrderAB current;
    current.m_A = 7;
    ReadFromBytesConverting(current, tree, bytes); // m_A is searched past the string
    // When its turn comes, m_C meets the same false length and must stay empty.
    EXPECT_TRUE(current.m_C.empty());
}
} // namespace
