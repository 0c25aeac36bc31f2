#include "shell/windowed/WindowedEventTranslator.h"

#include "apple/Application.h"
#include "apple/NotificationCenter.h"
#include "apple/Screen.h"
#include "apple/UIView.h"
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

// The keys the game is played with, by the input manager's names.
struct GameKey
{
    SDL_Keycode sdl;
    const char* name;
};
constexpr GameKey kGameKeys[] = {
    {SDLK_LEFT, "left"}, {SDLK_RIGHT, "right"}, {SDLK_UP, "up"},     {SDLK_SPACE, "space"}, {SDLK_RETURN, "return"},
    {SDLK_p, "p"},       {SDLK_ESCAPE, "escape"}, {SDLK_q, "q"},     {SDLK_e, "e"},
};

// The input manager's code of a game key; 0 for other keys.
int32_t GameKeyCode(SDL_Keycode key)
{
    for (const GameKey& entry : kGameKeys)
        if (entry.sdl == key)
            return TolvaKeyCodeForName(entry.name);
    return 0;
}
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
