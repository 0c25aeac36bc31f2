// The text asset's serialized form.
#include <gtest/gtest.h>

#include "ScriptingTestSupport.h"
#include "TransferSample.h"
#include "scripting/textasset/TextAsset.h"
#include "serialize/transfer/TransferConformance.h"

TEST(TextAsset, FiveBytesWriteAsCountBytesAndPadding)
{
    TransferSample<TextAsset> sample;
    sample.object->SetScript(core::string("hello", kMemString));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // Each string is a four-byte count, low byte first, then its bytes, padded to a multiple of
    // four. "hello" takes 4 + 5 + 3 = 12 bytes, which makes 16 in all.
    const std::vector<uint8_t> expected = {0, 0, 0, 0,                 // "m_Name": empty
                                           5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    TransferSample<TextAsset> copy;
    ASSERT_TRUE(ReadFromBytes(copy, bytes));
    EXPECT_EQ(copy.object->GetScript(), "hello");

    TypeTree tree;
    GenerateTypeTree(sample, tree);
    EXPECT_EQ(FlattenTree(tree), (std::vector<std::string>{"0 TextAsset Base", "1 string m_Name", "2 Array Array A",
                                                           "3 int size", "3 char data", "1 string m_Script",
                                                           "2 Array Array A", "3 int size", "3 char data"}));
    // Node 5, counting from 0 in the list above, is m_Script. The mask requires both bits to be
    // set and ignores the others.
    EXPECT_EQ(tree.m_Nodes[5].m_MetaFlag & 0x4000001u, 0x4000001u);
}

TEST(TextAsset, AnyBytesRoundTrip)
{
    TransferSample<TextAsset> sample;
    // Holds zero bytes and a byte above 127, so the length must be passed along: a scan for a
    // terminator would stop after 'a'.
    const char raw[] = {'a', 0, 'b', 0, 0, '\xff'};
    sample.object->SetScript(core::string(raw, sizeof(raw), kMemString));
    sample.object->SetName("data");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    TransferSample<TextAsset> copy;
    ASSERT_TRUE(ReadFromBytes(copy, bytes));
    EXPECT_EQ(copy.object->GetScript().size(), sizeof(raw));
    // Compares all six bytes; a string comparison would end at the first zero.
    EXPECT_EQ(memcmp(copy.object->GetScript().c_str(), raw, sizeof(raw)), 0);
    EXPECT_STREQ(copy.object->GetName(), "data");
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}
