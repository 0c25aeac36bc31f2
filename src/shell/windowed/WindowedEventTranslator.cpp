#include "shell/windowed/WindowedEventTranslator.h"

#include "apple/Application.h"
#include "apple/NotificationCenter.h"
#include "apple/Screen.h"
#include "apple/UIView.h"
#include "player/input/KeyNames.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/keyboard/KeyboardText.h"
#include "shell/view/TolvaView.h"

namespace
{
constexpr int64_t kMouseTouchKey = -1;

// Typed text goes to the on-screen keyboard's input while it edits.
void TypeIntoKeyboard(const char* text)
{
    if (!TolvaKeyboardExists())
        return;
    if (UITextInputView* input = KeyboardDelegate::Instance()->GetInputView())
        input->Type(Utf8ToUtf16(text));
}

// Return and Escape are the keyboard's Done and Cancel; with no platform keyboard to hide,
// its hide notice follows at once. True when the key ended the editing.
bool KeyboardKey(SDL_Keycode key)
{
    if (!TolvaKeyboardExists() || (key != SDLK_RETURN && key != SDLK_KP_ENTER && key != SDLK_ESCAPE))
        return false;
    KeyboardDelegate* keyboard = KeyboardDelegate::Instance();
    const UITextInputView* input = keyboard->GetInputView();
    if (input == nullptr || !input->IsFirstResponder())
        return false;
    if (key == SDLK_ESCAPE)
        keyboard->TextInputCancel();
    else
        keyboard->TextInputDone();
    NotificationCenter::GetDefault().Post(kUIKeyboardWillHideNotification);
    return true;
}

// SDL's key codes of the keys that type no character, by the input manager's names. Keys
// that type a character have that character as their code in both (a letter its small
// letter, a Latin-1 character the input manager's "world" key), so their names come from the
// input manager's own table.
struct NamedKey
{
    SDL_Keycode sdl;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_CLEAR, "clear"},
    {SDLK_PAUSE, "pause"},
    {SDLK_KP_0, "[0]"},
    {SDLK_KP_1, "[1]"},
    {SDLK_KP_2, "[2]"},
    {SDLK_KP_3, "[3]"},
    {SDLK_KP_4, "[4]"},
    {SDLK_KP_5, "[5]"},
    {SDLK_KP_6, "[6]"},
    {SDLK_KP_7, "[7]"},
    {SDLK_KP_8, "[8]"},
    {SDLK_KP_9, "[9]"},
    {SDLK_KP_PERIOD, "[.]"},
    {SDLK_KP_DIVIDE, "[/]"},
    {SDLK_KP_MULTIPLY, "[*]"},
    {SDLK_KP_MINUS, "[-]"},
    {SDLK_KP_PLUS, "[+]"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_KP_EQUALS, "equals"},
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_RIGHT, "right"},
    {SDLK_LEFT, "left"},
    {SDLK_INSERT, "insert"},
    {SDLK_HOME, "home"},
    {SDLK_END, "end"},
    {SDLK_PAGEUP, "page up"},
    {SDLK_PAGEDOWN, "page down"},
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
    {SDLK_F13, "f13"},
    {SDLK_F14, "f14"},
    {SDLK_F15, "f15"},
    {SDLK_NUMLOCKCLEAR, "numlock"},
    {SDLK_CAPSLOCK, "caps lock"},
    {SDLK_SCROLLLOCK, "scroll lock"},
    {SDLK_RSHIFT, "right shift"},
    {SDLK_LSHIFT, "left shift"},
    {SDLK_RCTRL, "right ctrl"},
    {SDLK_LCTRL, "left ctrl"},
    {SDLK_RALT, "right alt"},
    {SDLK_LALT, "left alt"},
    // SDL has one system key beside Alt, the super key here: "left cmd" and "right cmd" have
    // no key of their own, nor has "break" (SDL reports that key as Pause).
    {SDLK_LGUI, "left super"},
    {SDLK_RGUI, "right super"},
    {SDLK_MODE, "alt gr"},
    {SDLK_APPLICATION, "compose"},
    {SDLK_HELP, "help"},
    {SDLK_PRINTSCREEN, "print screen"},
    {SDLK_SYSREQ, "sys req"},
    {SDLK_MENU, "menu"},
    {SDLK_POWER, "power"},
    {SDLK_CURRENCYUNIT, "euro"},
    {SDLK_UNDO, "undo"},
};

// The largest code a character key shares with the input manager: the last Latin-1 one.
constexpr SDL_Keycode kLastSharedCharacterKey = 255;
} // namespace

const char* WindowedKeyName(SDL_Keycode key)
{
    if (key > 0 && key <= kLastSharedCharacterKey)
        return KeyCodeToName(int32_t(key));
    for (const NamedKey& entry : kNamedKeys)
        if (entry.sdl == key)
            return entry.name;
    return "";
}

namespace
{
// The input manager's code of a key; 0 for a key it has no name for.
int32_t GameKeyCode(SDL_Keycode key) { return TolvaKeyCodeForName(WindowedKeyName(key)); }
} // namespace

WindowedEventTranslator::WindowedEventTranslator(ViewSource targetView) : m_TargetView(targetView != nullptr ? targetView : &TolvaGetMainView)
{
}

void WindowedEventTranslator::SetWindowSize(int32_t width, int32_t height)
{
    m_WindowWidth = width;
    m_WindowHeight = height;
}

void WindowedEventTranslator::Translate(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches SDL turns into mouse events arrive as finger events as well.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return;
        Touch(kMouseTouchKey, event.type == SDL_MOUSEBUTTONDOWN ? UITouch::kBegan : UITouch::kEnded, event.button.x, event.button.y,
              event.button.timestamp);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || (event.motion.state & SDL_BUTTON_LMASK) == 0)
            return;
        Touch(kMouseTouchKey, UITouch::kMoved, event.motion.x, event.motion.y, event.motion.timestamp);
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        const int phase = event.type == SDL_FINGERDOWN ? UITouch::kBegan : event.type == SDL_FINGERUP ? UITouch::kEnded : UITouch::kMoved;
        // Finger positions are fractions of the window.
        Touch(int64_t(event.tfinger.fingerId), phase, double(event.tfinger.x) * m_WindowWidth, double(event.tfinger.y) * m_WindowHeight,
              event.tfinger.timestamp);
        return;
    }
    case SDL_TEXTINPUT:
        TypeIntoKeyboard(event.text.text);
        return;
    case SDL_KEYDOWN:
        // A key that ends the keyboard's editing is the keyboard's alone (Escape would pause too).
        if (!KeyboardKey(event.key.keysym.sym))
            if (const int32_t code = GameKeyCode(event.key.keysym.sym))
                SetKeyState(code, true);
        return;
    case SDL_KEYUP:
        if (const int32_t code = GameKeyCode(event.key.keysym.sym))
            SetKeyState(code, false);
        return;
    case SDL_QUIT:
        Application::Deliver(Application::kWillTerminate);
        return;
    case SDL_WINDOWEVENT:
        WindowEvent(event.window);
        return;
    default:
        return;
    }
}

void WindowedEventTranslator::WindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_CLOSE: Application::Deliver(Application::kWillTerminate); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Application::Deliver(Application::kWillResignActive); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Application::Deliver(Application::kDidBecomeActive); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SetWindowSize(event.data1, event.data2);
        ApplyWindowedScreenSize(event.data1, event.data2);
        break;
    default: break;
    }
}

void WindowedEventTranslator::Touch(int64_t key, int phase, double x, double y, uint32_t timestampMs)
{
    UIView* view = m_TargetView();
    if (view == nullptr)
        return;
    auto it = m_Touches.find(key);
    if (phase == UITouch::kBegan)
    {
        // A press whose release was lost ends the old touch first.
        if (it != m_Touches.end())
            Touch(key, UITouch::kEnded, x, y, timestampMs);
        it = m_Touches.emplace(key, MakeRetained<UITouch>(view)).first;
    }
    else if (it == m_Touches.end())
    {
        return;
    }
    // Window coordinates to the view's points.
    const geom::Size bounds = view->GetBounds().size;
    const double px = m_WindowWidth > 0 ? x * bounds.width / m_WindowWidth : x;
    const double py = m_WindowHeight > 0 ? y * bounds.height / m_WindowHeight : y;
    Retained<UITouch> touch = it->second;
    touch->Update(phase, geom::Point{px, py}, double(timestampMs) / 1000.0);
    UIEvent uiEvent;
    for (const auto& entry : m_Touches)
        uiEvent.allTouches.push_back(entry.second);
    if (phase == UITouch::kEnded)
        m_Touches.erase(it);
    view->DeliverTouches(phase, TouchSet{touch}, &uiEvent);
}

void ApplyWindowedScreenSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    Screen::SetMainBounds(width, height);
    TolvaAppController* controller = GetAppController();
    UIWindow* window = controller != nullptr ? controller->GetWindow() : nullptr;
    if (window == nullptr)
        return;
    const geom::Rect frame{{0, 0}, {double(width), double(height)}};
    window->SetFrame(frame);
    if (UIView* view = controller->GetRootView())
        view->SetFrame(frame);
    window->LayoutWindow();
}
