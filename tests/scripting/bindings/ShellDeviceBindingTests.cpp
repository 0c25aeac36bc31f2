// The on-screen keyboard and controller-name bindings over recorded shell input devices: the
// keyboard request's record in the managed keyboard's first field, the calls each binding
// makes, Destroy, and the controller names as a managed string array.
#include <string>
#include <vector>

#include "player/platform/ShellInputDevices.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/bindings/NativeHandleTestClasses.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Drives the on-screen keyboard and controller-name bindings through their managed signatures and
// compares the results with what a recording device saw. The fixture installs that device before
// each test and removes it afterwards, so the bindings reach it in place of a real shell. Calls
// that change the keyboard append a line of text to one shared list in call order, while queries
// give fixed answers and leave no line. The keyboard test follows one managed object from
// construction through Destroy and into use after it; the controller test changes the device's
// names between two calls.
struct ConstructorArguments
{
    // The binding receives a pointer to these five 32-bit fields, so their order and width matter
    // and the flags travel as whole integers. The test's {4, 1, 0, 1, 0} means type 4,
    // autocorrection on, multiline off, secure on, alert off.
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};

class RecordingDevices : public ShellInputDevices
{
public:
    void OpenKeyboard(const KeyboardRequest& r) override
    {
        // A flag adds its word only when set, and the quotes keep an empty text visible in the
        // list. Type 4 with autocorrection and secure gives "open 4 correct secure 'start' 'your
        // name'".
        calls.push_back("open " + std::to_string(r.keyboardType) + (r.autocorrection ? " correct" : "") + (r.multiline ? " multi" : "") +
                        (r.secure ? " secure" : "") + (r.alert ? " alert" : "") + " '" + r.text + "' '" + r.placeholder + "'");
    }
    void ShowKeyboard() override { calls.push_back("show"); }
    void HideKeyboard() override { calls.push_back("hide"); }
    void SetKeyboardText(const char* text) override { calls.push_back(std::string("text ") + text); }
    // Differs from the "start" the keyboard is opened with, so a matching get_text proves the
    // answer came from the device and not from the request.
    core::string GetKeyboardText() override { return core::string("typed"); }
    bool IsKeyboardActive() override { return true; }
    bool IsKeyboardDone() override { return true; }
    bool WasKeyboardCanceled() override { return false; }
    void SetKeyboardInputHidden(bool hidden) override { calls.push_back(hidden ? "hide input" : "show input"); }
    bool KeyboardExists() override { return true; }
    // Two different numbers, so swapped output pointers would show up in the test.
    void GetKeyboardSelection(int32_t* location, int32_t* length) override
    {
        *location = 2;
        *length = 3;
    }
    void GetJoystickNames(std::vector<core::string>& out) override { out = names; }
    std::vector<std::string> calls;
    std::vector<core::string> names;
};

class ShellDeviceBindings : public testing::Test
{
protected:
    void SetUp() override { SetShellInputDevices(&devices); }
    // The installed pointer refers to a member of the fixture, so it must be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { SetShellInputDevices(nullptr); }
    RecordingDevices devices;
};
} // namespace

TEST_F(ShellDeviceBindings, AKeyboardRequestLivesInItsManagedObjectUntilDestroy)
{
    auto construct = Binding<void(Ptr, ConstructorArguments*, Ptr, Ptr)>(
        "TolvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
        "TolvaEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    auto getText = Binding<Ptr(Ptr)>("TolvaEngine.TouchScreenKeyboard::get_text()");
    auto setText = Binding<void(Ptr, Ptr)>("TolvaEngine.TouchScreenKeyboard::set_text(System.String)");
    auto setHideInput = Binding<void(bool)>("TolvaEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
    auto getActive = Binding<bool(Ptr)>("TolvaEngine.TouchScreenKeyboard::get_active()");
    auto setActive = Binding<void(Ptr, bool)>("TolvaEngine.TouchScreenKeyboard::set_active(System.Boolean)");
    auto getDone = Binding<bool(Ptr)>("TolvaEngine.TouchScreenKeyboard::get_done()");
    auto getCanceled = Binding<bool(Ptr)>("TolvaEngine.TouchScreenKeyboard::get_wasCanceled()");
    auto canSelect = Binding<bool(Ptr)>("TolvaEngine.TouchScreenKeyboard::get_canGetSelection()");
    auto selection = Binding<void(Ptr, int32_t*, int32_t*)>(
        "TolvaEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)");
    auto destroy = Binding<void(Ptr)>("TolvaEngine.TouchScreenKeyboard::Destroy()");

    Ptr keyboard = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "TouchScreenKeyboard"));
    ConstructorArguments arguments{4, 1, 0, 1, 0};
    construct(keyboard, &arguments, NewString("start"), NewString("your name"));
    // The constructor helper has left a record in the object; the same field must be null again
    // after Destroy.
    EXPECT_NE(ScriptingObjectGetCachedPtr(keyboard), nullptr);
    EXPECT_EQ(Text(getText(keyboard)), "typed");
    setText(keyboard, NewString("set"));
    setHideInput(true);
    EXPECT_TRUE(getActive(keyboard));
    setActive(keyboard, true);
    setActive(keyboard, false);
    EXPECT_TRUE(getDone(keyboard));
    EXPECT_FALSE(getCanceled(keyboard));
    EXPECT_TRUE(canSelect(keyboard));
    int32_t start = 0, length = 0;
    selection(keyboard, &start, &length);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 3);
    destroy(keyboard);
    destroy(keyboard); // nothing left to destroy
    destroy(nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(keyboard), nullptr);
    // Five entries come from the constructor, set_text, set_hideInput and the two set_active
    // calls, true giving "show" and false "hide". The queries and the three Destroy calls add
    // none.
    EXPECT_EQ(devices.calls, (std::vector<std::string>{"open 4 correct secure 'start' 'your name'", "text set", "hide input",
                                                       "show", "hide"}));
    // A keyboard without its record is quiet: no text, neither active nor done, and its setters
    // leave the shell keyboard alone. The selection queries still ask the shell keyboard.
    EXPECT_EQ(Text(getText(keyboard)), "");
    EXPECT_FALSE(getActive(keyboard));
    EXPECT_FALSE(getDone(keyboard));
    EXPECT_FALSE(getCanceled(keyboard));
    setText(keyboard, NewString("late"));
    setActive(keyboard, true);
    EXPECT_EQ(devices.calls.size(), 5u);
    EXPECT_TRUE(canSelect(keyboard));
    // Cleared so that the 2 and 3 left from the first query cannot satisfy the checks below.
    start = length = 0;
    selection(keyboard, &start, &length);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 3);
    // This object never went through the constructor helper, so it has no record and must answer
    // like a destroyed keyboard.
    Ptr never = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "TouchScreenKeyboard"));
    EXPECT_EQ(Text(getText(never)), "");
    EXPECT_FALSE(getActive(never));
}

TEST_F(ShellDeviceBindings, JoystickNamesBecomeAManagedStringArray)
{
    auto names = Binding<Ptr()>("TolvaEngine.Input::GetJoystickNames()");
    // The device starts with no names, which must give a length of zero.
    EXPECT_EQ(ScriptingArrayLength(names()), 0u);
    devices.names = {core::string("[extended,wired] joystick 1 by Pad"), core::string("unknown")};
    Ptr array = names();
    // An assertion that ends the test, because the element reads below need both slots to exist.
    ASSERT_EQ(ScriptingArrayLength(array), 2u);
    EXPECT_EQ(Text(*ScriptingArrayRefElementPtr(array, 0)), "[extended,wired] joystick 1 by Pad");
    EXPECT_EQ(Text(*ScriptingArrayRefElementPtr(array, 1)), "unknown");
}
