/*
 * Checks how a rect transform's layout is stored and loaded: the raw bytes it writes, the fields
 * its type tree lists, and the conversion of data that uses an earlier field name. Objects are
 * written to memory and read into fresh ones, and the Raw getters then show what was loaded before
 * any layout runs. Reading has to mark the rect dirty, so the tests clean the target first to make
 * that visible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/recttransform/RectTransform.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/FieldRenameChecks.h"

namespace
{
// Layout data of an older version that named the anchored position "m_Position".
struct OldRectData
{
    // These values all differ from a new rect transform's defaults, so a field that was not read
    // would show.
    Vector2f anchorMin{0, 0}, anchorMax{1, 1}, position{12, -7}, sizeDelta{3, 4}, pivot{0, 1};
    // Reports the real class's name, because field renames are registered per type name.
    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The type tree and the bytes are both produced by this one function, so they agree on the
        // order of the fields.
        transfer.Transfer(anchorMin, "m_AnchorMin");
        transfer.Transfer(anchorMax, "m_AnchorMax");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(sizeDelta, "m_SizeDelta");
        transfer.Transfer(pivot, "m_Pivot");
    }
};

// The caller owns the result and ends its life with DestroySingleObject.
RectTransform* ProduceRect()
{
    return static_cast<RectTransform*>(
        Object::Produce(TypeOf<RectTransform>(), TypeOf<RectTransform>(), 0, kMemTest, kCreateObjectDefault));
}

TEST(RectTransformTransfer, LayoutFieldsAreTenFloatsAfterTheTransformData)
{
    RectTransform* rect = ProduceRect();
    ASSERT_NE(rect, nullptr);
    rect->SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect->SetAnchorMax(Vector2f(0.3f, 0.4f));
    rect->SetAnchoredPosition(Vector2f(5, 6));
    rect->SetSizeDelta(Vector2f(7, 8));
    rect->SetPivot(Vector2f(0.9f, 1));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*rect, bytes, 0));
    ASSERT_GE(bytes.size(), 80u);
    float f[10];
    // Ten floats of 4 bytes make 40. Counting from the end keeps the check independent of how long
    // the transform data in front is.
    std::memcpy(f, bytes.data() + bytes.size() - 40, 40);
    const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0.9f, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f[i], expected[i]) << i;

    // The stream copy of the local position is the layout's, refreshed from the hierarchy.
    const Vector3f local = rect->GetLocalPosition();
    RectTransform* back = ProduceRect();
    // Without this the dirty check below could pass on a fresh object that was never laid out.
    back->GetRect(); // clean
    ASSERT_TRUE(ReadObjectBytesExactly(*back, bytes));
    EXPECT_TRUE(back->IsRectDirty());
    EXPECT_EQ(back->GetAnchorMinRaw(), Vector2f(0.1f, 0.2f));
    EXPECT_EQ(back->GetAnchorMaxRaw(), Vector2f(0.3f, 0.4f));
    EXPECT_EQ(back->GetAnchoredPositionRaw(), Vector2f(5, 6));
    EXPECT_EQ(back->GetSizeDeltaRaw(), Vector2f(7, 8));
    EXPECT_EQ(back->GetPivotRaw(), Vector2f(0.9f, 1));
    // Compares the member itself, not the getter, so it shows the value that came from the stream.
    EXPECT_EQ(back->m_LocalPosition, local);
    DestroySingleObject(back);
    DestroySingleObject(rect);
}

TEST(RectTransformTransfer, TypeTreeEndsWithTheFiveVector2Fields)
{
    RectTransform* rect = ProduceRect();
    TypeTree tree;
    GenerateObjectTypeTree(*rect, tree, 0);
    std::vector<TypeTreeIterator> fields;
    // Walks the root's direct children only, so the last five entries are whole fields and not
    // their components.
    for (TypeTreeIterator it = RootOf(tree).Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it);
    ASSERT_GE(fields.size(), 5u);
    const char* names[5] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (size_t i = 0; i < 5; ++i)
    {
        const TypeTreeIterator& field = fields[fields.size() - 5 + i];
        EXPECT_STREQ(field.GetName(), names[i]);
        EXPECT_STREQ(field.GetType(), "Vector2f");
        EXPECT_TRUE((field.GetNode().m_MetaFlag & 0x200000u) != 0);
        EXPECT_STREQ(field.Children().GetType(), "float");
    }
    // The field just before the five belongs to the base transform, so the layout data follows it
    // with nothing in between.
    EXPECT_STREQ(fields[fields.size() - 6].GetName(), "m_Father");
    DestroySingleObject(rect);
}

TEST(RectTransformTransfer, OldPositionFieldIsReadAsTheAnchoredPosition)
{
    // The conversion below depends on this rename; without it the old name would match no field.
    ExpectFieldRenamesRegistered({{"RectTransform", "m_Position", "m_AnchoredPosition"}});
    OldRectData old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));

    RectTransform* rect = ProduceRect();
    rect->GetRect(); // clean
    // Reads the bytes by the old tree, so fields are matched by name and not by position.
    ASSERT_TRUE(ReadObjectConverting(*rect, tree, bytes));
    EXPECT_EQ(rect->GetAnchoredPositionRaw(), Vector2f(12, -7));
    EXPECT_EQ(rect->GetAnchorMaxRaw(), Vector2f(1, 1));
    EXPECT_EQ(rect->GetSizeDeltaRaw(), Vector2f(3, 4));
    EXPECT_EQ(rect->GetPivotRaw(), Vector2f(0, 1));
    EXPECT_TRUE(rect->IsRectDirty());
    // Stretched over a parent that is not a UI transform, with size delta (3, 4) and pivot (0, 1).
    const Rectf r = rect->GetRect();
    EXPECT_FLOAT_EQ(r.width, 3);
    EXPECT_FLOAT_EQ(r.height, 4);
    // The parent adds no size, so the height is the size delta's 4, and a pivot at the top puts
    // the lower edge at -1 * 4.
    EXPECT_FLOAT_EQ(r.y, -4);
    DestroySingleObject(rect);
}
} // namespace
