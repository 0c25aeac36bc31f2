// The bytes the stream writer gives script fields, and what writing leaves in the instance.
#include "ScriptFieldTestSupport.h"

#include <cstring>

#include "serialize/transfer/SerializedValueTypes.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// Each test sets up the fields of fresh script components, writes them with WriteScriptFields and
// compares the bytes, whole or at chosen offsets. Some then look at the instance again, because
// writing can change it: a null array or curve field stays null, while a null class element in an
// array is replaced by a new instance. FieldClass goes from a field's name to its declared class,
// which is needed to build a list while the field is still null and there is no object to ask.
ScriptingClassPtr FieldClass(MonoBehaviour& behaviour, const char* field)
{
    return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(behaviour.GetClass(), field)));
}

// Each int is cut to its low 8 bits, so the values have to lie between 0 and 255 to mean what they
// say. Multi-byte numbers are spelled lowest byte first: {2, 0, 0, 0} is a count of 2.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// The four bytes are copied, so the offset need not be aligned for a float. There is no range
// check: the caller has to make sure that offset + 4 lies within the bytes.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value = 0;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
}
} // namespace

TEST(StreamWriter, PlainValuesAndTheirAlignment)
{
    MonoBehaviour* boolInt = NewScriptComponent("BoolIntScript");
    // The bool fills one byte and three zero bytes follow, so the int starts at offset 4 with its
    // lowest byte, 0x78, in front.
    InstanceField<bool>(*boolInt, "flag") = true;
    InstanceField<int32_t>(*boolInt, "number") = 0x12345678;
    EXPECT_EQ(WriteScriptFields(*boolInt), Bytes({0x01, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));

    MonoBehaviour* color = NewScriptComponent("Color32Script");
    // The colour is set as raw memory and leaves in the same order, with neither a count nor
    // padding around it.
    memcpy(InstanceFieldAddress(*color, "color"), "\x01\x02\x03\x04", 4);
    EXPECT_EQ(WriteScriptFields(*color), Bytes({1, 2, 3, 4}));

    MonoBehaviour* matrix = NewScriptComponent("MatrixScript");
    FieldTests::Matrix4x4& m = InstanceField<FieldTests::Matrix4x4>(*matrix, "matrix");
    // Two mirrored elements get different values, so swapped rows and columns would show. In the
    // stream m01 is value 1, at offset 4, and m10 is value 4, at offset 16.
    m.m01 = 5.0f;
    m.m10 = 7.0f;
    const std::vector<uint8_t> written = WriteScriptFields(*matrix);
    // Sixteen floats of 4 bytes. This has to be an ASSERT, because FloatAt below reads without
    // looking at the size.
    ASSERT_EQ(written.size(), 64u);
    EXPECT_EQ(FloatAt(written, 4), 5.0f) << "e01 is the second value written";
    EXPECT_EQ(FloatAt(written, 16), 7.0f) << "e10 is the fifth";

    MonoBehaviour* text = NewScriptComponent("StringScript");
    InstanceField<ScriptingStringPtr>(*text, "text") = ScriptingStringNew("\xC3\xA9");
    EXPECT_EQ(WriteScriptFields(*text), Bytes({2, 0, 0, 0, 0xC3, 0xA9, 0, 0})) << "U+00E9 is two UTF-8 bytes";
    InstanceField<ScriptingStringPtr>(*text, "text") = nullptr;
    EXPECT_EQ(WriteScriptFields(*text), Bytes({0, 0, 0, 0})) << "a null string writes as empty";

    for (MonoBehaviour* behaviour : {boolInt, color, matrix, text})
        DestroySingleObject(behaviour);
}

TEST(StreamWriter, ArraysListsAndBuffersAreWrittenInPlace)
{
    MonoBehaviour* array = NewScriptComponent("IntArrayScript");
    // A null array has the same bytes as an empty one, a count of 0.
    EXPECT_EQ(WriteScriptFields(*array), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*array, "values"), nullptr) << "the empty array written is not stored";

    // Capacity 8, size 3: only the size is written.
    MonoBehaviour* list = NewScriptComponent("IntListScript");
    ScriptingClassPtr listClass = FieldClass(*list, "values");
    ScriptingObjectPtr listObject = NewConstructedObject(listClass);
    ASSERT_NE(listObject, nullptr);
    // The size sits right behind the 8-byte items reference, so offset + 8 reaches it below
    // without looking up a second field.
    const size_t itemsOffset = ScriptingFieldGetOffset(GetGenericListItemsField(listClass));
    ScriptingArrayPtr items = ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, 8);
    // The elements are 1 to 8, none of them zero, so a writer that went by the array's length
    // would give a count of 8 and the values 4 to 8 as well.
    for (uint32_t i = 0; i < 8; ++i)
        *static_cast<int32_t*>(ScriptingArrayElementPtr(items, i, 4)) = int32_t(i + 1);
    *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(listObject) + itemsOffset) = items;
    *reinterpret_cast<int32_t*>(ScriptingObjectBytes(listObject) + itemsOffset + 8) = 3;
    InstanceField<ScriptingObjectPtr>(*list, "values") = listObject;
    EXPECT_EQ(WriteScriptFields(*list), Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

    // The whole fixed buffer, whatever it holds: 4 ints, then 3 bytes and one pad.
    MonoBehaviour* buffers = NewScriptComponent("BufferScript");
    FieldTests::Buffers& b = InstanceField<FieldTests::Buffers>(*buffers, "buffers");
    // Elements 1 and 2 are not set and come out as the zeros of the new instance. A fixed buffer
    // has no used length of its own, so the count is its size, 4, whatever was assigned.
    b.ints.FixedElementField = 9;
    b.ints.tail[2] = 8;
    b.bytes.FixedElementField = 0xA1;
    b.bytes.tail[0] = 0xA2;
    b.bytes.tail[1] = 0xA3;
    EXPECT_EQ(WriteScriptFields(*buffers), Bytes({4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0,  //
                                                  3, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0}));

    for (MonoBehaviour* behaviour : {array, list, buffers})
        DestroySingleObject(behaviour);
}

TEST(StreamWriter, NullWrappedValuesAndClassElements)
{
    // A null curve writes a default curve and stays null.
    MonoBehaviour* curve = NewScriptComponent("CurveScript");
    // The expected bytes come from a native default curve written by its own transfer, so the test
    // holds if the curve's layout changes.
    AnimationCurve defaultCurve;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(WriteToBytes(defaultCurve, expected));
    EXPECT_EQ(WriteScriptFields(*curve), expected);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*curve, "curve"), nullptr);

    // A null class element becomes a new instance (its constructor sets value 5), stored into
    // the array; the elements follow the count with no align of their own.
    MonoBehaviour* itemArray = NewScriptComponent("ItemArrayScript");
    ScriptingClassPtr itemClass = FieldTestClass("Item");
    // The elements are references, hence the size of 8. Slot 0 stays null and slot 1 gets an
    // object, so one write meets both cases.
    ScriptingArrayPtr items = ScriptingArrayNew(itemClass, 8, 2);
    ScriptingObjectPtr second = NewConstructedObject(itemClass);
    // The managed object is viewed through a native struct that has to match its layout. The value
    // 11 differs from the constructor's 5, which tells the two elements apart in the bytes.
    reinterpret_cast<FieldTests::Item*>(second)->value = 11;
    ScriptingArraySetObject(items, 1, second);
    InstanceField<ScriptingArrayPtr>(*itemArray, "items") = items;
    // After the count of 2 each element takes 8 bytes, its value and then four zero bytes, giving
    // 20 in all.
    EXPECT_EQ(WriteScriptFields(*itemArray), Bytes({2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0}));
    ScriptingObjectPtr first = *ScriptingArrayRefElementPtr(items, 0);
    // The write must have filled the slot. The assertion comes first because the next line asks
    // the object for its class.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(first), itemClass);
    // An element that was already there is written as it is and keeps its identity.
    EXPECT_EQ(*ScriptingArrayRefElementPtr(items, 1), second);

    for (MonoBehaviour* behaviour : {curve, itemArray})
        DestroySingleObject(behaviour);
}

TEST(StreamWriter, ReferenceArraysWriteEachElementsInstanceIDOrZero)
{
    MonoBehaviour* script = NewScriptComponent("ReferenceScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* gone = NewScriptComponent("Enemy");
    // The managed object is fetched while its component still exists. After DestroySingleObject
    // the reference is not null, but no component stands behind it, which is the case wanted for
    // the last element.
    ScriptingObjectPtr goneInstance = gone->GetInstance();
    DestroySingleObject(gone);
    // The three slots hold a live enemy, a null, as slot 1 is never set, and the destroyed one.
    ScriptingArrayPtr enemies = ScriptingArrayNew(FieldTestClass("Enemy"), sizeof(ScriptingObjectPtr), 3);
    ScriptingArraySetObject(enemies, 0, enemy->GetInstance());
    ScriptingArraySetObject(enemies, 2, goneInstance);
    InstanceField<ScriptingArrayPtr>(*script, "enemies") = enemies;

    // After the texture and the enemy (12 bytes each, both null): the count, then one
    // reference per element, a null or destroyed element as instance ID 0.
    const std::vector<uint8_t> bytes = WriteScriptFields(*script);
    constexpr size_t kEnemiesAt = 24;
    // The count and three records need 24 + 4 + 36 = 64 bytes. This guards int32At, which copies
    // without a check, and as a lower bound it says nothing of what may follow the array.
    ASSERT_GE(bytes.size(), kEnemiesAt + 4 + 3 * 12);
    auto int32At = [&](size_t offset) {
        int32_t value = -1;
        memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(int32At(kEnemiesAt), 3);
    const int32_t expected[3] = {enemy->GetInstanceID(), 0, 0};
    for (size_t i = 0; i < 3; ++i)
    {
        // Records start at 28, 40 and 52. The instance ID is the first of three ints, and the
        // other two are zero even for the live enemy.
        const size_t record = kEnemiesAt + 4 + i * 12;
        EXPECT_EQ(int32At(record), expected[i]) << i;
        EXPECT_EQ(int32At(record + 4), 0) << i;
        EXPECT_EQ(int32At(record + 8), 0) << i;
    }
    // The third component was destroyed above and must not be destroyed again, so it is not in
    // this list.
    for (MonoBehaviour* behaviour : {script, enemy})
        DestroySingleObject(behaviour);
}
