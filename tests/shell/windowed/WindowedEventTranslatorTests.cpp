// The windowed mode's translation of SDL events, on synthesized events without a window (SDL
// started only with its dummy video driver, for its event queue). Typed text goes to the
// on-screen keyboard, every key the input manager names to the input manager.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <set>
#include <string>

#include "apple/RunLoop.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "player/input/KeyNames.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/windowed/WindowedEventTranslator.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
// The phases and locations the view received.
class RecordingView : public UIView
{
public:
    using UIView::UIView;
    void TouchesBegan(const TouchSet& t, const UIEvent* e) override { Record(UITouch::kBegan, t, e); }
    void TouchesMoved(const TouchSet& t, const UIEvent* e) override { Record(UITouch::kMoved, t, e); }
    void TouchesEnded(const TouchSet& t, const UIEvent* e) override { Record(UITouch::kEnded, t, e); }
    void TouchesCancelled(const TouchSet& t, const UIEvent* e) override { Record(UITouch::kCancelled, t, e); }
    struct Delivery
    {
        int phase;
        Retained<UITouch> touch; // held: the translator lets go of an ended touch
        geom::Point location;
        size_t allTouches;
    };
    std::vector<Delivery> deliveries;

private:
    void Record(int phase, const TouchSet& touches, const UIEvent* event)
    {
        for (const Retained<UITouch>& t : touches)
            deliveries.push_back(Delivery{phase, t, t->LocationInView(this), event != nullptr ? event->allTouches.size() : 0});
    }
};

Retained<RecordingView> gView;
UIView* TargetView()
{
    return gView.Get();
}

SDL_Event MouseButton(uint32_t type, int x, int y, uint32_t time)
{
    SDL_Event e{};
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;
    e.button.timestamp = time;
    return e;
}

SDL_Event MouseMotion(int x, int y, uint32_t buttons, uint32_t time)
{
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.state = buttons;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.timestamp = time;
    return e;
}

SDL_Event Window(uint8_t event, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

class RecordingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const PropertyList&) override { return true; }
    void WillTerminate() override { events.push_back("terminate"); }
    void WillResignActive() override { events.push_back("resign"); }
    void DidBecomeActive() override { events.push_back("active"); }
    std::vector<std::string> events;
};

class WindowedTranslation : public ViewLayerTest
{
protected:
    void SetUp() override
    {
        ViewLayerTest::SetUp();
        // A window twice the view's size: window coordinates halve into view points.
        gView = MakeRetained<RecordingView>(geom::Rect{{0, 0}, {400, 300}});
        translator.SetWindowSize(800, 600);
        Application::SetDelegate(&delegate);
    }
    void TearDown() override
    {
        Application::SetDelegate(nullptr);
        RunLoop::GetMain().ResetForTests();
        gView = nullptr;
        ViewLayerTest::TearDown();
    }
    WindowedEventTranslator translator{&TargetView};
    RecordingDelegate delegate;
};

TEST_F(WindowedTranslation, PressDragReleaseBecomeOneTouchBeganMovedEnded)
{
    translator.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, 1000));
    translator.Translate(MouseMotion(140, 60, SDL_BUTTON_LMASK, 1016));
    translator.Translate(MouseMotion(150, 70, 0, 1020)); // no button held: no touch
    translator.Translate(MouseButton(SDL_MOUSEBUTTONUP, 160, 80, 1033));
    const auto& d = gView->deliveries;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].phase, UITouch::kBegan);
    EXPECT_EQ(d[1].phase, UITouch::kMoved);
    EXPECT_EQ(d[2].phase, UITouch::kEnded);
    EXPECT_EQ(d[0].touch.Get(), d[2].touch.Get()) << "one touch from press to release";
    EXPECT_EQ(d[1].location.x, 70);
    EXPECT_EQ(d[1].location.y, 30);
    EXPECT_EQ(d[2].allTouches, 1u);
    EXPECT_DOUBLE_EQ(d[2].touch->GetTimestamp(), 1.033);
    EXPECT_EQ(translator.GetActiveTouchCount(), 0u);

    // Other buttons and touch-made mouse events are no touches.
    SDL_Event right = MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, 1100);
    right.button.button = SDL_BUTTON_RIGHT;
    translator.Translate(right);
    SDL_Event fromTouch = MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, 1100);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    translator.Translate(fromTouch);
    EXPECT_EQ(gView->deliveries.size(), 3u);
}

TEST_F(WindowedTranslation, FingersAreTouchesOfTheirOwnScaledFromTheWindow)
{
    SDL_Event finger{};
    finger.tfinger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    translator.Translate(finger);
    finger.tfinger.fingerId = 8;
    translator.Translate(finger);
    EXPECT_EQ(translator.GetActiveTouchCount(), 2u);
    ASSERT_EQ(gView->deliveries.size(), 2u);
    EXPECT_EQ(gView->deliveries[1].allTouches, 2u);
    EXPECT_EQ(gView->deliveries[0].location.x, 200);
    EXPECT_EQ(gView->deliveries[0].location.y, 75);
    finger.tfinger.type = SDL_FINGERUP;
    translator.Translate(finger);
    EXPECT_EQ(translator.GetActiveTouchCount(), 1u);
}

TEST_F(WindowedTranslation, WindowCloseFocusAndResizeReachTheApplication)
{
    translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    translator.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
    EXPECT_EQ(Screen::GetMainBounds().width, 1024);
    EXPECT_EQ(Screen::GetMainBounds().height, 768);
    translator.Translate(Window(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"resign", "active", "terminate"}));
    EXPECT_TRUE(RunLoop::GetMain().IsStopped()) << "terminating ends the run loop";
}
} // namespace

TEST_F(WindowedTranslation, TypedTextReachesTheKeyboardAndReturnAndEscapeFinishIt)
{
    KeyboardDelegate::DestroyForTests();
    const auto type = [&](const char* text) {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof(e.text.text), "%s", text);
        translator.Translate(e);
    };
    const auto key = [&](SDL_Keycode code) {
        SDL_Event e{};
        e.key.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        translator.Translate(e);
    };
    // Without a keyboard nothing happens.
    type("x");
    key(SDLK_RETURN);
    EXPECT_FALSE(TolvaKeyboardExists());

    for (const auto& [finish, canceled, text] : {std::tuple{SDLK_RETURN, false, "abé"}, std::tuple{SDLK_ESCAPE, true, "a"}})
    {
        TolvaKeyboardSetParams(0, false, false, false, false, "a", nullptr);
        TolvaKeyboardShow();
        type("bé");
        type("\xe2\x9d\xa4"); // refused: an emoji
        key(SDLK_a);          // other keys are not the keyboard's
        EXPECT_FALSE(TolvaKeyboardIsFinished());
        key(finish);
        EXPECT_TRUE(TolvaKeyboardIsFinished());
        EXPECT_EQ(TolvaKeyboardWasCanceled(), canceled);
        EXPECT_FALSE(TolvaKeyboardIsActive());
        EXPECT_EQ(TolvaKeyboardGetText(), text);
    }
    KeyboardDelegate::DestroyForTests();
}

namespace
{
SDL_Event WindowedKeyEvent(uint32_t type, SDL_Keycode code)
{
    SDL_Event e{};
    e.key.type = type;
    e.key.keysym.sym = code;
    return e;
}

// A loaded input manager receives the window's keys.
class WindowedKeys : public WindowedTranslation
{
protected:
    void SetUp() override
    {
        WindowedTranslation::SetUp();
        KeyboardDelegate::DestroyForTests();
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerByIndex(kInputManagerIndex, input);
    }
    void TearDown() override
    {
        SetGameManagerByIndex(kInputManagerIndex, nullptr);
        DestroySingleObject(input);
        KeyboardDelegate::DestroyForTests();
        WindowedTranslation::TearDown();
    }
    int32_t Code(const char* name) const { return TolvaKeyCodeForName(name); }
    InputManager* input = nullptr;
};
} // namespace

// Every keyboard key the input manager names (below the mouse buttons' codes) is some SDL
// key's; SDL has no key of its own for three of them.
TEST(WindowedKeyNames, EveryKeyboardKeyTheInputManagerNamesHasAnSdlKey)
{
    ASSERT_GT(TolvaKeyCodeForName("a"), 0) << "the input manager's names are loaded";
    std::set<std::string> reached;
    const auto reach = [&](SDL_Keycode key) {
        const std::string name = WindowedKeyName(key);
        if (name.empty())
            return;
        reached.insert(name);
        EXPECT_GT(TolvaKeyCodeForName(name.c_str()), 0) << name;
    };
    for (SDL_Keycode key = 1; key < 0x10000; ++key)
        reach(key);
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        reach(SDL_SCANCODE_TO_KEYCODE(SDL_Scancode(scancode)));
    const std::set<std::string> withoutKey = {"left cmd", "right cmd", "break"};
    size_t named = 0;
    for (int32_t code = 1; code < kMouseButtonKeyCode; ++code)
    {
        const std::string name = KeyCodeToName(code);
        if (name.empty() || withoutKey.count(name) != 0)
            continue;
        ++named;
        EXPECT_EQ(reached.count(name), 1u) << name;
    }
    EXPECT_GT(named, 200u);
    for (const std::string& name : withoutKey)
        EXPECT_EQ(reached.count(name), 0u) << name;
    // Keys the input manager has no name for are not passed.
    EXPECT_STREQ(WindowedKeyName(SDLK_PERCENT), "");
    EXPECT_STREQ(WindowedKeyName(SDLK_AUDIONEXT), "");
}

// README's keys go through SDL's own event queue (its dummy video driver: no window) into the
// translator, and press, hold and release the input manager's keys the game reads.
TEST_F(WindowedKeys, ReadmesKeysThroughSdlsEventQueuePressAndReleaseTheGamesKeys)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(started) << SDL_GetError();
    const auto pushAndPump = [&](uint32_t type, SDL_Keycode key) {
        SDL_Event pushed = WindowedKeyEvent(type, key);
        ASSERT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();
        SDL_Event event;
        int polled = 0;
        while (SDL_PollEvent(&event) != 0)
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            {
                ++polled;
                translator.Translate(event);
            }
        EXPECT_EQ(polled, 1);
    };
    // The input manager's key codes the game reads: the arrows, Space and Return by their
    // names, A, D and W fire left, right and up, Q and E step the weapons, P and Escape pause.
    const std::pair<SDL_Keycode, int32_t> keys[] = {
        {SDLK_LEFT, 276}, {SDLK_RIGHT, 275}, {SDLK_UP, 273}, {SDLK_SPACE, 32}, {SDLK_RETURN, 13}, {SDLK_a, 97},
        {SDLK_d, 100},    {SDLK_w, 119},     {SDLK_q, 113},  {SDLK_e, 101},    {SDLK_p, 112},      {SDLK_ESCAPE, 27},
    };
    for (const auto& [sdl, code] : keys)
    {
        SCOPED_TRACE(SDL_GetKeyName(sdl));
        pushAndPump(SDL_KEYDOWN, sdl);
        EXPECT_TRUE(input->GetKey(code));
        EXPECT_TRUE(input->GetKeyDown(code));
        input->NewFrame();
        pushAndPump(SDL_KEYDOWN, sdl); // a repeat keeps it held, not pressed again
        EXPECT_TRUE(input->GetKey(code));
        EXPECT_FALSE(input->GetKeyDown(code));
        pushAndPump(SDL_KEYUP, sdl);
        EXPECT_FALSE(input->GetKey(code));
        EXPECT_TRUE(input->GetKeyUp(code));
        input->NewFrame();
    }
    SDL_Quit();
}

TEST_F(WindowedKeys, ReturnAndEscapeEndTheKeyboardsEditingWithoutReachingTheGame)
{
    for (const auto& [finish, name, canceled] : {std::tuple{SDLK_RETURN, "return", false}, std::tuple{SDLK_ESCAPE, "escape", true}})
    {
        SCOPED_TRACE(name);
        TolvaKeyboardSetParams(0, false, false, false, false, "a", nullptr);
        TolvaKeyboardShow();
        translator.Translate(WindowedKeyEvent(SDL_KEYDOWN, SDLK_LEFT)); // other game keys still move the game
        translator.Translate(WindowedKeyEvent(SDL_KEYDOWN, finish));
        EXPECT_TRUE(TolvaKeyboardIsFinished());
        EXPECT_EQ(TolvaKeyboardWasCanceled(), canceled);
        EXPECT_FALSE(input->GetKey(Code(name))) << "the key that ended the editing is the keyboard's";
        EXPECT_TRUE(input->GetKey(Code("left")));
        // Once the keyboard is done the same key reaches the game.
        translator.Translate(WindowedKeyEvent(SDL_KEYDOWN, finish));
        EXPECT_TRUE(input->GetKeyDown(Code(name)));
        translator.Translate(WindowedKeyEvent(SDL_KEYUP, finish));
        translator.Translate(WindowedKeyEvent(SDL_KEYUP, SDLK_LEFT));
        EXPECT_FALSE(input->GetKey(Code(name)));
        EXPECT_FALSE(input->GetKey(Code("left")));
        input->NewFrame();
    }
}
