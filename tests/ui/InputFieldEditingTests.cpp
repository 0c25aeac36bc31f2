// The input field shown and edited in place (a platform without an on-screen keyboard): the
// masked label with its composition, the hint, the visible range of one line, the caret and
// selection quads, the caret object, and the keys through the engine's key-event queue, the
// clipboard, blinking and a drag outside the field.
#include <gtest/gtest.h>

#include "InputFieldTestKit.h"
#include "cilnat/RuntimeApi.h"
#include "objects/base/Object.h"
#include "support/ManagedRaise.h"
#include "ui/layout/LayoutElement.h"

namespace UITests
{
namespace
{
constexpr int32_t kShift = 1, kControl = 2, kAlternate = 4, kCommand = 8;

class InPlaceFieldTest : public InputFieldTest
{
protected:
    void SetUp() override
    {
        InputFieldTest::SetUp();
        FieldPlatform::Platform() = 0;
    }
    void Type(Ref<TestInputField> field, const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            Key(field, 0, char16_t(*c));
    }
    static std::string Shown(Ref<TestInputField> field) { return EngineTests::Text(field->get_textView()->get_text()); }
    static std::vector<UIVertex> Quads(Ref<TestInputField> field, bool selection)
    {
        Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
        if (selection)
            field->BuildSelection(helper);
        else
            field->BuildCaret(helper);
        std::vector<UIVertex> vertices(size_t(helper->get_vertexCount()));
        for (int32_t i = 0; i < helper->get_vertexCount(); ++i)
            helper->ReadVertex(vertices[size_t(i)], i);
        return vertices;
    }
};
} // namespace

TEST_F(InPlaceFieldTest, AMaskedLabelMasksTheCompositionTooAndAnEmptyTextShowsTheHint)
{
    Ref<TestInputField> field = NewField();
    Ref<TestGraphic> hint = NewGraphic("Hint", field->get_transform());
    field->set_hint(hint);
    field->set_text(Str("abc"));
    EXPECT_FALSE(hint->get_enabled());
    field->set_entryMode(EntryMode::Masked);
    field->RefreshLabel();
    EXPECT_EQ(Shown(field), "***");
    Focus(field);
    field->SetRaw(3, 3);
    m_Source->composition = Str("xy");
    field->RefreshLabel();
    EXPECT_EQ(Shown(field), "*****");
    EXPECT_EQ(field->get_anchorPosition(), 5);

    m_Source->composition = nullptr;
    field->set_text(Str(""));
    EXPECT_TRUE(hint->get_enabled());
    EXPECT_EQ(Shown(field), "");
    EXPECT_EQ(field->ViewStart(), 0);
}

TEST_F(InPlaceFieldTest, OneLineTypingScrollsTheViewToKeepTheCaretInIt)
{
    // Room for five characters.
    Ref<TestInputField> field = NewField(50.0f, 30.0f);
    Focus(field);
    ASSERT_TRUE(field->get_isFocused());
    Type(field, "abcdefgh");
    EXPECT_EQ(Utf8(field->get_text()), "abcdefgh");
    EXPECT_EQ(field->ViewStart(), 3);
    EXPECT_EQ(field->ViewEnd(), 8);
    EXPECT_EQ(Shown(field), "defgh");
    // Before the view's start the caret's character becomes the first shown.
    for (int32_t i = 0; i < 5; ++i)
        Key(field, 276);
    EXPECT_EQ(field->get_focusPosition(), 3);
    EXPECT_EQ(field->ViewStart(), 3);
    Key(field, 276);
    EXPECT_EQ(field->ViewStart(), 2);
    EXPECT_EQ(Shown(field), "cdefg");
    Key(field, 278);
    EXPECT_EQ(field->ViewStart(), 0);
    EXPECT_EQ(Shown(field), "abcde");
}

TEST_F(InPlaceFieldTest, CaretAndSelectionQuads)
{
    Ref<TestInputField> field = NewField(50.0f, 30.0f);
    field->set_text(Str("abc"));
    Focus(field);
    RunRebuild();
    // The caret at character 1: one unit per glyph, one unit wide.
    field->SetRaw(1, 1);
    std::vector<UIVertex> caret = Quads(field, false);
    ASSERT_EQ(caret.size(), 4u);
    EXPECT_FLOAT_EQ(caret[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(caret[1].position.x - caret[0].position.x, 1.0f);
    EXPECT_GT(caret[2].position.y, caret[1].position.y);
    field->set_caretThickness(3);
    caret = Quads(field, false);
    EXPECT_FLOAT_EQ(caret[1].position.x - caret[0].position.x, 3.0f);
    // Past the generated characters: x 0 of its line.
    field->SetRaw(9, 9);
    caret = Quads(field, false);
    ASSERT_EQ(caret.size(), 4u);
    EXPECT_FLOAT_EQ(caret[0].position.x, 0.0f);

    // A selection past the rect ends at its right edge.
    Ref<TestInputField> wide = NewField(50.0f, 30.0f);
    wide->set_text(Str("abcdefgh"));
    RunRebuild();
    wide->SetRaw(0, 8);
    std::vector<UIVertex> selection = Quads(wide, true);
    ASSERT_EQ(selection.size(), 4u);
    EXPECT_FLOAT_EQ(selection[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(selection[1].position.x, 50.0f);

    // Three lines, three quads.
    Ref<TestInputField> block = NewField(50.0f, 100.0f);
    block->set_lineMode(LineMode::ReturnBreaks);
    block->set_text(Str("ab\ncd\nef"));
    RunRebuild();
    block->SetRaw(0, 8);
    selection = Quads(block, true);
    ASSERT_EQ(selection.size(), 12u);
    EXPECT_GT(selection[0].position.y, selection[4].position.y);
    EXPECT_GT(selection[4].position.y, selection[8].position.y);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(InputFieldTest, TheCaretObjectIsMadeOnlyWhileTheKeyboardHidesItsOwnInputLine)
{
    Ref<TestInputField> shownLine = NewField();
    shownLine->RunCaretGeometry();
    EXPECT_EQ(shownLine->CaretRect().Get(), nullptr);

    Ref<TestInputField> field = NewField();
    Ref<RectTransform> other = NewRect("Other", field->get_transform());
    field->set_hideNativeInput(true);
    const testsupport::Raised raised = testsupport::Catch([&] { field->RunCaretGeometry(); });
    ASSERT_EQ(raised.className, "") << raised.message;
    Ref<RectTransform> caret = field->CaretRect();
    ASSERT_NE(caret.Get(), nullptr);
    EXPECT_EQ(Utf8(caret->get_gameObject()->get_name()), "Field Input Caret");
    EXPECT_EQ(static_cast<::Object*>(caret->get_gameObject()->cachedPtr)->GetHideFlags(), 52u);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(field->get_transform()->GetChild(0), caret));
    Ref<LayoutElement> element = caret->GetComponent<LayoutElement>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(element));
    EXPECT_TRUE(element->get_ignored());
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(caret->GetComponent<CanvasRenderer>()));
    // The caret takes the text view's rectangle.
    EXPECT_TRUE(Vector2::op_Equality(caret->get_sizeDelta(), field->get_textView()->get_rectTransform()->get_sizeDelta()));
    (void)other;

    // Where the components cannot be added, no half-made caret object is left behind.
    Record().addsComponents = false;
    Ref<TestInputField> bare = NewField();
    bare->set_hideNativeInput(true);
    bare->RunCaretGeometry();
    EXPECT_EQ(bare->CaretRect().Get(), nullptr);
    EXPECT_EQ(bare->get_transform()->get_childCount(), 1);
}

TEST_F(InPlaceFieldTest, LayoutValuesMeasureTheStoredTextNotTheMaskedOne)
{
    Ref<TestInputField> field = NewField(50.0f, 30.0f);
    EXPECT_EQ(field->get_preferredWidth(), 0.0f);
    field->set_text(Str("abcdefgh"));
    field->set_entryMode(EntryMode::Masked);
    field->set_maskChar(u'\u00e9'); // no glyph: the masked text would measure 0
    EXPECT_FLOAT_EQ(field->get_preferredWidth(), 80.0f);
    EXPECT_GT(field->get_preferredHeight(), 0.0f);
    EXPECT_EQ(field->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(field->get_priority(), 1);
}

TEST_F(InPlaceFieldTest, EscapeRestoresTheTextFromBeforeEditing)
{
    Ref<TestInputField> field = NewField();
    field->set_text(Str("start"));
    Focus(field);
    events.clear();
    Type(field, "x");
    EXPECT_EQ(Utf8(field->get_text()), "x");
    Key(field, 27);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(field->get_wasCancelled());
    EXPECT_EQ(Utf8(field->get_text()), "start");
    EXPECT_EQ(events, std::vector<std::string>({"changed:x", "changed:start", "ended:start"}));
}

TEST_F(InPlaceFieldTest, ReturnBreaksALineOrEndsEditing)
{
    Ref<TestInputField> block = NewField(50.0f, 100.0f);
    block->set_lineMode(LineMode::ReturnBreaks);
    Focus(block);
    Type(block, "ab");
    Key(block, 13, u'\r');
    Type(block, "c");
    EXPECT_TRUE(block->get_isFocused());
    EXPECT_EQ(Utf8(block->get_text()), "ab\nc");

    Ref<TestInputField> line = NewField();
    Focus(line);
    Type(line, "ab");
    events.clear();
    Key(line, 271, u'\n');
    EXPECT_FALSE(line->get_isFocused());
    EXPECT_FALSE(line->get_wasCancelled());
    EXPECT_EQ(events, std::vector<std::string>({"ended:ab"}));
}

TEST_F(InPlaceFieldTest, KeysMoveTheCaretAndEditTheText)
{
    Ref<TestInputField> field = NewField(200.0f, 30.0f);
    field->set_text(Str("hello world"));
    Focus(field);
    events.clear();
    // Nothing to erase at either end: no event.
    Key(field, 278);
    Key(field, 8);
    Key(field, 279);
    Key(field, 127);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Utf8(field->get_text()), "hello world");

    struct Case
    {
        const char* name;
        int32_t from;
        int32_t key, modifiers;
        int32_t anchor, focus;
    };
    const Case cases[] = {
        {"control-right", 0, 275, kControl, 6, 6},
        {"control-left", 11, 276, kControl, 6, 6},
        {"shift-right", 2, 275, kShift, 2, 3},
        {"right", 2, 275, 0, 3, 3},
        {"shift-left", 2, 276, kShift, 2, 1},
        {"up on one line", 4, 273, 0, 0, 0},
        {"down on one line", 4, 274, 0, 11, 11},
        {"shift-home", 4, 278, kShift, 4, 0},
        {"command is not control here", 0, 275, kCommand, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field->SetRaw(c.from, c.from);
        Key(field, c.key, 0, c.modifiers);
        EXPECT_EQ(field->get_anchorPosition(), c.anchor);
        EXPECT_EQ(field->get_focusPosition(), c.focus);
    }
    // Right with a selection collapses it to its later end.
    field->SetRaw(2, 2);
    Key(field, 275, 0, kShift);
    Key(field, 275);
    EXPECT_EQ(field->get_anchorPosition(), 3);
    EXPECT_EQ(field->get_focusPosition(), 3);

    // On an operating system of family 1 the command flag is the control key.
    FieldPlatform::OperatingSystem() = 1;
    field->SetRaw(0, 0);
    Key(field, 275, 0, kControl);
    EXPECT_EQ(field->get_focusPosition(), 1);
    field->SetRaw(0, 0);
    Key(field, 275, 0, kCommand);
    EXPECT_EQ(field->get_focusPosition(), 6);
    FieldPlatform::OperatingSystem() = 0;

    // A one-line field ignores end-of-text, tab, line feed and carriage return.
    events.clear();
    for (char16_t c : {char16_t(3), char16_t(9), char16_t(10), char16_t(13)})
        Key(field, 0, c);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Utf8(field->get_text()), "hello world");
    // Backspace and delete around the caret.
    field->SetRaw(5, 5);
    Key(field, 8);
    Key(field, 127);
    EXPECT_EQ(Utf8(field->get_text()), "hellworld");
    EXPECT_EQ(events, std::vector<std::string>({"changed:hell world", "changed:hellworld"}));
}

// Up and down in a field of several lines go to the character at or right of the caret on the
// line above or below; on the first line up goes to the start, on the last down to the end.
TEST_F(InPlaceFieldTest, UpAndDownMoveBetweenLinesOfAFieldOfSeveralLines)
{
    Ref<TestInputField> field = NewField(200.0f, 90.0f);
    field->set_lineMode(LineMode::ReturnBreaks);
    field->set_text(Str("aaa\naaa\naaa"));
    Focus(field);
    struct Case
    {
        const char* name;
        int32_t from;
        int32_t key;
        int32_t to;
    };
    const Case cases[] = {
        {"up from the second line", 5, 273, 1},
        {"up from the third line", 10, 273, 6},
        {"down from the first line", 1, 274, 5},
        {"down from the second line", 6, 274, 10},
        {"up on the first line", 2, 273, 0},
        {"down on the last line", 9, 274, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field->SetRaw(c.from, c.from);
        Key(field, c.key);
        EXPECT_EQ(field->get_focusPosition(), c.to);
        EXPECT_EQ(field->get_anchorPosition(), c.to);
    }
}

TEST_F(InPlaceFieldTest, ClipboardKeysAndAMaskedFieldCopiesNothing)
{
    Ref<TestInputField> field = NewField(200.0f, 30.0f);
    field->set_text(Str("secret"));
    Focus(field);
    InputField::set_clipboardText(Str("before"));
    Key(field, 99, u'c', kControl);
    EXPECT_EQ(Utf8(InputField::get_clipboardText()), "secret");
    Key(field, 120, u'x', kControl);
    EXPECT_EQ(Utf8(field->get_text()), "");
    InputField::set_clipboardText(Str("pasted"));
    Key(field, 118, u'v', kControl);
    EXPECT_EQ(Utf8(field->get_text()), "pasted");
    Key(field, 97, u'a', kControl);
    EXPECT_EQ(Utf8(field->get_SelectedText()), "pasted");

    field->set_entryMode(EntryMode::Masked);
    Key(field, 99, u'c', kControl);
    EXPECT_EQ(Utf8(InputField::get_clipboardText()), "");

    // With shift or alternate held as well the four letters are typed as characters.
    field->set_entryMode(EntryMode::Plain);
    field->set_text(Str(""));
    struct Typed
    {
        int32_t key;
        char16_t character;
        int32_t modifiers;
    };
    for (const Typed& t : {Typed{97, u'A', kControl | kShift}, Typed{99, u'c', kControl | kAlternate}, Typed{118, u'V', kControl | kShift},
                           Typed{120, u'x', kControl | kAlternate}})
        Key(field, t.key, t.character, t.modifiers);
    EXPECT_EQ(Utf8(field->get_text()), "AcVx");

    // A paste into one line keeps no end-of-text, tab, line feed or carriage return; a field of
    // several lines keeps its tab and line feed.
    field->set_text(Str(""));
    InputField::set_clipboardText(U(u"a\tb\nc\rd\003e"));
    Key(field, 118, u'v', kControl);
    EXPECT_EQ(Utf8(field->get_text()), "abcde");
    Ref<TestInputField> block = NewField(200.0f, 100.0f);
    block->set_lineMode(LineMode::ReturnBreaks);
    Focus(block);
    InputField::set_clipboardText(U(u"a\tb\nc"));
    Key(block, 118, u'v', kControl);
    EXPECT_EQ(Utf8(block->get_text()), "a\tb\nc");
}

TEST_F(InPlaceFieldTest, TheLimitTheReadOnlyFieldAndReturnInASubmittingField)
{
    Ref<TestInputField> field = NewField(200.0f, 30.0f);
    field->set_maxLength(3);
    field->set_text(Str("abc"));
    Focus(field);
    events.clear();
    // At the limit a typed character is dropped; over a selection it replaces the selection.
    field->SetRaw(3, 3);
    Type(field, "z");
    EXPECT_EQ(Utf8(field->get_text()), "abc");
    EXPECT_TRUE(events.empty());
    field->SetRaw(1, 2);
    Type(field, "z");
    EXPECT_EQ(Utf8(field->get_text()), "azc");
    // The delete character is never typed.
    field->set_maxLength(0);
    Key(field, 0, char16_t(127));
    EXPECT_EQ(Utf8(field->get_text()), "azc");

    // A read-only field ignores typing, erasing and pasting.
    field->set_isReadOnly(true);
    field->SetRaw(1, 1);
    Type(field, "q");
    Key(field, 8);
    Key(field, 127);
    InputField::set_clipboardText(Str("p"));
    Key(field, 118, u'v', kControl);
    EXPECT_EQ(Utf8(field->get_text()), "azc");

    // Return ends editing in a field whose return submits.
    Ref<TestInputField> block = NewField(200.0f, 100.0f);
    block->set_lineMode(LineMode::ReturnSubmits);
    Focus(block);
    Type(block, "hi");
    events.clear();
    Key(block, 13, u'\r');
    EXPECT_FALSE(block->get_isFocused());
    EXPECT_EQ(events, std::vector<std::string>({"ended:hi"}));
}

TEST_F(InPlaceFieldTest, AValidatorThatDestroysTheFieldEndsTypingAndTheSetterQuietly)
{
    for (bool bySetter : {false, true})
    {
        SCOPED_TRACE(bySetter ? "setter" : "typing");
        Ref<TestInputField> field = NewField();
        Focus(field);
        Ref<TestInputField>* target = &field;
        field->set_charValidator(InputField::CharValidator::New([target](Ref<System::String>, int32_t, char16_t c) {
            TolvaEngine::Object::DestroyImmediate(*target);
            return c;
        }));
        events.clear();
        const testsupport::Raised raised = testsupport::Catch([&] {
            if (bySetter)
                field->set_text(Str("ab"));
            else
                Type(field, "a");
        });
        EXPECT_EQ(raised.className, "") << raised.message;
        EXPECT_FALSE(TolvaEngine::Object::op_Implicit(field));
        // Only the end of editing the destruction brought; no change after it.
        EXPECT_EQ(events, std::vector<std::string>({"ended:"}));
        EXPECT_TRUE(ErrorLogs().empty());
    }
}

TEST_F(InPlaceFieldTest, WithoutTheEventQueueAFocusedFieldPopsNothingAndLogsNothing)
{
    Ref<TestInputField> field = NewField();
    Focus(field);
    InputField::BindEventQueue([](const char*) -> void* { return nullptr; });
    Record().Clear();
    Record().addsComponents = true;
    Key(field, 0, u'a');
    InputField::BindEventQueue(&RuntimeResolveInternalCall);
    EXPECT_EQ(Utf8(field->get_text()), "");
    EXPECT_TRUE(Record().logs.empty());
    EXPECT_TRUE(Record().loggedExceptions.empty());
    // Bound again, the queued key arrives.
    field->HandleUpdateSelected(BaseEventInfo::New(m_System));
    EXPECT_EQ(Utf8(field->get_text()), "a");
}

TEST_F(InPlaceFieldTest, TheCaretBlinksAtItsRate)
{
    Ref<TestInputField> steady = NewField();
    steady->set_blinkRate(0.0f);
    Focus(steady);
    Ref<TestInputField> field = NewField();
    EventClock::Now() = 10.0f;
    Focus(field);
    struct Step
    {
        float time;
        bool shown;
    };
    // 0.85 blinks a second: on for about 0.588 s, then off as long.
    for (const Step& s : {Step{10.3f, true}, Step{10.58f, true}, Step{10.6f, false}, Step{11.1f, false}, Step{11.2f, true}})
    {
        SCOPED_TRACE(s.time);
        EventClock::Now() = s.time;
        StepFrame();
        EXPECT_EQ(field->CaretShown(), s.shown);
        EXPECT_TRUE(steady->CaretShown());
    }
}

TEST_F(InPlaceFieldTest, DraggingLeftOfAOneLineFieldExtendsTheSelectionEveryTwentiethOfASecond)
{
    Ref<TestInputField> field = NewField(50.0f, 30.0f);
    field->set_text(Str("abcdefghij"));
    Focus(field);
    Key(field, 279);
    ASSERT_EQ(field->ViewStart(), 5);
    Ref<PointerEventInfo> drag = PointerEventInfo::New(m_System);
    drag->position = Vector2(-500.0f, 10.0f);
    field->HandleBeginDrag(drag);
    field->HandleDrag(drag);
    // The drag put the caret at the view's start, and the first step moved it one further.
    EXPECT_EQ(field->get_anchorPosition(), 10);
    EXPECT_EQ(field->get_focusPosition(), 4);
    struct Step
    {
        float dt;
        int32_t focus;
    };
    for (const Step& s : {Step{0.03f, 4}, Step{0.03f, 3}, Step{0.03f, 3}, Step{0.03f, 2}})
    {
        EventClock::Now() += s.dt;
        StepFrame();
        EXPECT_EQ(field->get_focusPosition(), s.focus);
    }
    field->HandleEndDrag(drag);
    EventClock::Now() += 0.1f;
    StepFrame();
    EventClock::Now() += 0.1f;
    StepFrame();
    EXPECT_EQ(field->get_focusPosition(), 2);
    EXPECT_EQ(field->get_anchorPosition(), 10);
}
} // namespace UITests
