// GUI style fields: the style row and its form, reading with defaults and the after-read
// call, arrays of styles and remapping of the nine references a style holds.
#include "ScriptFieldTestSupport.h"

#include "imgui/GUIStyle.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"


namespace
{
// The tests write the style fields of a script, read them back from a stream or through a
// conversion, and remap the references in them. The types here are sources for the conversion:
// this one calls itself GUIStyle but transfers nothing besides m_Name, so a target style finds its
// other values missing. The after-read calls of styles go to one shared log, FieldTestLog, which
// has to be cleared right before the read under test. Values are checked on the native style
// behind each managed object, reached through NativeStyle.
struct NameOnlyStyle
{
    core::string name{kMemTempAlloc};
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class T> void Transfer(T& t) { t.Transfer(name, "m_Name"); }
};
// The converting read pairs fields by name, so the names given in Transfer have to be those of the
// script's own fields, style and styles.
struct StyleSource
{
    NameOnlyStyle style;
    std::vector<NameOnlyStyle> styles;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t)
    {
        t.Transfer(style, "style");
        t.Transfer(styles, "styles");
    }
};

// Its one field has a name the style script does not look for, so a conversion from it finds
// neither of the two style fields.
struct Nothing
{
    int32_t other = 0;
    static const char* GetTypeString() { return "Old"; }
    template<class T> void Transfer(T& t) { t.Transfer(other, "other"); }
};

// The managed object has to be constructed first, as the name is set on the native style behind
// it.
ScriptingObjectPtr NewStyle(const char* name)
{
    ScriptingObjectPtr style = NewConstructedObject(EngineTestClass("GUIStyle"));
    WrappedNativeValue<::GUIStyle>(style)->name = name;
    return style;
}
::GUIStyle& NativeStyle(ScriptingObjectPtr style) { return *WrappedNativeValue<::GUIStyle>(style); }
} // namespace

TEST(StyleFields, TheTreeAndStreamFormFollowTheStyleRecord)
{
    MonoBehaviour* b = NewScriptComponent("StyleScript");
    const TypeTree tree = ScriptFieldTree(*b);
    const std::vector<std::string> nodes = Subtree(tree, FindNode(tree, "style"));
    ASSERT_GT(nodes.size(), 10u);
    EXPECT_EQ(nodes[0], "0 GUIStyle style");
    EXPECT_EQ(nodes[1], "1 string m_Name A");
    // Entries 2 to 4 are the nodes inside the name string and are passed over. The eight entries
    // from 5 to 12 show the first state with its reference and the start of its colour, enough to
    // fix the nesting.
    EXPECT_EQ(std::vector<std::string>(nodes.begin() + 5, nodes.begin() + 13),
              (std::vector<std::string>{"1 GUIStyleState m_Normal", "2 PPtr<Texture2D> m_Background", "3 int m_FileID",
                                        "3 SInt64 m_PathID", "2 ColorRGBA m_TextColor", "3 float r", "3 float g", "3 float b"}));
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "1 bool m_RichText A"), nodes.end());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "1 PPtr<Font> m_Font"), nodes.end());
    EXPECT_EQ(nodes.back(), "1 bool m_StretchHeight A");

    // name "ab" (4 + 2 padded to 8), 8 states of 28, 4 offsets of 16, the font, three ints,
    // two bools (4), two ints, four floats, two bools (4); and an empty array.
    InstanceField<ScriptingObjectPtr>(*b, "style") = NewStyle("ab");
    const std::vector<uint8_t> bytes = WriteScriptFields(*b);
    // The sum is 356. A state's 28 bytes are a reference of 12 and a colour of four floats, 16.
    // The last 4 are the zero count of the styles field, which was never set.
    EXPECT_EQ(bytes.size(), size_t(8 + 224 + 64 + 12 + 12 + 4 + 8 + 16 + 4 + 4));
    // The object to read into is a new one without a name, so the name found afterwards must come
    // from the bytes.
    InstanceField<ScriptingObjectPtr>(*b, "style") = NewStyle("");
    // Cleared just before the read, so the log holds the calls of this read alone. The styles
    // array is empty and adds none, which leaves one entry.
    FieldTestLog().clear();
    ASSERT_TRUE(ReadScriptFields(*b, bytes));
    EXPECT_EQ(NativeStyle(InstanceField<ScriptingObjectPtr>(*b, "style")).name, "ab");
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"GUIStyle.InternalOnAfterDeserialize name=ab"}));
    DestroySingleObject(b);
}

TEST(StyleFields, ConvertingReadStartsFromTheDefaultStyleAndCallsTheStyleOnce)
{
    MonoBehaviour* b = NewScriptComponent("StyleScript");
    ScriptingObjectPtr style = NewStyle("old");
    // Both values differ from the default style's, which are true and 0, so a read that merely
    // kept the old values would show.
    NativeStyle(style).richText = false;
    NativeStyle(style).fontSize = 30;
    InstanceField<ScriptingObjectPtr>(*b, "style") = style;
    // The array has room for two styles while three are stored, and its second slot is null. The
    // count does not match, so the field must end up with another array.
    ScriptingArrayPtr two = ScriptingArrayNew(EngineTestClass("GUIStyle"), 8, 2);
    ScriptingArraySetObject(two, 0, NewStyle("x"));
    InstanceField<ScriptingArrayPtr>(*b, "styles") = two;

    StyleSource source;
    source.style.name = "new";
    for (const char* name : {"a", "b", "c"})
        source.styles.push_back(NameOnlyStyle{core::string(name, kMemTempAlloc)});
    FieldTestLog().clear();
    ASSERT_TRUE(ConvertScriptFields(*b, source));
    // The object stays the same while its contents start over from the default, so script code
    // that holds the style sees the new values.
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "style"), style);
    EXPECT_EQ(NativeStyle(style).name, "new");
    EXPECT_TRUE(NativeStyle(style).richText) << "missing in the data: the default, not the old value";
    EXPECT_EQ(NativeStyle(style).fontSize, 0);
    // The field is read again here because the conversion replaced the array, and the pointer in
    // two still leads to the old one.
    ScriptingArrayPtr styles = InstanceField<ScriptingArrayPtr>(*b, "styles");
    ASSERT_NE(styles, two);
    ASSERT_EQ(ScriptingArrayLength(styles), 3u);
    EXPECT_EQ(NativeStyle(*ScriptingArrayRefElementPtr(styles, 2)).name, "c");
    EXPECT_EQ(FieldTestLog(), (std::vector<std::string>{"GUIStyle.InternalOnAfterDeserialize name=new",
                                                        "GUIStyle.InternalOnAfterDeserialize name=a",
                                                        "GUIStyle.InternalOnAfterDeserialize name=b",
                                                        "GUIStyle.InternalOnAfterDeserialize name=c"}));

    // Absent: the object and its values stay, and it is not called.
    Nothing nothing;
    // The 12 is not the default 0, so a reset would show. A style that is present but lacks
    // members gets defaults for them, whereas a style that is absent as a whole is left alone.
    NativeStyle(style).fontSize = 12;
    FieldTestLog().clear();
    ASSERT_TRUE(ConvertScriptFields(*b, nothing));
    EXPECT_EQ(InstanceField<ScriptingObjectPtr>(*b, "style"), style);
    EXPECT_EQ(NativeStyle(style).fontSize, 12);
    EXPECT_TRUE(FieldTestLog().empty());
    DestroySingleObject(b);
}

TEST(StyleFields, RemappingPassesTheBackgroundsThenTheFont)
{
    MonoBehaviour* b = NewScriptComponent("StyleScript");
    RecordingFunctor zeros;
    // The style field is null at first, and this pass puts a default style into it. The nine IDs
    // are its eight state backgrounds and its font; the styles array is null and passes none.
    RemapScriptFields(*b, zeros, true);
    EXPECT_EQ(zeros.seen, (std::vector<std::pair<int32_t, uint32_t>>(9, {0, 0}))) << "a new default style: nine zero IDs";
    ASSERT_NE(InstanceField<ScriptingObjectPtr>(*b, "style"), nullptr);

    ::GUIStyle& style = NativeStyle(InstanceField<ScriptingObjectPtr>(*b, "style"));
    // Each reference gets its own ID, 100 to 107 for the states and 200 for the font, so the
    // recorded IDs also tell the order of the visits.
    for (int i = 0; i < ::GUIStyle::kStateCount; ++i)
        style.states[i].background = 100 + i;
    style.font = 200;
    RecordingFunctor plusOne;
    plusOne.map = [](int32_t id) { return id + 1; };
    RemapScriptFields(*b, plusOne, false);
    // The IDs are copied out before the next pass, which uses the same functor again.
    std::vector<int32_t> order;
    for (const auto& [id, flags] : plusOne.seen)
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 200}));
    EXPECT_EQ(style.font, 200) << "not written back";
    RemapScriptFields(*b, plusOne, true);
    // 107 became 108 and the font 201, one step and not two: the pass with false called the
    // functor but stored nothing, so this pass started from the original IDs.
    EXPECT_EQ(style.states[7].background, 108);
    EXPECT_EQ(style.font, 201);
    DestroySingleObject(b);
}

TEST(StyleFields, AReadStyleArrayTellsEveryStyleInOrderOnceAllAreCopied)
{
    MonoBehaviour* b = NewScriptComponent("StyleScript");
    ScriptingArrayPtr styles = ScriptingArrayNew(EngineTestClass("GUIStyle"), 8, 2);
    ScriptingObjectPtr first = NewStyle("a");
    ScriptingObjectPtr second = NewStyle("b");
    ScriptingArraySetObject(styles, 0, first);
    ScriptingArraySetObject(styles, 1, second);
    InstanceField<ScriptingArrayPtr>(*b, "styles") = styles;
    // Written while the names are still a and b. The loop renames the styles, so finding a and b
    // later proves that they came from these bytes.
    const std::vector<uint8_t> bytes = WriteScriptFields(*b);
    const TypeTree tree = ScriptFieldTree(*b);

    // The stream reader, and the converting reader over the same data and its tree.
    for (bool converting : {false, true})
    {
        // Both passes read into the same two objects. Without new names the second pass would find
        // a and b there before it had read anything.
        NativeStyle(first).name = "x";
        NativeStyle(second).name = "y";
        // The log entry of an after-read call also lists the names the watched styles have at that
        // moment. If each style were told right after its own copy, the first entry would say
        // watched=a,y; watched=a,b shows that the second was already filled.
        FieldTestWatchedStyles() = {&NativeStyle(first), &NativeStyle(second)};
        FieldTestLog().clear();
        ScriptFields fields{b};
        const bool read = converting ? ReadFromBytesConverting(fields, tree, bytes) : ReadScriptFields(*b, bytes);
        // The list holds plain pointers to the native styles. It is emptied before the ASSERT,
        // which can leave the test, so that no later test logs through them.
        FieldTestWatchedStyles().clear();
        ASSERT_TRUE(read) << converting;
        EXPECT_EQ(InstanceField<ScriptingArrayPtr>(*b, "styles"), styles) << "the stored count matches: the array stays";
        // The single "style" field (null before the write, a default style since) comes first.
        ASSERT_EQ(FieldTestLog().size(), 3u) << converting;
        // The first entry belongs to the single style field and is skipped. The size asserted
        // above makes begin() + 1 valid.
        EXPECT_EQ(std::vector<std::string>(FieldTestLog().begin() + 1, FieldTestLog().end()),
                  (std::vector<std::string>{"GUIStyle.InternalOnAfterDeserialize name=a watched=a,b",
                                            "GUIStyle.InternalOnAfterDeserialize name=b watched=a,b"}))
            << converting;
    }
    DestroySingleObject(b);
}
