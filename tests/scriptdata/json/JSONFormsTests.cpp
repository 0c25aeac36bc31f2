// The JSON forms of the engine value types: member names and order, versions, the gradient's
// byte keys, the layer mask's old bits and object references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/json/JSONWrite.h"
#include "serialize/transfer/SerializeTestTypes.h"

namespace
{
// Transfers the value as member "v" of the root object and returns the text, which is why the
// expectations here start with {"v":. The parameter is taken by value so that a caller can pass a
// temporary while Transfer still gets an lvalue to work on.
template<class T>
std::string Write(T value, uint32_t flags = 0)
{
    JSONWrite writer(flags);
    writer.Transfer(value, "v");
    core::string text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

// Fills the caller's object in place: a member missing from the text leaves what the object held
// before, and several tests rely on that. The ASSERT leaves just this helper, so after a failed
// lookup the calling test still runs on.
template<class T>
void Read(const char* text, T& value, uint32_t flags = 0)
{
    JSONRead reader(text, flags);
    reader.Transfer(value, "v");
    ASSERT_TRUE(reader.LastMemberFound()) << text;
}

TEST(JSONForms, VectorsWriteInOrderAndReadByName)
{
    EXPECT_EQ(Write(Vector3f(1, 2, 3)), R"({"v":{"x":1.0,"y":2.0,"z":3.0}})");
    Vector3f v(1, 2, 3);
    // The text names z alone, so x and y must still hold 1 and 2 from the constructor.
    Read(R"({"v":{"z":5}})", v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 5.0f);
    // A value type given a non-object finds none of its members.
    Read(R"({"v":7})", v);
    EXPECT_EQ(v.z, 5.0f);
    EXPECT_EQ(Write(Quaternionf(1, 2, 3, 4)), R"({"v":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})");
    EXPECT_EQ(Write(JSONInt3Storage{1, -2, 3}), R"({"v":{"x":1,"y":-2,"z":3}})");
    EXPECT_EQ(Write(JSONBoundsInt{{1, 2, 3}, {4, 5, 6}}),
              R"({"v":{"m_Position":{"x":1,"y":2,"z":3},"m_Size":{"x":4,"y":5,"z":6}}})");
    EXPECT_EQ(Write(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6))),
              R"({"v":{"m_Center":{"x":1.0,"y":2.0,"z":3.0},"m_Extent":{"x":4.0,"y":5.0,"z":6.0}}})");
    EXPECT_EQ(Write(ColorRGBA32{1, 2, 3, 4}), R"({"v":{"r":1,"g":2,"b":3,"a":4}})");
    EXPECT_EQ(Write(JSONPropertyName{42}), R"({"v":{"id":42}})");
}

TEST(JSONForms, RectWritesItsVersionFirst)
{
    EXPECT_EQ(Write(Rectf(1, 2, 3, 4)), R"({"v":{"serializedVersion":"2","x":1.0,"y":2.0,"width":3.0,"height":4.0}})");
    Rectf r(0, 0, 0, 0);
    Read(R"({"v":{"serializedVersion":"2","x":1,"y":2,"width":3,"height":4}})", r);
    EXPECT_EQ(r.width, 3.0f);
}

TEST(JSONForms, MatrixMembersAreRowColumn)
{
    Matrix4x4f m;
    m.Get(0, 3) = 7;
    m.Get(1, 3) = 8;
    m.Get(2, 3) = 9;
    const std::string text = Write(m);
    EXPECT_NE(text.find(R"("e03":7.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("e13":8.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("e23":9.0)"), std::string::npos) << text;
    // The prefix {"v":{ is 6 characters long, so offset 6 means that e00 is the first member.
    EXPECT_EQ(text.find(R"("e00")"), 6u) << text;
    Matrix4x4f back;
    // Clears the element first, so that the 7 found below must come from the text.
    back.Get(0, 3) = 0;
    Read(text.c_str(), back);
    // Storage is column by column: row 0, column 3 is index 3 * 4 + 0 = 12, and row 1 of that
    // column is 13.
    EXPECT_EQ(back.m_Data[12], 7.0f);
    EXPECT_EQ(back.m_Data[13], 8.0f);
}

TEST(JSONForms, GradientVersions)
{
    Gradient g;
    // Without serializedVersion the key colours are bytes, so 255 becomes 1.0. With version 2, as
    // in the next text, 0.5 is taken as it stands.
    Read(R"({"v":{"key0":{"r":255,"g":0,"b":0,"a":255},"m_NumColorKeys":3,"m_NumAlphaKeys":2}})", g);
    EXPECT_EQ(g.m_Keys[0].r, 1.0f);
    EXPECT_EQ(g.m_Keys[0].g, 0.0f);
    EXPECT_EQ(g.m_Keys[0].b, 0.0f);
    EXPECT_EQ(g.m_Keys[0].a, 1.0f);
    Gradient versioned;
    Read(R"({"v":{"serializedVersion":"2","key0":{"r":0.5,"g":0,"b":0,"a":1},"m_NumColorKeys":3,"m_NumAlphaKeys":2}})", versioned);
    EXPECT_EQ(versioned.m_Keys[0].r, 0.5f);
    // Fewer than two keys are repaired.
    Gradient single;
    Read(R"({"v":{"serializedVersion":2,"key0":{"r":0.25,"g":0,"b":0,"a":0.5},"m_NumColorKeys":1,"m_NumAlphaKeys":1}})", single);
    EXPECT_EQ(single.m_NumColorKeys, 2);
    // The repair raises the count from 1 to 2 and copies key 0 into key 1, here 0.25 with alpha
    // 0.5; the copy's time is 65535.
    EXPECT_EQ(single.m_Keys[1].r, 0.25f);
    EXPECT_EQ(single.m_Keys[1].a, 0.5f);
    EXPECT_EQ(single.m_ColorTimes[1], 65535);
    // In an array the first element's version holds for all.
    std::vector<Gradient> array;
    Read(R"({"v":[{"serializedVersion":2,"key0":{"r":0.5,"g":0,"b":0,"a":1}},{"key0":{"r":0.25,"g":0,"b":0,"a":1}}]})", array);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].m_Keys[0].r, 0.5f);
    // The second element has no version of its own. Its 0.25 comes back unscaled because the
    // version 2 of element 0 is still in force; read as a byte key, where 255 gives 1.0, it would
    // not.
    EXPECT_EQ(array[1].m_Keys[0].r, 0.25f);
    // Written as version 2 with float keys; reads back equal.
    const std::string text = Write(versioned);
    // Comparing find with 0 makes this a prefix check, leaving the remaining keys and times open.
    EXPECT_EQ(text.find(R"({"v":{"serializedVersion":"2","key0":{"r":0.5,)"), 0u) << text;
    Gradient back;
    Read(text.c_str(), back);
    EXPECT_EQ(back.m_Keys[0].r, 0.5f);
    EXPECT_EQ(back.m_NumColorKeys, 3);
}

TEST(JSONForms, LayerMaskOldBits)
{
    JSONBitField mask;
    Read(R"({"v":{"m_Bits":32}})", mask);
    // 32 is 0x20. Data without a version gets its upper 16 bits set, giving 0xFFFF0020.
    EXPECT_EQ(mask.bits, 0xFFFF0020u);
    // Reads into the same mask, so the result 32 also shows that the old upper bits are replaced
    // and not merged.
    Read(R"({"v":{"serializedVersion":2,"m_Bits":32}})", mask);
    EXPECT_EQ(mask.bits, 32u);
    EXPECT_EQ(Write(JSONBitField{32}), R"({"v":{"serializedVersion":"2","m_Bits":32}})");
}

TEST(JSONForms, AnimationCurve)
{
    AnimationCurve curve;
    EXPECT_EQ(Write(curve), R"({"v":{"serializedVersion":"2","m_Curve":[],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}})");
    Read(R"({"v":{"m_Curve":[{"time":1,"value":2,"inSlope":3,"outSlope":4}]}})", curve);
    ASSERT_EQ(curve.GetKeys().size(), 1u);
    EXPECT_EQ(curve.GetKeys()[0].outSlope, 4.0f);
    EXPECT_EQ(Write(curve), R"({"v":{"serializedVersion":"2","m_Curve":[{"serializedVersion":"2","time":1.0,"value":2.0,"inSlope":3.0,"outSlope":4.0}],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}})");
    // The curve holds one key at this point, so the empty result shows that null clears the keys.
    Read(R"({"v":{"m_Curve":null}})", curve);
    EXPECT_TRUE(curve.GetKeys().empty());
}

TEST(JSONForms, ReferencesAsInstanceIDs)
{
    ObjectReference reference;
    reference.SetInstanceID(-1204);
    EXPECT_EQ(Write(reference), R"({"v":{"m_FileID":-1204,"m_PathID":0}})");
    ObjectReference back;
    // Without the file-reference flag m_FileID is the instance ID itself, and the 77 in m_PathID
    // has no effect.
    Read(R"({"v":{"m_FileID":-1204,"m_PathID":77}})", back);
    EXPECT_EQ(back.GetInstanceID(), -1204);
}

// Saved to a file, a reference is the file-local pair the persistent manager hands out, and
// reads back through it; the 64-bit path ID keeps its high bits.
TEST(JSONForms, ReferencesAsFileLocalPairs)
{
    // The fake is not handed to Write or Read, so it has to exist before the first transfer that
    // maps a reference.
    FakeReferenceServices services;
    services.m_MappedID = 77;
    // 0x100000000 is 2^32, written as 4294967296. Cut to 32 bits it would be 0, so a lost high
    // half shows at once.
    services.m_Mapped = PPtrLocalIdentifier{2, 0x100000000LL};
    ObjectReference reference;
    reference.SetInstanceID(77);
    EXPECT_EQ(Write(reference, kTransferFileReferences), R"({"v":{"m_FileID":2,"m_PathID":4294967296}})");
    ObjectReference back;
    Read(R"({"v":{"m_FileID":2,"m_PathID":4294967296}})", back, kTransferFileReferences);
    EXPECT_EQ(back.GetInstanceID(), 77);
    // With file ID 0 the path ID is taken as the instance ID: -1204 comes back, not the fake's 77.
    Read(R"({"v":{"m_FileID":0,"m_PathID":-1204}})", back, kTransferFileReferences);
    EXPECT_EQ(back.GetInstanceID(), -1204);
}
} // namespace
