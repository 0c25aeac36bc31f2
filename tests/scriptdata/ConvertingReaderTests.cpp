// The converting reader of script fields: data written with another layout, looked up field
// by field; conversions, missing members, reused and replaced arrays, fixed buffers, byte
// order, old layer masks, nested lists and counts the data cannot hold.
#include "ScriptFieldTestSupport.h"

#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "serialize/transfer/TransferConversions.h"

using FieldTests::Vector3;
using FieldTests::SmallBuffer;
using FieldTests::Color32;
using FieldTests::LayerMask;
using FieldTests::Item;
using FieldTests::Outer;

namespace
{
// Source layouts: records with the stored field names.
struct ShortNumber
{
    // Narrower than the script's 32-bit "number" field, so the read has to convert. The negative
    // value shows whether the sign survives the widening.
    int16_t number = -7;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(number, "number"); }
};
// Its type name matches no vector type used by the tests, and it has no "z", so a read can succeed
// only by matching member names.
struct FlatPoint
{
    float x = 1.5f;
    float y = 2.5f;
    static const char* GetTypeString() { return "MyVector"; }
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct PointWithoutZ
{
    FlatPoint point;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(point, "point"); }
};
// A rect offset stored without its top member. The remaining values differ from each other and
// from 0, so a member read into the wrong place or left at its default shows up.
struct OffsetWithoutTop
{
    int32_t left = 1, right = 2, bottom = 4;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class T> void Transfer(T& t) { t.Transfer(left, "m_Left"); t.Transfer(right, "m_Right"); t.Transfer(bottom, "m_Bottom"); }
};
struct OffsetSource
{
    OffsetWithoutTop offset;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(offset, "offset"); }
};
struct FloatsSource
{
    std::vector<float> floats;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(floats, "floats"); }
};
// Stores the buffer as a counted array of ten bytes, more than the script's fixed buffer takes.
// The values count up from 1, so each one tells which stored position it came from.
struct SmallSource
{
    std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const char* GetTypeString() { return "SmallBuffer"; }
    template<class T> void Transfer(T& t) { t.Transfer(bytes, "bytes"); }
};
struct BufferSource
{
    SmallSource small;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(small, "small"); }
};
struct ColorSource
{
    // Four different channel values, so any reordering of the bytes is visible.
    ColorRGBA32 color32{1, 2, 3, 4};
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(color32, "color32"); }
};
// The version is a data member rather than a constant, so one test can write the same bits first
// as version 1 and then as version 2.
struct OldBits
{
    uint32_t bits = 0x20;
    int version = 1;
    static const char* GetTypeString() { return "BitField"; }
    template<class T> void Transfer(T& t)
    {
        // The version is declared before the bits are transferred, since it decides how the stored
        // mask is interpreted when read.
        t.SetVersion(version);
        t.Transfer(bits, "m_Bits");
    }
};
struct LayersSource
{
    OldBits layers;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(layers, "layers"); }
};
struct ItemSource
{
    int32_t value = 0;
    static const char* GetTypeString() { return "Item"; }
    template<class T> void Transfer(T& t) { t.Transfer(value, "value"); }
};
struct ItemsSource
{
    std::vector<ItemSource> items;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(items, "items"); }
};
// The tests fill this record and the one around it with nested braces, so the order in which the
// members are declared matters as well as their names.
struct InnerSource
{
    int32_t a = 0;
    float b = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(b, "b"); }
};
struct OuterSource
{
    int32_t tag = 0;
    InnerSource inner;
    static const char* GetTypeString() { return "Outer"; }
    template<class T> void Transfer(T& t) { t.Transfer(tag, "tag"); t.Transfer(inner, "inner"); }
};
// Stores a single field of a script that has many, which makes every other field of that script
// absent from the data.
struct OnlyANumber
{
    int32_t intValue = 12;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(intValue, "intValue"); }
};
struct OutersSource
{
    std::vector<OuterSource> outers;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(outers, "outers"); }
};

// Takes the element size from the class, so the same helper serves floats, class objects such as
// Item and inline structs such as Outer.
ScriptingArrayPtr NewArray(ScriptingClassPtr element, uint32_t length)
{
    return ScriptingArrayNew(element, ScriptingClassArrayElementSize(element), length);
}
// A List<T> field's items and size.
std::pair<ScriptingArrayPtr, int32_t> ListContents(ScriptingObjectPtr list)
{
    // Only the items field is looked up. The size is read 8 bytes further on, which relies on the
    // list keeping its count directly after a 64-bit items pointer.
    const size_t items = ScriptingFieldGetOffset(GetGenericListItemsField(ScriptingObjectGetClass(list)));
    return {*reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + items),
            *reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + items + 8)};
}
// Elements are 4 bytes apart, so the array must hold floats, and i must be below its length.
float FloatAt(ScriptingArrayPtr array, uint32_t i) { return *static_cast<float*>(ScriptingArrayElementPtr(array, i, 4)); }
} // namespace

TEST(ConvertingRead, AnIntStoredAsShortConvertsOnlyThroughARegisteredConversion)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    ShortNumber source;
    // Registered conversions are shared by the whole process. The test remembers whether there
    // were any before it clears them, so that it can leave the same state behind.
    const bool registered = GetConversionCount() != 0;
    CleanupTypeConversions();
    // 5 is neither 0 nor the stored -7, so a field left alone can be told from one that was
    // cleared or converted.
    InstanceField<int32_t>(*b, "number") = 5;
    LogEntries log;
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    EXPECT_EQ(InstanceField<int32_t>(*b, "number"), 5) << "no conversion: the value stays";
    EXPECT_TRUE(log.Get().empty()) << "silently";
    // The same source is read again with only the registration changed, so the different result
    // can come from nothing else.
    RegisterTypeConversions();
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    EXPECT_EQ(InstanceField<int32_t>(*b, "number"), -7);
    // Conversions that were there at the start have been registered again above; they are removed
    // only if the test began without them.
    if (!registered)
        CleanupTypeConversions();
    DestroySingleObject(b);
}

TEST(ConvertingRead, MembersAreFoundByNameUnderAnyTypeNameAndMissingOnesKeepTheirValue)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    // All three start at 9: x and y must change to 1.5 and 2.5, while z can be 9 afterwards only
    // if the read left it alone.
    InstanceField<Vector3>(*b, "point") = Vector3{9, 9, 9};
    PointWithoutZ point;
    ASSERT_TRUE(ConvertScriptFields(*b, point));
    EXPECT_EQ(InstanceField<Vector3>(*b, "point").x, 1.5f);
    EXPECT_EQ(InstanceField<Vector3>(*b, "point").y, 2.5f);
    EXPECT_EQ(InstanceField<Vector3>(*b, "point").z, 9.0f) << "no \"z\" stored";

    // A wrapped value starts from its default: the missing top reads 0.
    ScriptingObjectPtr offset = NewConstructedObject(EngineTestClass("RectOffset"));
    *WrappedNativeValue<RectOffsetValue>(offset) = RectOffsetValue{9, 9, 9, 9};
    InstanceField<ScriptingObjectPtr>(*b, "offset") = offset;
    OffsetSource offsets;
    ASSERT_TRUE(ConvertScriptFields(*b, offsets));
    const RectOffsetValue read = *WrappedNativeValue<RectOffsetValue>(InstanceField<ScriptingObjectPtr>(*b, "offset"));
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "offset"), offset) << "the object is kept";
    EXPECT_EQ(read.left, 1);
    EXPECT_EQ(read.right, 2);
    // The old top was 9, so 0 shows the wrapped value was reset before its members were read,
    // unlike the plain struct above, whose z kept its 9.
    EXPECT_EQ(read.top, 0);
    EXPECT_EQ(read.bottom, 4);
    DestroySingleObject(b);
}

// Fields the stored data lacks keep what they hold: no new string, no new wrapper, the same
// reference.
TEST(ConvertingRead, AbsentFieldsKeepTheirStringsWrappersAndReferences)
{
    MonoBehaviour* b = NewScriptComponent("Everything");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    // The checks below compare pointers, so a new string with the same text would fail as well.
    const ScriptingStringPtr words = ScriptingStringNew("words");
    InstanceField<ScriptingStringPtr>(*b, "text") = words;
    InstanceField<ScriptingObjectPtr>(*b, "enemy") = enemy->GetInstance();
    // The curve starts as null so that a wrapper created for a field the data lacks would be
    // noticed.
    InstanceField<ScriptingObjectPtr>(*b, "curve") = nullptr;
    OnlyANumber source;
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    EXPECT_EQ(InstanceField<int32_t>(*b, "intValue"), 12) << "the stored field is read";
    EXPECT_EQ(InstanceField<ScriptingStringPtr>(*b, "text"), words) << "no new string";
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "curve"), nullptr) << "no new curve";
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "enemy"), enemy->GetInstance());
    DestroySingleObject(b);
    DestroySingleObject(enemy);
}

TEST(ConvertingRead, ArraysAreReusedForEqualCountsAndReplacedOtherwise)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingArrayPtr four = NewArray(common.single, 4);
    InstanceField<ScriptingArrayPtr>(*b, "floats") = four;
    FloatsSource source;
    // Four stored floats for an array of four: the values go into the existing array, so the
    // pointer held in "four" sees them.
    source.floats = {1, 2, 3, 4};
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*b, "floats"), four);
    EXPECT_EQ(FloatAt(four, 3), 4.0f);
    // Six no longer matches the length of four, so the field must receive another array, with the
    // last stored value at index 5.
    source.floats = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    ScriptingArrayPtr six = InstanceField<ScriptingArrayPtr>(*b, "floats");
    ASSERT_NE(six, four);
    ASSERT_EQ(ScriptingArrayLength(six), 6u);
    EXPECT_EQ(FloatAt(six, 5), 6.0f);

    // Absent from the data: a null List gets the new empty list made to read into, a null
    // array stays null.
    InstanceField<ScriptingArrayPtr>(*b, "floats") = nullptr;
    InstanceField<ScriptingObjectPtr>(*b, "floatList") = nullptr;
    // This record holds only "number", so both the array and the list are missing from the data.
    ShortNumber unrelated;
    ASSERT_TRUE(ConvertScriptFields(*b, unrelated));
    EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*b, "floats"), nullptr);
    ScriptingObjectPtr list = InstanceField<ScriptingObjectPtr>(*b, "floatList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ListContents(list).second, 0);
    DestroySingleObject(b);
}

TEST(ConvertingRead, FixedBuffersByteOrderAndOldLayerMasks)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    BufferSource buffer;
    ASSERT_TRUE(ConvertScriptFields(*b, buffer));
    const SmallBuffer& small = InstanceField<SmallBuffer>(*b, "small");
    // FixedElementField is the first byte of the buffer and tail holds the ones after it, so
    // tail[2] is the fourth stored byte.
    EXPECT_EQ(small.bytes.FixedElementField, 1);
    EXPECT_EQ(small.bytes.tail[0], 2);
    EXPECT_EQ(small.bytes.tail[2], 4) << "4 bytes of the 10 stored";

    // The same bytes read as the other byte order: the colour keeps its byte order.
    ColorSource color;
    for (uint32_t flags : {0u, uint32_t(kTransferSwapBytes)})
    {
        // Cleared on each pass, otherwise the second pass could succeed with the colour left by
        // the first.
        InstanceField<Color32>(*b, "color32") = Color32{0, 0, 0, 0};
        ASSERT_TRUE(ConvertScriptFields(*b, color, flags));
        const Color32 read = InstanceField<Color32>(*b, "color32");
        EXPECT_EQ((std::vector<int>{read.r, read.g, read.b, read.a}), (std::vector<int>{1, 2, 3, 4})) << flags;
    }

    LayersSource layers;
    ASSERT_TRUE(ConvertScriptFields(*b, layers));
    // With version 1, a set bit 5 also turns on the upper 16 bits: 0x20 becomes 0x20 | 0xFFFF0000
    // = 0xFFFF0020.
    EXPECT_EQ(uint32_t(InstanceField<LayerMask>(*b, "layers").m_Mask), 0xFFFF0020u) << "version 1: bit 5 meant the upper layers";
    // Same bits, newer version: the mask is now taken as stored and the upper half stays clear.
    layers.layers.version = 2;
    ASSERT_TRUE(ConvertScriptFields(*b, layers));
    EXPECT_EQ(uint32_t(InstanceField<LayerMask>(*b, "layers").m_Mask), 0x20u);
    DestroySingleObject(b);
}

TEST(ConvertingRead, ListsOfNestedObjectsTakeTheStoredCountWithNewElements)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    ScriptingArrayPtr two = NewArray(FieldTestClass("Item"), 2);
    ScriptingObjectPtr first = NewConstructedObject(FieldTestClass("Item"));
    ScriptingArraySetObject(two, 0, first);
    ScriptingArraySetObject(two, 1, NewConstructedObject(FieldTestClass("Item")));
    // The list class comes from the field's declared type, so the object made here is exactly what
    // the field expects.
    ScriptingClassPtr listClass = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(b->GetClass(), "items")));
    ScriptingObjectPtr list = NewConstructedObject(listClass);
    InstanceField<ScriptingObjectPtr>(*b, "items") = list;
    // The list is filled by writing its memory directly: the array at this offset and the count of
    // 2 right after the 8-byte pointer.
    const size_t itemsOffset = ScriptingFieldGetOffset(GetGenericListItemsField(listClass));
    *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + itemsOffset) = two;
    *reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + itemsOffset + 8) = 2;

    ItemsSource source;
    // Three stored items against two in the list, so the backing array cannot be kept.
    source.items = {ItemSource{10}, ItemSource{11}, ItemSource{12}};
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    auto [items, count] = ListContents(InstanceField<ScriptingObjectPtr>(*b, "items"));
    ASSERT_EQ(count, 3);
    ASSERT_NE(items, two);
    for (uint32_t i = 0; i < 3; ++i)
    {
        Item* item = reinterpret_cast<Item*>(*ScriptingArrayRefElementPtr(items, i));
        ASSERT_NE(item, nullptr);
        // The old first element must not be carried over into the new array; its value would
        // otherwise be overwritten for anyone still holding it.
        EXPECT_NE(reinterpret_cast<ScriptingObjectPtr>(item), first);
        EXPECT_EQ(item->value, int32_t(10 + i));
    }
    DestroySingleObject(b);
}

TEST(ConvertingRead, AStructInAStructInAnArrayIsAddressedInline)
{
    MonoBehaviour* b = NewScriptComponent("OuterArrayScript");
    ScriptingArrayPtr outers = NewArray(FieldTestClass("Outer"), 2);
    InstanceField<ScriptingArrayPtr>(*b, "outers") = outers;
    OutersSource source;
    source.outers = {OuterSource{1, InnerSource{2, 0.5f}}, OuterSource{3, InnerSource{4, 0.25f}}};
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    // Two elements are stored and two were present, so the array is reused and the values land in
    // its existing memory.
    ASSERT_EQ(InstanceField<ScriptingArrayPtr>(*b, "outers"), outers);
    // The elements are structs stored one after another, not references, so the address of element
    // 0 can be indexed as a C++ array. This needs Outer to have the same layout as the managed
    // struct.
    const Outer* read = static_cast<const Outer*>(ScriptingArrayElementPtr(outers, 0, int32_t(sizeof(Outer))));
    EXPECT_EQ(read[0].tag, 1);
    EXPECT_EQ(read[0].inner.a, 2);
    EXPECT_EQ(read[0].inner.b, 0.5f);
    EXPECT_EQ(read[1].tag, 3);
    EXPECT_EQ(read[1].inner.a, 4);
    EXPECT_EQ(read[1].inner.b, 0.25f);
    DestroySingleObject(b);
}

TEST(ConvertingRead, ACountTheDataCannotHoldChangesNothingAndNamesTheField)
{
    MonoBehaviour* b = NewScriptComponent("ConvertScript");
    ScriptingArrayPtr floats = NewArray(GetCommonScriptingClasses().single, 2);
    InstanceField<ScriptingArrayPtr>(*b, "floats") = floats;
    struct Case
    {
        const char* field;
        std::vector<uint8_t> bytes;
    };
    // Two values for an array of two: a read that went ahead would reuse the array and leave 7 in
    // its first element, which the check for 0 below would catch.
    FloatsSource arraySource;
    arraySource.floats = {7, 8};
    ItemsSource itemsSource;
    itemsSource.items = {ItemSource{1}};
    std::vector<uint8_t> arrayBytes, itemBytes;
    ASSERT_TRUE(WriteToBytes(arraySource, arrayBytes));
    ASSERT_TRUE(WriteToBytes(itemsSource, itemBytes));
    // The array is the only member of each record, so its count is the first four bytes. They are
    // replaced by 0x10000000, which is the 268435456 in the expected messages; as floats that
    // would need 1 GiB, while the data holds 8 bytes.
    for (std::vector<uint8_t>* bytes : {&arrayBytes, &itemBytes})
        memcpy(bytes->data(), Le32(0x10000000).data(), 4);

    LogEntries log;
    // The source still describes the layout, while the altered bytes supply the data.
    ConvertScriptFields(*b, arraySource, 0, &arrayBytes);
    EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*b, "floats"), floats);
    EXPECT_EQ(FloatAt(floats, 0), 0.0f);
    EXPECT_EQ(log.Count("a count of 268435456 for the field 'floats' does not fit"), 1u);
    InstanceField<ScriptingObjectPtr>(*b, "items") = nullptr; // the read above, which lacked it, made a list
    ConvertScriptFields(*b, itemsSource, 0, &itemBytes);
    EXPECT_EQ(log.Count("a count of 268435456 for the field 'items' does not fit"), 1u);
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "items"), nullptr) << "the null list keeps its value";
    DestroySingleObject(b);
}
