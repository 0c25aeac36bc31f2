/*
 * Carries an on-screen text edit from the engine's request to its result. SetKeyboardParams
 * chooses the text view or the field inside its toolbar and fills it, Show adds the chosen view
 * hidden and gives it focus, and the keyboard's notices then place and reveal it. Done, Cancel or
 * a lost focus settles m_Status and calls Hide, while m_Active is cleared only by
 * SystemHideKeyboard. The parameters must come before Show, which does nothing without an edit
 * view. The hide-input request lives outside the delegate, so it can arrive before one exists.
 */
#include "shell/keyboard/KeyboardDelegate.h"

#include <algorithm>
#include <memory>

#include "shell/app/ShellAssert.h"
#include "shell/app/TolvaAppController.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/keyboard/KeyboardText.h"

namespace
{
std::unique_ptr<KeyboardDelegate> gKeyboard;
// The hide-input value the engine asked for, and whether the views have applied it yet.
bool gHideInputRequested = false;
bool gHideInputPending = false;

constexpr double kToolbarHeight = 40;
// Taken off the usable keyboard width to size the field: 320 points without insets leave 320 - 174
// = 146.
constexpr double kTextFieldMargin = 174;

// The smallest rectangle around both. A keyboard at (0, 264) of 320 x 216 and a bar at (0, 224) of
// 320 x 40 give (0, 224) of 320 x 256. An empty rectangle still counts as a point at its origin.
geom::Rect Union(const geom::Rect& a, const geom::Rect& b)
{
    const double left = std::min(a.origin.x, b.origin.x), top = std::min(a.origin.y, b.origin.y);
    const double right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return geom::Rect{{left, top}, {right - left, bottom - top}};
}

// A null view, or one that takes no text, fails the cast and answers false.
bool IsFirstResponder(const UIView* view)
{
    const UITextInputView* input = dynamic_cast<const UITextInputView*>(view);
    return input != nullptr && input->IsFirstResponder();
}
} // namespace

void KeyboardDelegate::Initialize()
{
    if (gKeyboard)
    {
        ShellAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    // gKeyboard stays null until the constructor returns, so the constructor's own check passes.
    // Nothing run by the constructor may call Instance, which would start building another
    // delegate.
    gKeyboard.reset(new KeyboardDelegate());
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!gKeyboard)
        Initialize();
    return gKeyboard.get();
}

bool KeyboardDelegate::Exists() { return gKeyboard != nullptr; }

void KeyboardDelegate::StartReorientation()
{
    if (gKeyboard && gKeyboard->m_Active)
        gKeyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (gKeyboard)
        gKeyboard->m_Rotating = false;
}

void KeyboardDelegate::DestroyForTests()
{
    gKeyboard.reset();
    gHideInputRequested = false;
    gHideInputPending = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (gKeyboard)
        ShellAssertionFailure("You can have only one instance of KeyboardDelegate");

    m_TextView = Retained<UITextView>::Adopt(new UITextView(geom::Rect{{0, 480}, {480, 30}}));
    m_TextView->fontSize = 18;
    m_TextView->SetHidden(true);
    // Refusal covers the whole replacement, so pasted text with one emoji in it is dropped
    // entirely. A deletion passes, because ContainsEmoji is false for empty text.
    m_TextView->SetShouldChange([](TextRange, const std::u16string& replacement) { return !ContainsEmoji(replacement); });
    // The toolbar is looked up when editing begins, not now, which is why this can be set before
    // m_ViewToolbar is created further down.
    m_TextView->shouldBeginEditing = [this] {
        m_TextView->inputAccessoryView = Retained<UIView>::Retain(m_ViewToolbar.Get());
        return true;
    };

    m_TextField = Retained<UITextField>::Adopt(new UITextField(geom::Rect{{0, 0}, {120, 30}}));
    m_TextField->borderStyle = 3;
    m_TextField->fontSize = 20;
    m_TextField->clearButtonMode = 1;
    m_TextField->SetShouldChange([](TextRange, const std::u16string& replacement) { return !ContainsEmoji(replacement); });
    m_TextField->shouldReturn = [this] {
        TextInputDone();
        return true;
    };
    m_WidthConstraint = Retained<NSLayoutConstraint>::Adopt(new NSLayoutConstraint());
    m_WidthConstraint->constant = m_TextField->GetFrame().size.width;
    m_WidthConstraint->active = true;

    // The bars follow the text field because the second one takes it as its first item. The text
    // view's bar holds only the two buttons.
    m_ViewToolbar = CreateToolbarWithView(nullptr);
    m_FieldToolbar = CreateToolbarWithView(m_TextField.Get());

    NotificationCenter& center = NotificationCenter::GetDefault();
    center.AddObserver(this, kUIKeyboardDidShowNotification, [this](const Notification& n) { KeyboardDidShow(n); });
    center.AddObserver(this, kUIKeyboardWillHideNotification, [this](const Notification& n) { KeyboardWillHide(n); });
    center.AddObserver(this, kUIKeyboardDidChangeFrameNotification, [this](const Notification& n) { KeyboardDidChangeFrame(n); });
    center.AddObserver(this, kUITextFieldTextDidEndEditingNotification, [this](const Notification&) { TextInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers' callbacks capture this object, so they must be gone before it is. The edit
    // view leaves the hierarchy while the members that own it are still alive.
    NotificationCenter::GetDefault().RemoveObserver(this);
    if (m_EditView != nullptr)
        m_EditView->RemoveFromSuperview();
}

Retained<UIToolbar> KeyboardDelegate::CreateToolbarWithView(UIView* view)
{
    Retained<UIToolbar> toolbar = Retained<UIToolbar>::Adopt(new UIToolbar(geom::Rect{{0, 160}, {320, kToolbarHeight}}));
    // The engine takes no touches from the bar: they are the keyboard's.
    TolvaSetViewTouchProcessing(toolbar.Get(), 0);
    toolbar->SetHidden(false);
    if (view != nullptr)
        toolbar->items.push_back(UIToolbar::Item{UIToolbar::Item::kCustomView, Retained<UIView>::Retain(view), nullptr});
    toolbar->items.push_back(UIToolbar::Item{UIToolbar::Item::kDone, nullptr, [this] { TextInputDone(); }});
    toolbar->items.push_back(UIToolbar::Item{UIToolbar::Item::kCancel, nullptr, [this] { TextInputCancel(); }});
    return toolbar;
}

void KeyboardDelegate::SetTextInputTraits(UITextInputView& input, const KeyboardParams& params, int64_t capitalization)
{
    TextInputTraits& traits = input.GetTraits();
    traits.keyboardType = params.keyboardType;
    traits.autocorrectionType = params.autocorrectionType;
    traits.secureTextEntry = params.secure;
    traits.keyboardAppearance = params.keyboardAppearance;
    traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    // Hide acts on m_InputView and m_EditView, so the old input has to be dismissed before those
    // pointers move to the new one.
    if (m_Active)
        Hide();
    // Copied, so the caller's pointer need only last for this call, and kept because GetText
    // returns it after a cancel.
    m_InitialText = params.text != nullptr ? params.text : "";
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;
    // No capitals for URL, e-mail and search keyboards; sentences otherwise.
    const int64_t capitalization =
        (params.keyboardType == 3 || params.keyboardType == 7 || params.keyboardType == 10) ? 0 : 2;
    if (m_Multiline)
    {
        m_TextView->SetText(Utf8ToUtf16(m_InitialText));
        SetTextInputTraits(*m_TextView, params, capitalization);
        m_InputView = m_TextView.Get();
        m_EditView = m_TextView.Get();
    }
    else
    {
        m_TextField->SetText(Utf8ToUtf16(m_InitialText));
        SetTextInputTraits(*m_TextField, params, capitalization);
        m_TextField->SetPlaceholder(Utf8ToUtf16(params.placeholder != nullptr ? params.placeholder : ""));
        m_InputView = m_TextField.Get();
        // The field sits inside the bar, so placing, hiding or removing the bar carries the field
        // with it.
        m_EditView = m_FieldToolbar.Get();
    }
    // Needs m_KeyboardType, set above, since the type decides whether hiding is allowed. Only the
    // flag changes here; the views follow in UpdateInputHidden.
    ShouldHideInput(gHideInputRequested);
    // Comes after Hide, which may have marked the previous edit as done.
    m_Status = kKeyboardEditing;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    if (m_EditView == nullptr)
        return;
    // Stays hidden until PositionInput has the keyboard's frame, so the view is not seen at its
    // previous place.
    m_EditView->SetHidden(true);
    if (UIView* main = TolvaGetMainView())
        main->AddSubview(m_EditView);
    if (m_InputView == m_TextView.Get())
        m_TextView->BeginEditing();
    else
        m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    // m_Active is left alone: the keyboard counts as active until SystemHideKeyboard runs.
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

void KeyboardDelegate::TextInputDone()
{
    // Only an edit in progress becomes done. A cancel or lost focus recorded earlier survives when
    // the field's end-of-editing notice leads here.
    if (m_Status == kKeyboardEditing)
        m_Status = kKeyboardDone;
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Set before Hide: giving up focus can raise the end-of-editing notice, and TextInputDone
    // would then find the status still editing and record Done, making GetText return the edited
    // text.
    m_Status = kKeyboardCancelled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardEditing)
        m_Status = kKeyboardLostFocus;
    Hide();
}

bool KeyboardDelegate::KeyboardFrameInMainView(const Notification& notice, geom::Rect& frame) const
{
    if (!KeyboardEndFrameFromUserInfo(notice.userInfo, frame))
        return false;
    if (const UIView* main = TolvaGetMainView())
    {
        // The edit view is placed in the main view's coordinates. With the main view at (0, 20) in
        // the window, a keyboard at y 284 becomes y 264.
        const geom::Point origin = main->GetOriginInWindow();
        frame.origin.x -= origin.x;
        frame.origin.y -= origin.y;
    }
    return true;
}

void KeyboardDelegate::KeyboardDidShow(const Notification& notice)
{
    geom::Rect frame;
    // Without an input or an end frame nothing changes, m_Active included.
    if (m_InputView == nullptr || !KeyboardFrameInMainView(notice, frame))
        return;
    const UIView* main = TolvaGetMainView();
    const double mainHeight = main != nullptr ? main->GetFrame().size.height : 0;
    // The top edge is counted up from the main view's bottom: a height of 480 and a keyboard of
    // 216 give y = 264.
    PositionInput(frame, frame.origin.x, mainHeight - frame.size.height);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const Notification& notice)
{
    // SystemHideKeyboard works this out again if the keyboard turns out to have gone, except
    // during a rotation, when it stays true.
    m_Active = true;
    geom::Rect frame;
    if (!KeyboardFrameInMainView(notice, frame))
        return;
    const UIView* main = TolvaGetMainView();
    const double mainHeight = main != nullptr ? main->GetFrame().size.height : 0;
    // A keyboard moved down past the view's bottom edge has gone.
    if (main != nullptr && frame.origin.y >= main->GetBounds().size.height)
        SystemHideKeyboard();
    else
        PositionInput(frame, frame.origin.x, mainHeight - frame.size.height);
}

void KeyboardDelegate::KeyboardWillHide(const Notification&) { SystemHideKeyboard(); }

void KeyboardDelegate::SystemHideKeyboard()
{
    // A rotation leaves the active flag, the area and the view's visibility as they are.
    if (m_Rotating)
        return;
    // Asks the edit view. In multi-line mode that is the text view, so the keyboard stays active
    // while the text view keeps focus; in single-line mode it is the toolbar around the field.
    m_Active = IsFirstResponder(m_EditView);
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    // With the edit view hidden as well, QueryArea now reports an empty rectangle.
    m_Area = geom::Rect();
}

void KeyboardDelegate::PositionInput(const geom::Rect& keyboard, double x, double y)
{
    // The delegate exists from launch: before the first parameters there is nothing to place.
    if (m_EditView == nullptr)
        return;
    const UIView* main = TolvaGetMainView();
    const geom::EdgeInsets insets = main != nullptr ? main->GetSafeAreaInsets() : geom::EdgeInsets();
    const double width = keyboard.size.width - insets.left - insets.right;
    if (m_Multiline)
    {
        // A smaller box on the densest screens, where it would cover more of the content.
        const double height = TolvaDeviceDPI() > 300 ? 75 : 100;
        // The box stands directly on the keyboard and keeps inside the side insets: with y = 264
        // and a height of 75 its top is at 189.
        m_EditView->SetFrame(geom::Rect{{insets.left, y - height}, {width, height}});
    }
    else
    {
        // The bar spans the full keyboard width, and the insets only narrow the field within it.
        // With y = 264 its top is at 224.
        m_EditView->SetFrame(geom::Rect{{0, y - kToolbarHeight}, {keyboard.size.width, kToolbarHeight}});
        // Switched off while the frame and the constant change, so the old width is not enforced
        // in between.
        m_WidthConstraint->active = false;
        geom::Rect field = m_TextField->GetFrame();
        field.size.width = width - kTextFieldMargin;
        m_TextField->SetFrame(field);
        m_WidthConstraint->constant = field.size.width;
        m_WidthConstraint->active = true;
    }
    m_Area = geom::Rect{{x, y}, keyboard.size};
    // Reveals the view that Show left hidden, unless the input is to stay hidden.
    UpdateInputHidden();
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // Pads whose keys need the field to show what was typed keep it visible.
    static constexpr int64_t kHideable[] = {0, 1, 2, 3, 7, 9, 10};
    // A request alone is not enough: with type 4, which is not listed, hide = true still gives
    // false.
    m_InputHidden = hide && std::find(std::begin(kHideable), std::end(kHideable), m_KeyboardType) != std::end(kHideable);
}

void KeyboardDelegate::UpdateInputHidden()
{
    // A request made while the keyboard was inactive is picked up here at the next placement.
    if (gHideInputPending)
    {
        ShouldHideInput(gHideInputRequested);
        gHideInputPending = false;
    }
    // Hiding the single-line edit view hides its Done and Cancel buttons too, while the return key
    // still finishes the edit through shouldReturn.
    m_TextField->GetTraits().returnKeyType = m_InputHidden ? 9 : 0;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

geom::Rect KeyboardDelegate::QueryArea() const
{
    // A hidden edit view covers nothing, so only the keyboard's own area counts then.
    if (m_EditView != nullptr && !m_EditView->IsHidden())
        return Union(m_Area, m_EditView->GetFrame());
    return m_Area;
}

TextRange KeyboardDelegate::QuerySelection() const
{
    return m_InputView != nullptr ? m_InputView->GetSelectedRange() : TextRange();
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Status == kKeyboardCancelled)
        return m_InitialText;
    return m_InputView != nullptr ? Utf16ToUtf8(m_InputView->GetText()) : std::string();
}

void KeyboardDelegate::SetText(const std::string& text)
{
    if (m_InputView != nullptr)
        m_InputView->SetText(Utf8ToUtf16(text));
}

void TolvaKeyboardSetParams(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                            const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    // Values outside the accepted set fall back to 0: -1, 8 and 11 all become 0.
    params.keyboardType = (type >= 0 && type <= 10 && type != 8) ? type : 0;
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.keyboardAppearance = alert ? 1 : 0;
    params.multiline = multiline;
    params.secure = secure;
    KeyboardDelegate::Instance()->SetKeyboardParams(params);
}

void TolvaKeyboardShow()
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance()->Show();
}

void TolvaKeyboardHide()
{
    // Recorded as lost focus only while editing, so an earlier Done or Cancelled result survives
    // the engine's hide.
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance()->TextInputLostFocus();
}

// Creates the delegate if there is none. Before the first parameters no input is chosen, and the
// text is dropped.
void TolvaKeyboardSetText(const char* text) { KeyboardDelegate::Instance()->SetText(text != nullptr ? text : ""); }

std::string TolvaKeyboardGetText() { return KeyboardDelegate::Exists() ? KeyboardDelegate::Instance()->GetText() : std::string(); }

bool TolvaKeyboardIsActive() { return KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->IsActive(); }

bool TolvaKeyboardIsFinished()
{
    // The result stays readable after the views are gone, until the next SetKeyboardParams returns
    // the status to editing.
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->GetStatus() != kKeyboardEditing;
}

bool TolvaKeyboardWasCanceled()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->GetStatus() == kKeyboardCancelled;
}

void TolvaKeyboardSetInputHidden(bool hidden)
{
    // Both flags are stored first, because UpdateInputHidden reads them. An inactive keyboard
    // leaves the request pending.
    gHideInputRequested = hidden;
    gHideInputPending = true;
    if (TolvaKeyboardIsActive())
        KeyboardDelegate::Instance()->UpdateInputHidden();
}

bool TolvaKeyboardExists() { return KeyboardDelegate::Exists(); }

void TolvaKeyboardGetSelection(int32_t* location, int32_t* length)
{
    // Both outputs are written in every case, so neither pointer may be null.
    const TextRange range = KeyboardDelegate::Exists() ? KeyboardDelegate::Instance()->QuerySelection() : TextRange();
    *location = int32_t(range.location);
    *length = int32_t(range.length);
}
