// The input field's data model: construction, the properties, the content-kind presets, the
// character filters and the text setter.
#include "ui/controls/InputField.h"

#include <algorithm>
#include <string>

#include "api/logging/Debug.h"
#include "api/runtime/Application.h"
#include "cilnat/System/Char.h"
#include "ui/core/PropertySetter.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Texts the filters test before accepting a second decimal mark, name marker or at sign.
constexpr char16_t kDecimalMark = u'.';
// One name marker is allowed in a name: FilterChar refuses a second one wherever it would go.
constexpr char16_t kNameMarker = u'\'';
constexpr char16_t kAtSign = u'@';
// The dot and the at sign are left out because the mail filter handles them in branches of their
// own, with extra conditions.
constexpr std::u16string_view kAddressSpecials = u"!#$%&'*+-/=?^_`{|}~";

// ASCII digits alone count, so a digit of another script is refused by the filters that use this.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// The view borrows the string's storage, so the reference must outlive it; callers here hold
// theirs as a parameter. A null string reads as empty text.
std::u16string_view ViewOf(const Ref<System::String>& s) { return s.Get() != nullptr ? s->View() : std::u16string_view(); }
// The character at the index, 0 outside the text.
char16_t CharAt(std::u16string_view text, int32_t index)
{
    // The name filter asks for index - 1, which is -1 at the start of the text. The NUL it gets
    // back is neither a space nor a name marker, so no separator rule fires there.
    return index >= 0 && size_t(index) < text.size() ? text[size_t(index)] : u'\0';
}
} // namespace

InputField::InputField()
    : m_EditEnded(cilnat::NewObject<EditEndedEvent>()), m_TextChanged(cilnat::NewObject<TextChangedEvent>()),
      m_TextValue(System::String::Empty()), m_TextBeforeEdit(System::String::Empty())
{
    // Without a bound event queue m_EventBuffer is not created here, so code that pops events must
    // not count on it.
    if (EventQueueBound())
        m_EventBuffer = cilnat::NewObject<Event>();
    ApplyLineWrapping();
}

void InputField::ClassConstructor()
{
    // The element count 6 appears again in the array size and in the loop bound; a new separator
    // has to change all three.
    const char16_t separators[] = {u' ', u'.', u',', u';', u'\t', u'\n'};
    Ref<CharArray> array = CharArray::New(6);
    for (int32_t i = 0; i < 6; ++i)
        (*array)[i] = separators[i];
    s_WordSeparators = array;
}

// ---- properties ------------------------------------------------------------------------------

void InputField::set_blinkRate(float value)
{
    // The assignment stands first in the condition, so the rate is stored for an unfocused field
    // too; the focus test guards just the restart of the blinking.
    if (PropertySetter::AssignValue(m_BlinkRate, value) && m_Focused)
        StartBlinking();
}

void InputField::set_caretThickness(int32_t value)
{
    if (PropertySetter::AssignValue(m_CaretThickness, value))
        MarkCaretDirty();
}

void InputField::set_textView(Ref<Text> value)
{
    if (m_TextView.Get() == value.Get())
        return;
    // The handlers come off while m_TextView still refers to the old view and go on after it
    // refers to the new one. Swapping the field first would aim the removal at the wrong view.
    RemoveViewHandlers();
    m_TextView = value;
    ApplyLineWrapping();
    AddViewHandlers();
}

void InputField::set_hint(Ref<Graphic> value) { PropertySetter::AssignReference(m_HintGraphic, value); }

Color InputField::get_caretTint()
{
    // Without a text view there is no colour to follow.
    if (m_UseCaretTint || !Object::op_Implicit(m_TextView))
        return m_CaretTint;
    return m_TextView->get_color();
}

void InputField::set_caretTint(Color value)
{
    if (PropertySetter::AssignColor(m_CaretTint, value))
        MarkCaretDirty();
}

void InputField::set_useCaretTint(bool value)
{
    // The stored tint is untouched here. Switching the flag changes which colour get_caretTint
    // reports, so the caret has to be redrawn.
    if (m_UseCaretTint == value)
        return;
    m_UseCaretTint = value;
    MarkCaretDirty();
}

void InputField::set_selectionTint(Color value)
{
    if (PropertySetter::AssignColor(m_SelectionTint, value))
        MarkCaretDirty();
}

void InputField::set_editEnded(Ref<EditEndedEvent> value) { PropertySetter::AssignReference(m_EditEnded, value); }
void InputField::set_textChanged(Ref<TextChangedEvent> value) { PropertySetter::AssignReference(m_TextChanged, value); }
void InputField::set_charValidator(Ref<CharValidator> value) { PropertySetter::AssignReference(m_CharValidator, value); }

void InputField::set_maxLength(int32_t value)
{
    // A negative limit becomes 0, which set_text reads as no limit. The setter does not shorten
    // the stored text itself; the limit is applied when text is next assigned.
    if (PropertySetter::AssignValue(m_MaxLength, std::max(0, value)))
        RefreshLabel();
}

void InputField::set_contentKind(ContentKind value)
{
    if (PropertySetter::AssignValue(m_ContentKind, value))
        ApplyContentKind();
}

void InputField::set_lineMode(LineMode value)
{
    if (!PropertySetter::AssignValue(m_LineMode, value))
        return;
    // The Free and Corrected presets leave the line mode open, so changing it does not contradict
    // them. A WholeNumber field, by contrast, becomes Custom.
    MarkCustomUnless({ContentKind::Free, ContentKind::Corrected});
    // Needed for the kinds that stay as they are: with no change of kind, ApplyContentKind does
    // not run and the text view would keep its old wrapping.
    ApplyLineWrapping();
}

void InputField::set_entryMode(EntryMode value)
{
    if (PropertySetter::AssignValue(m_EntryMode, value))
        MarkCustom();
}

void InputField::set_keyboardLayout(int32_t value)
{
    // The warning comes before the comparison, so it is logged even when 8 is already set, and the
    // value is stored all the same.
    if (value == 8)
        Debug::LogWarning(System::String::New("Keyboard type 8 has no keyboard of its own here; the input field shows the default keyboard."));
    if (PropertySetter::AssignValue(m_KeyboardLayout, value))
        MarkCustom();
}

void InputField::set_charFilter(CharFilter value)
{
    if (PropertySetter::AssignValue(m_CharFilter, value))
        MarkCustom();
}

void InputField::set_maskChar(char16_t value)
{
    if (PropertySetter::AssignValue(m_MaskChar, value))
        RefreshLabel();
}

void InputField::set_hideNativeInput(bool value) { PropertySetter::AssignValue(m_HideNativeInput, value); }

bool InputField::get_nativeInputHidden()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 31:
        return m_HideNativeInput;
    default:
        return true;
    }
}

bool InputField::get_activatesOnSelect() { return Application::get_platform() != 31; }

// ---- content kinds ---------------------------------------------------------------------------

void InputField::ApplyContentKind()
{
    struct Preset
    {
        bool oneLine;
        EntryMode entry;
        int32_t keyboard;
        CharFilter filter;
    };
    // Indexed by the numeric value of ContentKind, so the rows must keep the order of the enum.
    // Secret is 7 and picks the eighth row: one line, masked, keyboard 0, no filter.
    static const Preset presets[] = {
        {false, EntryMode::Plain, 0, CharFilter::NoFilter},         // Free
        {false, EntryMode::Autocorrecting, 0, CharFilter::NoFilter}, // Corrected
        {true, EntryMode::Plain, 4, CharFilter::Digits},             // WholeNumber
        {true, EntryMode::Plain, 2, CharFilter::DigitsAndPoint},     // RealNumber
        {true, EntryMode::Plain, 1, CharFilter::LettersAndDigits},   // LettersAndDigits
        {true, EntryMode::Plain, 6, CharFilter::PersonName},         // PersonName
        {true, EntryMode::Plain, 7, CharFilter::MailAddress},        // MailAddress
        {true, EntryMode::Masked, 0, CharFilter::NoFilter},          // Secret
        {true, EntryMode::Masked, 4, CharFilter::Digits},            // SecretDigits
    };
    const int32_t kind = int32_t(m_ContentKind);
    // Custom is 9 and the table has nine rows, 0 to 8, so Custom falls outside and leaves the
    // current settings alone. That is what lets a field turn Custom without losing its modes.
    if (kind >= 0 && kind < int32_t(std::size(presets)))
    {
        const Preset& preset = presets[kind];
        if (preset.oneLine)
            m_LineMode = LineMode::OneLine;
        // The fields are written directly. Going through set_entryMode, set_keyboardLayout or
        // set_charFilter would call MarkCustom and turn the kind just chosen into Custom.
        m_EntryMode = preset.entry;
        m_KeyboardLayout = preset.keyboard;
        m_CharFilter = preset.filter;
    }
    ApplyLineWrapping();
}

void InputField::ApplyLineWrapping()
{
    if (Object::op_Implicit(m_TextView))
        m_TextView->set_horizontalMode(get_isMultiLine() ? TextHorizontalMode::Wrap : TextHorizontalMode::Overflow);
}

void InputField::MarkCustomUnless(std::initializer_list<ContentKind> kinds)
{
    // A field that is already Custom has no preset left to contradict, so it returns early like
    // the listed kinds.
    if (m_ContentKind == ContentKind::Custom || std::find(kinds.begin(), kinds.end(), m_ContentKind) != kinds.end())
        return;
    set_contentKind(ContentKind::Custom);
}

void InputField::MarkCustom()
{
    // The call ends in ApplyContentKind, which finds no row for Custom and therefore keeps the
    // value that the calling setter has just stored.
    if (m_ContentKind != ContentKind::Custom)
        set_contentKind(ContentKind::Custom);
}

// ---- filters ---------------------------------------------------------------------------------

char16_t InputField::FilterChar(Ref<System::String> textRef, int32_t index, char16_t ch)
{
    // A disabled component lets characters through unfiltered, so text assigned to it is not
    // checked by the built-in filters. A CharValidator is still asked, because ValidateChar calls
    // it before coming here.
    if (m_CharFilter == CharFilter::NoFilter || !get_enabled())
        return ch;
    const std::u16string_view text = ViewOf(textRef);
    const int32_t length = int32_t(text.size());
    switch (m_CharFilter)
    {
    case CharFilter::Digits:
    case CharFilter::DigitsAndPoint:
    {
        // Nothing may go in front of a leading minus unless the selection covers it. With "-12"
        // and the caret at 0, a 5 at index 0 is refused; with anchor 0 and focus 3 the minus is
        // selected and the 5 is accepted. Either end of the selection may be the lower one.
        const bool leadingMinus = length > 0 && text[0] == u'-';
        const int32_t anchor = get_anchorPosition();
        const int32_t focus = get_focusPosition();
        const bool minusSelected = leadingMinus && ((anchor == 0 && focus > 0) || (focus == 0 && anchor > 0));
        if (index == 0 && leadingMinus && !minusSelected)
            return 0;
        if (IsDigit(ch))
            return ch;
        if (ch == u'-' && (index == 0 || anchor == 0 || focus == 0))
            return ch;
        // The mark is a fixed dot, independent of locale, and is accepted once: "1.5" takes no
        // second one.
        if (ch == kDecimalMark && m_CharFilter == CharFilter::DigitsAndPoint && text.find(kDecimalMark) == std::u16string_view::npos)
            return ch;
        return 0;
    }
    case CharFilter::LettersAndDigits:
        return IsAsciiLetter(ch) || IsDigit(ch) ? ch : char16_t(0);
    case CharFilter::PersonName:
    {
        const char16_t before = CharAt(text, index - 1);
        if (System::Char::IsLetter(ch))
        {
            // Letters are recased rather than refused: "ann" becomes "Ann" and "ANN" also becomes
            // "Ann". After a name marker either case stays, so both "O'Brien" and "O'brien" pass.
            if (System::Char::IsLower(ch) && (index == 0 || before == u' '))
                return System::Char::ToUpper(ch);
            if (System::Char::IsUpper(ch) && index > 0 && before != u' ' && before != kNameMarker)
                return System::Char::ToLower(ch);
            return ch;
        }
        if (ch == kNameMarker && text.find(kNameMarker) != std::u16string_view::npos)
            return 0;
        if (ch == u' ' || ch == kNameMarker)
        {
            // Separators may not touch. In "Ann Lee" a space is refused at index 4 because of the
            // character before it, and at index 3 because of the character it would push right. At
            // the end of the text there is no such character to look at.
            if (before == u' ' || before == kNameMarker)
                return 0;
            if (index >= length)
                return ch;
            const char16_t at = CharAt(text, index);
            return at == u' ' || at == kNameMarker ? char16_t(0) : ch;
        }
        return 0;
    }
    case CharFilter::MailAddress:
    {
        if (IsAsciiLetter(ch) || IsDigit(ch))
            return ch;
        if (ch == kAtSign)
            return text.find(kAtSign) == std::u16string_view::npos ? ch : char16_t(0);
        if (kAddressSpecials.find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
        {
            if (length == 0)
                return ch;
            // Both indices are clamped to the last character, so appending compares with the end
            // of the text: for "a." at index 2 both read the dot and a second dot is refused. The
            // empty text returned earlier because it has no last character to clamp to.
            const char16_t at = text[size_t(std::clamp(index, 0, length - 1))];
            const char16_t next = text[size_t(std::clamp(index + 1, 0, length - 1))];
            return at == u'.' || next == u'.' ? char16_t(0) : ch;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Must agree with ValidateChar: when this is false, set_text skips the pass over single characters
// and stores the cleaned text whole.
bool InputField::HasValidator() { return m_CharValidator.Get() != nullptr || m_CharFilter != CharFilter::NoFilter; }

char16_t InputField::ValidateChar(const Ref<System::String>& text, int32_t index, char16_t ch)
{
    if (m_CharValidator.Get() != nullptr)
        return m_CharValidator->Invoke(text, index, ch);
    if (m_CharFilter != CharFilter::NoFilter)
        return FilterChar(text, index, ch);
    return ch;
}

// ---- the text setter -------------------------------------------------------------------------

void InputField::set_text(Ref<System::String> value)
{
    if (value == m_TextValue)
        return;
    // A NUL never stays; a one-line field keeps no line feed or carriage return either.
    std::u16string cleaned;
    // A null value yields an empty view here, so it is stored as empty text.
    for (char16_t c : ViewOf(value))
        if (c != u'\0' && (get_isMultiLine() || (c != u'\n' && c != u'\r')))
            cleaned.push_back(c);

    const int32_t limit = m_MaxLength;
    if (!HasValidator())
    {
        // The limit counts UTF-16 units, and it applies after the cleaning, so removed characters
        // do not use it up.
        if (limit > 0 && int32_t(cleaned.size()) > limit)
            cleaned.resize(size_t(limit));
        m_TextValue = System::String::NewUtf16(cleaned.data(), int32_t(cleaned.size()));
    }
    else
    {
        // Each of the first `limit` characters is offered once; a refused one is not replaced by
        // a later one.
        const size_t count = limit > 0 ? std::min(size_t(limit), cleaned.size()) : cleaned.size();
        // With limit 3 and the Digits filter, "a1b2" offers a, 1 and b, and the result is "1"; the
        // 2 is not reached.
        std::u16string built;
        m_TextValue = System::String::Empty();
        for (size_t i = 0; i < count; ++i)
        {
            const char16_t accepted = ValidateChar(m_TextValue, int32_t(built.size()), cleaned[i]);
            // A validator that destroyed the field ends the setter with the text built so far.
            if (!Alive(Ref<Object>(this)))
                return;
            if (accepted == 0)
                continue;
            built.push_back(accepted);
            // The text is stored after each accepted character, because the next ValidateChar call
            // receives it as the text so far.
            m_TextValue = System::String::NewUtf16(built.data(), int32_t(built.size()));
        }
    }

    if (m_ScreenKeyboard.Get() != nullptr)
        m_ScreenKeyboard->set_text(m_TextValue);
    const int32_t length = m_TextValue->Length();
    // An anchor past the end collapses the selection: with length 3, anchor 5 and focus 1 both
    // become 3. If just the focus is too far the selection survives: anchor 1 and focus 5 become 1
    // and 3.
    if (m_AnchorPos > length)
        m_AnchorPos = m_FocusPos = length;
    else if (m_FocusPos > length)
        m_FocusPos = length;
    // Reached even if filtering gave back the old text, as when "1a" is assigned to a digits field
    // holding "1".
    NotifyTextChanged();
    RefreshLabel();
}
} // namespace TolvaEngine::UI
