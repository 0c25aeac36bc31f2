// The sight charger on scenes built in this process: its sight along the player's layer, the
// charge, and the slide that its deceleration wears down, mirrored or not.
#include "EnemyTestWorld.h"

#include <algorithm>

#include "game/actors/SightCharger.h"

namespace GameTests
{
namespace
{
using Game::SightCharger;

// StatesOf is asked about these two states and the tests compare its answer with the same names,
// so a state renamed in the charger has to change here and in the expectations below.
const std::vector<const char*> kChargerStates = {"ChargerCharge", "ChargerStop"};

class SightChargerTest : public EnemyTest
{
protected:
    // The callback fills the scale and the numbers while the charger is being made, before its
    // Awake runs. That order matters: Awake turns a speed of 50 into -50 for a scale of exactly
    // -1, which the slide test reads straight after this call.
    Ref<SightCharger> NewCharger(float scaleX, float speed, float deceleration, bool watching)
    {
        Ref<SightCharger> charger = NewEnemy<SightCharger>("Charger", Vector3(0.0f, 0.0f, 0.0f), [&](SightCharger& c) {
            c.get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
            c.speed = speed;
            c.deceleration = deceleration;
            c.watching = watching;
            c.chargeSound = NewClip();
            c.stopSound = NewClip();
        });
        return charger;
    }
};
} // namespace

TEST_F(SightChargerTest, SeesOnlyThePlayerOnItsLayerWithin60AheadAt5Up)
{
    // The charger at the origin; a box's near face `face` ahead of it along its facing.
    const struct
    {
        const char* name;
        float scaleX;
        // Boxes are given by centre and size, so a near face is the centre plus half the width:
        // -67.5 + 8 = -59.5 is within the reach of 60, -68.5 + 8 = -60.5 is not. Upright it works
        // the same way: a centre at -4 has its top at 4, one at 12 its bottom at 4, one at 14 its
        // bottom at 6, against a ray at height 5.
        float centreX, centreY, width, height;
        bool onPlayerLayer, playerTag;
        bool seen;
    } cases[] = {
        {"face 59.5 ahead toward -x", 1.0f, -67.5f, 0.0f, 16.0f, 16.0f, true, true, true},
        {"face 60.5 ahead is out of reach", 1.0f, -68.5f, 0.0f, 16.0f, 16.0f, true, true, false},
        {"behind is not ahead", 1.0f, 30.0f, 0.0f, 16.0f, 16.0f, true, true, false},
        {"mirrored looks toward +x", -1.0f, 30.0f, 0.0f, 16.0f, 16.0f, true, true, true},
        {"any scale but 1 looks toward +x", 0.5f, 30.0f, 0.0f, 16.0f, 16.0f, true, true, true},
        {"top at 4 is under the ray at 5", 1.0f, -30.0f, -4.0f, 16.0f, 16.0f, true, true, false},
        {"bottom at 4 is crossed by the ray", 1.0f, -30.0f, 12.0f, 16.0f, 16.0f, true, true, true},
        {"bottom at 6 is above the ray", 1.0f, -30.0f, 14.0f, 16.0f, 16.0f, true, true, false},
        {"the player tag off its layer", 1.0f, -30.0f, 0.0f, 16.0f, 16.0f, false, true, false},
        {"on the layer without the player tag", 1.0f, -30.0f, 0.0f, 16.0f, 16.0f, true, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        // Cleared before the charger is made, so a state or a sound that its creation started
        // would also fail the cases that expect none.
        PlayedStates().clear();
        OneShots().clear();
        Ref<TolvaEngine::BoxCollider2D> box = NewBox("Seen", c.onPlayerLayer ? kPlayerLayer : kGroundLayer,
                                                     Vector3(c.centreX, c.centreY, 0.0f), Vector2(c.width, c.height));
        if (c.playerTag)
            box->get_gameObject()->set_tag(Str("Player"));
        // Ground between them blocks nothing: the ray looks at the player's layer only.
        NewGround(Vector3(c.centreX / 2.0f, 5.0f, 0.0f), Vector2(2.0f, 40.0f));
        Ref<SightCharger> charger = NewCharger(c.scaleX, 50.0f, 50.0f, true);
        const Vector3 before = Position(charger);
        // A single Update has to do all of it: take the sight, end the watch, set the tag, start
        // the charge state and play its sound.
        charger->Update();
        EXPECT_EQ(!charger->watching, c.seen);
        EXPECT_EQ(Text(charger->get_gameObject()->get_tag()), c.seen ? "Enemy" : "Untagged");
        EXPECT_EQ(StatesOf(charger, kChargerStates), c.seen ? std::vector<std::string>{"ChargerCharge"} : std::vector<std::string>{});
        EXPECT_EQ(VolumesOf(charger->chargeSound), c.seen ? std::vector<float>{0.5f} : std::vector<float>{});
        // The sight moves nothing in its frame.
        EXPECT_EQ(Position(charger).x, before.x);
    });
}

TEST_F(SightChargerTest, TheSlideWearsDownAndStopsOnce)
{
    const struct
    {
        const char* name;
        float scaleX;
        float speed, deceleration;
        // The speed after Awake, the frames that moved and where the slide ended.
        float speedAtStart;
        // The mirrored charger stops on the test "above 1", not "below 1". With a scale of 0.5 the
        // speed stays at +50, which is above 1 already, so the first Update stops it and no frame
        // moves.
        int movedLow, movedHigh;
        // Each frame moves by the speed it began with and wears it down afterwards. Summing 50 -
        // 50k/60 for k = 0 to 58 and dividing by 60 gives 25.40, the middle of the range; wearing
        // the speed down first would give about 24.58 and miss it.
        float endLow, endHigh;
        bool stopSound;
    } cases[] = {
        // 50 - 50 t < 1 from t = 0.98: 59 frames of 1/60 s, a little over 25 toward -x.
        {"unmirrored: toward -x until the speed falls below 1", 1.0f, 50.0f, 50.0f, 50.0f, 59, 59, -25.45f, -25.35f, true},
        // -50 + 50 t > 1 from t = 1.02: 62 frames, out past 25 and a little back.
        {"mirrored: toward +x, past 0 and back until above 1", -1.0f, 50.0f, 50.0f, -50.0f, 62, 62, 25.35f, 25.45f, false},
        {"another scale is treated as mirrored, not negated", 0.5f, 50.0f, 50.0f, 50.0f, 0, 0, 0.0f, 0.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 1.0f / 60.0f;
        PlayedStates().clear();
        OneShots().clear();
        Ref<SightCharger> charger = NewCharger(c.scaleX, c.speed, c.deceleration, false);
        EXPECT_EQ(charger->speed, c.speedAtStart);
        // A sliding frame wears the speed down; once stopped, nothing changes.
        int moved = 0;
        float highest = 0.0f;
        // 120 frames are about twice the longest slide of 62, so the frames left over show that a
        // stopped charger keeps its place, its speed and its single stop state.
        for (int frame = 0; frame < 120; ++frame)
        {
            const float speed = charger->speed;
            charger->Update();
            highest = std::max(highest, Position(charger).x);
            if (charger->speed != speed)
            {
                // The count equals the frame's index only while each earlier frame slid too, so a
                // pause in the middle of the slide fails here.
                EXPECT_EQ(moved, frame) << "the slide goes on in every frame until it stops";
                ++moved;
            }
        }
        if (c.scaleX == -1.0f)
        {
            // The last mirrored frame runs at about +0.83 and carries the charger back by 0.83 /
            // 60 = 0.014, just over the 0.01 asked for.
            EXPECT_GT(highest, Position(charger).x + 0.01f) << "it drifted back";
        }
        EXPECT_GE(moved, c.movedLow);
        EXPECT_LE(moved, c.movedHigh);
        EXPECT_GE(Position(charger).x, c.endLow);
        EXPECT_LE(Position(charger).x, c.endHigh);
        EXPECT_TRUE(charger->stopped);
        EXPECT_EQ(StatesOf(charger, kChargerStates), std::vector<std::string>{"ChargerStop"});
        EXPECT_EQ(VolumesOf(charger->stopSound), c.stopSound ? std::vector<float>{0.5f} : std::vector<float>{});
    });
}

TEST_F(SightChargerTest, TheUnmirroredSlideEndsAtTheFirstSpeedBelowOne)
{
    Ref<SightCharger> charger = NewCharger(1.0f, 50.0f, 50.0f, false);
    TestTime::Delta() = 1.0f / 60.0f;
    float slid = 0.0f;
    // There is no frame limit: the loop ends because the deceleration is above 0 and brings the
    // speed below 1.
    while (!charger->stopped)
    {
        // Update judges the speed it finds, before wearing it down, so the value from before the
        // call is the one to hold against the limit of 1.
        const float speedBefore = charger->speed;
        charger->Update();
        if (!charger->stopped)
        {
            EXPECT_GE(speedBefore, 1.0f);
            slid += TestTime::Delta();
        }
        else
            EXPECT_LT(speedBefore, 1.0f);
    }
    // The 59 sliding frames add up to 59 / 60 = 0.983 s, between the two bounds.
    EXPECT_LT(slid, 1.0f);
    EXPECT_GT(slid, 0.97f);
}

TEST_F(SightChargerTest, EventSoundsPlayOnlyWhileSeen)
{
    Ref<SightCharger> charger = NewCharger(1.0f, 0.0f, 0.0f, false);
    Ref<TolvaEngine::AudioClip> clips[] = {NewClip(), NewClip(), NewClip(), NewClip(), NewClip()};
    charger->eventSound1 = clips[0];
    charger->eventSound2 = clips[1];
    charger->eventSound3 = clips[2];
    charger->eventSound4 = clips[3];
    charger->eventSound5 = clips[4];
    // The handlers stand in the order of the clips above: entry i must play clips[i], or the loop
    // blames the wrong one.
    void (SightCharger::*events[])() = {&SightCharger::PlayEventSound1, &SightCharger::PlayEventSound2, &SightCharger::PlayEventSound3,
                                        &SightCharger::PlayEventSound4, &SightCharger::PlayEventSound5};
    // A charger starts unseen, and each round ends by hiding it again, so each handler is tried
    // first unseen and then seen.
    for (int i = 0; i < 5; ++i)
    {
        ((*charger).*events[i])();
        EXPECT_TRUE(VolumesOf(clips[i]).empty()) << i;
        charger->OnBecameVisible();
        ((*charger).*events[i])();
        EXPECT_EQ(VolumesOf(clips[i]), std::vector<float>{0.5f}) << i;
        charger->OnBecameInvisible();
    }
    // Five in total: no handler played a neighbour's clip as well as its own.
    EXPECT_EQ(OneShots().size(), 5u);
}
} // namespace GameTests
