// How an input field is edited: focus, key events and the clipboard, the on-screen keyboard,
// pointer presses and drags, caret blinking and the two events.
#include <algorithm>
#include <cmath>
#include <string>

#include "api/imgui/GUIUtility.h"
#include "api/platform/Screen.h"
#include "api/time/Time.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/RuntimeApi.h"
#include "ui/controls/InputField.h"
#include "ui/events/EventSystem.h"
#include "ui/events/InputModuleBase.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// The command the platform sends for select-all.
constexpr std::u16string_view kSelectAllCommand = u"SelectAll";
// Typing stops once the text holds this many characters and one more.
constexpr int32_t kMaxTypedLength = 16381;

Ref<System::String> FromUnits(const std::u16string& units) { return System::String::NewUtf16(units.data(), int32_t(units.size())); }

// End-of-text, tab, line feed and carriage return: a one-line field keeps none of them, typed or
// pasted.
bool IsLineControl(char16_t c) { return c == 3 || c == 9 || c == 10 || c == 13; }

// Whether the key-event pop is registered: -1 not looked up yet, 0 no, 1 yes.
int gEventQueueState = -1;
} // namespace

// Both entry points must resolve for the queue to count as present. The answer is kept for all
// fields, and calling this again replaces it.
void InputField::BindEventQueue(void* (*resolveNative)(const char* name))
{
    gEventQueueState = resolveNative("TolvaEngine.Event::PopEvent") != nullptr && resolveNative("TolvaEngine.Event::Init") != nullptr ? 1 : 0;
}

bool InputField::EventQueueBound()
{
    // The lookup runs once, on the first question, unless BindEventQueue was called before.
    if (gEventQueueState < 0)
        BindEventQueue(&RuntimeResolveInternalCall);
    return gEventQueueState == 1;
}

// Chooses between the two ways of editing: key events changing the text here, or an on-screen
// keyboard whose text PollKeyboard copies.
bool InputField::IsInPlaceEditing() { return !TouchScreenKeyboard::get_isSupported(); }

// The length itself is a valid position, behind the last character: with five characters 7 becomes
// 5 and -1 becomes 0.
int32_t InputField::ClampToText(int32_t position) { return std::clamp(position, 0, Length(m_TextValue)); }

// ---- positions -------------------------------------------------------------------------------

int32_t InputField::get_anchorPosition() { return m_AnchorPos + CompositionText()->Length(); }

void InputField::set_anchorPosition(int32_t value)
{
    // While a composition is open the getters add its length, so a value read from them and
    // written back would shift the stored position. Such writes are ignored.
    if (CompositionText()->Length() != 0)
        return;
    m_AnchorPos = ClampToText(value);
}

int32_t InputField::get_focusPosition() { return m_FocusPos + CompositionText()->Length(); }

void InputField::set_focusPosition(int32_t value)
{
    if (CompositionText()->Length() != 0)
        return;
    m_FocusPos = ClampToText(value);
}

void InputField::set_cursorPosition(int32_t value)
{
    set_anchorPosition(value);
    set_focusPosition(value);
}

// The direction of the selection does not matter: anchor 4 and focus 1 in "abcdef" give "bcd".
Ref<System::String> InputField::get_SelectedText()
{
    const int32_t a = get_anchorPosition(), f = get_focusPosition();
    if (a == f)
        return System::String::Empty();
    // The getters include the composition's length and can point behind m_TextValue, so both ends
    // are clamped before the cut.
    const int32_t start = ClampToText(std::min(a, f));
    const int32_t end = ClampToText(std::max(a, f));
    return m_TextValue->Substring(start, end - start);
}

Ref<System::String> InputField::get_clipboardText() { return GUIUtility::get_systemCopyBuffer(); }
void InputField::set_clipboardText(Ref<System::String> value) { GUIUtility::set_systemCopyBuffer(value); }

// ---- focus -----------------------------------------------------------------------------------

void InputField::HandleSelect(Ref<BaseEventInfo> eventInfo)
{
    set_hasSelection(true);
    EvaluateAndTransition(eventInfo);
    if (get_activatesOnSelect())
        Activate();
}

void InputField::HandlePointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton == PointerButton::Left)
        Activate();
}

void InputField::HandleSubmit(Ref<BaseEventInfo>)
{
    // Only asks for focus; LateUpdate carries it out. A field that already has focus is left
    // alone.
    if (IsActive() && AllowsInteraction() && !m_Focused)
        m_ActivatePending = true;
}

// Does not take focus itself but leaves a request for LateUpdate, so a select and a click in the
// same frame lead to one activation.
void InputField::Activate()
{
    if (!Alive(m_TextView) || !Alive(m_TextView->get_font()) || !IsActive() || !AllowsInteraction())
        return;
    // The field still has focus but its keyboard was put away, so the same keyboard is shown again
    // with the current text.
    if (m_Focused && m_ScreenKeyboard.Get() != nullptr && !m_ScreenKeyboard->get_active())
    {
        m_ScreenKeyboard->set_active(true);
        m_ScreenKeyboard->set_text(m_TextValue);
    }
    m_ActivatePending = true;
}

void InputField::LateUpdate()
{
    if (m_ActivatePending)
    {
        // Read before ActivateNow, which changes m_Focused.
        const bool activate = !m_Focused;
        if (activate)
            ActivateNow();
        // Cleared after ActivateNow, because selecting the object there can call HandleSelect and
        // Activate, which set the request again.
        m_ActivatePending = false;
        // A keyboard opened in this frame is first polled in the next one.
        if (activate)
            return;
    }
    PollKeyboard();
}

void InputField::ActivateNow()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!Alive(system))
        return;
    Ref<GameObject> own = get_gameObject();
    // The object is selected only if it is not yet, which avoids a needless round of select
    // events.
    if (!Object::op_Equality(system->get_currentSelectedGameObject(), own))
    {
        system->SetSelectedGameObject(own);
        // The selection's receivers may have destroyed the field.
        if (!Alive(Ref<Object>(this)))
            return;
    }
    if (!IsInPlaceEditing())
    {
        Ref<InputSource> source = CurrentSource();
        // Where touch is supported, the platform's own input line is hidden or shown as the field
        // asks; UpdateCaretGeometry draws a caret only when it is hidden.
        if (Alive(source) && source->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_nativeInputHidden());
        const bool masked = m_EntryMode == EntryMode::Masked;
        m_ScreenKeyboard = TouchScreenKeyboard::Open(m_TextValue, TouchScreenKeyboardType(m_KeyboardLayout),
                                                     !masked && m_EntryMode == EntryMode::Autocorrecting, get_isMultiLine(), masked);
        // Keyboard editing starts with the caret at the end, while editing in place starts with
        // the whole text selected.
        JumpToEnd(false);
    }
    else
    {
        // Without an input source there is no composition to switch on.
        Ref<InputSource> source = CurrentSource();
        if (Alive(source))
            source->set_imeCompositionMode(IMECompositionMode::On);
        SelectEverything();
    }
    // Must be set before ShowCaret, which does nothing without focus, and before RefreshLabel,
    // which would reset the view range.
    m_Focused = true;
    // Deactivate puts this text back when the edit was cancelled.
    m_TextBeforeEdit = m_TextValue;
    m_Cancelled = false;
    ShowCaret();
    RefreshLabel();
}

// Ends the edit in a fixed order: restore a cancelled text, close the keyboard, reset the
// positions, then tell the listeners. Calling it without focus does nothing.
void InputField::Deactivate()
{
    if (!m_Focused)
        return;
    m_FocusLookShown = false;
    // Cleared before any call out, so a listener that ends the edit again returns at the test
    // above and the end event is not raised twice.
    m_Focused = false;
    SetHintShown(Length(m_TextValue) == 0);
    if (Alive(m_TextView) && AllowsInteraction())
    {
        // Comes before NotifyEditEnded, so listeners receive the restored text and not the
        // cancelled one.
        if (m_Cancelled)
            set_text(m_TextBeforeEdit);
        if (m_ScreenKeyboard.Get() != nullptr)
        {
            m_ScreenKeyboard->set_active(false);
            m_ScreenKeyboard = nullptr;
        }
        m_FocusPos = m_AnchorPos = 0;
        NotifyEditEnded();
        // An end-of-edit listener may have destroyed the field, so no member is touched after
        // that.
        if (!Alive(Ref<Object>(this)))
            return;
        Ref<InputSource> source = CurrentSource();
        if (Alive(source))
            source->set_imeCompositionMode(IMECompositionMode::Auto);
    }
    MarkCaretDirty();
}

// PollKeyboard also calls this, with a null event, when the on-screen keyboard ends the edit.
void InputField::HandleDeselect(Ref<BaseEventInfo> eventInfo)
{
    Deactivate();
    set_hasSelection(false);
    EvaluateAndTransition(eventInfo);
}

void InputField::ApplyStateTransition(InteractionState state, bool instant)
{
    // The first press is shown as Pressed and sets the flag; later states are replaced by
    // Highlighted until Deactivate clears it, so the field looks active while it is edited.
    if (m_FocusLookShown)
        state = InteractionState::Highlighted;
    else if (state == InteractionState::Pressed)
        m_FocusLookShown = true;
    Selectable::ApplyStateTransition(state, instant);
}

// ---- the on-screen keyboard ------------------------------------------------------------------

void InputField::PollKeyboard()
{
    // Only for the on-screen keyboard; editing in place goes through HandleUpdateSelected.
    if (IsInPlaceEditing() || !m_Focused)
        return;
    MatchCaretTransform();
    Ref<TouchScreenKeyboard> keyboard = m_ScreenKeyboard;
    // A focused field without a keyboard object has nothing left to edit it, so the edit ends.
    if (keyboard.Get() == nullptr)
    {
        HandleDeselect(nullptr);
        return;
    }
    if (keyboard->get_done())
    {
        // The final text is taken first. If the keyboard was cancelled, Deactivate then replaces
        // it with the text from before the edit.
        if (!m_IsReadOnly)
            set_text(keyboard->get_text());
        if (keyboard->get_wasCanceled())
            m_Cancelled = true;
        HandleDeselect(nullptr);
        return;
    }
    Ref<System::String> typed = keyboard->get_text();
    if (!(typed == m_TextValue))
    {
        // The keyboard cannot be kept from changing its own text, so a read-only field writes its
        // text back.
        if (m_IsReadOnly)
            keyboard->set_text(m_TextValue);
        else
        {
            bool submitted = false;
            // Runs the validator on the typed characters, and that may destroy the field, hence
            // the test after it.
            Ref<System::String> value = RebuildFromKeyboard(typed, submitted);
            if (!Alive(Ref<Object>(this)))
                return;
            m_TextValue = value;
            // A return in a submitting field ends the edit: the keyboard gets the accepted text
            // before HandleDeselect closes it.
            if (submitted)
            {
                keyboard->set_text(m_TextValue);
                HandleDeselect(nullptr);
                return;
            }
            // Without a selection reported by the keyboard the caret goes behind the last
            // character.
            if (keyboard->get_canGetSelection())
                SyncCaretFromKeyboard();
            else
                m_FocusPos = m_AnchorPos = m_TextValue->Length();
            // Characters that were dropped or changed are corrected in the keyboard too. Otherwise
            // the two texts would still differ at the next poll and the rebuild and its event
            // would repeat.
            if (!(m_TextValue == typed))
                keyboard->set_text(m_TextValue);
            NotifyTextChanged();
            if (!Alive(Ref<Object>(this)))
                return;
            RefreshLabel();
        }
    }
    else if (keyboard->get_canGetSelection())
        SyncCaretFromKeyboard();
    // The keyboard can finish while this poll runs, so the state is read again.
    if (keyboard->get_done())
    {
        if (keyboard->get_wasCanceled())
            m_Cancelled = true;
        HandleDeselect(nullptr);
    }
}

// Builds the accepted text one character at a time. From "ab", a carriage return and "c", a field
// where return submits gets "ab" with submitted set; one where return breaks gets "ab", a line
// feed and "c".
Ref<System::String> InputField::RebuildFromKeyboard(Ref<System::String> typed, bool& submitted)
{
    submitted = false;
    std::u16string value;
    for (char16_t c : typed.Get() != nullptr ? typed->View() : std::u16string_view())
    {
        // Carriage return and end-of-text both become a line feed, so the validator and the test
        // for submitting see one kind of line end.
        if (c == 13 || c == 3)
            c = 10;
        if (HasValidator())
        {
            // The validator sees the text accepted so far and the position behind it. It may
            // return another character, or 0 to drop this one.
            c = ValidateChar(FromUnits(value), int32_t(value.size()), c);
            // A validator that destroyed the field ends the rebuild with what it has.
            if (!Alive(Ref<Object>(this)))
                break;
        }
        // Tested after the validator, so a line feed it removed does not submit.
        if (m_LineMode == LineMode::ReturnSubmits && c == 10)
        {
            submitted = true;
            break;
        }
        if (c != 0)
            value.push_back(c);
    }
    // The limit holds also for the text a return submits.
    if (m_MaxLength > 0 && int32_t(value.size()) > m_MaxLength)
        value.resize(size_t(m_MaxLength));
    return FromUnits(value);
}

// The selection's start becomes the anchor and its end the focus: start 2 and length 3 give 2 and
// 5.
void InputField::SyncCaretFromKeyboard()
{
    const RangeInt selection = m_ScreenKeyboard->get_selection();
    const int32_t start = selection.start;
    const int32_t end = selection.start + selection.length;
    bool changed = false;
    if (get_anchorPosition() != start)
    {
        m_AnchorPos = ClampToText(start);
        changed = true;
    }
    if (get_focusPosition() != end)
    {
        m_FocusPos = ClampToText(end);
        changed = true;
    }
    if (changed)
    {
        // Starts the blink period anew, so the caret is visible right after it moved.
        m_BlinkStart = Time::get_unscaledTime();
        RefreshLabel();
    }
}

// ---- key events ------------------------------------------------------------------------------

void InputField::HandleUpdateSelected(Ref<BaseEventInfo> eventInfo)
{
    if (!m_Focused)
        return;
    bool consumed = false;
    // Without the immediate-mode GUI's event queue there are no key events to pop.
    if (EventQueueBound())
    {
        // One event object is made and refilled by each pop.
        if (m_EventBuffer.Get() == nullptr)
            m_EventBuffer = cilnat::NewObject<Event>();
        Ref<Event> buffer = m_EventBuffer;
        // Empties the queue in one call, so several keys typed within a frame are handled in
        // order.
        while (Event::PopEvent(buffer))
        {
            const EventType type = buffer->get_rawType();
            if (type == EventType::KeyDown)
            {
                consumed = true;
                const KeyResult result = HandleKey(buffer);
                // A key can reach the validator or a text-changed listener, and either may destroy
                // the field.
                if (!Alive(Ref<Object>(this)))
                    return;
                // Events behind the one that ended the edit stay in the queue.
                if (result == KeyResult::EndEditing)
                {
                    Deactivate();
                    break;
                }
            }
            if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
            {
                Ref<System::String> command = buffer->get_commandName();
                if (command.Get() != nullptr && command->View() == kSelectAllCommand)
                {
                    SelectEverything();
                    consumed = true;
                }
            }
        }
    }
    if (!Alive(Ref<Object>(this)))
        return;
    // Steps to the left, right, up or down only change positions, so the label and view are
    // brought up to date once here, after the whole batch.
    if (consumed)
        RefreshLabel();
    if (eventInfo.Get() != nullptr)
        eventInfo->MarkUsed();
}

// Handles editing keys and shortcuts first. Keys that leave the switch go on as characters, and
// the result tells the caller whether the edit goes on.
KeyResult InputField::HandleKey(Ref<Event> evt)
{
    const int32_t modifiers = int32_t(evt->get_modifiers());
    // On operating system family 1 the Command modifier takes the place of Control for the
    // shortcuts below.
    const int32_t controlFlag = int32_t(SystemInfo::get_operatingSystemFamily()) == 1 ? int32_t(EventModifiers::Command)
                                                                                       : int32_t(EventModifiers::Control);
    const bool control = (modifiers & controlFlag) != 0;
    const bool shift = (modifiers & int32_t(EventModifiers::Shift)) != 0;
    const bool alternate = (modifiers & int32_t(EventModifiers::Alt)) != 0;
    // Shift and Alt must be up for the letter shortcuts. Control with Alt types characters on some
    // keyboard layouts, so it must fall through to the character part.
    const bool controlOnly = control && !shift && !alternate;

    switch (evt->get_keyCode())
    {
    case KeyCode::Backspace:
        EraseBack();
        return KeyResult::KeepEditing;
    case KeyCode::Delete:
        EraseForward();
        return KeyResult::KeepEditing;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
        // Only in ReturnBreaks does the key go on and type a line feed; in the other line modes it
        // ends the edit.
        if (m_LineMode != LineMode::ReturnBreaks)
            return KeyResult::EndEditing;
        break;
    case KeyCode::Escape:
        // Set before the caller runs Deactivate, which reads it to restore the old text.
        m_Cancelled = true;
        return KeyResult::EndEditing;
    case KeyCode::A:
        if (controlOnly)
        {
            SelectEverything();
            return KeyResult::KeepEditing;
        }
        break;
    case KeyCode::C:
    case KeyCode::X:
        if (controlOnly)
        {
            // A masked field copies an empty string, so the hidden text does not reach the
            // clipboard.
            set_clipboardText(m_EntryMode == EntryMode::Masked ? System::String::Empty() : get_SelectedText());
            if (evt->get_keyCode() == KeyCode::X)
            {
                // DeleteSelection raises no event itself, so the cut does it here.
                DeleteSelection();
                NotifyTextChanged();
                if (Alive(Ref<Object>(this)))
                    RefreshLabel();
            }
            return KeyResult::KeepEditing;
        }
        break;
    case KeyCode::V:
        if (controlOnly)
        {
            // Pasting goes through TypeText, so validator, length limit and line rules hold as for
            // typed characters.
            TypeText(get_clipboardText());
            return KeyResult::KeepEditing;
        }
        break;
    case KeyCode::UpArrow:
        // Shift keeps the anchor and extends the selection. With true as second argument, a step
        // up from the first line goes to the start of the text.
        StepUp(shift, true);
        return KeyResult::KeepEditing;
    case KeyCode::DownArrow:
        StepDown(shift, true);
        return KeyResult::KeepEditing;
    case KeyCode::RightArrow:
        StepRight(shift, control);
        return KeyResult::KeepEditing;
    case KeyCode::LeftArrow:
        StepLeft(shift, control);
        return KeyResult::KeepEditing;
    case KeyCode::Home:
        JumpToStart(shift);
        return KeyResult::KeepEditing;
    case KeyCode::End:
        JumpToEnd(shift);
        return KeyResult::KeepEditing;
    default:
        break;
    }

    char16_t c = evt->get_character();
    // A one-line field takes the key as handled but types nothing, so a tab or line feed does not
    // get into its text.
    if (!get_isMultiLine() && IsLineControl(c))
        return KeyResult::KeepEditing;
    // Line breaks are stored as line feeds, whichever key produced them.
    if (c == 13 || c == 3)
        c = 10;
    if (IsValidChar(c))
        TypeChar(c);
    // A key without a character may have changed the composition, which is part of the shown
    // label.
    if (c == 0 && CompositionText()->Length() > 0)
        RefreshLabel();
    return KeyResult::KeepEditing;
}

bool InputField::IsValidChar(char16_t ch)
{
    if (ch == 127)
        return false;
    // Tab and line feed pass without asking the font, since they need no glyph; other characters
    // must exist in it.
    if (ch == 9 || ch == 10)
        return true;
    return Alive(m_TextView) && Alive(m_TextView->get_font()) && m_TextView->get_font()->HasCharacter(ch);
}

// ---- typing and erasing ----------------------------------------------------------------------

void InputField::TypeText(Ref<System::String> input)
{
    if (m_IsReadOnly || !IsInPlaceEditing() || input.Get() == nullptr)
        return;
    const bool multiLine = get_isMultiLine();
    // Runs over a copy, because TypeChar calls listeners that may change or release the input
    // string.
    for (char16_t c : std::u16string(input->View()))
    {
        // Control characters below the space are dropped, except tab, line feed and carriage
        // return.
        if (c < u' ' && !(c == 9 || c == 10 || c == 13))
            continue;
        if (!multiLine && IsLineControl(c))
            continue;
        TypeChar(c);
        // A validator or a text-changed listener may have destroyed the field.
        if (!Alive(Ref<Object>(this)))
            return;
    }
}

void InputField::TypeChar(char16_t ch)
{
    if (m_IsReadOnly || Length(m_TextValue) > kMaxTypedLength || !IsInPlaceEditing())
        return;
    // The new character goes to the start of a selection, so that is the position the validator is
    // given.
    const int32_t index = std::min(get_focusPosition(), get_anchorPosition());
    if (HasValidator())
    {
        ch = ValidateChar(m_TextValue, index, ch);
        // The validator may have destroyed the field.
        if (!Alive(Ref<Object>(this)))
            return;
    }
    // The validator refuses a character by returning 0.
    if (ch == 0)
        return;
    InsertChar(ch);
}

void InputField::InsertChar(char16_t ch)
{
    if (m_IsReadOnly)
        return;
    // The selection goes first, so the characters it replaces do not count against the limit. In a
    // full field of five with two selected, three remain and the new one fits.
    DeleteSelection();
    if (m_MaxLength > 0 && Length(m_TextValue) >= m_MaxLength)
        return;
    const int32_t at = ClampToText(m_AnchorPos);
    m_TextValue = m_TextValue->Insert(at, System::String::NewUtf16(&ch, 1));
    // Both positions collapse, leaving no selection.
    m_AnchorPos = m_FocusPos = ClampToText(get_anchorPosition() + 1);
    NotifyTextChanged();
}

// Changes text and positions without raising an event; callers raise it once for their whole
// change.
void InputField::DeleteSelection()
{
    if (m_IsReadOnly || m_AnchorPos == m_FocusPos)
        return;
    const int32_t start = ClampToText(std::min(m_AnchorPos, m_FocusPos));
    const int32_t end = ClampToText(std::max(m_AnchorPos, m_FocusPos));
    m_TextValue = m_TextValue->Remove(start, end - start);
    // Both positions meet where the removed part began: "abcdef" with 4 and 1 becomes "aef" with
    // the caret at 1.
    m_AnchorPos = m_FocusPos = start;
}

void InputField::EraseBack()
{
    if (m_IsReadOnly)
        return;
    if (m_AnchorPos != m_FocusPos)
        DeleteSelection();
    else
    {
        const int32_t at = ClampToText(get_anchorPosition());
        // At the start there is nothing to erase, and no change event is raised.
        if (at <= 0)
            return;
        // The caret moves back with the removed character: "abc" with the caret at 2 becomes "ac"
        // with it at 1.
        m_TextValue = m_TextValue->Remove(at - 1, 1);
        m_AnchorPos = m_FocusPos = at - 1;
    }
    NotifyTextChanged();
    // The listener may have destroyed the field.
    if (Alive(Ref<Object>(this)))
        RefreshLabel();
}

void InputField::EraseForward()
{
    if (m_IsReadOnly)
        return;
    if (m_AnchorPos != m_FocusPos)
        DeleteSelection();
    else
    {
        const int32_t at = get_anchorPosition();
        if (at < 0 || at >= Length(m_TextValue))
            return;
        // The positions stay, since the following text moves up to the caret: "abc" at 1 becomes
        // "ac", still at 1.
        m_TextValue = m_TextValue->Remove(at, 1);
    }
    NotifyTextChanged();
    if (Alive(Ref<Object>(this)))
        RefreshLabel();
}

// ---- moving ----------------------------------------------------------------------------------

void InputField::SelectEverything()
{
    // The focus is put at the start because RefreshLabel keeps the focus in view; a long text
    // therefore shows its beginning.
    m_AnchorPos = Length(m_TextValue);
    m_FocusPos = 0;
}

void InputField::JumpToStart(bool shift)
{
    // With shift the anchor stays where it is, so the selection reaches to the start of the text.
    if (shift)
        m_FocusPos = 0;
    else
    {
        m_AnchorPos = 0;
        m_FocusPos = ClampToText(get_anchorPosition());
    }
    RefreshLabel();
}

void InputField::JumpToEnd(bool shift)
{
    const int32_t length = Length(m_TextValue);
    if (shift)
        m_FocusPos = length;
    else
    {
        m_AnchorPos = length;
        m_FocusPos = ClampToText(get_anchorPosition());
    }
    RefreshLabel();
}

// Does not refresh the label; HandleUpdateSelected and DragScrollLoop do that after the step.
void InputField::StepLeft(bool shift, bool word)
{
    // Without shift a selection first collapses to its left end and the caret goes no further:
    // anchor 5 and focus 2 both become 2.
    if (m_AnchorPos != m_FocusPos && !shift)
    {
        m_AnchorPos = m_FocusPos = ClampToText(std::min(get_anchorPosition(), get_focusPosition()));
        return;
    }
    const int32_t p = ClampToText(word ? PrevWordStart() : get_focusPosition() - 1);
    if (!shift)
        m_AnchorPos = p;
    m_FocusPos = p;
}

void InputField::StepRight(bool shift, bool word)
{
    // The same as in StepLeft, but collapsing to the right end.
    if (m_AnchorPos != m_FocusPos && !shift)
    {
        m_AnchorPos = m_FocusPos = ClampToText(std::max(get_anchorPosition(), get_focusPosition()));
        return;
    }
    const int32_t p = ClampToText(word ? NextWordStart() : get_focusPosition() + 1);
    if (!shift)
        m_AnchorPos = p;
    m_FocusPos = p;
}

void InputField::StepUp(bool shift, bool toFirst)
{
    // Unlike a step to the side, this collapses to the upper end and then still moves from there.
    if (m_AnchorPos != m_FocusPos && !shift)
        m_AnchorPos = m_FocusPos = ClampToText(std::min(get_anchorPosition(), get_focusPosition()));
    // A one-line field has no line above, so the step goes to the start of the text.
    const int32_t p = ClampToText(get_isMultiLine() ? CharAbove(get_focusPosition(), toFirst) : 0);
    if (!shift)
        m_AnchorPos = p;
    m_FocusPos = p;
}

void InputField::StepDown(bool shift, bool toLast)
{
    if (m_AnchorPos != m_FocusPos && !shift)
        m_AnchorPos = m_FocusPos = ClampToText(std::max(get_anchorPosition(), get_focusPosition()));
    // A one-line field goes to the end of the text. The line below is found from the focus, which
    // the collapse above has put at the selection's later end.
    const int32_t p = ClampToText(get_isMultiLine() ? CharBelow(get_focusPosition(), toLast) : Length(m_TextValue));
    m_FocusPos = p;
    if (!shift)
        m_AnchorPos = p;
}

// Finds the next separator behind the focus and returns the place after it. With the space as a
// separator, "ab cd ef" from 0 finds index 2 and gives 3. Without one the result is the end of the
// text.
int32_t InputField::NextWordStart()
{
    const int32_t length = Length(m_TextValue);
    // The search begins one further on, so a separator directly behind the caret is passed over.
    const int32_t from = get_focusPosition() + 1;
    if (from >= length)
        return length;
    const std::u16string_view text = m_TextValue->View();
    const std::u16string_view separators(&(*s_WordSeparators.Get())[0], size_t(s_WordSeparators.Get()->Length()));
    const size_t found = text.find_first_of(separators, size_t(from));
    return found == std::u16string_view::npos ? length : int32_t(found) + 1;
}

int32_t InputField::PrevWordStart()
{
    // Starts two back to pass over the separator just before the caret. In "ab cd ef" from 6 the
    // search starts at 4, finds the space at 2 and gives 3; starting at 5 would find the space
    // there and not move.
    const int32_t from = get_focusPosition() - 2;
    if (from < 0)
        return 0;
    const std::u16string_view text = m_TextValue->View();
    const std::u16string_view separators(&(*s_WordSeparators.Get())[0], size_t(s_WordSeparators.Get()->Length()));
    const size_t found = text.find_last_of(separators, size_t(from));
    return found == std::u16string_view::npos ? 0 : int32_t(found) + 1;
}

// ---- pointer ---------------------------------------------------------------------------------

bool InputField::CanDrag(Ref<PointerEventInfo> eventInfo)
{
    // While an on-screen keyboard exists the selection comes from it, so pointer drags are
    // refused.
    return IsActive() && AllowsInteraction() && eventInfo->pointerButton == PointerButton::Left && Alive(m_TextView) &&
           m_ScreenKeyboard.Get() == nullptr;
}

void InputField::HandlePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    if (Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventInfo);
    if (!Alive(Ref<Object>(this)))
        return;
    // Taken before the base handler runs. A press that only gives focus must not place the caret,
    // since ActivateNow selects the whole text afterwards.
    const bool wasFocused = m_Focused;
    Selectable::HandlePointerDown(eventInfo);
    if (!Alive(Ref<Object>(this)))
        return;
    // With on-screen editing the press opens the keyboard, or shows it again, instead of placing
    // the caret.
    if (!IsInPlaceEditing() && (m_ScreenKeyboard.Get() == nullptr || !m_ScreenKeyboard->get_active()))
    {
        HandleSelect(eventInfo);
        return;
    }
    if (wasFocused && Alive(m_TextView))
    {
        Vector2 local;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextView->get_rectTransform(), eventInfo->get_position(),
                                                                 eventInfo->get_pressCamera(), local);
        // CharIndexAt counts within the shown part: index 2 with a view starting at 3 is position
        // 5 of the text.
        m_AnchorPos = m_FocusPos = ClampToText(CharIndexAt(local) + m_ViewStart);
    }
    RefreshLabel();
    eventInfo->MarkUsed();
}

void InputField::HandleBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo))
        m_Dragging = true;
}

void InputField::HandleEndDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo))
        m_Dragging = false;
}

void InputField::HandleDrag(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Ref<RectTransform> view = m_TextView->get_rectTransform();
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(view, eventInfo->get_position(), eventInfo->get_pressCamera(), local);
    // Only the focus follows the pointer; the anchor stays where the press put it, and the
    // selection spans the two.
    m_FocusPos = ClampToText(CharIndexAt(local) + m_ViewStart);
    // The label has not changed, so redrawing the selection is enough here.
    MarkCaretDirty();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(view, eventInfo->get_position(), eventInfo->get_pressCamera());
    // The stored handle keeps a second loop from starting while one runs; the loop clears it when
    // it ends.
    if (m_DragOutside && m_DragRoutine.Get() == nullptr)
        m_DragRoutine = StartCoroutine(DragScrollLoop(Ref<InputField>(this), eventInfo));
    eventInfo->MarkUsed();
}

// Scrolls and extends the selection while the pointer is held outside the view, also when it does
// not move and no drag events arrive. It ends when the drag ends, the pointer comes back or the
// field is gone.
Ref<System::Collections::IEnumerator> InputField::DragScrollLoop(Ref<InputField> field, Ref<PointerEventInfo> eventInfo)
{
    while (Alive(field) && field->m_Dragging && field->m_DragOutside && Alive(field->m_TextView))
    {
        Ref<RectTransform> view = field->m_TextView->get_rectTransform();
        Vector2 local;
        // The position is read again in each round, as the pointer may have moved since the last
        // step.
        RectTransformUtility::ScreenPointToLocalPointInRectangle(view, eventInfo->get_position(), eventInfo->get_pressCamera(), local);
        const Rect rect = view->get_rect();
        const bool multiLine = field->get_isMultiLine();
        if (multiLine)
        {
            // Passing true for shift keeps the anchor, so each step extends the selection by one
            // line.
            if (local.y > rect.get_yMax())
                field->StepUp(true, true);
            else if (local.y < rect.get_yMin())
                field->StepDown(true, true);
        }
        else if (local.x < rect.get_xMin())
            field->StepLeft(true, false);
        else if (local.x > rect.get_xMax())
            field->StepRight(true, false);
        // The steps only move the focus; this scrolls the view after it.
        field->RefreshLabel();
        // Waits 0.1 s per line or 0.05 s per character, at most about 10 lines or 20 characters a
        // second. Real time is used, so a changed time scale has no effect.
        const float until = Time::get_realtimeSinceStartup() + (multiLine ? 0.1f : 0.05f);
        while (Time::get_realtimeSinceStartup() < until)
            co_yield nullptr;
    }
    // Lets HandleDrag start a new loop the next time the pointer leaves the view.
    if (Alive(field))
        field->m_DragRoutine = nullptr;
}

// ---- blinking --------------------------------------------------------------------------------

void InputField::ShowCaret()
{
    if (!m_Focused)
        return;
    m_CaretShown = true;
    // The period starts now, so the caret stays visible for its first half after an edit.
    m_BlinkStart = Time::get_unscaledTime();
    StartBlinking();
}

void InputField::StartBlinking()
{
    if (!m_Focused)
        return;
    // A rate of 0 or less means a steady caret, with no routine running.
    if (m_BlinkRate > 0.0f)
    {
        // RefreshLabel comes here through ShowCaret on each update, so the handle must keep a
        // second loop from starting.
        if (m_BlinkRoutine.Get() == nullptr)
            m_BlinkRoutine = StartCoroutine(BlinkLoop(Ref<InputField>(this)));
    }
    else
        m_CaretShown = true;
}

Ref<System::Collections::IEnumerator> InputField::BlinkLoop(Ref<InputField> field)
{
    field->m_CaretShown = true;
    co_yield nullptr;
    while (Alive(field) && field->m_Focused && field->m_BlinkRate > 0.0f)
    {
        const float period = 1.0f / field->m_BlinkRate;
        // Visible in the first half of each period: a rate of 2 gives a period of 0.5 s, with the
        // caret shown for 0.25 s and hidden for 0.25 s.
        const bool shown = std::fmod(Time::get_unscaledTime() - field->m_BlinkStart, period) < period * 0.5f;
        if (shown != field->m_CaretShown)
        {
            field->m_CaretShown = shown;
            // A selection does not blink, so a rebuild is asked for only when a single caret is
            // drawn.
            if (field->get_anchorPosition() == field->get_focusPosition())
                field->MarkCaretDirty();
        }
        co_yield nullptr;
    }
    // Cleared so that StartBlinking can start again at the next focus or with a new rate.
    if (Alive(field))
        field->m_BlinkRoutine = nullptr;
}

// ---- events ----------------------------------------------------------------------------------

void InputField::NotifyTextChanged()
{
    UISystemProfilerApi::AddMarker(System::String::New("InputField.value"), Ref<Object>(this));
    if (m_TextChanged.Get() != nullptr)
        m_TextChanged->Invoke(m_TextValue);
}

void InputField::NotifyEditEnded()
{
    UISystemProfilerApi::AddMarker(System::String::New("InputField.onEndEdit"), Ref<Object>(this));
    if (m_EditEnded.Get() != nullptr)
        m_EditEnded->Invoke(m_TextValue);
}

// ---- life cycle ------------------------------------------------------------------------------

void InputField::AddViewHandlers()
{
    if (!Alive(m_TextView))
        return;
    m_TextView->AddVerticesDirtyHandler(Graphic::Handler::New(this, &InputField::MarkCaretDirty));
    // A change of the text view from outside rebuilds the label too; m_LabelUpdating stops the
    // field's own set_text from looping through this handler.
    m_TextView->AddVerticesDirtyHandler(Graphic::Handler::New(this, &InputField::RefreshLabel));
    m_TextView->AddMaterialDirtyHandler(Graphic::Handler::New(this, &InputField::RefreshCaretMaterial));
}

void InputField::RemoveViewHandlers()
{
    if (!Alive(m_TextView))
        return;
    // Must match the handlers added in AddViewHandlers, or a disabled field would still be called
    // by its text view.
    m_TextView->RemoveVerticesDirtyHandler(Graphic::Handler::New(this, &InputField::MarkCaretDirty));
    m_TextView->RemoveVerticesDirtyHandler(Graphic::Handler::New(this, &InputField::RefreshLabel));
    m_TextView->RemoveMaterialDirtyHandler(Graphic::Handler::New(this, &InputField::RefreshCaretMaterial));
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // The code below and the editing methods take the length without a null test.
    if (m_TextValue.Get() == nullptr)
        m_TextValue = System::String::Empty();
    m_ViewStart = 0;
    m_ViewEnd = m_TextValue->Length();
    RefreshCaretMaterial();
    if (Alive(m_TextView))
    {
        AddViewHandlers();
        RefreshLabel();
    }
}

void InputField::OnDisable()
{
    // The handle is dropped so that a later enable can start a fresh blink loop.
    m_BlinkRoutine = nullptr;
    // Runs before the rebuild entry is removed below, because it ends by registering the field for
    // a rebuild.
    Deactivate();
    RemoveViewHandlers();
    CanvasRebuildRegistry::UnregisterForRebuild(Ref<IRebuildElement>(this));
    // Takes the drawn caret off the renderer before its mesh is destroyed.
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->Clear();
    if (m_CaretMesh.Get() != nullptr)
        Object::DestroyImmediate(m_CaretMesh);
    m_CaretMesh = nullptr;
    Selectable::OnDisable();
}
} // namespace TolvaEngine::UI
