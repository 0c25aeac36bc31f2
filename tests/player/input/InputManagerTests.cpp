/*
 * Checks the key name table, the per-frame evaluation of axes and buttons, and the stored form of
 * the input manager. The frame tests feed raw key, joystick and mouse state, then advance the time
 * manager and call Update, which turns that state into axis values with the frame's delta.
 * NewFrame closes the frame: it drops the press and release marks and the mouse deltas, while held
 * keys stay held. Values that last for one frame must therefore be read before EndFrame. The
 * storage tests write a manager to bytes and read it back, including old and damaged data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/hash/FNV.h"
#include "player/ManagerTransfer.h"
#include "player/PlayerTestSupport.h"
#include "player/input/KeyNames.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
// One frame of the input manager: axes evaluated with the time manager's delta of `dt`,
// then the frame end.
class InputManagerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Settle the clocks so each frame's delta is the real time that passed.
        TimeFrame(0.0);
        TimeFrame(0.0);
    }
    // Time has to advance before Update, because a button axis moves by its rate times the delta:
    // 3 times 0.1 is 0.3 a frame. The frame stays open, so the test can still read the press and
    // release marks.
    void Frame(double dt = 0.1)
    {
        TimeFrame(dt);
        m_Input->Update();
    }
    void EndFrame() { m_Input->NewFrame(); }
    // Tests use positions in the default list: 0 is the button "Horizontal", 6 "Mouse X", and 9
    // and 10 the joystick "Horizontal" and "Vertical".
    const InputAxis& Axis(size_t index) const { return m_Input->GetAxes()[index]; }
};

// The old layout: version 1 of the class, any axes.
struct InputManagerVersion1
{
    dynamic_array<InputAxis> axes;
    // Carries the current class's name, so the type tree built from this struct reads as an older
    // InputManager.
    static const char* GetTypeString() { return "InputManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes");
    }
};
} // namespace

TEST(KeyNames, CodesAndNamesOfTheTable)
{
    // The joystick buttons lie in blocks of 20 from 330 on, with the block for no particular
    // joystick first: the code is 330 + 20 * joystick + button. "joystick 2 button 3" gives 330 +
    // 40 + 3 = 373, and "joystick 16 button 19" gives 669, the highest code.
    const struct
    {
        const char* name;
        int32_t code;
    } cases[] = {{"joystick 16 button 19", 669}, {"", 0}, {"not a key", 0}, {"backspace", 8}, {"space", 32},
                 {"!", 33}, {"@", 64}, {"0", 48}, {"[", 91}, {"\\\\", 92}, {"`", 96}, {"a", 97}, {"z", 122},
                 {"delete", 127}, {"world 0", 160}, {"world 95", 255}, {"[0]", 256}, {"[+]", 270}, {"enter", 271},
                 {"equals", 272}, {"up", 273}, {"page down", 281}, {"f1", 282}, {"f15", 296}, {"numlock", 300},
                 {"undo", 322}, {"mouse 0", 323}, {"mouse 6", 329}, {"joystick button 0", 330},
                 {"joystick button 19", 349}, {"joystick 1 button 0", 350}, {"joystick 2 button 3", 373}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, KeyNameToCode(c.name));
        // Code 0 means no key. Several texts map to it, so the way back to the name is checked
        // only for real keys.
        if (c.code != 0)
        {
            EXPECT_STREQ(c.name, KeyCodeToName(c.code));
        }
    }
    // Codes in the gaps and outside the table give an empty string and not null. 65 and 90 are the
    // capital letters, which have no entry because letters use their lower-case codes; 670 is one
    // past the last key.
    for (int32_t code : {0, 1, 7, 10, 37, 65, 90, 123, 128, 159, 297, 299, 670, -1, 100000})
    {
        SCOPED_TRACE(code);
        EXPECT_STREQ("", KeyCodeToName(code));
    }
    // A printable character is not enough to be a key name: the percent sign, code 37, has no
    // entry.
    EXPECT_EQ(0, KeyNameToCode("%"));
    EXPECT_EQ(0, KeyNameToCode(nullptr));
}

// The order of the list matters as well as its content, since the other tests pick axes by
// position. Several names occur twice, once for the keyboard or mouse and once for the joystick,
// and lookups by name combine them.
TEST_F(InputManagerTest, TheEighteenDefaultAxes)
{
    const struct
    {
        const char* name;
        // 0 is a button axis, 1 a mouse axis and 2 a joystick axis.
        int32_t type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        float gravity, dead, sensitivity;
        int32_t axis;
        bool snap, invert;
    } expected[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, 0, true, false},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, 0, true, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, 0, false, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, 0, false, false},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, 0, false, false},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, 0, false, false},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, 0, false, false},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, 1, false, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, 2, false, false},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, 0, false, false},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, 1, false, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, 0, false, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, 0, false, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, 0, false, false},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, 0, false, false},
        {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, 0, false, false},
        {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, 0, false, false},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, 0, false, false},
    };
    ASSERT_EQ(std::size(expected), m_Input->GetAxes().size());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const InputAxis& a = Axis(i);
        const auto& e = expected[i];
        EXPECT_STREQ(e.name, a.GetName().c_str());
        // The hash is kept next to the name and must agree with it.
        EXPECT_EQ(FNV1a32(e.name), a.GetNameHash());
        EXPECT_EQ(e.type, a.type);
        // Buttons are stored as codes and compared by name here; an unbound one has code 0, whose
        // name is the empty string.
        EXPECT_STREQ(e.positive, KeyCodeToName(a.positiveButton));
        EXPECT_STREQ(e.negative, KeyCodeToName(a.negativeButton));
        EXPECT_STREQ(e.altPositive, KeyCodeToName(a.altPositiveButton));
        EXPECT_STREQ(e.altNegative, KeyCodeToName(a.altNegativeButton));
        EXPECT_EQ(e.gravity, a.gravity);
        EXPECT_EQ(e.dead, a.dead);
        EXPECT_EQ(e.sensitivity, a.sensitivity);
        EXPECT_EQ(e.axis, a.axis);
        // Joystick number 0 selects the combined list that every joystick feeds.
        EXPECT_EQ(0, a.joyNum);
        EXPECT_EQ(e.snap, a.snap);
        EXPECT_EQ(e.invert, a.invert);
        EXPECT_EQ("", a.descriptiveName);
    }
    EXPECT_TRUE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(m_Input->GetShouldQuit());
    EXPECT_FALSE(m_Input->GetResetRequest());
    EXPECT_TRUE(IsTouchSupported());

    // Defaults again: the axes come back and a half-typed composition goes.
    m_Input->SetCompositionString(core::string("ka"));
    // The list is emptied first, so the full count afterwards can come only from Reset.
    m_Input->GetAxes().clear();
    m_Input->Reset();
    EXPECT_EQ(std::size(expected), m_Input->GetAxes().size());
    EXPECT_EQ("", m_Input->GetCompositionString());
}

// With sensitivity and gravity both 3 and a delta of 0.1 the value moves by 0.3 a frame: 0.3, 0.6,
// 0.9, then 1.2 limited to 1. The raw value jumps at once in both directions.
TEST_F(InputManagerTest, AHeldButtonRampsUpBySensitivityAndFallsBackByGravity)
{
    const int32_t right = KeyNameToCode("right");
    m_Input->SetKeyState(right, true);
    for (float expected : {0.3f, 0.6f, 0.9f, 1.0f, 1.0f})
    {
        Frame(0.1);
        EXPECT_NEAR(expected, m_Input->GetAxis("Horizontal"), 1e-5f);
        EXPECT_EQ(1.0f, m_Input->GetAxisRaw("Horizontal"));
        EndFrame();
    }
    m_Input->SetKeyState(right, false);
    // The fourth step would go from 0.1 to -0.2; the fall has to stop at 0 and not swing to the
    // other side.
    for (float expected : {0.7f, 0.4f, 0.1f, 0.0f, 0.0f})
    {
        Frame(0.1);
        EXPECT_NEAR(expected, m_Input->GetAxis("Horizontal"), 1e-5f);
        EXPECT_EQ(0.0f, m_Input->GetAxisRaw("Horizontal"));
        EndFrame();
    }
    EXPECT_EQ(0.0f, Axis(0).value); // landed exactly on 0
}

TEST_F(InputManagerTest, SnapDropsToZeroWhenTheOppositeDirectionIsPressed)
{
    // "d" is the alternative positive button of "Horizontal", so two frames bring the value to
    // 0.6.
    m_Input->SetKeyState(KeyNameToCode("d"), true);
    Frame(0.1);
    EndFrame();
    Frame(0.1);
    EXPECT_NEAR(0.6f, Axis(0).value, 1e-5f);
    EndFrame();
    m_Input->SetKeyState(KeyNameToCode("d"), false);
    m_Input->SetKeyState(KeyNameToCode("left"), true);
    Frame(0.1);
    // Without snap this frame would only step down from 0.6 to 0.3. With it the value is exactly
    // 0, and the move to the left starts in the next frame.
    EXPECT_EQ(0.0f, Axis(0).value);
    EXPECT_EQ(-1.0f, Axis(0).rawValue);
    EndFrame();
    Frame(0.1);
    EXPECT_NEAR(-0.3f, Axis(0).value, 1e-5f);
    // Both directions held: the value stays.
    m_Input->SetKeyState(KeyNameToCode("right"), true);
    Frame(0.1);
    EXPECT_NEAR(-0.3f, Axis(0).value, 1e-5f);
    // The two directions cancel to a raw 0, yet the value does not fall back by gravity as it does
    // when no button is held.
    EXPECT_EQ(0.0f, Axis(0).rawValue);
}

// Beyond the dead zone the rest of the range is stretched to reach 1: the value is (|raw| - 0.19)
// / 0.81 with the sign of the raw input. 0.595 gives 0.405 / 0.81 = 0.5, 0.19 itself still gives
// 0, and 1.5 is limited to 1.
TEST_F(InputManagerTest, JoystickAxesWithDeadZoneSensitivityAndInvert)
{
    const struct
    {
        float raw;
        float horizontal;
    } cases[] = {{0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {0.19f, 0.0f}, {1.5f, 1.0f}, {-2.0f, -1.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        m_Input->SetJoystickAxisValue(3, 0, c.raw); // joystick 3 feeds list 0
        Frame(0.1);
        EXPECT_NEAR(c.horizontal, Axis(9).value, 1e-6f);
        // The raw value keeps the input as it came, with neither dead zone nor limit, so 1.5 stays
        // 1.5.
        EXPECT_EQ(c.raw, Axis(9).rawValue);
        EXPECT_EQ(c.raw, m_Input->GetJoystickAxisValue(0, 0));
    }
    // The joystick "Vertical" is inverted.
    m_Input->SetJoystickAxisValue(3, 0, 0.0f);
    m_Input->SetJoystickAxisValue(1, 1, 0.5f);
    Frame(0.1);
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, Axis(10).value, 1e-6f);
    // Inversion applies to the raw value too, but the dead zone does not: -0.5 here against about
    // -0.383 for the value.
    EXPECT_EQ(-0.5f, Axis(10).rawValue);
    // The larger magnitude of the button axis and the joystick axis of the name wins.
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, m_Input->GetAxis("Vertical"), 1e-6f);
    // For a joystick axis the raw query gives the value after the dead zone, not the -0.5 held in
    // rawValue.
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, m_Input->GetAxisRaw("Vertical"), 1e-6f);
    // The combined list takes the largest magnitude over the joysticks.
    m_Input->SetJoystickAxisValue(2, 1, -0.7f);
    Frame(0.1);
    // -0.7 from joystick 2 beats 0.5 from joystick 1 by magnitude and keeps its sign.
    EXPECT_EQ(-0.7f, m_Input->GetJoystickAxisValue(0, 1));
}

// Mouse axes are the delta times the sensitivity, without the frame time: 4 * 0.1 = 0.4 and -2 *
// 0.1 = -0.2. The wheel axis takes the vertical scroll, 3 * 0.1 = 0.3.
TEST_F(InputManagerTest, MouseAxesFollowTheDeltas)
{
    m_Input->SetMouseDelta(Vector2f(4.0f, -2.0f));
    m_Input->SetScrollDelta(Vector2f(1.0f, 3.0f));
    Frame(0.1);
    EXPECT_NEAR(0.4f, m_Input->GetAxis("Mouse X"), 1e-6f);
    EXPECT_NEAR(-0.2f, m_Input->GetAxis("Mouse Y"), 1e-6f);
    EXPECT_NEAR(0.3f, m_Input->GetAxis("Mouse ScrollWheel"), 1e-6f);
    // The stored raw value is the delta before the sensitivity is applied.
    EXPECT_EQ(4.0f, Axis(6).rawValue);
    // Mouse axis 3 is the horizontal scroll; every other number beyond 1 the vertical one.
    const struct
    {
        const char* name;
        int32_t axis;
        float value;
    } scrolls[] = {{"Scroll X", 3, 1.0f}, {"Scroll Y", 2, 3.0f}, {"Scroll Other", 7, 3.0f}};
    for (const auto& row : scrolls)
    {
        InputAxis axis(row.name);
        axis.type = InputAxis::kMouseMovement;
        axis.axis = row.axis;
        axis.sensitivity = 2.0f;
        m_Input->GetAxes().push_back(axis);
    }
    // Evaluates the added axes within the same frame; the deltas are still there because the frame
    // has not been ended.
    m_Input->Update();
    for (const auto& row : scrolls)
    {
        EXPECT_EQ(2.0f * row.value, m_Input->GetAxis(row.name)) << row.name;
        // For mouse axes the raw query includes the sensitivity as well, so with a factor of 2
        // both queries give 2, 6 and 6.
        EXPECT_EQ(2.0f * row.value, m_Input->GetAxisRaw(row.name)) << row.name;
    }
    EndFrame();
    EXPECT_EQ(Vector2f(), m_Input->GetMouseDelta());
    EXPECT_EQ(Vector2f(), m_Input->GetScrollDelta());
}

// A tap shorter than a frame must not get lost. The key itself is up again, so GetKey is false,
// but the button reads as held for the one frame that saw the press, together with both its down
// and up marks.
TEST_F(InputManagerTest, AKeyPressedAndReleasedBetweenFramesIsButtonDownAndUp)
{
    const int32_t space = KeyNameToCode("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    Frame(0.1);
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    // "Submit" uses space too, on its second axis.
    EXPECT_TRUE(m_Input->GetButtonDown("Submit"));
    EndFrame();
    Frame(0.1);
    EXPECT_FALSE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_FALSE(m_Input->GetButtonUp("Jump"));
    // An unknown name gives false or 0 and is not an error.
    EXPECT_FALSE(m_Input->GetButton("No Such Axis"));
    EXPECT_EQ(0.0f, m_Input->GetAxis("No Such Axis"));

    // Holding: pressed once, held until released.
    m_Input->SetKeyState(space, true);
    // No Update has run since the key went down, so buttons are read from the key state directly
    // and not from evaluated axes.
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EndFrame();
    // A second press report for a key that is already down, as from key repeat, must not count as
    // a new press.
    m_Input->SetKeyState(space, true);
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
}

TEST_F(InputManagerTest, OutOfRangeKeysAndJoysticksAreIgnored)
{
    // Valid codes run from 1 to 669. Code 0 has to be refused as well, because unbound buttons
    // carry it and would all read as held.
    for (int32_t code : {0, -1, 670, 1 << 30})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code));
        EXPECT_FALSE(m_Input->GetKeyDown(code));
    }
    // Unbound buttons (code 0) never read as held.
    Frame(0.1);
    EXPECT_FALSE(m_Input->GetButton("Jump"));
    // Joysticks run from 0 to 16 and axes from 0 to 27. Each pair breaks at least one limit;
    // writing it does nothing and reading it gives 0.
    for (auto [joystick, axis] : {std::pair{-1, 0}, {17, 0}, {0, -1}, {0, 28}, {16, 28}})
    {
        m_Input->SetJoystickAxisValue(joystick, axis, 0.9f);
        EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(joystick, axis));
    }
    // The last valid pair, which shows that the limits do not cut off one too many.
    m_Input->SetJoystickAxisValue(16, 27, 0.9f);
    EXPECT_EQ(0.9f, m_Input->GetJoystickAxisValue(16, 27));
}

TEST_F(InputManagerTest, ResetInputAxesClearsEverything)
{
    m_Input->SetKeyState(KeyNameToCode("right"), true);
    m_Input->SetJoystickAxisValue(1, 0, 0.8f);
    m_Input->SetMouseDelta(Vector2f(1, 1));
    Frame(0.1);
    m_Input->CheckConsistency(); // the consistency slot clears all input
    // No Update runs in between, so the clearing must reach the evaluated axis values and not just
    // the state they are computed from.
    EXPECT_EQ(0.0f, m_Input->GetAxis("Horizontal"));
    EXPECT_FALSE(m_Input->GetKey(KeyNameToCode("right")));
    EXPECT_FALSE(m_Input->GetKeyDown(KeyNameToCode("right")));
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(1, 0));
    EXPECT_EQ(Vector2f(), m_Input->GetMouseDelta());
    // The stale entry shows that the call replaces the list's content instead of adding to it.
    std::vector<core::string> names{core::string("stale")};
    m_Input->GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
}

// Keys are held as codes in memory but stored by name, so stored data does not depend on the
// numbers in the key table. The test checks the layout first, then the bytes, then the values read
// back.
TEST_F(InputManagerTest, StoredAxesNameTheirKeys)
{
    dynamic_array<InputAxis>& axes = m_Input->GetAxes();
    axes.clear();
    InputAxis axis("Turn");
    axis.descriptiveName = "left/right";
    axis.positiveButton = KeyNameToCode("joystick 2 button 3");
    axis.negativeButton = KeyNameToCode("[+]");
    axis.type = InputAxis::kJoystickAxis;
    axis.axis = 5;
    axis.joyNum = 2;
    axis.snap = true;
    axes.push_back(axis);

    ManagerView<InputManager> view{m_Input};
    TypeTree tree;
    GenerateTypeTree(view, tree);
    const std::vector<std::string> tree0 = FlattenTree(tree);
    // Each line starts with the depth of the node in the tree.
    const std::vector<std::string> expectedStart = {"0 InputManager Base", "1 vector m_Axes", "2 Array Array", "3 int size",
                                                    "3 InputAxis data", "4 string m_Name"};
    // Guards the copy of the first six lines below against a shorter tree.
    ASSERT_GE(tree0.size(), expectedStart.size());
    EXPECT_EQ(expectedStart, std::vector<std::string>(tree0.begin(), tree0.begin() + 6));
    std::vector<std::string> fields;
    // Depth 4 holds the fields of one axis; the inner nodes of its strings lie deeper and are
    // passed over.
    for (const std::string& line : tree0)
        if (line.rfind("4 ", 0) == 0)
            fields.push_back(line);
    // The four buttons are strings and the name hash is absent. The order of the fields is part of
    // the stored format.
    const std::vector<std::string> expectedFields = {
        "4 string m_Name", "4 string descriptiveName", "4 string descriptiveNegativeName",
        "4 string negativeButton", "4 string positiveButton", "4 string altNegativeButton",
        "4 string altPositiveButton", "4 float gravity", "4 float dead", "4 float sensitivity", "4 bool snap",
        "4 bool invert A", "4 int type", "4 int axis", "4 int joyNum"};
    EXPECT_EQ(expectedFields, fields);
    EXPECT_EQ(2, tree.m_Nodes[0].m_Version);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("joystick 2 button 3"));
    EXPECT_NE(std::string::npos, text.find("[+]"));

    InputManager* copy = MakePlayerObject<InputManager>();
    ManagerView<InputManager> copyView{copy};
    ASSERT_TRUE(ReadFromBytes(copyView, bytes));
    ASSERT_EQ(1u, copy->GetAxes().size());
    const InputAxis& read = copy->GetAxes()[0];
    EXPECT_STREQ("Turn", read.GetName().c_str());
    // The hash is not stored, so the read has to compute it again from the name.
    EXPECT_EQ(FNV1a32("Turn"), read.GetNameHash());
    EXPECT_EQ("left/right", read.descriptiveName);
    EXPECT_EQ(KeyNameToCode("joystick 2 button 3"), read.positiveButton);
    EXPECT_EQ(270, read.negativeButton);
    EXPECT_EQ(2, read.type);
    EXPECT_EQ(5, read.axis);
    EXPECT_EQ(2, read.joyNum);
    EXPECT_TRUE(read.snap);
    EXPECT_FALSE(read.invert);
    DestroySingleObject(copy);
}

TEST_F(InputManagerTest, JoinsTheConformanceHarness)
{
    ManagerSample<InputManager> sample;
    // Two fields are moved off their defaults, so that the harness does not work on default axes
    // alone.
    sample.manager->GetAxes()[0].descriptiveNegativeName = "back";
    sample.manager->GetAxes()[3].invert = true;
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}

// Version 1 data is read through its own type tree, and the read appends two "Submit" axes and one
// "Cancel": one stored axis becomes four.
TEST_F(InputManagerTest, Version1DataGainsSubmitAndCancel)
{
    InputManagerVersion1 old;
    old.axes.push_back(m_Input->GetAxes()[0]); // "Horizontal" only
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));

    InputManager* read = MakePlayerObject<InputManager>();
    ManagerView<InputManager> view{read};
    ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
    ASSERT_EQ(4u, read->GetAxes().size());
    const char* names[] = {"Horizontal", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(names[i], read->GetAxes()[i].GetName().c_str());
    EXPECT_EQ(KeyNameToCode("right"), read->GetAxes()[0].positiveButton);
    EXPECT_EQ(KeyNameToCode("escape"), read->GetAxes()[3].positiveButton);

    // Version-2 data keeps exactly its axes.
    ManagerSample<InputManager> current;
    // One axis is left, without "Submit" or "Cancel". The count must stay 1, so the additions
    // depend on the stored version and not on which axes are absent. The target still holds four
    // axes from the read above, and they must be replaced.
    current.manager->GetAxes().resize(1);
    TypeTree currentTree;
    GenerateTypeTree(current, currentTree);
    std::vector<uint8_t> currentBytes;
    ASSERT_TRUE(WriteToBytes(current, currentBytes));
    ASSERT_TRUE(ReadFromBytesConverting(view, currentTree, currentBytes));
    EXPECT_EQ(1u, read->GetAxes().size());
    DestroySingleObject(read);
}

// Damaged data must make the read return false.
TEST_F(InputManagerTest, CorruptStoredDataFailsCleanly)
{
    ManagerSample<InputManager> sample;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    LogCapture log;
    // The cuts range from 2 bytes, which ends inside the four-byte axis count, to a single missing
    // byte at the very end.
    for (size_t cut : {size_t(2), size_t(9), bytes.size() / 2, bytes.size() - 1})
    {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        // A new manager for each cut, so nothing left by one failed read can affect the next.
        InputManager* read = MakePlayerObject<InputManager>();
        ManagerView<InputManager> view{read};
        EXPECT_FALSE(ReadFromBytes(view, truncated));
        DestroySingleObject(read);
    }
    // A count far beyond the data.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F};
    InputManager* read = MakePlayerObject<InputManager>();
    ManagerView<InputManager> view{read};
    EXPECT_FALSE(ReadFromBytes(view, huge));
    DestroySingleObject(read);
}
