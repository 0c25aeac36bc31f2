// The touch button input bridge over the input-mapping kit: the buttons' flags written into a
// kit controller or answered through its callback, the count mismatch and missing-controller
// messages, indexes outside the arrays, and a kit that becomes ready after the bridge starts.
#include "GameTestWorld.h"
#include "InputTestNatives.h"

#include "cilnat/System/Delegate.h"
#include "game/input/TouchButtonInputBridge.h"
#include "game/input/TouchButtons.h"
#include "game/util/GameText.h"
#include "cilnat/System/Delegate.h"
#include "inputmap/InputMap.h"

namespace GameTests
{
namespace
{
using Game::TouchButtonInputBridge;

// The kit is reached through static functions and its state outlives a test, so it is shut down
// both before and after each one. A test chooses the order itself: ReadyKit before Start for a kit
// that is there already, or after Start for one that arrives late.
class BridgeTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestInput::Reset();
        // Each case starts before the kit is ready, whatever ran before it.
        inputmap::Kit::Shutdown();
    }
    void TearDown() override
    {
        inputmap::Kit::Shutdown();
        GameTest::TearDown();
    }
    // A bridge for player 0's controller "Touch" over an A button, a B button and a held
    // target; started by the test.
    Ref<TouchButtonInputBridge> NewBridge(bool useValueCallbacks, const char* controllerName = "Touch")
    {
        // The object stays inactive until all the bridge's fields are filled, so whatever
        // activation runs finds them set.
        Ref<TolvaEngine::GameObject> go = NewInactive("Bridge", 0, Vector3());
        a = NewGameObject("A")->AddComponent<Game::PairedTouchButtonA>();
        b = NewGameObject("B")->AddComponent<Game::PairedTouchButtonB>();
        held = NewGameObject("H")->AddComponent<Game::HeldTouchTarget>();
        Ref<TouchButtonInputBridge> bridge = go->AddComponent<TouchButtonInputBridge>();
        bridge->controllerName = Str(controllerName);
        bridge->useValueCallbacks = useValueCallbacks;
        bridge->firstButton = a;
        bridge->secondButton = b;
        bridge->thirdButton = held;
        // Index 0 keeps its zero and index 1 gets 0.75, so the axis test can tell a stored value
        // from the zero answered past the end.
        bridge->axisValues = cilnat::Array<float>::New(2);
        (*bridge->axisValues)[1] = 0.75f;
        go->SetActive(true);
        return bridge;
    }
    // The player and its controller are added before SetReady, because becoming ready calls the
    // handlers at once and the bridge's handler looks for both. The returned pointer is used only
    // until the kit is shut down.
    static inputmap::CustomController* ReadyKit(int32_t buttons)
    {
        inputmap::CustomController* controller = inputmap::Kit::AddPlayer(0)->AddCustomController("Touch", buttons);
        inputmap::Kit::SetReady(true);
        return controller;
    }
    // The three flags follow the bridge's first, second and third button, which are indexes 0, 1
    // and 2 of the controller.
    void SetFlags(bool first, bool second, bool third)
    {
        a->pressed = first;
        b->pressed = second;
        held->held = third;
    }
    // Reads through GetButtonValue, so while a value callback is set this gives the bridge's
    // answers and not the values stored in the controller.
    static std::vector<bool> Values(const inputmap::CustomController& controller)
    {
        std::vector<bool> values;
        for (int32_t i = 0; i < controller.ButtonCount(); ++i)
            values.push_back(controller.GetButtonValue(i));
        return values;
    }

    // These point at the buttons of the bridge made last; NewBridge replaces all three.
    Ref<Game::PairedTouchButtonA> a;
    Ref<Game::PairedTouchButtonB> b;
    Ref<Game::HeldTouchTarget> held;
};
} // namespace

// Each row runs two frames with opposite flags, first (false, true, false) and then (true, false,
// true). A bridge that wrote once, or that never cleared a value, would end with the wrong ones.
TEST_F(BridgeTest, WritesOrAnswersTheButtonsTable)
{
    struct Row
    {
        const char* name;
        // With 2 here the bridge's third button has no place in the controller: the first two
        // values are still written and the third is dropped.
        int32_t kitButtons;
        bool useValueCallbacks;
        std::vector<bool> stored;  // the controller's own values after two frames
        size_t errors;
    };
    const Row rows[] = {
        {"three buttons written", 3, false, {true, false, true}, 0},
        {"two buttons: the mismatch once, then written", 2, false, {true, false}, 1},
        {"callbacks: nothing written", 3, true, {false, false, false}, 0},
    };
    TraceEachCase(rows, [&](const Row& row) {
        inputmap::CustomController* controller = ReadyKit(row.kitButtons);
        Ref<TouchButtonInputBridge> bridge = NewBridge(row.useValueCallbacks);
        ASSERT_EQ(CallMessage(bridge.Get(), "Start"), "");
        EXPECT_TRUE(bridge->IsInitialized());
        SetFlags(false, true, false);
        EXPECT_EQ(CallMessage(bridge.Get(), "Update"), "");
        SetFlags(true, false, true);
        EXPECT_EQ(CallMessage(bridge.Get(), "Update"), "");
        if (row.useValueCallbacks)
        {
            // The kit asks the bridge, which answers this frame's flags.
            EXPECT_EQ(Values(*controller), (std::vector<bool>{true, false, true}));
            // Taking the callback away uncovers the controller's own values, which the comparison
            // below expects to be still false.
            controller->SetButtonValueCallback(nullptr);
        }
        EXPECT_EQ(Values(*controller), row.stored);
        const std::vector<std::string> errors = Logged(0);
        // Start and both updates have run by now, so a count of 1 means that the mismatch is not
        // logged again each frame.
        EXPECT_EQ(errors.size(), row.errors);
        if (row.errors != 0)
        {
            EXPECT_EQ(errors.front(), Game::Text::kButtonCountMismatch);
        }
        bridge->get_gameObject()->SetActive(false);
        Record().logs.clear();
        // Adding a controller under a known name returns the existing one with its old button
        // count. Without this shutdown the two-button row would get the three-button controller of
        // the row before.
        inputmap::Kit::Shutdown();
    });
}

// Three buttons make 0 to 2 the valid indexes: 3 and 100 quietly answer false, while -1 raises.
// Callers may ask past the end but not before the start.
TEST_F(BridgeTest, IndexesPastTheArraysAnswerFalseAndZeroAndNegativeOnesRaise)
{
    ReadyKit(3);
    Ref<TouchButtonInputBridge> bridge = NewBridge(false);
    ASSERT_EQ(CallMessage(bridge.Get(), "Start"), "");
    SetFlags(true, true, true);
    CallMessage(bridge.Get(), "Update");
    struct ButtonCase
    {
        int32_t index;
        bool value;
        const char* raised;
    };
    const ButtonCase buttons[] = {{0, true, ""}, {2, true, ""}, {3, false, ""}, {100, false, ""},
                                  {-1, false, "System.IndexOutOfRangeException"}, {-100, false, "System.IndexOutOfRangeException"}};
    for (const ButtonCase& c : buttons)
    {
        bool got = false;
        EXPECT_EQ(EngineTests::Catch([&] { got = bridge->GetButtonValue(c.index); }).className, c.raised) << c.index;
        EXPECT_EQ(got, c.value) << c.index;
    }
    struct AxisCase
    {
        int32_t index;
        float value;
        const char* raised;
    };
    const AxisCase axes[] = {{1, 0.75f, ""}, {0, 0.0f, ""}, {2, 0.0f, ""}, {-1, -1.0f, "System.IndexOutOfRangeException"}};
    for (const AxisCase& c : axes)
    {
        // Starts at -1, which no axis holds: a zero then proves that the call answered, and a -1
        // that it raised before answering.
        float got = -1.0f;
        EXPECT_EQ(EngineTests::Catch([&] { got = bridge->GetAxisValue(c.index); }).className, c.raised) << c.index;
        EXPECT_EQ(got, c.value) << c.index;
    }
}

// The bridge registers its handler before it asks for the player. Start then fails because
// GetPlayer gives null until the kit is ready, but the handler remains and completes the set-up
// without a second Start.
TEST_F(BridgeTest, AKitReadyAfterStartInitialisesThroughTheHandler)
{
    Ref<TouchButtonInputBridge> bridge = NewBridge(false);
    // No players yet: the start ends at the missing player, once.
    EXPECT_EQ(CallMessage(bridge.Get(), "Start"), "System.NullReferenceException");
    EXPECT_FALSE(bridge->IsInitialized());
    // Updates before the set-up neither raise nor log, so a late kit costs nothing but idle
    // frames.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(CallMessage(bridge.Get(), "Update"), "") << frame;
    EXPECT_TRUE(Logged(0).empty());

    inputmap::CustomController* controller = ReadyKit(3);
    // No frame ran in between: SetReady itself called the handler, which found the controller.
    EXPECT_TRUE(bridge->IsInitialized());
    EXPECT_EQ(bridge->Controller(), controller);
    SetFlags(false, true, true);
    EXPECT_EQ(CallMessage(bridge.Get(), "Update"), "");
    EXPECT_EQ(Values(*controller), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(Logged(0).empty());
}

// The bridge asks for "Pads" while the kit has "Touch". A handler that still did its work would
// therefore log the missing controller, which is what gives the empty log its meaning.
TEST_F(BridgeTest, ADestroyedBridgeIgnoresTheKitBecomingReady)
{
    Ref<TouchButtonInputBridge> bridge = NewBridge(false, "Pads");
    EXPECT_EQ(CallMessage(bridge.Get(), "Start"), "System.NullReferenceException");
    TolvaEngine::Object::DestroyImmediate(bridge);
    ReadyKit(3);
    // Its handler ran and did nothing: no missing-controller message.
    EXPECT_TRUE(Logged(0).empty());
    // The Ref still holds the destroyed bridge's object, so its state can be read.
    EXPECT_FALSE(bridge->IsInitialized());
}

// Unlike a missing player, which raises in Start, a missing controller is logged with the name
// asked for. The update after it adds no second message.
TEST_F(BridgeTest, AMissingControllerIsLoggedAndLeavesTheBridgeIdle)
{
    ReadyKit(3);
    Ref<TouchButtonInputBridge> bridge = NewBridge(false, "Pads");
    EXPECT_EQ(CallMessage(bridge.Get(), "Start"), "");
    EXPECT_FALSE(bridge->IsInitialized());
    EXPECT_EQ(CallMessage(bridge.Get(), "Update"), "");
    const std::vector<std::string> errors = Logged(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string(Game::Text::kControllerNotFoundPrefix) + "Pads" + Game::Text::kControllerNotFoundSuffix);
}

TEST_F(BridgeTest, KitPlayersControllersAndReadiness)
{
    int calls = 0;
    inputmap::Kit::AddReadyHandler(System::Action<>::New([&] { ++calls; }));
    EXPECT_EQ(inputmap::Kit::GetPlayer(0), nullptr);
    inputmap::Player* player = inputmap::Kit::AddPlayer(4);
    // Adding is by id for players and by name for controllers, and a repeat returns the first one.
    // The pad therefore keeps its 2 buttons although 5 are asked for the second time.
    EXPECT_EQ(inputmap::Kit::AddPlayer(4), player);
    inputmap::CustomController* pad = player->AddCustomController("Pad", 2);
    EXPECT_EQ(player->AddCustomController("Pad", 5), pad);
    // Players are there only once the kit is ready; becoming ready calls the handlers once.
    EXPECT_EQ(inputmap::Kit::GetPlayer(4), nullptr);
    inputmap::Kit::SetReady(true);
    // Already ready, so this is no change and the handler's count stays at 1.
    inputmap::Kit::SetReady(true);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(inputmap::Kit::GetPlayer(4), player);
    EXPECT_EQ(player->GetCustomController("Pad"), pad);
    EXPECT_EQ(player->GetCustomController("Keys"), nullptr);
    pad->SetButtonValue(1, true);
    // The pad has indexes 0 and 1; writes to 2 and -1 are ignored, and reading 2 gives false.
    pad->SetButtonValue(2, true);
    pad->SetButtonValue(-1, true);
    EXPECT_EQ(Values(*pad), (std::vector<bool>{false, true}));
    EXPECT_FALSE(pad->GetButtonValue(2));
    ASSERT_EQ(inputmap::Kit::Players().size(), 1u);
    EXPECT_EQ(inputmap::Kit::Players()[0]->Controllers().size(), 1u);
    // Shutting down drops the players as well as the readiness, which the fixture relies on to
    // start each test from an empty kit.
    inputmap::Kit::Shutdown();
    EXPECT_FALSE(inputmap::Kit::IsReady());
    EXPECT_TRUE(inputmap::Kit::Players().empty());
}
} // namespace GameTests
