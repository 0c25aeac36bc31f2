// The engine-side platform glue: the display table's keys across list changes, its limits
// and activation, and the fixed-density screen-scale override.
#include <gtest/gtest.h>

#include <vector>

#include "apple/PropertyList.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/TouchPool.h"

namespace
{
// Keys in the order of the activator's calls, with repeats. SetUp empties it, so a test sees only
// its own activations.
std::vector<const void*> gActivated;
// Plays the shell's part when a display is activated. The sizes it writes show up in the record
// that GetDisplayRecord returns, which proves that activation happens before the record is handed
// out.
void RecordActivation(DisplayRecord& record)
{
    gActivated.push_back(record.key);
    record.renderingWidth = 640;
    record.renderingHeight = 480;
}

class DisplayTableTest : public testing::Test
{
protected:
    // The display table outlives a single test, so it is reset both before and after each one.
    void SetUp() override
    {
        ResetDisplayListForTests();
        SetDisplayActivator(&RecordActivation);
        gActivated.clear();
    }
    void TearDown() override { ResetDisplayListForTests(); }

    // Made-up, distinct addresses, such as 0x1010 for Key(1) and 0x1020 for Key(2). They serve
    // only for comparison and must never be dereferenced.
    static const void* Key(int n) { return reinterpret_cast<const void*>(uintptr_t(0x1000 + n * 0x10)); }
    static void SetList(std::vector<const void*> keys) { SetDisplayListFromShell(keys.data(), uint32_t(keys.size())); }
    // Gives null both for an empty entry and for an index outside the count. It asks for the
    // record, so it can also activate the display.
    static const void* KeyAt(int index)
    {
        DisplayRecord* record = GetDisplayRecord(index);
        return record != nullptr ? record->key : nullptr;
    }
};
} // namespace

TEST_F(DisplayTableTest, ReplacingDisplaysKeepsTheSurvivorAndReusesTheFreedEntry)
{
    const void* a = Key(1);
    const void* b = Key(2);
    const void* c = Key(3);
    SetList({a, b});
    EXPECT_EQ(2u, GetDisplayCount());
    // A's leaving empties entry 0, B keeps entry 1, and C fills the gap. An index thus goes on
    // meaning the same display for as long as that display is listed.
    SetList({b, c});
    EXPECT_EQ(2u, GetDisplayCount());
    EXPECT_EQ(c, KeyAt(0)) << "C takes A's entry";
    EXPECT_EQ(b, KeyAt(1)) << "B stays where it was";

    // Entry 1 is emptied but still counted, so code that walks up to the count must expect null
    // records.
    SetList({c});
    EXPECT_EQ(2u, GetDisplayCount()) << "the count only grows";
    EXPECT_EQ(nullptr, GetDisplayRecord(1)) << "an empty entry";
}

TEST_F(DisplayTableTest, ANinthDisplayIsDroppedAndIndicesOutsideTheCountAreNull)
{
    std::vector<const void*> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(Key(i + 1));
    // The table has eight entries. The first eight keys keep their order and the ninth is left out
    // without disturbing them.
    SetList(nine);
    EXPECT_EQ(8u, GetDisplayCount());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(nine[size_t(i)], KeyAt(i));
    EXPECT_EQ(nullptr, GetDisplayRecord(-1));
    EXPECT_EQ(nullptr, GetDisplayRecord(int32_t(GetDisplayCount())));
    // Being listed is not enough to be rendered: entry 1 is filled as well but answers false.
    EXPECT_TRUE(TolvaIsDisplayRendered(0));
    EXPECT_FALSE(TolvaIsDisplayRendered(1));
}

TEST_F(DisplayTableTest, ADisplayIsActivatedOnItsFirstRequestAndAgainAfterAReset)
{
    SetList({Key(1), Key(2)});
    DisplayRecord* record = GetDisplayRecord(1);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(640, record->renderingWidth);
    // A second request for the same display must not activate it again, so the list below holds
    // Key(2) once.
    GetDisplayRecord(1);
    EXPECT_EQ(std::vector<const void*>{Key(2)}, gActivated);
    // The reset goes by key, not by index.
    ResetDisplayActivation(Key(2));
    GetDisplayRecord(1);
    EXPECT_EQ(2u, gActivated.size());
    // A new list publishes every display's sizes again.
    SetList({Key(1), Key(2)});
    GetDisplayRecord(0);
    GetDisplayRecord(1);
    // Two activations from before plus one for each display of the new list make four, even though
    // the keys have not changed.
    EXPECT_EQ(4u, gActivated.size());

    // Set to 7 so that the zeros are known to have been written by the call.
    int32_t x = 7, y = 7;
    EXPECT_EQ(0, GetRelativeMouseDisplay(&x, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
}

TEST(PlatformGlue, FixedDensityScreenScaleOverride)
{
    // The override is target density * factor / screen density * native scale, so the first row
    // gives 326 / 401 * 3, about 2.44. In the third row the factor lowers the target to 163, which
    // makes the same 326 screen denser than the target: 163 / 326 * 2 = 1. The value -1 means no
    // override.
    const struct
    {
        int32_t mode;
        int32_t targetDensity;
        float factor;
        float screenDensity;
        double nativeScale;
        float expected;
    } cases[] = {
        {1, 326, 1.0f, 401.0f, 3.0, 326.0f / 401.0f * 3.0f},
        {1, 326, 1.0f, 326.0f, 3.0, -1.0f}, // not denser than the target
        {1, 326, 0.5f, 326.0f, 2.0, 163.0f / 326.0f * 2.0f},
        {0, 326, 1.0f, 401.0f, 3.0, -1.0f}, // not fixed density
        {1, 0, 1.0f, 401.0f, 3.0, -1.0f},   // no target
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, ScreenScaleOverride(c.mode, c.targetDensity, c.factor, c.screenDensity, c.nativeScale));
}

TEST(PlatformGlue, KeyCodesOfEmptyAndUnknownNamesAreZero)
{
    // Zero stands for "no key", which is why the next test requires its button code to be above
    // zero.
    EXPECT_EQ(0, TolvaKeyCodeForName(nullptr));
    EXPECT_EQ(0, TolvaKeyCodeForName(""));
    EXPECT_EQ(0, TolvaKeyCodeForName("no such key"));
}

TEST(PlatformGlue, ControllerAndSensorInputFromTheShellReachesTheEngine)
{
    // The test makes and registers the input manager itself, and the glue calls below find it
    // through the manager slot.
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kInputManagerIndex, input);
    const int32_t button = TolvaKeyCodeForName("joystick 2 button 3");
    ASSERT_GT(button, 0);

    const struct
    {
        int32_t joystick;
        int32_t axis;
        float value;
    } axes[] = {{1, 0, 0.5f}, {2, 1, -1.0f}, {1, 15, 0.25f}};
    // The values are exact in binary floating point, so they can be compared without a tolerance.
    for (const auto& a : axes)
    {
        TolvaSetJoystickPosition(a.joystick, a.axis, a.value);
        EXPECT_EQ(a.value, input->GetJoystickAxisValue(a.joystick, a.axis)) << a.joystick << " " << a.axis;
    }
    // Joystick buttons share the key codes of the keyboard, so their state is read back with
    // GetKey.
    TolvaSetJoystickButton(button, true);
    EXPECT_TRUE(input->GetKey(button));
    TolvaSetJoystickButton(button, false);
    EXPECT_FALSE(input->GetKey(button));
    // The slot is emptied before the object is destroyed, otherwise it would keep pointing at a
    // dead manager.
    SetGameManagerByIndex(kInputManagerIndex, nullptr);
    DestroySingleObject(input);

    // Events are queued for the whole process, so leftovers would spoil the count of one below.
    ClearAccelerationEvents();
    TolvaQueueAcceleration(0.5f, -0.25f, -1.0f, 3.0);
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_FLOAT_EQ(0.5f, events[0].x);
    EXPECT_FLOAT_EQ(-0.25f, events[0].y);
    EXPECT_FLOAT_EQ(-1.0f, events[0].z);
    EXPECT_FLOAT_EQ(-1.0f, GetLastAcceleration().z);
    ClearAccelerationEvents();
}

TEST(PlatformGlue, HeaderDictionariesHoldEachFieldAsAString)
{
    PropertyList headers = NewMutableDictionary(2);
    SetDictionaryStringPair(headers, "Content-Type", "text/plain");
    SetDictionaryStringPair(headers, "X-Count", "1");
    SetDictionaryStringPair(headers, "X-Count", "2"); // a second value replaces the first
    ASSERT_TRUE(headers.Is(PropertyList::kDictionary));
    const PropertyList::Dictionary& fields = headers.AsDictionary();
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ("text/plain", fields.at("Content-Type").AsString());
    EXPECT_EQ("2", fields.at("X-Count").AsString());
}
