#pragma once
// Text entry views: the single-line field and the multi-line view with their input traits,
// the first-responder mark that stands for the platform keyboard being attached, the typed
// selection, and the toolbar with its item actions. No keyboard is drawn here: tests and the
// windowed mode type into the view that is first responder (Type, Return), and the platform's
// keyboard notices are posted by whoever plays the keyboard (KeyboardFrameUserInfo).
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apple/PropertyList.h"
#include "apple/UIView.h"

// The platform's keyboard notices and the user-info key of the keyboard's end frame (in
// window coordinates).
inline constexpr const char* kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kUIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* kUITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
PropertyList KeyboardFrameUserInfo(const geom::Rect& endFrame);
// False when the user info holds no end frame.
bool KeyboardEndFrameFromUserInfo(const PropertyList& userInfo, geom::Rect& endFrame);

struct TextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    int64_t autocapitalizationType = 0;
    int64_t returnKeyType = 0;
    bool secureTextEntry = false;
};

// A range of UTF-16 units, as the platform counts text.
struct TextRange
{
    int64_t location = 0;
    int64_t length = 0;
};

class UITextInputView : public UIView
{
public:
    // Asked before typed text replaces the range; false refuses the change.
    typedef std::function<bool(TextRange range, const std::u16string& replacement)> ShouldChange;

    explicit UITextInputView(const geom::Rect& frame) : UIView(frame) {}

    const std::u16string& GetText() const { return m_Text; }
    // Setting the text puts the caret at its end.
    void SetText(std::u16string text);
    TextInputTraits& GetTraits() { return m_Traits; }
    const TextInputTraits& GetTraits() const { return m_Traits; }
    TextRange GetSelectedRange() const { return m_Selection; }
    // Clamped to the text.
    void SetSelectedRange(TextRange range);

    void BecomeFirstResponder() { m_FirstResponder = true; }
    void ResignFirstResponder() { m_FirstResponder = false; }
    bool IsFirstResponder() const { return m_FirstResponder; }

    void SetShouldChange(ShouldChange test) { m_ShouldChange = std::move(test); }
    // The user types: the text replaces the selection when the delegate accepts it. False when
    // refused or when the view is not first responder.
    bool Type(const std::u16string& text);

private:
    std::u16string m_Text;
    TextInputTraits m_Traits;
    TextRange m_Selection;
    bool m_FirstResponder = false;
    ShouldChange m_ShouldChange;
};

class UITextField : public UITextInputView
{
public:
    explicit UITextField(const geom::Rect& frame) : UITextInputView(frame) {}
    const std::u16string& GetPlaceholder() const { return m_Placeholder; }
    void SetPlaceholder(std::u16string placeholder) { m_Placeholder = std::move(placeholder); }
    int32_t borderStyle = 0;
    int32_t clearButtonMode = 0;
    double fontSize = 0;
    // The delegate's answer to the return key; null: the key does nothing.
    std::function<bool()> shouldReturn;
    // The return key on the platform keyboard (while first responder).
    void Return();

private:
    std::u16string m_Placeholder;
};

class UITextView : public UITextInputView
{
public:
    explicit UITextView(const geom::Rect& frame) : UITextInputView(frame) {}
    double fontSize = 0;
    // Shown above the keyboard while this view edits.
    Retained<UIView> inputAccessoryView;
    // Asked when editing begins; false keeps the view from editing.
    std::function<bool()> shouldBeginEditing;
    void BeginEditing();
};

// A bar of items: a custom view, or a system item with an action.
class UIToolbar : public UIView
{
public:
    struct Item
    {
        enum Kind
        {
            kCustomView,
            kDone,
            kCancel,
        };
        Kind kind = kCustomView;
        Retained<UIView> view;
        std::function<void()> action;
    };
    explicit UIToolbar(const geom::Rect& frame) : UIView(frame) {}
    std::vector<Item> items;
    // Taps the first item of the kind; false when there is none.
    bool Tap(Item::Kind kind);
};

// A layout constraint on one view's width.
class NSLayoutConstraint : public RefCounted
{
public:
    double constant = 0;
    bool active = false;
};
