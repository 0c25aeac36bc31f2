// What the stream reader puts into script fields: arrays reused or replaced, new lists and
// strings, fixed buffers, wrapped values, references, and hostile counts refused before
// anything is allocated.
#include "ScriptFieldTestSupport.h"

#include <cstring>

#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "support/LogCapture.h"

namespace
{
// Each test gives bytes to a fresh script component through ReadScriptFields and then looks at the
// managed objects its fields hold. InstanceField returns a reference to the field's own memory, so
// one taken before a read shows what the read stored there, while a pointer copied earlier tells
// whether the same object was kept or another took its place. The bytes are spelled out, built
// with IntArrayBytes or Le32, or taken from a writer and patched. Several tests read into the same
// component more than once, and there the order counts, as a later read starts from what the
// earlier one left.
std::vector<uint8_t> IntArrayBytes(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes = Le32(int32_t(values.size()));
    // The elements follow the count without a gap: {7, 8, 9} gives 16 bytes, the count 3 and then
    // the three values. An empty list gives just the four bytes of the count.
    for (int32_t v : values)
    {
        const std::vector<uint8_t> part = Le32(v);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// The 4 is the element size, so index 2 lies 8 bytes after the first element. It must agree with
// the array's element type, and the index has to be below the length, which callers check first
// where it matters.
int32_t IntElement(ScriptingArrayPtr array, uint32_t index) { return *static_cast<int32_t*>(ScriptingArrayElementPtr(array, index, 4)); }
} // namespace

TEST(StreamReader, PlainValuesAreReadAtTheirAlignment)
{
    MonoBehaviour* behaviour = NewScriptComponent("BoolIntScript");
    // The bool takes byte 0 and the next three bytes are padding. Read without the alignment, the
    // int would come from bytes 1 to 4 and be 0x21000000.
    ASSERT_TRUE(ReadScriptFields(*behaviour, {1, 0, 0, 0, 0x21, 0x43, 0, 0}));
    EXPECT_TRUE(InstanceField<bool>(*behaviour, "flag"));
    EXPECT_EQ(InstanceField<int32_t>(*behaviour, "number"), 0x4321) << "the int starts at the next multiple of 4";
    DestroySingleObject(behaviour);
}

TEST(StreamReader, ArraysAreReusedWhenTheCountMatchesAndReplacedOtherwise)
{
    MonoBehaviour* behaviour = NewScriptComponent("IntArrayScript");
    ScriptingArrayPtr& field = InstanceField<ScriptingArrayPtr>(*behaviour, "values");
    ASSERT_TRUE(ReadScriptFields(*behaviour, IntArrayBytes({})));
    ASSERT_NE(field, nullptr) << "a count of 0 gives an empty array, not null";
    EXPECT_EQ(ScriptingArrayLength(field), 0u);

    // The array is held in a second variable, since the field itself may point elsewhere after a
    // read and the identity could then not be compared.
    ScriptingArrayPtr three = ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, 3);
    field = three;
    ASSERT_TRUE(ReadScriptFields(*behaviour, IntArrayBytes({7, 8, 9})));
    EXPECT_EQ(field, three) << "the same array object is overwritten";
    EXPECT_EQ(IntElement(three, 2), 9);
    // Five stored elements against a length of three: the lengths differ, so another array takes
    // the place of the old one. Looking at element 4 shows that the values past the old length
    // arrived too.
    ASSERT_TRUE(ReadScriptFields(*behaviour, IntArrayBytes({1, 2, 3, 4, 5})));
    EXPECT_NE(field, three);
    ASSERT_EQ(ScriptingArrayLength(field), 5u);
    EXPECT_EQ(IntElement(field, 4), 5);
    DestroySingleObject(behaviour);
}

TEST(StreamReader, ANullListGetsANewListOfTheStoredSize)
{
    MonoBehaviour* behaviour = NewScriptComponent("FloatListScript");
    std::vector<uint8_t> bytes = Le32(2);
    const float values[2] = {1.5f, -2.0f};
    // The two floats are appended as they lie in memory, 8 bytes in all, which is the stream's
    // byte order on a little-endian machine.
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values) + 8);
    ASSERT_TRUE(ReadScriptFields(*behaviour, bytes));
    ScriptingObjectPtr list = InstanceField<ScriptingObjectPtr>(*behaviour, "values");
    ASSERT_NE(list, nullptr);
    // The offset of the items field is asked from the class of the list the reader made, because
    // the field's declared object was null and there is no native struct for the list here.
    const size_t itemsOffset = ScriptingFieldGetOffset(GetGenericListItemsField(ScriptingObjectGetClass(list)));
    ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + itemsOffset);
    // The size is the int right behind the 8-byte items reference. It is checked apart from the
    // array's length, which is the capacity; here both are 2, so the new list has no spare room.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + itemsOffset + 8), 2) << "the list's size";
    ASSERT_EQ(ScriptingArrayLength(items), 2u);
    EXPECT_EQ(*static_cast<float*>(ScriptingArrayElementPtr(items, 1, 4)), -2.0f);
    DestroySingleObject(behaviour);
}

TEST(StreamReader, FixedBuffersTakeWhatFitsAndKeepTheirTail)
{
    MonoBehaviour* behaviour = NewScriptComponent("BufferScript");
    // The buffers lie inside the instance as plain values, not as objects, so this reference stays
    // good over both reads.
    FieldTests::Buffers& buffers = InstanceField<FieldTests::Buffers>(*behaviour, "buffers");
    const std::vector<uint8_t> noBytes = Le32(0);
    // Six ints are offered to a buffer of four. The count of the second buffer comes after them,
    // so the reader has to pass over 5 and 6 to find it.
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({IntArrayBytes({1, 2, 3, 4, 5, 6}), noBytes})));
    EXPECT_EQ(buffers.ints.FixedElementField, 1);
    // FixedElementField is element 0, so tail[i] is element i + 1 and tail[2] is the fourth and
    // last int.
    EXPECT_EQ(buffers.ints.tail[2], 4) << "the first four of six are taken";
    // This read builds on the one before: 10 and 20 replace 1 and 2, and the buffer ends as 10,
    // 20, 3, 4.
    ASSERT_TRUE(ReadScriptFields(*behaviour, Concat({IntArrayBytes({10, 20}), noBytes})));
    EXPECT_EQ(buffers.ints.FixedElementField, 10);
    EXPECT_EQ(buffers.ints.tail[0], 20);
    EXPECT_EQ(buffers.ints.tail[1], 3) << "missing elements keep their values";
    EXPECT_EQ(buffers.ints.tail[2], 4);
    DestroySingleObject(behaviour);
}

TEST(StreamReader, StringsAndWrappedValuesAreMadeNew)
{
    MonoBehaviour* text = NewScriptComponent("StringScript");
    ASSERT_TRUE(ReadScriptFields(*text, Le32(0)));
    ScriptingStringPtr empty = InstanceField<ScriptingStringPtr>(*text, "text");
    ASSERT_NE(empty, nullptr) << "an empty string is not null";
    EXPECT_EQ(ScriptingStringLength(empty), 0);
    // The length counts UTF-8 bytes and not characters: 2 for one character, followed by two pad
    // bytes that bring the field to 8.
    ASSERT_TRUE(ReadScriptFields(*text, {2, 0, 0, 0, 0xC3, 0xA9, 0, 0}));
    EXPECT_EQ(ScriptingStringToUtf8(InstanceField<ScriptingStringPtr>(*text, "text")), "\xC3\xA9");

    MonoBehaviour* curve = NewScriptComponent("CurveScript");
    // The bytes come from the native curve's own transfer, so the test needs no knowledge of the
    // curve's layout: the field must accept what the native type writes.
    AnimationCurve stored;
    stored.AddKey(Keyframe{0.0f, 1.0f, 0.0f, 0.0f});
    stored.AddKey(Keyframe{2.0f, 3.0f, 0.0f, 0.0f});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(stored, bytes));
    ASSERT_TRUE(ReadScriptFields(*curve, bytes));
    ScriptingObjectPtr wrapper = InstanceField<ScriptingObjectPtr>(*curve, "curve");
    ASSERT_NE(wrapper, nullptr) << "a null curve field receives a new curve";
    // The managed curve is a wrapper, and the keys are in the native object its cached pointer
    // leads to. Both pointers are asserted before use, since either being null would end the test
    // run in a crash.
    const AnimationCurve* native = static_cast<const AnimationCurve*>(ScriptingObjectGetCachedPtr(wrapper));
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->GetKeyCount(), 2);
    EXPECT_EQ(native->GetKey(1).value, 3.0f);
    DestroySingleObject(text);
    DestroySingleObject(curve);
}

TEST(StreamReader, ReferencesResolveToWrappersOfTheFieldsClassOrNull)
{
    MonoBehaviour* shapes = NewScriptComponent("ShapesScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* other = NewScriptComponent("BoolIntScript");
    // One written stream serves as the pattern for all reads below, so the fields around the
    // reference stay valid and the instance ID is the one thing that differs.
    const std::vector<uint8_t> written = WriteScriptFields(*shapes);
    const size_t enemyAt = 8; // flag and letter, each aligned to 4
    // Each call patches a fresh copy, so no case sees the ID of the one before.
    auto withReference = [&](int32_t instanceID) {
        std::vector<uint8_t> bytes = written;
        memcpy(bytes.data() + enemyAt, &instanceID, 4);
        return bytes;
    };
    ScriptingObjectPtr& field = InstanceField<ScriptingObjectPtr>(*shapes, "enemy");
    ASSERT_TRUE(ReadScriptFields(*shapes, withReference(enemy->GetInstanceID())));
    EXPECT_EQ(field, enemy->GetInstance());
    // Three ways for a reference to lead nowhere. The read still succeeds for each, as an unusable
    // reference is a null value and not a broken stream.
    const struct
    {
        int32_t instanceID;
        const char* why;
    } nulls[] = {{0, "instance ID 0"}, {other->GetInstanceID(), "an object of another class"}, {987654, "no such object"}};
    for (const auto& c : nulls)
    {
        // The field is set to the enemy again before each read. Otherwise the null left by the
        // previous case would let a reader pass that does not touch the field.
        field = enemy->GetInstance();
        ASSERT_TRUE(ReadScriptFields(*shapes, withReference(c.instanceID)));
        EXPECT_EQ(field, nullptr) << c.why;
    }
    for (MonoBehaviour* behaviour : {shapes, enemy, other})
        DestroySingleObject(behaviour);
}

TEST(StreamReader, HostileCountsStopTheReadBeforeAnythingIsAllocated)
{
    // The stream of each of these scripts begins with a count, so the same bytes fit an array, a
    // list, an array of class elements and a string.
    const struct
    {
        const char* script;
        const char* field;
    } cases[] = {
        {"IntArrayScript", "values"},
        {"FloatListScript", "values"},
        {"ItemArrayScript", "items"},
        {"StringScript", "text"},
    };
    for (const auto& c : cases)
    {
        MonoBehaviour* behaviour = NewScriptComponent(c.script);
        // Arrays, lists and strings are all held as object references, so one pointer type serves
        // for the comparison with null.
        ScriptingObjectPtr& field = InstanceField<ScriptingObjectPtr>(*behaviour, c.field);
        LogCapture log;
        // The count is 2147483647 and four bytes follow it. Multiplied by an element size of 4 in
        // 32 bits it would wrap to -4, so a check on such a product could let it through.
        EXPECT_FALSE(ReadScriptFields(*behaviour, Concat({Le32(0x7fffffff), Le32(1)}))) << c.script;
        EXPECT_EQ(log.Count("Serialized data is corrupted: a count of 2147483647 does not fit into the 4 bytes left."), 1u)
            << c.script << ": " << log.Text();
        EXPECT_EQ(field, nullptr) << c.script << ": nothing was made for the count";
        LogCapture negative;
        // Here the count is the whole stream. The message must show it signed, as -1, and not as
        // the large unsigned number with the same bits.
        EXPECT_FALSE(ReadScriptFields(*behaviour, Le32(-1))) << c.script;
        EXPECT_EQ(negative.Count("a count of -1 does not fit"), 1u) << c.script;
        DestroySingleObject(behaviour);
    }
}
