#pragma once
// The input field tests' kit: a field that opens its steps to the tests, a source whose
// composition text the tests set, natives for the platform code, the operating-system family
// and real time, key events queued as the platform queues them, and a fixture that makes a
// field with a text view over a font whose glyphs are 10 font pixels wide (one canvas unit
// each at size 16).
#include <string>
#include <vector>

#include "EventTestKit.h"
#include "ui/controls/InputField.h"

namespace UITests
{
class TestInputField : public InputField
{
    CIL_CLASS(TestInputField, InputField)
public:
    TestInputField() {}
    char16_t Filter(const char16_t* text, int32_t index, char16_t c)
    {
        return FilterChar(System::String::NewUtf16(text, int32_t(std::u16string_view(text).size())), index, c);
    }
    void RunLateUpdate() { LateUpdate(); }
    int32_t ViewStart() const { return m_ViewStart; }
    int32_t ViewEnd() const { return m_ViewEnd; }
    int32_t RawAnchor() const { return m_AnchorPos; }
    int32_t RawFocus() const { return m_FocusPos; }
    void SetRaw(int32_t anchor, int32_t focus)
    {
        m_AnchorPos = anchor;
        m_FocusPos = focus;
    }
    bool CaretShown() const { return m_CaretShown; }
    void BuildCaret(Ref<VertexHelper> vh) { BuildCaretQuad(vh, Vector2(0.0f, 0.0f)); }
    void BuildSelection(Ref<VertexHelper> vh) { BuildSelectionQuads(vh, Vector2(0.0f, 0.0f)); }
    void RunCaretGeometry() { UpdateCaretGeometry(); }
    Ref<RectTransform> CaretRect() const { return m_CaretTransform; }
    Ref<TouchScreenKeyboard> Keyboard() const { return m_ScreenKeyboard; }
    KeyResult Key(Ref<Event> e) { return HandleKey(e); }
};

class CompositionSource : public ScriptedSource
{
    CIL_CLASS(CompositionSource, ScriptedSource)
public:
    CompositionSource() {}
    CIL_FIELD(public, Ref<System::String>, composition);
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, get_compositionString, ())
    {
        return composition.Get() != nullptr ? composition : System::String::Empty();
    }
};

// What the natives the field reads answer.
struct FieldPlatform
{
    static int32_t& Platform();        // 8 by default, as this build reports
    static int32_t& OperatingSystem(); // the operating-system family, 0 by default
};

class InputFieldTest : public EventTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A field of the given text-view size under an overlay canvas, with an event system.
    Ref<TestInputField> NewField(float width = 50.0f, float height = 30.0f);
    // Focuses the field as a selection does (the activation runs at the late update).
    void Focus(Ref<TestInputField> field);
    // Queues a key-down event and lets the focused field pop it.
    void Key(Ref<TestInputField> field, int32_t keyCode, char16_t character = 0, int32_t modifiers = 0);
    static std::string Utf8(Ref<System::String> s) { return EngineTests::Text(s); }
    // A UTF-16 literal, NULs included.
    template<size_t N>
    static Ref<System::String> Units(const char16_t (&text)[N])
    {
        return System::String::NewUtf16(text, int32_t(N - 1));
    }
    static Ref<System::String> U(const char16_t* text) { return System::String::NewUtf16(text, int32_t(std::u16string_view(text).size())); }
    // The texts raised by the field's two events ("changed:<text>", "ended:<text>").
    std::vector<std::string> events;
    Ref<EventSystem> m_System;
    Ref<CompositionSource> m_Source;
    Ref<Canvas> m_Canvas;

private:
    System::Object* m_Font = nullptr;
};
} // namespace UITests
