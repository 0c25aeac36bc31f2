/*
 * Pins down the bytes that the stream writer produces and what the stream reader makes of them.
 * The conformance tests pass sample values to the shared harness, which checks tree, stream,
 * converting read and remapper against each other; the stream tests compare with sizes and bytes
 * written out by hand, so an error common to writer and reader still shows. Further tests cover
 * values that change on reading, counts larger than the data, and typeless blocks. The last one
 * checks which meta flags the remapper passes along with each reference.
 */
#include <gtest/gtest.h>

#include <limits>

#include "SerializeTestTypes.h"
#include "TransferConformance.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
template<typename T>
struct Holder
{
    T m_Value{};
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Value, "m_Value"); }
};

// The byte after the hash shows whether anything is inserted between them: with no filler it lies
// at offset 16 and the record takes 17 bytes.
struct HashThenByte
{
    Hash128 m_Hash;
    uint8_t m_After = 0;
    static const char* GetTypeString() { return "HashThenByte"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Hash, "m_Hash");
        t.Transfer(m_After, "m_After");
    }
};

struct Blob
{
    std::vector<uint8_t> m_Bytes;
    static const char* GetTypeString() { return "Blob"; }
    template<class TF>
    void Transfer(TF& t)
    {
        int32_t size = int32_t(m_Bytes.size());
        t.TransferTypelessSize(size, "m_Bytes");
        // A reading back end has replaced size with the stored count by now. The vector must be
        // resized before data() is called below, since resizing can move its storage.
        if constexpr (TF::kIsReading)
            m_Bytes.resize(size_t(size));
        t.TransferTypelessBytes(size, m_Bytes.data());
    }
};

// Takes the value by copy so that callers can pass temporaries: Transfer serves both reading and
// writing and therefore needs an object it may change.
template<typename T>
std::vector<uint8_t> Bytes(T value, uint32_t flags = 0)
{
    std::vector<uint8_t> out;
    WriteToBytes(value, out, flags);
    return out;
}

TEST(TransferConformance, EveryKindRecord)
{
    EveryKindRecord r = MakeEveryKindRecord();
    ExpectTransferConformance(r);
    // Needed by the second run only, which writes references as file and path IDs. In that run the
    // harness leaves out its remapper checks, as its walk reads instance IDs.
    FakeReferenceServices services;
    ExpectTransferConformance(r, kTransferFileReferences);
}

TEST(TransferConformance, ValueTypes)
{
    Vector2f v2{1, 2};
    Vector3f v3{1, 2, 3};
    Vector4f v4{1, 2, 3, 4};
    Quaternionf q{0.1f, 0.2f, 0.3f, 0.9f};
    Rectf rect{1, 2, 3, 4};
    ColorRGBAf color{0.25f, 0.5f, 0.75f, 1};
    ColorRGBA32 color32{1, 2, 3, 4};
    Hash128 hash;
    hash.u64[0] = 99;
    Keyframe key{1, 2, 3, 4};
    AnimationCurve curve;
    curve.m_Curve = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    Gradient gradient;
    ObjectReference reference{5};
    std::string text = "hello";
    StreamingInfo info{1, 2, "p"};
    ExpectTransferConformance(v2);
    ExpectTransferConformance(v3);
    ExpectTransferConformance(v4);
    ExpectTransferConformance(q);
    ExpectTransferConformance(rect);
    ExpectTransferConformance(color);
    ExpectTransferConformance(color32);
    ExpectTransferConformance(hash);
    ExpectTransferConformance(key);
    ExpectTransferConformance(curve);
    ExpectTransferConformance(gradient);
    ExpectTransferConformance(reference);
    ExpectTransferConformance(text);
    ExpectTransferConformance(info);
}

// The stream forms of the value types, and the tree's fixed size where there is one.
TEST(TransferStream, ValueTypeSizes)
{
    struct Case
    {
        const char* type;
        size_t streamBytes;
        int32_t treeSize;
        std::vector<uint8_t> bytes;
        TypeTree tree;
    };
    auto make = [](auto value, const char* type, size_t bytes, int32_t treeSize) {
        Case c{type, bytes, treeSize, Bytes(value), TypeTree()};
        GenerateTypeTree(value, c.tree);
        return c;
    };
    AnimationCurve curve;
    curve.m_Curve.resize(3);
    std::vector<Case> cases;
    cases.push_back(make(ObjectReference{3}, "PPtr<Object>", 12, 12));
    cases.push_back(make(Hash128{}, "Hash128", 16, 16));
    cases.push_back(make(ColorRGBAf{}, "ColorRGBA", 16, 16));
    // Both colour types report "ColorRGBA", so only the size, 4 against 16, tells their stored
    // forms apart.
    cases.push_back(make(ColorRGBA32{}, "ColorRGBA", 4, 4));
    cases.push_back(make(Vector2f{}, "Vector2f", 8, 8));
    cases.push_back(make(Vector3f{}, "Vector3f", 12, 12));
    cases.push_back(make(Vector4f{}, "Vector4f", 16, 16));
    cases.push_back(make(Quaternionf{}, "Quaternionf", 16, 16));
    cases.push_back(make(Rectf{}, "Rectf", 16, 16));
    cases.push_back(make(Keyframe{}, "Keyframe", 16, 16));
    // The count takes 4 bytes, the three keyframes 16 each and the remaining fields 12, together
    // 64. The tree gives -1 because the number of keys varies.
    cases.push_back(make(curve, "AnimationCurve", 4 + 3 * 16 + 12, -1));
    // Tree and stream differ by the filler: the tree counts the 166 bytes of the fields, and
    // aligning the end to four brings the stream to 168.
    cases.push_back(make(Gradient{}, "Gradient", 168, 166));
    // Four bytes of length, five characters and three of filler make 12. The empty string below is
    // its length alone, already aligned, so nothing follows it.
    cases.push_back(make(std::string("12345"), "string", 12, -1));
    cases.push_back(make(std::string(""), "string", 4, -1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(c.type, RootOf(c.tree).GetType());
        EXPECT_EQ(c.streamBytes, c.bytes.size());
        EXPECT_EQ(c.treeSize, c.tree.m_Nodes[0].m_ByteSize);
    }
}

TEST(TransferStream, StringIsLengthBytesAndFiller)
{
    std::string s = "abcde";
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0};
    EXPECT_EQ(expected, Bytes(s));
}

TEST(TransferStream, ReferenceWithoutFileReferencesKeepsInstanceID)
{
    ObjectReference ref{-1234};
    std::vector<uint8_t> bytes = Bytes(ref);
    ASSERT_EQ(12u, bytes.size());
    // The instance ID fills the first four bytes; the eight after it, where the other form keeps
    // the path ID, must be zero.
    for (size_t i = 4; i < 12; ++i)
        EXPECT_EQ(0, bytes[i]);
    ObjectReference back{0};
    EXPECT_TRUE(ReadFromBytes(back, bytes));
    EXPECT_EQ(-1234, back.m_InstanceID);
}

TEST(TransferStream, ReferenceWithFileReferencesIsFileAndPathID)
{
    FakeReferenceServices services;
    services.m_MappedID = 77;
    // The path ID is 2 to the power of 32, so a writer or reader that kept only 32 bits of it
    // would turn it into 0.
    services.m_Mapped = PPtrLocalIdentifier{2, 0x100000000LL};
    ObjectReference ref{77};
    std::vector<uint8_t> bytes = Bytes(ref, kTransferFileReferences);
    // File ID 2 takes four bytes, and the path ID follows at once in eight, lowest byte first, so
    // its only set bit shows up in the fifth of them. No filler comes before the 64-bit value.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(expected, bytes);
    // Starts at 0, so the 77 can only come from mapping the file and path ID back.
    ObjectReference back{0};
    EXPECT_TRUE(ReadFromBytes(back, bytes, kTransferFileReferences));
    EXPECT_EQ(77, back.m_InstanceID);
}

TEST(TransferStream, HashIsSixteenBytesWithNothingAfter)
{
    HashThenByte value;
    value.m_Hash.u64[0] = 0x0807060504030201ULL;
    value.m_After = 0xEE;
    std::vector<uint8_t> bytes = Bytes(value);
    ASSERT_EQ(17u, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(0xEE, bytes[16]);
}

TEST(TransferStream, OneKeyGradientReadsBackWithTwoKeys)
{
    Gradient g;
    g.m_NumColorKeys = 1;
    g.m_NumAlphaKeys = 1;
    g.m_Keys[0] = {0.2f, 0.4f, 0.6f, 0.8f};
    // The second key and its time hold values that must not survive, as only one key counts.
    g.m_Keys[1] = {9, 9, 9, 9};
    g.m_ColorTimes[0] = 500;
    g.m_ColorTimes[1] = 600;
    g.m_AlphaTimes[0] = 700;
    std::vector<uint8_t> bytes = Bytes(g);
    Gradient back;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    // A single key comes back as two equal ones at the ends of the range, 0 and 65535. The stored
    // times 500 and 700 are dropped, and the colour is the same everywhere.
    EXPECT_EQ(2, back.m_NumColorKeys);
    EXPECT_EQ(2, back.m_NumAlphaKeys);
    EXPECT_FLOAT_EQ(0.2f, back.m_Keys[1].r);
    EXPECT_FLOAT_EQ(0.4f, back.m_Keys[1].g);
    EXPECT_FLOAT_EQ(0.6f, back.m_Keys[1].b);
    EXPECT_FLOAT_EQ(0.8f, back.m_Keys[1].a);
    EXPECT_EQ(0, back.m_ColorTimes[0]);
    EXPECT_EQ(65535, back.m_ColorTimes[1]);
    EXPECT_EQ(0, back.m_AlphaTimes[0]);
    EXPECT_EQ(65535, back.m_AlphaTimes[1]);
}

TEST(TransferStream, CurveReadInvalidatesItsCache)
{
    AnimationCurve curve;
    curve.m_Curve = {{0, 1, 2, 3}};
    std::vector<uint8_t> bytes = Bytes(curve);
    AnimationCurve back;
    // Both keys have the value 5 and flat slopes, so the curve gives 5 between times 0 and 10.
    back.m_Curve = {{0, 5, 0, 0}, {10, 5, 0, 0}};
    EXPECT_EQ(5.0f, back.Evaluate(2.0f)); // fills the evaluation cache
    // Makes sure that a segment really was cached; otherwise the checks after the read would prove
    // nothing.
    ASSERT_LT(back.GetCache().time, back.GetCache().timeEnd);
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    // Cleared by the read: a stale segment would keep answering 5.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), back.GetCache().time);
    EXPECT_EQ(0, back.GetCache().index);
    ASSERT_EQ(1u, back.m_Curve.size());
    EXPECT_EQ(3.0f, back.m_Curve[0].outSlope);
    // With one key left, the curve answers that key's value, 1, also at time 2.
    EXPECT_EQ(1.0f, back.Evaluate(2.0f));
}

// Counts are checked against the bytes left before anything is allocated.
TEST(TransferStream, CountsBeyondTheDataAreRefused)
{
    struct Case
    {
        const char* label;
        int32_t count;
    };
    // The 8 bytes hold two integers, so 3 is the smallest count to refuse. 0x7FFFFFFF times four
    // overflows 32 bits, and -5 would pass a check that only compares it with an upper limit.
    const Case cases[] = {{"huge", 0x7FFFFFFF}, {"negative", -5}, {"one too many", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A vector of ints claiming more elements than the 8 bytes that follow.
        std::vector<uint8_t> bytes(12, 0);
        memcpy(bytes.data(), &c.count, 4);
        LogCapture log;
        // Filled beforehand, so that an empty vector shows the refused read cleared it.
        std::vector<int32_t> values = {1, 2, 3, 4};
        EXPECT_FALSE(ReadFromBytes(values, bytes));
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(log.Contains("Serialized data is corrupted: a count of " + std::to_string(c.count) + " does not fit into the 8 bytes left."));
    }
    // Typeless data: the count is checked before the caller allocates its buffer.
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    MemoryCacheReader cacher(bytes);
    // A bare reader lets the size be requested alone, without the bytes that normally follow.
    TransferStreamReader reader(0, kMemDefault);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    LogCapture log;
    int32_t size = -1;
    reader.TransferTypelessSize(size, "m_Data");
    // A refused count becomes 0, so a caller such as Blob, which resizes its buffer to this
    // number, allocates nothing for it.
    EXPECT_EQ(0, size);
    EXPECT_TRUE(log.Contains("does not fit into the 2 bytes left"));
}

TEST(TransferStream, TypelessDataRoundTrips)
{
    Blob blob;
    blob.m_Bytes = {1, 2, 3, 4, 5};
    TypeTree tree;
    GenerateTypeTree(blob, tree);
    TypeTreeIterator node = RootOf(tree).Children();
    EXPECT_STREQ("TypelessData", node.GetType());
    EXPECT_EQ(1, node.GetNode().m_TypeFlags);
    EXPECT_EQ(-1, node.GetNode().m_ByteSize);
    // The alignment belongs to the block as a whole: the 4 bytes of count and 5 of data are filled
    // up to the 12 checked below.
    EXPECT_EQ(kMetaAlignAfter, node.GetNode().m_MetaFlag & kMetaAlignAfter);
    EXPECT_STREQ("UInt8", node.FindChildByPath("data").GetType());

    std::vector<uint8_t> bytes = Bytes(blob);
    EXPECT_EQ(12u, bytes.size());
    Blob back;
    EXPECT_TRUE(ReadFromBytes(back, bytes));
    EXPECT_EQ(blob.m_Bytes, back.m_Bytes);
    Blob converted;
    EXPECT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
    EXPECT_EQ(blob.m_Bytes, converted.m_Bytes);
}

TEST(TransferRemapper, PushesFieldMetaFlagsAroundReferences)
{
    EveryKindRecord r = MakeEveryKindRecord();
    conformance::RecordingFunctor functor;
    RemapReferences(r, functor, false);
    ASSERT_EQ(6u, functor.m_IDs.size());
    EXPECT_EQ(42, functor.m_IDs[0]);
    EXPECT_EQ(kMetaStrongReference, functor.m_MetaFlags[0]);
    // The strong flag of the first field must be gone again for the next reference; flags that
    // were pushed and not popped would show here.
    EXPECT_EQ(0u, functor.m_MetaFlags[1]);
    EXPECT_EQ(0, functor.m_IDs[2]); // an empty reference passes 0
    // Without store-back the fields keep their IDs.
    EXPECT_EQ(42, r.m_Target.m_InstanceID);
}
} // namespace
