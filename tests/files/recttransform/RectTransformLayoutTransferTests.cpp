/*
 * Writes and reads the five layout vectors of a RectLayoutNode and checks the bytes, the type tree
 * and the conversion of older data. The plain stream carries no field names and rests on order
 * alone, while the converting read matches fields by name through a type tree. Both records give
 * the same type string, so bytes written from one can be read into the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/serialize/TransferUtility.h"
#include "objects/recttransform/RectTransformLayoutTransfer.h"

namespace
{
struct RectRecord
{
    RectLayoutNode node;
    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferRectLayout(node, transfer);
    }
};

// Data of an older layout that named the anchored position "m_Position".
struct OldRectRecord
{
    Vector2f anchorMin{0, 0}, anchorMax{1, 1}, position{12, -7}, sizeDelta{3, 4}, pivot{0, 1};
    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(anchorMin, "m_AnchorMin");
        transfer.Transfer(anchorMax, "m_AnchorMax");
        // The one name that differs from the current layout, which calls this field
        // "m_AnchoredPosition".
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(sizeDelta, "m_SizeDelta");
        transfer.Transfer(pivot, "m_Pivot");
    }
};
} // namespace

TEST(RectTransformLayoutTransfer, StreamFormIsTenFloatsInFieldOrder)
{
    RectRecord r;
    r.node.SetFieldsRaw(Vector2f(0.1f, 0.2f), Vector2f(0.3f, 0.4f), Vector2f(5, 6), Vector2f(7, 8), Vector2f(0.9f, 1));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(r, bytes));
    // Five vectors of two 4-byte floats make 5 * 2 * 4 = 40 bytes, with no header or padding. An
    // ASSERT, because the memcpy below reads all 40.
    ASSERT_EQ(bytes.size(), 40u);
    float f[10];
    std::memcpy(f, bytes.data(), 40);
    const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0.9f, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f[i], expected[i]) << i;

    RectRecord back;
    // Without this the dirty check after the read would prove nothing, as a node could be dirty
    // from the start.
    back.node.GetRect(); // clean
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    EXPECT_TRUE(back.node.IsRectDirty());
    EXPECT_EQ(back.node.GetSizeDeltaRaw(), Vector2f(7, 8));
    EXPECT_EQ(back.node.GetAnchoredPositionRaw(), Vector2f(5, 6));
}

TEST(RectTransformLayoutTransfer, TypeTreeNamesTheFiveVector2Fields)
{
    RectRecord r;
    TypeTree tree;
    GenerateTypeTree(r, tree);
    TypeTreeIterator field = RootOf(tree).Children();
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.GetName(), name);
        EXPECT_STREQ(field.GetType(), "Vector2f");
        EXPECT_TRUE((field.GetNode().m_MetaFlag & 0x200000u) != 0);
        EXPECT_STREQ(field.Children().GetName(), "x");
        EXPECT_STREQ(field.Children().GetType(), "float");
        EXPECT_STREQ(field.Children().Next().GetName(), "y");
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
}

TEST(RectTransformLayoutTransfer, OldPositionFieldIsReadAsTheAnchoredPosition)
{
    // Has to come before the converting read, which finds no "m_AnchoredPosition" in the old tree.
    RegisterRectTransformFieldNameConversions();
    OldRectRecord old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));

    RectRecord r;
    ASSERT_TRUE(ReadFromBytesConverting(r, tree, bytes));
    EXPECT_EQ(r.node.GetAnchoredPositionRaw(), Vector2f(12, -7));
    EXPECT_EQ(r.node.GetAnchorMaxRaw(), Vector2f(1, 1));
    EXPECT_EQ(r.node.GetSizeDeltaRaw(), Vector2f(3, 4));
    EXPECT_EQ(r.node.GetPivotRaw(), Vector2f(0, 1));
    EXPECT_TRUE(r.node.IsRectDirty());
    // Stretched over an empty parent with size delta (3, 4) and pivot (0, 1).
    const Rectf rect = r.node.GetRect();
    // The anchors span an empty parent, so the size is 0 + (3, 4). The rect is relative to the
    // pivot: y = -1 * 4 = -4, and the anchored position (12, -7) plays no part.
    EXPECT_FLOAT_EQ(rect.width, 3);
    EXPECT_FLOAT_EQ(rect.height, 4);
    EXPECT_FLOAT_EQ(rect.y, -4);
}
