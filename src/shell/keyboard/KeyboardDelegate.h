#pragma once
// The on-screen keyboard: one delegate per process owns a single-line text field with its
// toolbar and a multi-line text view, shows them above the platform keyboard, follows the
// keyboard's frame, refuses typed emoji and reports text, status, selection and the covered
// area back to the engine through the TolvaKeyboard entry points below.
// Main thread only.
#include <cstdint>
#include <string>

#include "apple/Geometry.h"
#include "apple/NotificationCenter.h"
#include "apple/UITextInput.h"

// The keyboard parameters record the engine hands over, in platform values.
struct KeyboardParams
{
    const char* text = nullptr; // UTF-8; null = empty
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

enum KeyboardStatus : int32_t
{
    kKeyboardEditing = 0,
    kKeyboardDone = 1,
    kKeyboardCancelled = 2,
    kKeyboardLostFocus = 3,
};

class KeyboardDelegate
{
public:
    // Creates the delegate; a second call reports the misuse and keeps the first.
    static void Initialize();
    // The delegate, created on first use.
    static KeyboardDelegate* Instance();
    static bool Exists();
    // Around an interface rotation: the system's hide notices change nothing meanwhile
    // (only an active keyboard starts rotating).
    static void StartReorientation();
    static void FinishReorientation();
    // Drops the delegate and the hide-input request (tests).
    static void DestroyForTests();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();

    // The platform keyboard's notices.
    void KeyboardDidShow(const Notification& notice);
    void KeyboardWillHide(const Notification& notice);
    void KeyboardDidChangeFrame(const Notification& notice);
    void SystemHideKeyboard();
    void PositionInput(const geom::Rect& keyboard, double x, double y);

    void ShouldHideInput(bool hide);
    void UpdateInputHidden();

    geom::Rect QueryArea() const;
    TextRange QuerySelection() const;
    // The initial text after Cancel, else what the input holds (UTF-8).
    std::string GetText() const;
    void SetText(const std::string& text);
    bool IsActive() const { return m_Active; }
    KeyboardStatus GetStatus() const { return m_Status; }
    bool CanGetSelection() const { return m_CanGetSelection; }
    bool IsInputHidden() const { return m_InputHidden; }

    UITextField* GetTextField() const { return m_TextField.Get(); }
    UITextView* GetTextView() const { return m_TextView.Get(); }
    UIToolbar* GetFieldToolbar() const { return m_FieldToolbar.Get(); }
    UIToolbar* GetViewToolbar() const { return m_ViewToolbar.Get(); }
    UITextInputView* GetInputView() const { return m_InputView; }
    UIView* GetEditView() const { return m_EditView; }
    NSLayoutConstraint* GetWidthConstraint() const { return m_WidthConstraint.Get(); }

    ~KeyboardDelegate();

private:
    KeyboardDelegate();
    Retained<UIToolbar> CreateToolbarWithView(UIView* view);
    void SetTextInputTraits(UITextInputView& input, const KeyboardParams& params, int64_t capitalization);
    // The keyboard's end frame in the main view's coordinates; false without one.
    bool KeyboardFrameInMainView(const Notification& notice, geom::Rect& frame) const;

    Retained<UITextView> m_TextView;
    Retained<UIToolbar> m_ViewToolbar;
    Retained<NSLayoutConstraint> m_WidthConstraint;
    Retained<UITextField> m_TextField;
    Retained<UIToolbar> m_FieldToolbar;
    UITextInputView* m_InputView = nullptr;
    UIView* m_EditView = nullptr;
    geom::Rect m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    KeyboardStatus m_Status = kKeyboardEditing;
    bool m_Rotating = false;
    bool m_CanGetSelection = true;
};

// The engine's entry points. SetParams converts the engine's values (type 8 becomes 0, the
// autocorrection flag is inverted, the alert flag picks the appearance) and creates the
// delegate; the others answer false, empty or zero while it does not exist.
void TolvaKeyboardSetParams(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                            const char* placeholder);
void TolvaKeyboardShow();
void TolvaKeyboardHide();
void TolvaKeyboardSetText(const char* text);
std::string TolvaKeyboardGetText();
bool TolvaKeyboardIsActive();
bool TolvaKeyboardIsFinished();
bool TolvaKeyboardWasCanceled();
void TolvaKeyboardSetInputHidden(bool hidden);
bool TolvaKeyboardExists();
void TolvaKeyboardGetSelection(int32_t* location, int32_t* length);
