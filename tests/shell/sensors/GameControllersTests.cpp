// The game controller poll over stand-in controllers (buttons, sticks, motion, pause) and the
// SDL adapter over SDL's virtual joysticks (no hardware, no window).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "apple/GameController.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/sensors/GameControllers.h"
#include "shell/sensors/SDLGameControllers.h"

namespace
{
// Gives each poll the same controller objects, so a test can change buttons between polls through
// the pointers it kept. The place in the list decides the joystick number: the first one added is
// joystick 1.
class StandInControllers : public GCControllerSource
{
public:
    std::vector<std::shared_ptr<GCController>> Controllers() override { return list; }
    std::shared_ptr<GCController> Add(bool extended, const char* vendor = "Stand-in")
    {
        auto controller = std::make_shared<GCController>();
        controller->vendorName = vendor;
        // A controller gets exactly one of the two profiles, and that is how the poll tells an
        // extended pad from a standard one.
        if (extended)
            controller->extendedGamepad = GCGamepad();
        else
            controller->gamepad = GCGamepad();
        list.push_back(controller);
        return controller;
    }
    std::vector<std::shared_ptr<GCController>> list;
};

// The clock is installed as a plain function pointer that cannot carry state, hence the global.
double gNow = 0;
double TestClock() { return gNow; }

class GameControllers : public testing::Test
{
protected:
    void SetUp() override
    {
        // The poll remembers things between calls, such as pause presses and the last attitude, so
        // its state is cleared before each test and again after it.
        ResetGameControllersForTests();
        SetGameControllerClockForTests(&TestClock);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The poll is given no input manager; it writes to the one registered under this index.
        SetGameManagerByIndex(kInputManagerIndex, input);
        GameControllerFramework::SetControllerSource(&source);
    }
    void TearDown() override
    {
        // The source is a member of this fixture and known by raw pointer, so it is taken out
        // before the fixture goes away. In the same way the input manager is unregistered below
        // before it is destroyed.
        GameControllerFramework::SetControllerSource(nullptr);
        SetGameControllerClockForTests(nullptr);
        ResetGameControllersForTests();
        SetGameManagerByIndex(kInputManagerIndex, nullptr);
        DestroySingleObject(input);
    }
    // "joystick 1 button 15" asks about one controller, while "joystick button 15" asks about all
    // of them together.
    bool Key(const char* name) const { return input->GetKey(TolvaKeyCodeForName(name)); }

    StandInControllers source;
    InputManager* input = nullptr;
};
} // namespace

TEST_F(GameControllers, ButtonsAndSticksOfBothProfilesBecomeKeysAndAxes)
{
    auto extended = source.Add(true);
    auto standard = source.Add(false);
    // An analog button shows up twice, as a key and as an axis of the same number: X is button 15
    // and axis 15, here with a pressure of 0.75.
    extended->extendedGamepad->buttonX = GCControllerButton{true, 0.75f};
    extended->extendedGamepad->leftThumbstick.x = 0.5f;
    // Vertical values change sign on the way: 0.25 on the left stick reads -0.25 on axis 1, and -1
    // on the right stick reads 1 on axis 3.
    extended->extendedGamepad->leftThumbstick.y = 0.25f;
    extended->extendedGamepad->rightThumbstick.y = -1.0f;
    extended->extendedGamepad->rightTrigger = GCControllerButton{true, 0.6f};
    // A standard pad has no sticks, so its directional pad drives axes 0 and 1, with the same
    // change of sign for y. Pressing up is button 4 besides.
    standard->gamepad->dpad.x = 1;
    standard->gamepad->dpad.y = 1;
    standard->gamepad->dpad.up = GCControllerButton{true, 1};
    // A standard gamepad has no triggers to read.
    standard->gamepad->leftTrigger = GCControllerButton{true, 1};
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 15"));
    EXPECT_TRUE(Key("joystick button 15"));
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 15), 0.75f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 1), -0.25f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 3), 1.0f);
    EXPECT_TRUE(Key("joystick 1 button 11"));
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 11), 0.6f);
    EXPECT_TRUE(Key("joystick 2 button 4"));
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(2, 1), -1.0f);
    // The trigger was set as pressed above, so false here means that the poll skips it for this
    // profile, both for the pad and in the aggregated key.
    EXPECT_FALSE(Key("joystick 2 button 10"));
    EXPECT_FALSE(Key("joystick button 10"));
}

TEST_F(GameControllers, MotionWinsAxisFifteenOverTheXButton)
{
    auto controller = source.Add(true);
    controller->extendedGamepad->buttonX = GCControllerButton{true, 1.0f};
    GCMotion motion;
    motion.gravity = GCVector{0.25, -0.5, -0.75};
    motion.userAcceleration = GCVector{0.1, 0.2, 0.3};
    motion.rotationRate = GCVector{1, 2, 3};
    // 0.6 squared plus 0.8 squared is 1, so this is a proper unit quaternion.
    motion.attitude = GCQuaternion{0, 0, 0.6, 0.8};
    controller->motion = motion;
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 15"));
    // Thirteen values fill axes 15 to 27: gravity on 15 to 17, user acceleration on 18 to 20,
    // rotation rate on 21 to 23 and attitude on 24 to 27. Axis 15 therefore reads 0.25 and not the
    // button's 1.0, while the button's key is unaffected.
    const float expected[] = {0.25f, -0.5f, -0.75f, 0.1f, 0.2f, 0.3f, 1, 2, 3, 0, 0, 0.6f, 0.8f};
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 15 + i), expected[i]) << "axis " << 15 + i;
}

TEST_F(GameControllers, TheAggregatedKeyStaysPressedWhileAnyControllerPressesIt)
{
    auto first = source.Add(true);
    auto second = source.Add(true);
    first->extendedGamepad->buttonA = GCControllerButton{true, 1};
    second->extendedGamepad->buttonA = GCControllerButton{true, 1};
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    // The controller polled last lets go first. If each controller simply overwrote the aggregated
    // key, it would now be released although the first pad still holds it.
    second->extendedGamepad->buttonA = GCControllerButton{};
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_FALSE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    first->extendedGamepad->buttonA = GCControllerButton{};
    TolvaUpdateJoystickData();
    EXPECT_FALSE(Key("joystick button 14"));
}

TEST_F(GameControllers, APausePressReadsPressedForOnePollAndAFifthControllerHasNone)
{
    for (int i = 0; i < 5; ++i)
        source.Add(true);
    // The fifth pad's B button shows that it is polled like the others, and that only its pause
    // presses are left out.
    source.list[4]->extendedGamepad->buttonB = GCControllerButton{true, 1};
    // Pause arrives through a handler and not as button state, so a press can be noticed only
    // after one poll has installed the handlers.
    TolvaUpdateJoystickData(); // installs the pause handlers
    for (const auto& controller : source.list)
        ASSERT_TRUE(controller->GetPauseHandler());
    source.list[0]->PressPause();
    source.list[1]->PressPause();
    // A press flips the remembered state, so two between polls bring it back to not pressed.
    source.list[1]->PressPause(); // two presses cancel out
    source.list[4]->PressPause();
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick 2 button 0"));
    EXPECT_FALSE(Key("joystick 5 button 0"));
    EXPECT_TRUE(Key("joystick 5 button 13"));
    EXPECT_TRUE(Key("joystick button 0"));
    // Reading the pause consumes it: nothing was released in between, yet this poll reports it as
    // up.
    TolvaUpdateJoystickData();
    EXPECT_FALSE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick button 0"));
}

TEST_F(GameControllers, AGravityOnlyControllerHeldStillTurnsAtRateZero)
{
    auto controller = source.Add(true);
    GCMotion motion;
    motion.gravity = GCVector{0, -1, 0};
    // Without these two from the controller, the poll works out the attitude from gravity and the
    // rate from how the attitude changes over time.
    motion.hasAttitudeAndRotationRate = false;
    controller->motion = motion;
    // The first sample turns from the identity; then held still over time, and sampled twice
    // at one time (no interval to measure over).
    gNow = 1.0;
    TolvaUpdateJoystickData();
    // The repeated 2.0 gives an interval of zero, where a plain division would yield NaN or
    // infinity; the rate has to be exactly 0 there too.
    for (double now : {2.0, 2.0})
    {
        gNow = now;
        TolvaUpdateJoystickData();
        for (int32_t axis = 21; axis <= 23; ++axis)
            EXPECT_EQ(input->GetJoystickAxisValue(1, axis), 0.0f) << "axis " << axis << " at " << now;
    }
    // The attitude turns gravity onto straight down: a quarter turn about x.
    EXPECT_NEAR(input->GetJoystickAxisValue(1, 24), 0.70710677f, 1e-6);
    EXPECT_NEAR(input->GetJoystickAxisValue(1, 27), 0.70710677f, 1e-6);
    // Turning between samples gives a rate.
    controller->motion->gravity = GCVector{0, 0, -1};
    gNow = 3.0;
    TolvaUpdateJoystickData();
    EXPECT_NE(input->GetJoystickAxisValue(1, 22), 0.0f);
}

TEST_F(GameControllers, NamesTellKindAttachmentNumberAndVendor)
{
    source.Add(true, "Pad Maker")->attachedToDevice = true;
    source.Add(false, "Remote");
    source.Add(true, "Forwarded Pad")->attachedToDevice = true;
    EXPECT_EQ(TolvaGetJoystickCount(), 3);
    // The third pad has the same profile and attachment as the first, but with its vendor text the
    // attachment reads unknown instead of wired.
    const char* expected[] = {"[extended,wired] joystick 1 by Pad Maker", "[basic,wireless] joystick 2 by Remote",
                              "[extended,unknown] joystick 3 by Forwarded Pad", "unknown"};
    // The index counts from 0 and the number in the name from 1. Index 3 is past the last pad and
    // gives plain "unknown".
    for (int32_t i = 0; i < 4; ++i)
    {
        char name[128];
        TolvaGetJoystickName(i, name, sizeof(name));
        EXPECT_STREQ(name, expected[i]);
    }
    // Ten bytes hold nine characters and the terminator, so the name is cut after "[extended".
    char cut[10];
    TolvaGetJoystickName(0, cut, sizeof(cut));
    EXPECT_STREQ(cut, "[extended");
}

TEST_F(GameControllers, WithoutTheControllerClassTheAggregatedKeysAreStillReleased)
{
    GameControllerFramework::SetControllerSource(nullptr);
    // The key is pressed by hand, as if a pad had vanished while holding it; the poll has to
    // release it even with no controllers to go through.
    input->SetKeyState(TolvaKeyCodeForName("joystick button 3"), true);
    TolvaUpdateJoystickData();
    EXPECT_FALSE(Key("joystick button 3"));
    EXPECT_EQ(TolvaGetJoystickCount(), 0);
    char name[16];
    TolvaGetJoystickName(0, name, sizeof(name));
    EXPECT_STREQ(name, "unknown");
}

TEST_F(GameControllers, SDLVirtualControllersArePolledAsExtendedGamepads)
{
    SDLGameControllers sdl;
    // Skipping returns before the adapter becomes the source, so there is nothing to undo.
    if (!sdl.Start())
        GTEST_SKIP() << "SDL's game controller subsystem cannot start here";
    SDL_VirtualJoystickDesc desc;
    // The fields not set below stay zero, and the version tells SDL which layout of the structure
    // it is given.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Shifting 1 by the count and subtracting 1 sets one low bit per input: 6 axes give 0x3F.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Virtual Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The test keeps its own handle on the device, through which it sets the virtual inputs.
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    // Replaces the source that SetUp installed, so from here on the poll sees only SDL's
    // controllers.
    GameControllerFramework::SetControllerSource(&sdl);
    // SDL takes an axis's first value as its resting value: one poll at rest first.
    TolvaUpdateJoystickData();

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    TolvaUpdateJoystickData();
    ASSERT_EQ(sdl.Controllers().size(), 1u);
    EXPECT_TRUE(sdl.Controllers()[0]->extendedGamepad.has_value());
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_TRUE(Key("joystick 1 button 11"));
    // SDL's stick down is the platform's stick pointing down (negative y), reported negated.
    EXPECT_FLOAT_EQ(input->GetJoystickAxisValue(1, 1), 1.0f);
    char name[128];
    TolvaGetJoystickName(0, name, sizeof(name));
    EXPECT_STREQ(name, "[extended,wireless] joystick 1 by Virtual Pad");

    // Start is the pause handler: button 0 for one poll.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    TolvaUpdateJoystickData();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    // Start is still held down here. Button 0 is up all the same, because only the moment of
    // pressing counts.
    TolvaUpdateJoystickData();
    EXPECT_FALSE(Key("joystick 1 button 0"));

    // The handle is closed before the device behind it is detached.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    EXPECT_TRUE(sdl.Controllers().empty());
    // The adapter is a local and is gone before TearDown runs, so the source has to be unset here,
    // and before the adapter stops.
    GameControllerFramework::SetControllerSource(nullptr);
    sdl.Stop();
}
