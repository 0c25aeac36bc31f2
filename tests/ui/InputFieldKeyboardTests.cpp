// The input field on this platform's on-screen keyboard, in process through the shell's
// keyboard and its stand-in text inputs: a tap activates the field at the next late update,
// the keyboard opens with the field's text and type, typed text comes back filtered each frame,
// and Done, a return in a submitting field or Cancel end editing.
#include <gtest/gtest.h>

#include "InputFieldTestKit.h"
#include "ShellKeyboard.h"

namespace UITests
{
namespace
{
// The base fixture is brought up before the keyboard is installed, and the keyboard is removed
// before the base goes down, so it exists just while the event system and canvas do.
class KeyboardFieldTest : public InputFieldTest
{
protected:
    void SetUp() override
    {
        InputFieldTest::SetUp();
        UINative::InstallShellKeyboard();
    }
    void TearDown() override
    {
        UINative::RemoveShellKeyboard();
        InputFieldTest::TearDown();
    }
    Ref<PointerEventInfo> Tap()
    {
        // Handed straight to the field, with no raycast or input module between, so the button is
        // the one thing the test sets on it.
        Ref<PointerEventInfo> press = PointerEventInfo::New(m_System);
        press->pointerButton = PointerButton::Left;
        return press;
    }
    // Focuses the field and shows the keyboard as the frame's deferred pass does.
    void Open(Ref<TestInputField> field)
    {
        // Selecting and the late update make the field ask for its keyboard; the show step
        // follows, and the tests run both before they type.
        Focus(field);
        UINative::ShowShellKeyboard();
    }
};
} // namespace

TEST_F(KeyboardFieldTest, ATapOpensTheKeyboardAndTypedTextComesBackFilteredUntilDone)
{
    ASSERT_TRUE(TouchScreenKeyboard::get_isSupported());
    Ref<TestInputField> field = NewField();
    field->set_contentKind(ContentKind::SecretDigits);
    field->set_text(Str("12"));
    // Setting "12" raised a changed event; dropping it leaves the later lists with what the
    // keyboard causes.
    events.clear();

    field->HandlePointerDown(Tap());
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), field->get_gameObject()));
    // The press has only selected the field's object. Focus and the keyboard wait for the late
    // update, so both are still missing here.
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(UINative::ReadShellKeyboard().exists);
    field->RunLateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    ASSERT_NE(field->Keyboard().Get(), nullptr);

    // Masked: secure and without correction; the number pad; the field's text.
    UINative::KeyboardState keyboard = UINative::ReadShellKeyboard();
    ASSERT_TRUE(keyboard.exists);
    EXPECT_EQ(keyboard.keyboardType, 4);
    EXPECT_TRUE(keyboard.secure);
    EXPECT_EQ(keyboard.autocorrectionType, 1);
    EXPECT_FALSE(keyboard.multiline);
    EXPECT_EQ(keyboard.text, "12");

    UINative::ShowShellKeyboard();
    // The keyboard now holds "123a". The late update refuses the a and writes "123" back to the
    // keyboard, so the 4 typed next lands on "123" and gives "1234", not "123a4".
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"3a"));
    field->RunLateUpdate();
    EXPECT_EQ(Utf8(field->get_text()), "123");
    EXPECT_EQ(UINative::ReadShellKeyboard().text, "123");
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"4"));
    field->RunLateUpdate();
    EXPECT_EQ(Utf8(field->get_text()), "1234");
    EXPECT_EQ(events, std::vector<std::string>({"changed:123", "changed:1234"}));

    // Done is noticed at the next late update. The text is already "1234", so the field raises
    // ended without another changed, and lets go of its keyboard.
    ASSERT_TRUE(UINative::TapShellKeyboardDone());
    field->RunLateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(field->get_wasCancelled());
    EXPECT_EQ(field->Keyboard().Get(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>({"changed:123", "changed:1234", "ended:1234"}));
}

TEST_F(KeyboardFieldTest, APlainFieldAsksForCorrectionOnlyWhenCorrected)
{
    for (ContentKind kind : {ContentKind::Free, ContentKind::Corrected})
    {
        SCOPED_TRACE(int32_t(kind));
        Ref<TestInputField> field = NewField();
        field->set_contentKind(kind);
        // Set after the kind on purpose: changing the line mode leaves Free and Corrected in
        // place, so the kind under test still holds when the keyboard opens.
        field->set_lineMode(LineMode::ReturnBreaks);
        Open(field);
        const UINative::KeyboardState keyboard = UINative::ReadShellKeyboard();
        EXPECT_EQ(keyboard.autocorrectionType, kind == ContentKind::Corrected ? 0 : 1);
        EXPECT_FALSE(keyboard.secure);
        EXPECT_TRUE(keyboard.multiline);
        // Ends this field's editing before the next round opens a keyboard for a new field.
        field->Deactivate();
    }
}

TEST_F(KeyboardFieldTest, AReturnTypedIntoASubmittingFieldEndsEditingWithTheTextBeforeIt)
{
    Ref<TestInputField> field = NewField(50.0f, 100.0f);
    field->set_lineMode(LineMode::ReturnSubmits);
    Open(field);
    events.clear();
    // The whole of "ab\n" arrives in one frame. The field keeps the part before the return and
    // raises ended alone, with no changed event for "ab".
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"ab\n"));
    field->RunLateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(Utf8(field->get_text()), "ab");
    EXPECT_EQ(events, std::vector<std::string>({"ended:ab"}));

    // The limit holds for a submitted text too.
    Ref<TestInputField> limited = NewField(50.0f, 100.0f);
    limited->set_lineMode(LineMode::ReturnSubmits);
    limited->set_maxLength(2);
    Open(limited);
    // The part before the return is "abc", which the limit of 2 cuts to "ab"; the d after the
    // return is dropped.
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"abc\nd"));
    limited->RunLateUpdate();
    EXPECT_FALSE(limited->get_isFocused());
    EXPECT_EQ(Utf8(limited->get_text()), "ab");
}

TEST_F(KeyboardFieldTest, AListenerThatDestroysTheFieldWhileTheKeyboardTypesEndsTheUpdateQuietly)
{
    Ref<TestInputField> field = NewField();
    Open(field);
    // The listener reaches the field through the test's own handle, which stays in scope during
    // the late update that calls it.
    Ref<TestInputField>* target = &field;
    field->get_textChanged()->AddListener(
        Events::EventCallback1<Ref<System::String>>::New([target](Ref<System::String>) { TolvaEngine::Object::DestroyImmediate(*target); }));
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"a"));
    // The listener runs in the middle of the late update, so what follows the changed event there
    // works on a destroyed field. An empty class name means nothing was raised.
    const testsupport::Raised raised = testsupport::Catch([&] { field->RunLateUpdate(); });
    EXPECT_EQ(raised.className, "") << raised.message;
    // Proves the listener really ran and destroyed the field; without it, a quiet update could
    // simply mean that no event came.
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(field));
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(KeyboardFieldTest, CancelRestoresTheTextAndAReadOnlyFieldGivesTheKeyboardItsTextBack)
{
    Ref<TestInputField> field = NewField();
    field->set_text(Str("keep"));
    Open(field);
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"x"));
    field->RunLateUpdate();
    EXPECT_EQ(Utf8(field->get_text()), "keepx");
    events.clear();
    // The true argument makes this a Cancel. The field returns from "keepx" to the text it had
    // when editing began, and listeners hear changed before ended.
    ASSERT_TRUE(UINative::TapShellKeyboardDone(true));
    field->RunLateUpdate();
    EXPECT_TRUE(field->get_wasCancelled());
    EXPECT_EQ(Utf8(field->get_text()), "keep");
    EXPECT_EQ(events, std::vector<std::string>({"changed:keep", "ended:keep"}));

    Ref<TestInputField> locked = NewField();
    locked->set_text(Str("fixed"));
    locked->set_isReadOnly(true);
    Open(locked);
    // The keyboard itself takes the character and shows "fixed!". The read-only field refuses it
    // at its late update by writing "fixed" back, and editing goes on.
    ASSERT_TRUE(UINative::TypeOnShellKeyboard(u"!"));
    EXPECT_EQ(UINative::ReadShellKeyboard().text, "fixed!");
    locked->RunLateUpdate();
    EXPECT_EQ(UINative::ReadShellKeyboard().text, "fixed");
    EXPECT_EQ(Utf8(locked->get_text()), "fixed");
    EXPECT_TRUE(locked->get_isFocused());
}
} // namespace UITests
