// The input script's reader: what a well-formed script turns into, and a line naming the
// problem and its place for each kind of malformed script.
#include <gtest/gtest.h>

#include <string>

#include "apple/UITouch.h"
#include "player/input/KeyNames.h"
#include "shell/testdriver/InputScript.h"
#include "support/TempFolder.h"

// Script text goes through ParseInputScript, which either fills an InputScript with checked,
// ordered events or returns false with one problem line and no events. The tests pin the order of
// the result, the values each kind of input stores, and the wording of the problems. Ordering
// comes before the touch checks, so whether a touch has begun is judged in playing order and
// separately for each scene visit's count, while a problem's place still names the event's index
// in the file. LoadInputScript puts reading a file in front of the same parser.
TEST(InputScript, EventsComeInFrameOrderWithTheirValues)
{
    // The frames are shuffled on purpose (12, 5, 10, 10, 7, 10, 30), with three events sharing
    // frame 10 to show that the sort is stable.
    const std::string text = R"({"events": [
        {"frame": 12, "accelerometer": {"x": 0.5, "y": -1, "z": 0}},
        {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 100, "y": 200}},
        {"frame": 10, "key": {"name": "right", "down": true}},
        {"frame": 10, "joystick": {"element": "leftStick", "x": 1, "y": -0.5}},
        {"frame": 7, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 10, "joystick": {"element": "rightTrigger", "value": 0.25}},
        {"frame": 30, "key": {"name": "joystick button 0", "down": false}}]})";
    InputScript script;
    std::string problem;
    ASSERT_TRUE(ParseInputScript(text, script, problem)) << problem;
    // This must stop the test on a mismatch, because the checks below index events up to 6.
    ASSERT_EQ(script.events.size(), 7u);
    const int32_t frames[] = {5, 7, 10, 10, 10, 12, 30};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(script.events[i].frame, frames[i]) << i;

    const InputScriptEvent& began = script.events[0];
    EXPECT_EQ(began.kind, InputScriptEvent::kTouch);
    EXPECT_EQ(began.phase, UITouch::kBegan);
    EXPECT_TRUE(began.hasPosition);
    EXPECT_EQ(began.x, 100);
    EXPECT_EQ(began.y, 200);
    EXPECT_EQ(script.events[1].phase, UITouch::kEnded);
    // A touch that ends may leave out its position. hasPosition is what tells this apart from a
    // touch at 0, 0.
    EXPECT_FALSE(script.events[1].hasPosition);
    // Within frame 10 the file's order stays.
    EXPECT_EQ(script.events[2].kind, InputScriptEvent::kKey);
    EXPECT_EQ(script.events[2].keyCode, 275); // "right"
    EXPECT_TRUE(script.events[2].down);
    EXPECT_EQ(script.events[3].element, InputScriptEvent::kLeftStick);
    // The reader keeps the sign the script gives; the turn to the input manager's axis direction
    // happens when the event is played.
    EXPECT_EQ(script.events[3].y, -0.5);
    EXPECT_EQ(script.events[4].element, InputScriptEvent::kRightTrigger);
    // A trigger has one "value" in the script, and it is stored in x.
    EXPECT_EQ(script.events[4].x, 0.25);
    EXPECT_EQ(script.events[5].kind, InputScriptEvent::kAccelerometer);
    EXPECT_EQ(script.events[5].x, 0.5);
    // "joystick button 0" has the first of the joystick button codes, the constant itself.
    EXPECT_EQ(script.events[6].keyCode, kJoystickButtonKeyCode);
    EXPECT_FALSE(script.events[6].down);
    EXPECT_TRUE(script.HasKind(InputScriptEvent::kJoystick));

    // The same script object is parsed into again while it still holds seven events. It must end
    // up empty, so a parse replaces the events and does not append to them.
    ASSERT_TRUE(ParseInputScript(R"({"events": []})", script, problem)) << problem;
    EXPECT_TRUE(script.events.empty());
}

// Events counted from a scene come after the player's own, each visit where the file first
// names it, in frame order within it; a touch on a scene's count may begin on its frame 1.
TEST(InputScript, SceneCountedEventsKeepTheirSceneAndVisit)
{
    const std::string text = R"({"events": [
        {"frame": 5, "scene": "Level3", "visit": 2, "key": {"name": "a", "down": true}},
        {"frame": 9, "key": {"name": "b", "down": true}},
        {"frame": 1, "scene": "Level3", "touch": {"id": 0, "phase": "began", "x": 1, "y": 2}},
        {"frame": 2, "scene": "Level3", "visit": 2, "key": {"name": "c", "down": true}},
        {"frame": 2, "scene": "Level3", "touch": {"id": 0, "phase": "ended"}}]})";
    InputScript script;
    std::string problem;
    ASSERT_TRUE(ParseInputScript(text, script, problem)) << problem;
    ASSERT_EQ(script.events.size(), 5u);
    // The player's own event comes first although its frame 9 is the highest. Visit 2 of Level3
    // follows because the file's first event names it, sorted to frames 2 and 5, and visit 1 comes
    // last with 1 and 2. An event without a scene has an empty name and visit 1, and a scene
    // without a "visit" means its first.
    const struct
    {
        int32_t frame;
        const char* scene;
        int32_t visit;
    } expected[] = {{9, "", 1}, {2, "Level3", 2}, {5, "Level3", 2}, {1, "Level3", 1}, {2, "Level3", 1}};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.events[i].frame, expected[i].frame);
        EXPECT_EQ(script.events[i].scene, expected[i].scene);
        EXPECT_EQ(script.events[i].visit, expected[i].visit);
    }
}

// Each row breaks one rule, and the message gives the path to the offending member. Byte positions
// count from 0: in the row with a second root value, the first one takes bytes 0 to 13 and a space
// byte 14, so the extra array is reported at 15. Indexes are those of the file: the touch that
// begins twice is events[2] there, though sorting by frame (3, 4, 9) puts it second.
TEST(InputScript, MalformedScriptsNameTheProblemAndItsPlace)
{
    const struct
    {
        const char* text;
        // The start of the expected message. A row may stop early where the rest is not pinned, as
        // "not JSON: " does for the cut-off array.
        const char* problem;
    } cases[] = {
        {"", "not JSON: The document is empty. (at byte 0)"},
        {R"({"events": [)", "not JSON: "},
        {R"({"events": []} [])", "not JSON: The document root must not be followed by other values. (at byte 15)"},
        {R"([])", "the file: must be an object"},
        {R"({})", "the file: the member \"events\" is missing"},
        {R"({"events": [], "speed": 2})", "the file: unknown member \"speed\""},
        {R"({"events": {}})", "events: must be an array"},
        {R"({"events": [3]})", "events[0]: must be an object"},
        {R"({"events": [{"touch": {}}]})", "events[0]: the member \"frame\" is missing"},
        {R"({"events": [{"frame": 0, "key": {"name": "a", "down": true}}]})", "events[0].frame: must be from 1 to 1000000"},
        {R"({"events": [{"frame": 2.5, "key": {"name": "a", "down": true}}]})", "events[0].frame: must be a whole number"},
        {R"({"events": [{"frame": "3", "key": {"name": "a", "down": true}}]})", "events[0].frame: must be a whole number"},
        {R"({"events": [{"frame": 3}]})", "events[0]: needs one of \"touch\", \"key\", \"joystick\", \"accelerometer\""},
        {R"({"events": [{"frame": 3, "key": {"name": "a", "down": true}, "touch": {}}]})",
         "events[0]: has both \"touch\" and \"key\": one input per event"},
        {R"({"events": [{"frame": 3, "mouse": {}}]})", "events[0]: unknown member \"mouse\""},
        {R"({"events": [{"frame": 3, "key": {"name": "a", "down": true}}, {"frame": 4, "key": {"name": "hyper", "down": true}}]})",
         "events[1].key.name: must name a key of the input manager"},
        {R"({"events": [{"frame": 3, "key": {"name": "a", "down": 1}}]})", "events[0].key.down: must be true or false"},
        {R"({"events": [{"frame": 3, "key": {"name": "a"}}]})", "events[0].key: the member \"down\" is missing"},
        {R"({"events": [{"frame": 3, "touch": {"id": 0, "phase": "tap", "x": 1, "y": 1}}]})",
         "events[0].touch.phase: must be one of \"began\", \"moved\", \"ended\", \"cancelled\""},
        {R"({"events": [{"frame": 3, "touch": {"id": -1, "phase": "began", "x": 1, "y": 1}}]})", "events[0].touch.id: must be from 0 to 127"},
        {R"({"events": [{"frame": 3, "touch": {"id": 0, "phase": "began", "x": 1}}]})",
         "events[0].touch: a position needs both \"x\" and \"y\""},
        {R"({"events": [{"frame": 3, "touch": {"id": 0, "phase": "moved"}}]})",
         "events[0].touch: a touch that begins or moves needs \"x\" and \"y\""},
        {R"({"events": [{"frame": 3, "touch": {"id": 0, "phase": "began", "x": "left", "y": 1}}]})", "events[0].touch.x: must be a number"},
        {R"({"events": [{"frame": 3, "touch": {"id": 0, "phase": "ended"}}]})", "events[0].touch: touch 0 has not begun"},
        // Sorted by frame first: the end in the file's first place comes after the begin.
        {R"({"events": [{"frame": 9, "touch": {"id": 1, "phase": "ended"}}, {"frame": 3, "touch": {"id": 1, "phase": "began", "x": 1, "y": 1}},
            {"frame": 4, "touch": {"id": 1, "phase": "began", "x": 1, "y": 1}}]})",
         "events[2].touch: touch 1 began again before it ended"},
        {R"({"events": [{"frame": 1, "touch": {"id": 0, "phase": "began", "x": 1, "y": 1}}]})",
         "events[0].touch: touches reach the player from frame 2"},
        {R"({"events": [{"frame": 3, "joystick": {"element": "wheel", "x": 1, "y": 0}}]})",
         "events[0].joystick.element: must be one of \"leftStick\", \"rightStick\", \"dpad\", \"leftTrigger\", \"rightTrigger\""},
        {R"({"events": [{"frame": 3, "joystick": {"element": "leftStick", "x": 2, "y": 0}}]})", "events[0].joystick.x: must be from -1 to 1"},
        {R"({"events": [{"frame": 3, "joystick": {"element": "leftStick", "value": 1}}]})", "events[0].joystick: unknown member \"value\""},
        {R"({"events": [{"frame": 3, "joystick": {"element": "leftTrigger", "value": -0.5}}]})",
         "events[0].joystick.value: must be from 0 to 1"},
        {R"({"events": [{"frame": 3, "accelerometer": {"x": 0, "y": 0}}]})", "events[0].accelerometer: the member \"z\" is missing"},
        {R"({"events": [{"frame": 3, "accelerometer": {"x": 0, "y": NaN, "z": 0}}]})", "not JSON: Invalid value."},
        {R"({"events": [{"frame": 3, "scene": "", "key": {"name": "a", "down": true}}]})", "events[0].scene: must be a scene's name of 1 to 256"},
        {R"({"events": [{"frame": 3, "scene": 4, "key": {"name": "a", "down": true}}]})", "events[0].scene: must be a scene's name"},
        {R"({"events": [{"frame": 3, "visit": 2, "key": {"name": "a", "down": true}}]})", "events[0].visit: counts the visits of a \"scene\""},
        {R"({"events": [{"frame": 3, "scene": "Hub", "visit": 0, "key": {"name": "a", "down": true}}]})", "events[0].visit: must be from 1 to 10000"},
        // A touch begins and ends on one count: here it begins on the Hub's and ends on the player's.
        {R"({"events": [{"frame": 3, "scene": "Hub", "touch": {"id": 0, "phase": "began", "x": 1, "y": 1}},
            {"frame": 9, "touch": {"id": 0, "phase": "ended"}}]})",
         "events[1].touch: touch 0 has not begun"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Fresh objects for each row, so a message left by an earlier row cannot make a later one
        // pass.
        InputScript script;
        std::string problem;
        EXPECT_FALSE(ParseInputScript(c.text, script, problem));
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        // Events that were read correctly before the problem are not handed out either: the row
        // with the key "hyper" has a valid events[0] and still yields none.
        EXPECT_TRUE(script.events.empty());
    }
}

// The file tests need a temporary folder and so a fixture. It has a name of its own because
// GoogleTest does not allow TEST and TEST_F in one suite, and InputScript is already used with
// TEST.
class InputScriptFile : public TempFolderFixture
{
};

TEST_F(InputScriptFile, AFileThatCannotBeReadIsAProblem)
{
    InputScript script;
    std::string problem;
    // The system's reason follows "cannot be read: ", which keeps a missing file apart from one
    // with bad content.
    EXPECT_FALSE(LoadInputScript(P("missing.json"), script, problem));
    EXPECT_EQ(problem, "cannot be read: No such file or directory");
    // 100000 nested arrays are valid JSON, but a parser that calls itself for each level could run
    // out of stack on them. The expected problem is the wrong root type, so the whole text must
    // have been parsed first.
    WriteFile("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_FALSE(LoadInputScript(P("deep.json"), script, problem));
    EXPECT_EQ(problem, "the file: must be an object");
    WriteFile("ok.json", R"({"events": [{"frame": 2, "key": {"name": "space", "down": true}}]})");
    // The script and problem objects have been through two failures by now, and a good file must
    // still load into them.
    EXPECT_TRUE(LoadInputScript(P("ok.json"), script, problem)) << problem;
    EXPECT_EQ(script.events.size(), 1u);
}
