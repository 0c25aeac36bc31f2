// The virtual control registry: button edges by frame count, the touch back end's names made
// on first use and its pointer, the device back end's reads and refused writes, duplicate
// registrations, and the choice of back end.
#include "GameTestWorld.h"
#include "InputTestNatives.h"

#include <functional>

#include "game/input/VirtualControlRegistry.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using Game::ControlAxis;
using Game::ControlBackendKind;
using Game::ControlButton;
using Game::VirtualControlRegistry;

// Both tables and the choice of back end are static state of the registry, so a name left by one
// test would be seen by the next. The tests use a fixed set of names for that reason, and the
// tear-down takes them out of both back ends. TestInput stands in for the engine's input: frame
// count, device axes, device buttons and mouse position.
class RegistryTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestInput::Reset();
    }
    void TearDown() override
    {
        // The registry lives for the process: leave both back ends as a new process has them.
        for (ControlBackendKind kind : {ControlBackendKind::Touch, ControlBackendKind::Device})
        {
            // Removal acts on the selected back end, so both kinds are selected in turn. The loop
            // ends with Device selected; a test therefore selects the back end it needs itself.
            VirtualControlRegistry::SelectBackend(kind);
            // A test that registers a new name must add it to this list. Most tests use a few of
            // them, so the loop relies on the removal of an absent name raising nothing.
            for (const char* name : {"Fire", "Jump", "Steer", "Dup", "Horizontal"})
            {
                VirtualControlRegistry::RemoveAxis(Str(name));
                VirtualControlRegistry::RemoveButton(Str(name));
            }
        }
        TestInput::Reset();
        GameTest::TearDown();
    }
};
} // namespace

TEST_F(RegistryTest, ButtonEdgesAndTouchBackEndTable)
{
    struct Step
    {
        // Set as the frame count before the action, because a press stamps the frame it happens
        // in.
        int32_t frame;
        const char* action;  // "press", "release" or "" (read only)
        bool pressed, released, held;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
        // The frame of the press expected in lastPressFrame once the row's last step is done.
        int32_t pressStamp;
    };
    // An edge shows one frame after its cause, while held follows at once. Press in 10: held in
    // 10, pressed in 11, no longer in 12. Release in 12: not held in 12, released in 13. A second
    // press in 11 while held leaves the stamp at 10; a stamp of 11 would give a false edge in 12.
    // The new button's -5 lies far enough back that frame 1 shows no edge.
    const Row rows[] = {
        {"new button", {{1, "", false, false, false}}, -5},
        {"press in 10",
         {{10, "press", false, false, true}, {11, "", true, false, true}, {12, "", false, false, true}},
         10},
        {"second press in 11 keeps the stamp",
         {{10, "press", false, false, true}, {11, "press", true, false, true}, {12, "", false, false, true}},
         10},
        {"release in 12",
         {{10, "press", false, false, true}, {12, "release", false, false, false}, {13, "", false, true, false}},
         10},
    };
    TraceEachCase(rows, [&](const Row& row) {
        // This button is used directly and is never registered, so the rows don't depend on a back
        // end.
        Ref<ControlButton> button = cilnat::NewObject<ControlButton>(Str("Fire"));
        for (const Step& step : row.steps)
        {
            TestInput::frameCount = step.frame;
            if (std::string(step.action) == "press")
                button->Press();
            else if (std::string(step.action) == "release")
                button->Release();
            // The reads come after the action of the same frame, so the rows also pin what a press
            // or release does before its edge is due.
            EXPECT_EQ(button->WasPressed(), step.pressed) << "frame " << step.frame;
            EXPECT_EQ(button->WasReleased(), step.released) << "frame " << step.frame;
            EXPECT_EQ(button->IsHeld(), step.held) << "frame " << step.frame;
        }
        EXPECT_EQ(button->lastPressFrame, row.pressStamp);
    });

    // The touch back end through the registry: the same edges by name, names made on use.
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
    // Asking with HasAxis must not make the axis, so it comes before the read, which does make it,
    // at 0.
    EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str("Steer")));
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Steer")), 0.0f);
    EXPECT_TRUE(VirtualControlRegistry::HasAxis(Str("Steer")));
    VirtualControlRegistry::SetAxisValue(Str("Steer"), 0.25f);
    EXPECT_EQ(VirtualControlRegistry::ReadAxisRaw(Str("Steer")), 0.25f);
    // A push sets the axis to its end and adds nothing to it: 0.25 goes to -1, then straight to 1,
    // and centring gives 0.
    VirtualControlRegistry::PushAxisNegative(Str("Steer"));
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Steer")), -1.0f);
    VirtualControlRegistry::PushAxisPositive(Str("Steer"));
    // FindAxis returns the registered object, and its Value is the number the reads by name give.
    EXPECT_EQ(VirtualControlRegistry::FindAxis(Str("Steer"))->Value(), 1.0f);
    VirtualControlRegistry::CentreAxis(Str("Steer"));
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Steer")), 0.0f);
    TestInput::frameCount = 20;
    VirtualControlRegistry::Press(Str("Jump"));
    EXPECT_TRUE(VirtualControlRegistry::HasButton(Str("Jump")));
    // The press stamped frame 20, so the edge is due in 21.
    EXPECT_FALSE(VirtualControlRegistry::WasPressed(Str("Jump")));
    TestInput::frameCount = 21;
    EXPECT_TRUE(VirtualControlRegistry::WasPressed(Str("Jump")));
    EXPECT_TRUE(VirtualControlRegistry::IsHeld(Str("Jump")));

    VirtualControlRegistry::SetPointerX(3.0f);
    VirtualControlRegistry::SetPointerY(5.0f);
    const Vector3 pointer = VirtualControlRegistry::PointerPosition();
    EXPECT_EQ(pointer.x, 3.0f);
    EXPECT_EQ(pointer.y, 5.0f);
    // No call sets z, and it stays 0.
    EXPECT_EQ(pointer.z, 0.0f);

    // Kind 2 keeps the touch back end; its registrations stay with it when the device one is
    // selected.
    VirtualControlRegistry::SelectBackend(static_cast<ControlBackendKind>(2));
    // Steer was made in the touch back end, so finding it shows that the selection has not moved.
    EXPECT_TRUE(VirtualControlRegistry::HasAxis(Str("Steer")));
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Device);
    EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str("Steer")));
    // This write goes to the device back end. The touch pointer still has its 3 after the switch
    // back, so the two don't share a pointer.
    VirtualControlRegistry::SetPointerX(1.0f);
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
    EXPECT_EQ(VirtualControlRegistry::PointerPosition().x, 3.0f);
}

TEST_F(RegistryTest, DeviceBackEndReadsTheInputManagerAndRefusesWrites)
{
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Device);
    // The smoothed and the raw value differ, so a read that asked for the wrong one would show.
    TestInput::deviceAxes["Horizontal"] = 0.5f;
    TestInput::deviceRawAxes["Horizontal"] = 1.0f;
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Horizontal")), 0.5f);
    EXPECT_EQ(VirtualControlRegistry::ReadAxisRaw(Str("Horizontal")), 1.0f);
    // A registered axis does not change what it reads.
    Ref<ControlAxis> axis = cilnat::NewObject<ControlAxis>(Str("Horizontal"));
    // The value -1 is unlike both device values, so the next read shows where its number came
    // from.
    axis->Set(-1.0f);
    VirtualControlRegistry::AddAxis(axis);
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Horizontal")), 0.5f);

    // Buttons and the pointer are the input manager's too, each read through its own query.
    struct ButtonRow
    {
        const char* name;
        TestInput::DeviceButton device;
    };
    // Between them the rows tell the three queries apart: held without down, down together with
    // held, and up alone.
    const ButtonRow buttonRows[] = {
        {"held only", {true, false, false}},
        {"pressed this frame", {true, true, false}},
        {"released this frame", {false, false, true}},
        {"none", {false, false, false}},
    };
    TraceEachCase(buttonRows, [&](const ButtonRow& row) {
        TestInput::deviceButtons["Fire"] = row.device;
        EXPECT_EQ(VirtualControlRegistry::IsHeld(Str("Fire")), row.device.held);
        EXPECT_EQ(VirtualControlRegistry::WasPressed(Str("Fire")), row.device.down);
        EXPECT_EQ(VirtualControlRegistry::WasReleased(Str("Fire")), row.device.up);
    });
    // A registered button does not change what it reads.
    Ref<ControlButton> button = cilnat::NewObject<ControlButton>(Str("Fire"));
    button->Press();
    VirtualControlRegistry::AddButton(button);
    // The last row above left the device's Fire with no flag set, so a true here could come from
    // the registered, pressed button alone.
    EXPECT_FALSE(VirtualControlRegistry::IsHeld(Str("Fire")));
    TestInput::mousePosition = Vector3(12.0f, 34.0f, 0.0f);
    // Unlike the writes below, setting the pointer raises nothing here; the value is dropped and
    // the mouse position is still what is read.
    VirtualControlRegistry::SetPointerX(99.0f);
    const Vector3 pointer = VirtualControlRegistry::PointerPosition();
    EXPECT_EQ(pointer.x, 12.0f);
    EXPECT_EQ(pointer.y, 34.0f);

    // Each call that would change a button or an axis is wrapped, so that one loop can check that
    // all six raise the same exception with the same message.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"Press", [] { VirtualControlRegistry::Press(Str("Fire")); }},
        {"Release", [] { VirtualControlRegistry::Release(Str("Fire")); }},
        {"PushAxisPositive", [] { VirtualControlRegistry::PushAxisPositive(Str("Steer")); }},
        {"PushAxisNegative", [] { VirtualControlRegistry::PushAxisNegative(Str("Steer")); }},
        {"CentreAxis", [] { VirtualControlRegistry::CentreAxis(Str("Steer")); }},
        {"SetAxisValue", [] { VirtualControlRegistry::SetAxisValue(Str("Steer"), 0.5f); }},
    };
    for (const auto& [name, write] : writes)
    {
        const EngineTests::Raised raised = EngineTests::Catch(write);
        EXPECT_EQ(raised.className, "System.Exception") << name;
        EXPECT_EQ(raised.message, Game::Text::kDeviceBackendUnsupported) << name;
    }
    const EngineTests::Raised nullName = EngineTests::Catch([] { VirtualControlRegistry::RemoveAxis(nullptr); });
    EXPECT_EQ(nullName.className, "System.ArgumentNullException");
    // Catch gives the class name and message alone. The parameter name is on the exception object,
    // so the call is made again and the wrapper caught by hand.
    try
    {
        VirtualControlRegistry::RemoveAxis(nullptr);
        // Reached just when the call above returns normally, which would otherwise let the test
        // pass without a check.
        ADD_FAILURE() << "a null name raised nothing";
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        auto* argument = static_cast<System::ArgumentException*>(wrapper.GetException());
        // Asserted rather than expected, because the next line follows the pointer.
        ASSERT_NE(argument->_paramName.Get(), nullptr);
        EXPECT_EQ(argument->_paramName->ToUtf8(), Game::Text::kNameParameter);
    }
    // An absent name is nothing to remove.
    EXPECT_EQ(EngineTests::Catch([] { VirtualControlRegistry::RemoveButton(Str("Nowhere")); }).className, "");
}

TEST_F(RegistryTest, DuplicateRegistrationLogsAndKeepsTheFirst)
{
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
    Ref<ControlAxis> first = cilnat::NewObject<ControlAxis>(Str("Dup"));
    Ref<ControlAxis> second = cilnat::NewObject<ControlAxis>(Str("Dup"));
    VirtualControlRegistry::AddAxis(first);
    VirtualControlRegistry::AddAxis(second);
    EXPECT_EQ(VirtualControlRegistry::FindAxis(Str("Dup")).Get(), first.Get());
    // Buttons and axes have separate tables: the first button named Dup doesn't clash with the
    // axis of that name. So there are two errors for four registrations, one from the second of
    // each kind, in the order made.
    VirtualControlRegistry::AddButton(cilnat::NewObject<ControlButton>(Str("Dup")));
    VirtualControlRegistry::AddButton(cilnat::NewObject<ControlButton>(Str("Dup")));
    const std::vector<std::string> errors = Logged(0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], std::string(Game::Text::kDuplicateAxisPrefix) + "Dup" + Game::Text::kDuplicateRegistrationSuffix);
    EXPECT_EQ(errors[1], std::string(Game::Text::kDuplicateButtonPrefix) + "Dup" + Game::Text::kDuplicateRegistrationSuffix);
    // Unregister removes the name for every user of it.
    second->Unregister();
    // The second axis was refused above, so the entry that went was the first one's: removal goes
    // by name and not by object.
    EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str("Dup")));
}
} // namespace GameTests
