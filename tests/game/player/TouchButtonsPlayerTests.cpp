// The touch buttons end to end (tests/game/data/touch_buttons.json): an orthographic touch
// camera showing 100 pixels a unit on the 1334 x 750 screen, the paired buttons "TouchTarget"
// (A) and "ButtonB" (B) and the held target "Held" (H), 160 pixels wide around the pixels
// (367, 375), (667, 375) and (967, 375), with animators of the states "FirstPressed" and
// "FirstReleased" (A), "SecondPressed" and "SecondReleased" (B), "Pressed" and "Released" (H);
// a swipe picker; a bridge feeding A, B and H to the kit controller "Touch", which the kit
// probe makes ready in its Awake.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
class TouchButtonsPlayer : public GamePlayerTest
{
};

// The CRC-32 name hash of a state.
int64_t StateHash(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = name; *c != '\0'; ++c)
    {
        crc ^= uint8_t(*c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return int32_t(~crc);
}

struct Buttons
{
    bool a = false, b = false, h = false;
    int64_t aState = 0, bState = 0, hState = 0;
    bool kitRead = false;
    bool kit[3] = {false, false, false};
};

bool Flag(const rapidjson::Document& frame, const char* object, const char* member)
{
    const rapidjson::Value* value = TracedMember(frame, object, member);
    return value != nullptr && value->IsBool() && value->GetBool();
}

int64_t State(const rapidjson::Document& frame, const char* object)
{
    const rapidjson::Value* value = TracedMember(frame, object, "state");
    return value != nullptr && value->IsInt64() ? value->GetInt64() : -1;
}

Buttons At(const rapidjson::Document& frame)
{
    Buttons s;
    s.a = Flag(frame, "TouchTarget", "pressed");
    s.b = Flag(frame, "ButtonB", "pressed");
    s.h = Flag(frame, "Held", "held");
    s.aState = State(frame, "TouchTarget");
    s.bState = State(frame, "ButtonB");
    s.hState = State(frame, "Held");
    if (frame.HasMember("inputKit") && frame["inputKit"].HasMember("Touch") && frame["inputKit"]["Touch"].IsArray() &&
        frame["inputKit"]["Touch"].Size() == 3)
    {
        s.kitRead = true;
        for (rapidjson::SizeType i = 0; i < 3; ++i)
            s.kit[i] = frame["inputKit"]["Touch"][i].GetBool();
    }
    return s;
}
} // namespace

TEST_F(TouchButtonsPlayer, RestsPressSlidesSwapSwipesReleaseAndTheKitFollows)
{
    WriteFile("input.json", R"({"events": [
        {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 367, "y": 375}},
        {"frame": 6, "touch": {"id": 0, "phase": "moved", "x": 372, "y": 375}},
        {"frame": 7, "touch": {"id": 0, "phase": "moved", "x": 377, "y": 375}},
        {"frame": 8, "touch": {"id": 0, "phase": "ended", "x": 377, "y": 375}},
        {"frame": 20, "touch": {"id": 0, "phase": "began", "x": 367, "y": 375}},
        {"frame": 30, "touch": {"id": 0, "phase": "moved", "x": 667, "y": 375}},
        {"frame": 36, "touch": {"id": 0, "phase": "ended", "x": 667, "y": 375}},
        {"frame": 40, "touch": {"id": 0, "phase": "began", "x": 367, "y": 375}},
        {"frame": 45, "touch": {"id": 0, "phase": "moved", "x": 427, "y": 375}},
        {"frame": 46, "touch": {"id": 0, "phase": "ended", "x": 427, "y": 375}},
        {"frame": 50, "touch": {"id": 1, "phase": "began", "x": 367, "y": 330}},
        {"frame": 55, "touch": {"id": 1, "phase": "moved", "x": 367, "y": 390}},
        {"frame": 56, "touch": {"id": 1, "phase": "ended", "x": 367, "y": 390}},
        {"frame": 70, "touch": {"id": 0, "phase": "began", "x": 967, "y": 375}},
        {"frame": 71, "touch": {"id": 0, "phase": "ended", "x": 967, "y": 375}},
        {"frame": 80, "touch": {"id": 0, "phase": "began", "x": 967, "y": 375}},
        {"frame": 95, "touch": {"id": 0, "phase": "ended", "x": 967, "y": 375}}]})");
    const TracedRun r = BuildAndRun("touch_buttons.json", 120, "TouchTarget,ButtonB,Held", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 120u);
    std::vector<Buttons> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(At(frame));
    const int64_t aPressed = StateHash("FirstPressed");
    const int64_t aReleased = StateHash("FirstReleased");
    const int64_t bPressed = StateHash("SecondPressed");
    const int64_t bReleased = StateHash("SecondReleased");
    const int64_t released = StateHash("Released");

    struct Expect
    {
        const char* what;
        int first, last;  // frames
        bool a, b, h;
        int64_t aState, bState, hState;
    };
    const Expect expects[] = {
        {"at rest, released", 1, 4, false, false, false, aReleased, bReleased, released},
        {"landing on A and moving presses nothing", 5, 19, false, false, false, aReleased, bReleased, released},
        {"the touch began on A: not pressed yet", 20, 20, false, false, false, aReleased, bReleased, released},
        {"resting on A presses it; B stays released", 21, 30, true, false, false, aPressed, bReleased, released},
        {"sliding to B and resting swaps them", 31, 35, false, true, false, aReleased, bPressed, released},
        {"ending on B releases it", 36, 39, false, false, false, aReleased, bReleased, released},
        {"resting on A again", 41, 44, true, false, false, aPressed, bReleased, released},
        {"a horizontal swipe of 60 over the pressed A releases it", 45, 49, false, false, false, aReleased, bReleased, released},
        {"resting on A with the second finger", 51, 54, true, false, false, aPressed, bReleased, released},
        // The swipe picker ends every evaluation with the target's touch end, which releases
        // the button whatever the swipe's direction.
        {"a vertical swipe of 60 ends with the picker's touch end", 55, 69, false, false, false, aReleased, bReleased, released},
        {"a touch beginning on H holds it", 70, 70, false, false, true, aReleased, bReleased, released},
        {"the tap's end releases H", 71, 79, false, false, false, aReleased, bReleased, released},
        {"resting on H keeps it held, playing nothing new", 80, 94, false, false, true, aReleased, bReleased, released},
        {"ending on H releases it", 95, 120, false, false, false, aReleased, bReleased, released},
    };
    for (const Expect& e : expects)
        for (int f = e.first; f <= e.last; ++f)
        {
            const Buttons& s = at[size_t(f)];
            EXPECT_EQ(s.a, e.a) << e.what << ", frame " << f;
            EXPECT_EQ(s.b, e.b) << e.what << ", frame " << f;
            EXPECT_EQ(s.h, e.h) << e.what << ", frame " << f;
            EXPECT_EQ(s.aState, e.aState) << e.what << ", frame " << f;
            EXPECT_EQ(s.bState, e.bState) << e.what << ", frame " << f;
            EXPECT_EQ(s.hState, e.hState) << e.what << ", frame " << f;
        }

    // The kit's controller holds the three flags of the same frame, or of the frame before
    // (the bridge may update before or after the buttons' pickers).
    for (int f = 2; f <= 120; ++f)
    {
        const Buttons& s = at[size_t(f)];
        const Buttons& before = at[size_t(f - 1)];
        ASSERT_TRUE(s.kitRead) << f;
        const bool same = s.kit[0] == s.a && s.kit[1] == s.b && s.kit[2] == s.h;
        const bool previous = s.kit[0] == before.a && s.kit[1] == before.b && s.kit[2] == before.h;
        EXPECT_TRUE(same || previous) << "frame " << f;
    }
}
} // namespace GameTests
