// The input bindings over the input manager: key codes and mouse buttons with their argument
// checks, named axes and buttons, the mouse and the IME values.
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Gives each test its own input manager, installed in the manager slot, with "Jump" on key 32 as
// its one axis. Tests change state through m_Input and read it back through the bindings.
class InputBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = MakeNative<InputManager>();
        m_Input->Reset();
        // Drops whatever axes Reset leaves, so that "Jump" sits at index 0, where the axis test
        // writes its values.
        m_Input->GetAxes().clear();
        InputAxis jump("Jump");
        jump.positiveButton = 32; // space
        m_Input->GetAxes().push_back(jump);
        SetGameManagerByIndex(kInputManagerIndex, m_Input);
    }
    void TearDown() override
    {
        // Empties the slot before the manager is destroyed, so it never points at a dead object
        // and the test without a manager finds none.
        SetGameManagerByIndex(kInputManagerIndex, nullptr);
        DestroySingleObject(m_Input);
    }
    InputManager* m_Input = nullptr;
};

using KeyQuery = bool(int32_t);
} // namespace

TEST_F(InputBindings, KeyCodesAreCheckedBeforeTheyAreRead)
{
    KeyQuery* queries[] = {Binding<KeyQuery>("TolvaEngine.Input::GetKeyInt(System.Int32)"),
                           Binding<KeyQuery>("TolvaEngine.Input::GetKeyDownInt(System.Int32)"),
                           Binding<KeyQuery>("TolvaEngine.Input::GetKeyUpInt(System.Int32)")};
    // Codes 0 to 669 are accepted and simply read as not held; 670 and -1, the nearest values
    // outside, raise in all three queries.
    for (KeyQuery* query : queries)
    {
        EXPECT_FALSE(query(0)) << "0 is no key";
        EXPECT_FALSE(query(669));
        for (int32_t bad : {670, -1, 100000})
        {
            const Raised raised = Catch([&] { query(bad); });
            EXPECT_EQ(raised.className, "System.ArgumentException") << bad;
            EXPECT_EQ(raised.message, "Invalid KeyCode enum.");
        }
    }
    auto key = queries[0];
    auto down = queries[1];
    auto up = queries[2];
    // The highest accepted code must have a state of its own, not just pass the check.
    m_Input->SetKeyState(669, true);
    EXPECT_TRUE(key(669));
    EXPECT_TRUE(down(669));
    // A new frame ends the "down" report but not the held state.
    m_Input->NewFrame();
    EXPECT_TRUE(key(669)) << "still held";
    EXPECT_FALSE(down(669));
    // No new frame is needed for the release: the key reads as up at once, in the frame in which
    // it was let go.
    m_Input->SetKeyState(669, false);
    EXPECT_FALSE(key(669));
    EXPECT_TRUE(up(669));
}

TEST_F(InputBindings, MouseButtonsAreKeyCodesFrom323)
{
    KeyQuery* held = Binding<KeyQuery>("TolvaEngine.Input::GetMouseButton(System.Int32)");
    KeyQuery* pressed = Binding<KeyQuery>("TolvaEngine.Input::GetMouseButtonDown(System.Int32)");
    KeyQuery* released = Binding<KeyQuery>("TolvaEngine.Input::GetMouseButtonUp(System.Int32)");
    // There are seven buttons, 0 to 6, and they have their own message, so the index is checked
    // before it becomes a key code.
    for (KeyQuery* query : {held, pressed, released})
        for (int32_t bad : {7, -1})
        {
            const Raised raised = Catch([&] { query(bad); });
            EXPECT_EQ(raised.className, "System.ArgumentException") << bad;
            EXPECT_EQ(raised.message, "Invalid mouse button index.");
        }
    // Button 6 is key code 323 + 6 = 329. Button 5 would be 328, which stays untouched.
    m_Input->SetKeyState(329, true);
    EXPECT_TRUE(held(6));
    EXPECT_TRUE(pressed(6));
    EXPECT_FALSE(held(5));
    // The new frame drops the press of 329; then one button goes down and another up within the
    // same frame, to show that their states do not mix.
    m_Input->NewFrame();
    m_Input->SetKeyState(323, true);
    m_Input->SetKeyState(329, false);
    EXPECT_TRUE(held(0));
    EXPECT_FALSE(held(6));
    EXPECT_TRUE(released(6));
}

TEST_F(InputBindings, AxesAndButtonsByName)
{
    auto axis = Binding<float(Ptr)>("TolvaEngine.Input::GetAxis(System.String)");
    auto axisRaw = Binding<float(Ptr)>("TolvaEngine.Input::GetAxisRaw(System.String)");
    auto button = Binding<bool(Ptr)>("TolvaEngine.Input::GetButton(System.String)");
    auto buttonDown = Binding<bool(Ptr)>("TolvaEngine.Input::GetButtonDown(System.String)");
    auto buttonUp = Binding<bool(Ptr)>("TolvaEngine.Input::GetButtonUp(System.String)");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    LogEntryCapture log;
    // A name without an axis, or a null name, reads as zero or false and raises nothing.
    EXPECT_EQ(axis(NewString("Nowhere")), 0.0f);
    EXPECT_EQ(axisRaw(nullptr), 0.0f);
    EXPECT_FALSE(button(NewString("Nowhere")));
    m_Input->SetKeyState(32, true);
    EXPECT_TRUE(button(NewString("Jump")));
    EXPECT_TRUE(buttonDown(NewString("Jump")));
    EXPECT_FALSE(buttonUp(NewString("Jump")));
    // Written straight into the axis, since no frame update runs here. The results are compared
    // with the manager's own getters, so the test holds whatever those do with the values.
    m_Input->GetAxes()[0].value = -0.5f;
    m_Input->GetAxes()[0].rawValue = -1.0f;
    EXPECT_EQ(axis(NewString("Jump")), m_Input->GetAxis("Jump"));
    EXPECT_EQ(axisRaw(NewString("Jump")), m_Input->GetAxisRaw("Jump"));
    // Covers the unknown and null names above as well: they must not log either.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(InputBindings, MouseTouchAndCompositionValues)
{
    m_Input->SetMousePosition(Vector2f(12.5f, 300.0f));
    m_Input->SetScrollDelta(Vector2f(0.0f, -3.0f));
    // Starts at 9 so that the z of 0 has to be written by the binding.
    Vector3f position(9, 9, 9);
    Binding<void(Vector3f*)>("TolvaEngine.Input::INTERNAL_get_mousePosition(TolvaEngine.Vector3&)")(&position);
    EXPECT_EQ(position.x, 12.5f);
    EXPECT_EQ(position.y, 300.0f);
    EXPECT_EQ(position.z, 0.0f);
    Vector2f scroll;
    Binding<void(Vector2f*)>("TolvaEngine.Input::INTERNAL_get_mouseScrollDelta(TolvaEngine.Vector2&)")(&scroll);
    EXPECT_EQ(scroll.y, -3.0f);
    // Stays false although a mouse position and a scroll delta have just been set.
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Input::get_mousePresent()")());
    EXPECT_TRUE(Binding<bool()>("TolvaEngine.Input::get_touchSupported()")());

    auto getSimulate = Binding<bool()>("TolvaEngine.Input::get_simulateMouseWithTouches()");
    auto setSimulate = Binding<void(bool)>("TolvaEngine.Input::set_simulateMouseWithTouches(System.Boolean)");
    // Both values are set in turn, so the test does not depend on the default.
    setSimulate(false);
    EXPECT_FALSE(getSimulate());
    EXPECT_FALSE(m_Input->GetSimulateMouseWithTouches());
    setSimulate(true);
    EXPECT_TRUE(getSimulate());

    Binding<void(int32_t)>("TolvaEngine.Input::set_imeCompositionMode(TolvaEngine.IMECompositionMode)")(2);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Input::get_imeCompositionMode()")(), 2);
    m_Input->SetCompositionString(core::string("かな", kMemString));
    // The two kana take six bytes in UTF-8, so a byte-by-byte copy into the managed string would
    // not survive the way back through Text.
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.Input::get_compositionString()")()), "かな");
    Vector2f cursor(4, 5);
    Binding<void(Vector2f*)>("TolvaEngine.Input::INTERNAL_set_compositionCursorPos(TolvaEngine.Vector2&)")(&cursor);
    Vector2f read;
    Binding<void(Vector2f*)>("TolvaEngine.Input::INTERNAL_get_compositionCursorPos(TolvaEngine.Vector2&)")(&read);
    EXPECT_EQ(read.x, 4.0f);
    EXPECT_EQ(read.y, 5.0f);
}

// A plain test outside the fixture: it needs the manager slot to be empty, which the fixture's
// TearDown sees to.
TEST(InputBindingsWithoutManager, NothingIsHeldAndNamesReadZero)
{
    ASSERT_EQ(GetInputManager(), nullptr);
    EXPECT_FALSE(Binding<KeyQuery>("TolvaEngine.Input::GetKeyInt(System.Int32)")(32));
    EXPECT_EQ(Binding<float(Ptr)>("TolvaEngine.Input::GetAxis(System.String)")(NewString("Jump")), 0.0f);
    // Text gives "<null>" for a null reference, so this also shows that a string object comes
    // back.
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.Input::get_compositionString()")()), "");
}
