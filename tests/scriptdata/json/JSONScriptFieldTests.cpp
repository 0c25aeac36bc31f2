// Script fields through the JSON back ends: member order, arrays reused or replaced, nested
// objects, references, serialization callbacks, and the module's registration of its tables
// and command lists.
#include "../ScriptFieldTestSupport.h"

#include <cstring>
#include <string>

#include "core/callbacks/GlobalCallbacks.h"
#include "imgui/GUIStyle.h"
#include "files/modules/ModuleCallbacks.h"
#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/json/JSONScriptFields.h"
#include "scriptdata/json/JSONWrite.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "support/LogCapture.h"

namespace
{
// Rebuilds the JSON transfer tables before each test. The last test clears and replaces these
// tables, so a test that counted on an earlier setup would depend on the order in which the tests
// run.
class JSONScriptFields : public ::testing::Test
{
protected:
    void SetUp() override { BuildJSONScriptTransferTables(); }
};

// Writes the component's script instance as the root object, so its fields are direct members of
// the text and have no wrapper around them.
std::string WriteJSON(MonoBehaviour& behaviour, uint32_t flags = 0)
{
    JSONWrite writer(flags);
    TransferScriptObjectJSON(writer, behaviour.GetInstance(), behaviour.GetClass());
    core::string text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

// Reads the text into the existing instance, so fields that it does not name show what an absent
// member does. A parse failure ends this helper but not the test that called it.
void ReadJSON(MonoBehaviour& behaviour, const std::string& text, uint32_t flags = 0)
{
    JSONRead reader(text.c_str(), flags);
    ASSERT_TRUE(reader.DidParse()) << text;
    TransferScriptObjectJSON(reader, behaviour.GetInstance(), behaviour.GetClass());
}

// Makes a managed float array with 4-byte elements and stores the numbers straight into its
// memory. That works for plain values; the arrays of objects further down are filled through
// ScriptingArraySetObject instead.
ScriptingArrayPtr FloatArray(std::initializer_list<float> values)
{
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().single, 4, values.size());
    uint32_t i = 0;
    for (float v : values)
        *static_cast<float*>(ScriptingArrayElementPtr(array, i++, 4)) = v;
    return array;
}

float FloatElement(ScriptingArrayPtr array, uint32_t index) { return *static_cast<float*>(ScriptingArrayElementPtr(array, index, 4)); }

TEST_F(JSONScriptFields, FieldsAreWrittenInOrder)
{
    MonoBehaviour* behaviour = NewScriptComponent("OrderScript");
    EXPECT_EQ(WriteJSON(*behaviour), R"({"a":0,"b":[],"c":""})") << "a null array is written as []";
    // Writing must not change the object: the null array appears as [] in the text, but the field
    // itself stays null.
    EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*behaviour, "b"), nullptr) << "the empty array is not stored";
    InstanceField<int32_t>(*behaviour, "a") = 5;
    InstanceField<ScriptingArrayPtr>(*behaviour, "b") = FloatArray({1.5f, -2.0f});
    InstanceField<ScriptingStringPtr>(*behaviour, "c") = ScriptingStringNew("x\"y");
    EXPECT_EQ(WriteJSON(*behaviour), R"({"a":5,"b":[1.5,-2.0],"c":"x\"y"})");
    DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, ArraysAreReusedWhenTheCountMatches)
{
    LogCapture log;
    MonoBehaviour* behaviour = NewScriptComponent("FloatArrayScript");
    // A reference to the field's slot in the instance, not a copy of the pointer, so it shows a
    // replaced array after each read.
    ScriptingArrayPtr& field = InstanceField<ScriptingArrayPtr>(*behaviour, "values");
    ReadJSON(*behaviour, R"({"values":[1,2,3]})");
    ASSERT_NE(field, nullptr) << "a null field gets a new array";
    ASSERT_EQ(ScriptingArrayLength(field), 3u);
    // Keeps the array's identity. The comparison after the next read is between pointers, since
    // equal contents would not prove that the array was reused.
    ScriptingArrayPtr three = field;
    ReadJSON(*behaviour, R"({"values":[4,5,6]})");
    EXPECT_EQ(field, three) << "three numbers into three elements keep the array";
    EXPECT_EQ(FloatElement(three, 2), 6.0f);
    // Two elements against three in the text: the counts differ, so a new array takes the place of
    // this one, and whoever still holds the old one does not see the new values.
    field = FloatArray({1, 2});
    ScriptingArrayPtr two = field;
    ReadJSON(*behaviour, R"({"values":[7,8,9]})");
    EXPECT_NE(field, two);
    ASSERT_EQ(ScriptingArrayLength(field), 3u);
    EXPECT_EQ(FloatElement(field, 0), 7.0f);
    // Absent: nothing changes.
    ScriptingArrayPtr kept = field;
    ReadJSON(*behaviour, "{}");
    EXPECT_EQ(field, kept);
    EXPECT_TRUE(log.Lines().empty());
    // Wrong kind: logged, and read as no elements.
    ReadJSON(*behaviour, R"({"values":3})");
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    ASSERT_NE(field, nullptr);
    // The field held three elements and a number counts as none, so the counts differ and a new
    // empty array is stored.
    EXPECT_NE(field, kept);
    EXPECT_EQ(ScriptingArrayLength(field), 0u);
    // From here the field already has length 0. A second wrong kind again means no elements, the
    // counts match and the same array stays.
    ScriptingArrayPtr empty = field;
    ReadJSON(*behaviour, R"({"values":"x"})");
    EXPECT_EQ(field, empty) << "an array of no elements is kept";
    field = FloatArray({1, 2});
    ReadJSON(*behaviour, R"({"values":null})");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ScriptingArrayLength(field), 0u) << "null empties the array";
    DestroySingleObject(behaviour);
}

// A bool is a byte marked as a boolean: JSON booleans and numbers give it a value, text
// does not; a plain byte takes numbers and reads a boolean as 0.
TEST_F(JSONScriptFields, BoolsAndBytesFollowTheByteRule)
{
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    // The same JSON value is read differently by field: true gives 1 in flag but 0 in byteValue. A
    // 2 is stored in flag as the byte 2, not reduced to 1, and the string "true" gives 0.
    const struct
    {
        const char* text;
        const char* field;
        uint8_t expected;
    } cases[] = {
        {R"({"flag":true})", "flag", 1},  {R"({"flag":false})", "flag", 0}, {R"({"flag":2})", "flag", 2},
        {R"({"flag":"true"})", "flag", 0}, {R"({"byteValue":true})", "byteValue", 0},
        {R"({"byteValue":200})", "byteValue", 200},
    };
    for (const auto& c : cases)
    {
        // 9 is no case's expected value, so an expected 0 proves that the byte was written.
        InstanceField<uint8_t>(*behaviour, c.field) = 9;
        ReadJSON(*behaviour, c.text);
        EXPECT_EQ(InstanceField<uint8_t>(*behaviour, c.field), c.expected) << c.text;
    }
    // Both fields hold the same byte, 1. The kind of the field alone decides whether it is written
    // as true or as 1.
    InstanceField<uint8_t>(*behaviour, "flag") = 1;
    InstanceField<uint8_t>(*behaviour, "byteValue") = 1;
    const std::string text = WriteJSON(*behaviour);
    EXPECT_NE(text.find(R"("flag":true)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("byteValue":1)"), std::string::npos) << text;
    DestroySingleObject(behaviour);
}

// Strings, references and wrapped values read a member of the wrong kind as no elements; an
// array of serializable classes is left as it was.
TEST_F(JSONScriptFields, ArrayMembersOfTheWrongKind)
{
    LogCapture log;
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    // Gives each array one element first. Without that, a later length of 0 could not be told from
    // a field that was not touched.
    ReadJSON(*behaviour, R"({"texts":["a"],"enemies":[{"m_FileID":0,"m_PathID":0}],"curves":[{}],"itemArray":[{"value":1}]})");
    for (const char* field : {"texts", "enemies", "curves", "itemArray"})
    {
        ASSERT_NE(InstanceField<ScriptingArrayPtr>(*behaviour, field), nullptr) << field;
        EXPECT_EQ(ScriptingArrayLength(InstanceField<ScriptingArrayPtr>(*behaviour, field)), 1u) << field;
    }
    ReadJSON(*behaviour, R"({"texts":3,"enemies":{},"curves":"x","itemArray":true})");
    // One message per member, four in total. The array of classes logs as well, although it is the
    // one that keeps its element.
    EXPECT_EQ(log.Count("Unexpected node type."), 4u);
    for (const char* field : {"texts", "enemies", "curves"})
        EXPECT_EQ(ScriptingArrayLength(InstanceField<ScriptingArrayPtr>(*behaviour, field)), 0u) << field;
    EXPECT_EQ(ScriptingArrayLength(InstanceField<ScriptingArrayPtr>(*behaviour, "itemArray")), 1u);
    // Null empties an array of serializable classes.
    ReadJSON(*behaviour, R"({"itemArray":null})");
    ASSERT_NE(InstanceField<ScriptingArrayPtr>(*behaviour, "itemArray"), nullptr);
    EXPECT_EQ(ScriptingArrayLength(InstanceField<ScriptingArrayPtr>(*behaviour, "itemArray")), 0u);
    EXPECT_EQ(log.Count("Unexpected node type."), 4u);
    DestroySingleObject(behaviour);
}

// A fixed buffer takes as many elements as fit and keeps the rest of its contents; it is
// written whole, whatever it holds.
TEST_F(JSONScriptFields, FixedBuffersTakeWhatFitsAndAreWrittenWhole)
{
    MonoBehaviour* behaviour = NewScriptComponent("BufferScript");
    // The buffers lie inside the instance itself, so this reference stays good across the reads
    // and shows their results directly.
    FieldTests::Buffers& buffers = InstanceField<FieldTests::Buffers>(*behaviour, "buffers");
    ReadJSON(*behaviour, R"({"buffers":{"ints":[1,2,3,4,5,6],"bytes":[7]}})");
    EXPECT_EQ(buffers.ints.FixedElementField, 1);
    // FixedElementField is element 0 and tail[i] is element i + 1, so tail[2] is the fourth and
    // last int. The 5 and 6 have no place and are dropped.
    EXPECT_EQ(buffers.ints.tail[2], 4) << "the first four of six are taken";
    EXPECT_EQ(buffers.bytes.FixedElementField, 7);
    ReadJSON(*behaviour, R"({"buffers":{"ints":[10,20]}})");
    EXPECT_EQ(buffers.ints.FixedElementField, 10);
    EXPECT_EQ(buffers.ints.tail[0], 20);
    EXPECT_EQ(buffers.ints.tail[1], 3) << "missing elements keep their values";
    EXPECT_EQ(buffers.bytes.FixedElementField, 7) << "an absent member leaves the buffer";
    // Two reads are visible in one result: 10 and 20 from the second, 3 and 4 left from the first.
    // The byte buffer is written with its full three elements, although the text set just one.
    EXPECT_EQ(WriteJSON(*behaviour), R"({"buffers":{"ints":[10,20,3,4],"bytes":[7,0,0]}})");
    DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, NestedObjectsAreMadeEvenWhenAbsent)
{
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    // A reference to the slot, so the object that the read constructs shows up here without
    // fetching the field again.
    ScriptingObjectPtr& item = InstanceField<ScriptingObjectPtr>(*behaviour, "item");
    ASSERT_EQ(item, nullptr);
    ReadJSON(*behaviour, "{}");
    ASSERT_NE(item, nullptr) << "a null nested object is constructed before its member is looked up";
    // Reads the int directly behind the object header, which is where value lies in this class. It
    // goes through the slot at each call, so it also works if the nested object is replaced.
    auto itemValue = [&] { return *reinterpret_cast<int32_t*>(ScriptingObjectBytes(item) + kScriptingObjectHeaderSize); };
    EXPECT_EQ(itemValue(), 5) << "its constructor ran and nothing was read";
    ReadJSON(*behaviour, R"({"item":{"value":9,"label":"L"}})");
    EXPECT_EQ(itemValue(), 9);
    ReadJSON(*behaviour, R"({"itemArray":[{"value":1},{"value":2}],"inners":[{"a":3,"b":0.5}]})");
    ScriptingArrayPtr items = InstanceField<ScriptingArrayPtr>(*behaviour, "itemArray");
    ASSERT_EQ(ScriptingArrayLength(items), 2u);
    // The elements are references, so the array alone is not enough: an object has to be made for
    // each slot before its members can be read.
    ScriptingObjectPtr second = *ScriptingArrayRefElementPtr(items, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(ScriptingObjectBytes(second) + kScriptingObjectHeaderSize), 2);
    const std::string text = WriteJSON(*behaviour);
    EXPECT_NE(text.find(R"("item":{"value":9,"label":"L"})"), std::string::npos) << text;
    // The text that was read gave no label, and the field is written as an empty string, just like
    // a null string at the top level.
    EXPECT_NE(text.find(R"("itemArray":[{"value":1,"label":""},{"value":2,"label":""}])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("inners":[{"a":3,"b":0.5}])"), std::string::npos) << text;
    DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, EveryFieldKindReadsBackEqual)
{
    MonoBehaviour* source = NewScriptComponent("Everything");
    InstanceField<bool>(*source, "flag") = true;
    InstanceField<char16_t>(*source, "charValue") = u'é';
    InstanceField<int64_t>(*source, "longValue") = -5000000000LL;
    InstanceField<double>(*source, "doubleValue") = 0.1;
    // v3, color32 and matrix are structs stored inside the instance. Taking the field as its
    // component type reaches the first component: x for the vector and r for the colour, as the
    // written text with "r":200 shows.
    InstanceField<float>(*source, "v3") = 7.0f;
    InstanceField<uint8_t>(*source, "color32") = 200;
    InstanceField<uint32_t>(*source, "layers") = 0x20;
    float* matrix = &InstanceField<float>(*source, "matrix");
    // Gives the 16 floats different values, so that two swapped elements cannot go unnoticed.
    for (int k = 0; k < 16; ++k)
        matrix[k] = float(k);
    InstanceField<ScriptingStringPtr>(*source, "text") = ScriptingStringNew("words");
    InstanceField<int32_t>(*source, "mode") = 7;
    const std::string text = WriteJSON(*source);
    EXPECT_NE(text.find(R"("flag":true)"), std::string::npos) << text;
    // 233 is the code of é, U+00E9: a char is written as a number, not as a string.
    EXPECT_NE(text.find(R"("charValue":233)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("layers":{"serializedVersion":"2","m_Bits":32})"), std::string::npos) << text;
    // e01 is row 0, column 1. Storage runs by column, so it is float 4 of the raw matrix, and e00
    // is float 0.
    EXPECT_NE(text.find(R"("matrix":{"e00":0.0,"e01":4.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("enemy":{"m_FileID":0,"m_PathID":0})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("color32":{"r":200,"g":0,"b":0,"a":0})"), std::string::npos) << text;

    // A second component rather than the first one again, so that a value the read fails to store
    // cannot pass because it was there already.
    MonoBehaviour* copy = NewScriptComponent("Everything");
    ReadJSON(*copy, text);
    EXPECT_TRUE(InstanceField<bool>(*copy, "flag"));
    EXPECT_EQ(InstanceField<char16_t>(*copy, "charValue"), u'é');
    EXPECT_EQ(InstanceField<int64_t>(*copy, "longValue"), -5000000000LL);
    EXPECT_EQ(InstanceField<double>(*copy, "doubleValue"), 0.1);
    EXPECT_EQ(InstanceField<float>(*copy, "v3"), 7.0f);
    EXPECT_EQ(InstanceField<uint8_t>(*copy, "color32"), 200);
    EXPECT_EQ(InstanceField<uint32_t>(*copy, "layers"), 0x20u) << "version 2 keeps the bits as written";
    // 64 bytes are the 16 floats of 4 bytes each.
    EXPECT_EQ(memcmp(&InstanceField<float>(*copy, "matrix"), matrix, 64), 0);
    EXPECT_EQ(ScriptingStringToUtf8(InstanceField<ScriptingStringPtr>(*copy, "text")), "words");
    EXPECT_EQ(InstanceField<int32_t>(*copy, "mode"), 7);
    // Compares the whole text, which also covers the fields that have no check of their own above.
    EXPECT_EQ(WriteJSON(*copy), text) << "a second write gives the same text";
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

// A member that is absent stores nothing: the field keeps its string, its number and its
// (missing) wrapper object; a member that is present replaces them.
TEST_F(JSONScriptFields, AbsentMembersLeaveTheirFieldsAsTheyWere)
{
    MonoBehaviour* behaviour = NewScriptComponent("Everything");
    ScriptingStringPtr& text = InstanceField<ScriptingStringPtr>(*behaviour, "text");
    ScriptingObjectPtr& curve = InstanceField<ScriptingObjectPtr>(*behaviour, "curve");
    ScriptingObjectPtr& offset = InstanceField<ScriptingObjectPtr>(*behaviour, "offset");
    // Kept to compare pointers later. An equal string in a new object would mean that the absent
    // member had been stored after all.
    const ScriptingStringPtr words = ScriptingStringNew("words");
    text = words;
    InstanceField<int32_t>(*behaviour, "intValue") = 41;
    curve = nullptr;
    offset = nullptr;
    // The one member matches no field, so each field takes the path for an absent member. A null
    // wrapper stays null there, unlike a nested serializable object, which is made even then.
    ReadJSON(*behaviour, R"({"unrelated":1})");
    EXPECT_EQ(text, words) << "no new string";
    EXPECT_EQ(InstanceField<int32_t>(*behaviour, "intValue"), 41);
    EXPECT_EQ(curve, nullptr) << "no new curve";
    EXPECT_EQ(offset, nullptr) << "no new rect offset";

    // curve is left out on purpose: it must stay null while the wrapper next to it, offset, is
    // made in the same read.
    ReadJSON(*behaviour, R"({"text":"other","intValue":7,"offset":{"m_Left":3}})");
    ASSERT_NE(text, words);
    EXPECT_EQ(ScriptingStringToUtf8(text), "other");
    EXPECT_EQ(InstanceField<int32_t>(*behaviour, "intValue"), 7);
    EXPECT_NE(offset, nullptr) << "a present member makes the wrapper";
    EXPECT_EQ(curve, nullptr);
    DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, ReferencesOfAnotherClassStoreNull)
{
    MonoBehaviour* shapes = NewScriptComponent("ShapesScript");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* other = NewScriptComponent("BoolIntScript");
    ScriptingObjectPtr& field = InstanceField<ScriptingObjectPtr>(*shapes, "enemy");
    // Without transfer flags m_FileID holds the instance ID, so a reference to a live object can
    // be built from its ID alone.
    auto withReference = [](int32_t instanceID) {
        return R"({"enemy":{"m_FileID":)" + std::to_string(instanceID) + R"(,"m_PathID":0}})";
    };
    ReadJSON(*shapes, withReference(enemy->GetInstanceID()));
    EXPECT_EQ(field, enemy->GetInstance());
    EXPECT_NE(WriteJSON(*shapes).find(R"("enemy":{"m_FileID":)" + std::to_string(enemy->GetInstanceID()) + R"(,"m_PathID":0})"),
              std::string::npos);
    ReadJSON(*shapes, "{}");
    EXPECT_EQ(field, enemy->GetInstance()) << "an absent member leaves the reference";
    // The object exists but is a BoolIntScript, not an Enemy. The field still refers to the enemy
    // from the first read, so null here means that the mismatch is stored and does not leave the
    // old reference.
    ReadJSON(*shapes, withReference(other->GetInstanceID()));
    EXPECT_EQ(field, nullptr) << "an object of another class";
    for (MonoBehaviour* behaviour : {shapes, enemy, other})
        DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, SerializationCallbacksUnlessSuppressed)
{
    MonoBehaviour* behaviour = NewScriptComponent("CallbackScript");
    // When reading, the nested object is told first, so the outer callback can already see
    // nested=4. When writing, the outer object is told first, so that it can still prepare what it
    // contains. Flag 0x80 silences both directions. The order of the rows matters: the write row
    // logs the nested value 4 that the read rows before it stored.
    const struct
    {
        bool write;
        uint32_t flags;
        std::vector<std::string> expected;
    } cases[] = {
        {false, 0, {"Nested.OnAfterDeserialize value=4", "OnAfterDeserialize value=3 nested=4"}},
        {false, 0x80, {}},
        {true, 0, {"OnBeforeSerialize value=3", "Nested.OnBeforeSerialize value=4"}},
        {true, 0x80, {}},
    };
    for (const auto& c : cases)
    {
        InstanceField<int32_t>(*behaviour, "value") = 3;
        // The log is shared between cases and tests, so it is emptied just before the step that is
        // checked.
        FieldTestLog().clear();
        if (c.write)
            WriteJSON(*behaviour, c.flags);
        else
            ReadJSON(*behaviour, R"({"value":3,"nested":{"value":4}})", c.flags);
        EXPECT_EQ(FieldTestLog(), c.expected) << (c.write ? "write" : "read") << " flags " << c.flags;
    }
    DestroySingleObject(behaviour);
}

TEST_F(JSONScriptFields, StylesReadBackAndAreToldOnceEach)
{
    MonoBehaviour* b = NewScriptComponent("StyleScript");
    // The managed style is a wrapper around a native one. The test sets the native values directly
    // and then stores the wrapper in the field.
    ScriptingObjectPtr style = NewConstructedObject(EngineTestClass("GUIStyle"));
    ::GUIStyle& native = *WrappedNativeValue<::GUIStyle>(style);
    native.name = "ab";
    native.states[::GUIStyle::kHover].background = -1204;
    native.font = 77;
    InstanceField<ScriptingObjectPtr>(*b, "style") = style;
    const std::string text = WriteJSON(*b);
    EXPECT_NE(text.find(R"("m_Name":"ab")"), std::string::npos) << text;
    // The style's texture and font are their instance IDs as the one member "instanceID".
    EXPECT_NE(text.find(R"("m_Hover":{"m_Background":{"instanceID":-1204},"m_TextColor":)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("m_Font":{"instanceID":77})"), std::string::npos) << text;

    // Resets the native style and gives it another name, so that the name, texture and font
    // checked below can have come from the text alone.
    native = ::GUIStyle();
    native.name = "old";
    FieldTestLog().clear();
    ReadJSON(*b, text);
    // Fetches the wrapper from the field again instead of using the earlier reference, because the
    // check is about what the field holds after the read.
    const ::GUIStyle& back = *WrappedNativeValue<::GUIStyle>(InstanceField<ScriptingObjectPtr>(*b, "style"));
    EXPECT_EQ(back.name, "ab");
    EXPECT_EQ(back.states[::GUIStyle::kHover].background, -1204);
    EXPECT_EQ(back.font, 77);
    // name=ab shows that the callback ran after the values were in place; an early call would have
    // logged the name old.
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"GUIStyle.InternalOnAfterDeserialize name=ab"}));

    // An array of two styles: each read style is told once, and only once both hold their values.
    ScriptingArrayPtr held = ScriptingArrayNew(EngineTestClass("GUIStyle"), 8, 2);
    ScriptingArraySetObject(held, 0, NewConstructedObject(EngineTestClass("GUIStyle")));
    ScriptingArraySetObject(held, 1, NewConstructedObject(EngineTestClass("GUIStyle")));
    InstanceField<ScriptingArrayPtr>(*b, "styles") = held;
    // While styles are watched, a log line also lists the names of both as they are at the time of
    // the call. In the first line watched=x,y therefore proves that the second style had been read
    // before the first one was told.
    FieldTestWatchedStyles() = {WrappedNativeValue<::GUIStyle>(*ScriptingArrayRefElementPtr(held, 0)),
                                WrappedNativeValue<::GUIStyle>(*ScriptingArrayRefElementPtr(held, 1))};
    FieldTestLog().clear();
    ReadJSON(*b, R"({"styles":[{"m_Name":"x"},{"m_Name":"y"}]})");
    // Drops the native pointers while the styles are still held, so that no later log line looks
    // at styles that are gone.
    FieldTestWatchedStyles().clear();
    ScriptingArrayPtr styles = InstanceField<ScriptingArrayPtr>(*b, "styles");
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles, held) << "the count matches: the array and its styles stay";
    EXPECT_EQ(ScriptingArrayLength(styles), 2u);
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"GUIStyle.InternalOnAfterDeserialize name=x watched=x,y",
                                                        "GUIStyle.InternalOnAfterDeserialize name=y watched=x,y"}));
    DestroySingleObject(b);
}

TEST_F(JSONScriptFields, ModuleRegistersTablesAndCommandLists)
{
    // Removes the tables that the fixture built, so that the JSON tables found later must come
    // from the module. The next call brings back the tables that do not belong to JSON.
    ClearTransferFunctionTables();
    RegisterScriptTransferFunctionTables();
    ModuleCallbacks callbacks;
    RegisterJSONSerializationModule(callbacks);
    EXPECT_EQ(callbacks.second.GetNumRegistered(), 1u);
    ASSERT_EQ(callbacks.initialize.GetNumRegistered(), 1u);
    ASSERT_EQ(callbacks.cleanup.GetNumRegistered(), 1u);
    CallbackArray& wake = GlobalCallbacks::Get().scriptingManagersInitialized;
    // Other code may have registered here too, so the checks compare with this count and not with
    // a fixed number.
    const size_t before = wake.GetNumRegistered();
    // Initializing adds a callback and builds nothing yet. The tables come one step later, when
    // that callback is invoked.
    callbacks.initialize.Invoke();
    EXPECT_EQ(wake.GetNumRegistered(), before + 1);
    EXPECT_EQ(GetTransferFunctionTable(kScriptTransferJSONRead), nullptr) << "made when the script manager wakes";
    wake.Invoke();
    TransferFunctionTable* readTable = GetTransferFunctionTable(kScriptTransferJSONRead);
    ASSERT_NE(readTable, nullptr);
    ASSERT_NE(GetTransferFunctionTable(kScriptTransferJSONWrite), nullptr);
    // The built-in rows, and the style row this world's immediate-mode GUI supplies.
    EXPECT_EQ(readTable->entries.size(), size_t(kBuiltinTransferRowCount) + 1);
    EXPECT_NE(readTable->entries.back().transferField, nullptr);
    // A second wake replaces the tables (the old ones are freed).
    wake.Invoke();
    ASSERT_NE(GetTransferFunctionTable(kScriptTransferJSONRead), nullptr);

    MonoBehaviour* behaviour = NewScriptComponent("OrderScript");
    // The cache is created after the tables exist, because its slots follow what is registered at
    // the moment of creation.
    ScriptSerializationCache* cache = CreateScriptSerializationCache(behaviour->GetClass());
    ASSERT_GE(cache->slotCount, 2);
    // The two JSON lists take the last two slots, read before write, so they are addressed from
    // the end whatever number of other slots comes first.
    EXPECT_EQ(cache->slots[cache->slotCount - 2].kind, kScriptTransferJSONRead);
    EXPECT_EQ(cache->slots[cache->slotCount - 1].kind, kScriptTransferJSONWrite);
    // Three commands, one for each of the fields a, b and c of OrderScript.
    EXPECT_EQ(cache->slots[cache->slotCount - 1].list->commands.size(), 3u);
    // Saved before the cache is destroyed, to compare with the cache made after cleanup.
    const int withJSON = cache->slotCount;
    DestroyScriptSerializationCache(cache);

    // Cleanup has to undo both registrations: the callback count returns to its earlier value, and
    // a new cache for the same class has two slots fewer. A callback left behind would build the
    // tables again at the next wake.
    callbacks.cleanup.Invoke();
    EXPECT_EQ(wake.GetNumRegistered(), before);
    cache = CreateScriptSerializationCache(behaviour->GetClass());
    EXPECT_EQ(cache->slotCount, withJSON - 2);
    DestroyScriptSerializationCache(cache);
    DestroySingleObject(behaviour);
}
} // namespace
