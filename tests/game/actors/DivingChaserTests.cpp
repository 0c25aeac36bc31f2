// The diving chaser on scenes built in this process: the dive's trigger under it, the perch it
// leaves, the turn to the chase at the player's height plus 10, and the chase.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/DivingChaser.h"

namespace GameTests
{
namespace
{
using Game::DivingChaser;

// The states that StatesOf can name for the diver. One that is not listed comes back as "?".
const std::vector<const char*> kDiverStates = {"DiverDive", "DiverChase", "DiverExtra"};

class DivingChaserTest : public EnemyTest
{
protected:
    // A seen diver at (0, 100) with scale x 1, the player box at the position.
    Ref<DivingChaser> NewDiver(Vector3 player, const std::function<void(DivingChaser&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(2.0f, 2.0f));
        // The dive clones this prefab before anything else, so a diver without it cannot dive. The
        // setUp callback runs after the assignment and can take it away again.
        Ref<TolvaEngine::GameObject> perch = NewPrefab("Perch");
        Ref<DivingChaser> diver = NewEnemy<DivingChaser>("Diver", Vector3(0.0f, 100.0f, 0.0f), [&](DivingChaser& d) {
            d.perchPrefab = perch;
            d.diveSound = NewClip();
            d.accentSound = NewClip();
            if (setUp)
                setUp(d);
        });
        // Start is called by hand, as no frame is ended here. Being seen comes next, because an
        // unseen diver neither watches for the player nor plays its sounds.
        diver->Start();
        diver->OnBecameVisible();
        return diver;
    }
    static std::vector<std::string> States(const Ref<DivingChaser>& diver) { return StatesOf(diver, kDiverStates); }
    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

TEST_F(DivingChaserTest, ThePlayerUnderItWithin60TriggersTheDive)
{
    const struct
    {
        const char* name;
        float playerX, playerY, scaleX;
        bool visible;
        // Both limits are inclusive: a player level with the diver counts as under it, and 60
        // aside is still in reach.
        bool dives;
        // It turns only from exactly 1 with the player to the right, or exactly -1 with the player
        // to the left. In the other cases the scale stays, also at 0.5, where the player is to the
        // right.
        float scaleAfter;
    } cases[] = {
        {"60 to the right, level", 60.0f, 100.0f, 1.0f, true, true, -1.0f},
        {"60 to the left, level", -60.0f, 100.0f, 1.0f, true, true, 1.0f},
        {"mirrored, player to the left turns", -30.0f, 0.0f, -1.0f, true, true, 1.0f},
        {"straight below turns nothing", 0.0f, 0.0f, 1.0f, true, true, 1.0f},
        {"straight below, mirrored", 0.0f, 0.0f, -1.0f, true, true, -1.0f},
        {"another scale never turns", 30.0f, 0.0f, 0.5f, true, true, 0.5f},
        {"0.1 above is not under it", 0.0f, 100.1f, 1.0f, true, false, 1.0f},
        {"60.5 aside is out of reach", 60.5f, 0.0f, 1.0f, true, false, 1.0f},
        {"-60.5 aside is out of reach", -60.5f, 0.0f, 1.0f, true, false, 1.0f},
        {"unseen, it waits", 0.0f, 0.0f, 1.0f, false, false, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        OneShots().clear();
        // At 50 a second a moving frame would bring the diver down to 99, so the last check of the
        // case can tell whether the dive frame moved it.
        Ref<DivingChaser> diver = NewDiver(Vector3(c.playerX, c.playerY, 0.0f), [&](DivingChaser& d) { d.diveSpeed = 50.0f; });
        SetScaleX(diver, c.scaleX);
        if (!c.visible)
            diver->OnBecameInvisible();
        diver->Update();
        EXPECT_EQ(diver->diving, c.dives);
        EXPECT_EQ(Clones("Perch"), c.dives ? 1 : 0);
        EXPECT_EQ(States(diver), c.dives ? std::vector<std::string>{"DiverDive"} : std::vector<std::string>{});
        EXPECT_EQ(ScaleXOf(diver), c.scaleAfter);
        if (c.dives)
        {
            // Asserted, not just expected, because the entries are read by index below. The dive
            // sound comes first at full volume and the accent second at a quarter.
            ASSERT_EQ(OneShots().size(), 2u);
            EXPECT_EQ(OneShots()[0].clip, diver->diveSound.Object());
            EXPECT_EQ(OneShots()[0].volumeScale, 1.0f);
            EXPECT_EQ(OneShots()[1].clip, diver->accentSound.Object());
            EXPECT_EQ(OneShots()[1].volumeScale, 0.25f);
            Ref<TolvaEngine::GameObject> perch = CloneObjects("Perch").front();
            EXPECT_EQ(Position(perch->get_transform()).x, 0.0f);
            // The perch is left 18 above the diver's own height of 100.
            EXPECT_EQ(Position(perch->get_transform()).y, 118.0f);
            // A half turn about z has a z component of 1 or -1, as both signs mean the same
            // rotation, so only the size is compared.
            EXPECT_NEAR(std::fabs(perch->get_transform()->get_rotation().z), 1.0f, 1e-6f) << "turned upside down";
        }
        else
        {
            EXPECT_TRUE(OneShots().empty());
        }
        // The dive frame moves nothing yet.
        EXPECT_EQ(Position(diver).y, 100.0f);
    });
}

TEST_F(DivingChaserTest, TheDiveTurnsToTheChaseAtThePlayersHeightPlus10Inclusive)
{
    // 2 down a frame (100 a second over 0.02 s), the player at y 0.
    const struct
    {
        float startY;
        int diveFrames;   // frames that only dive
        // The height is tested before the frame's move. From 16 the steps lead to 14, 12 and 10.
        // The fourth frame finds 10, which is not above 0 + 10, turns to the chase and still moves
        // down to 8. From 16.5 the fourth step ends at 8.5, so the fifth frame turns and ends at
        // 6.5.
        float turnedAt;   // where the chase state played, still moving down that frame
    } cases[] = {{16.0f, 3, 8.0f}, {16.5f, 4, 6.5f}, {10.0f, 0, 8.0f}, {11.0f, 1, 7.0f}};
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<DivingChaser> diver = NewDiver(Vector3(0.0f, 0.0f, 0.0f), [](DivingChaser& d) { d.diveSpeed = 100.0f; });
        diver->get_transform()->set_position(Vector3(0.0f, c.startY, 0.0f));
        // Starts the dive without a frame of movement, so the first Update below is the first step
        // down from startY.
        diver->TryDive();
        // Drops the DiverDive entry of the call above, so the list stays empty until the chase
        // state is played.
        PlayedStates().clear();
        for (int frame = 0; frame < c.diveFrames; ++frame)
        {
            diver->Update();
            EXPECT_TRUE(diver->diving) << c.startY << " frame " << frame;
            EXPECT_FALSE(diver->chasing) << c.startY << " frame " << frame;
        }
        EXPECT_TRUE(States(diver).empty()) << c.startY;
        diver->Update();
        EXPECT_TRUE(diver->chasing) << c.startY;
        EXPECT_FALSE(diver->diving) << c.startY;
        EXPECT_EQ(States(diver), std::vector<std::string>{"DiverChase"}) << c.startY;
        EXPECT_NEAR(Position(diver).y, c.turnedAt, 1e-4f) << c.startY;
    });
}

TEST_F(DivingChaserTest, TheChaseClosesOnThePlayersHeightAndMovesForward)
{
    const struct
    {
        const char* name;
        float scaleX;
        bool stopped;
        // One frame of 0.02 s gives 30 * 0.02 = 0.6 forward and 10 * 0.02 = 0.2 toward the
        // player's height. The chase aims at that height itself, without the 10 added for the
        // dive.
        float dx, dy;  // after one 0.02 s frame, from (0, 8) with the player at y 0
    } cases[] = {
        {"scale 1 moves toward -x", 1.0f, false, -0.6f, -0.2f},
        {"scale -1 moves toward +x", -1.0f, false, 0.6f, -0.2f},
        {"stopped holds still", 1.0f, true, 0.0f, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<DivingChaser> diver = NewDiver(Vector3(0.0f, 0.0f, 0.0f), [](DivingChaser& d) { d.forwardSpeed = 30.0f; });
        diver->get_transform()->set_position(Vector3(0.0f, 8.0f, 0.0f));
        SetScaleX(diver, c.scaleX);
        // The flag is set directly, so the chase is tested without a dive before it.
        diver->chasing = true;
        if (c.stopped)
            diver->StopChasing();
        diver->Update();
        EXPECT_NEAR(Position(diver).x, c.dx, 1e-5f);
        EXPECT_NEAR(Position(diver).y, 8.0f + c.dy, 1e-5f);
    });
    // Closing the height does not overshoot: 0.2 left of 10 a second, at most.
    Ref<DivingChaser> diver = NewDiver(Vector3(0.0f, 0.0f, 0.0f));
    // Only 0.1 is left while a frame could cover 0.2, so the diver has to land on exactly 0 and
    // not on -0.1.
    diver->get_transform()->set_position(Vector3(0.0f, 0.1f, 0.0f));
    diver->chasing = true;
    diver->Update();
    EXPECT_EQ(Position(diver).y, 0.0f);
}

TEST_F(DivingChaserTest, TryDiveOnlyStartsADiveFromWaiting)
{
    // Far out of the trigger's reach: the call dives all the same.
    Ref<DivingChaser> diver = NewDiver(Vector3(500.0f, 500.0f, 0.0f));
    diver->TryDive();
    EXPECT_TRUE(diver->diving);
    EXPECT_EQ(Clones("Perch"), 1);
    // A call during a dive is refused as a whole. A second perch would be the visible sign that it
    // was not.
    diver->TryDive();
    EXPECT_EQ(Clones("Perch"), 1) << "a second dive while diving";
    diver->diving = false;
    diver->chasing = true;
    diver->TryDive();
    EXPECT_FALSE(diver->diving);
    EXPECT_EQ(Clones("Perch"), 1) << "no dive during a chase";
    // One entry after three calls: the refused ones play no state either.
    EXPECT_EQ(States(diver), std::vector<std::string>{"DiverDive"});
}

TEST_F(DivingChaserTest, WithoutAPerchTheDiveFailsBeforeItStartsAndIsTriedAgain)
{
    Ref<DivingChaser> diver = NewDiver(Vector3(0.0f, 0.0f, 0.0f), [](DivingChaser& d) { d.perchPrefab = nullptr; });
    // The clone of nothing is refused; no sound, state or turn follows it.
    for (int frame = 0; frame < 2; ++frame)
    {
        // The clone comes before the flag, the state and the sound. When it raises, the diver is
        // still waiting, so the next frame tries again and raises again.
        EXPECT_EQ(EngineTests::Catch([&] { diver->Update(); }).className, "System.ArgumentException") << "frame " << frame;
        EXPECT_FALSE(diver->diving);
        EXPECT_TRUE(States(diver).empty());
        EXPECT_TRUE(VolumesOf(diver->diveSound).empty());
    }
    // Nothing has to be reset after the failures: with a prefab in place, the same diver dives in
    // the next frame.
    diver->perchPrefab = NewPrefab("LatePerch");
    diver->Update();
    EXPECT_TRUE(diver->diving);
    EXPECT_EQ(Clones("LatePerch"), 1);
}

TEST_F(DivingChaserTest, WithoutAPlayerItLooksAgainEachSeenFrame)
{
    Ref<DivingChaser> diver = NewDiver(Vector3(0.0f, 0.0f, 0.0f));
    // The old player has to be gone at once, or the look-up would find it again in the first
    // frame.
    TolvaEngine::Object::DestroyImmediate(m_Player->get_gameObject());
    diver->player = nullptr;
    diver->Update();
    EXPECT_FALSE(diver->diving);
    EXPECT_EQ(diver->player, nullptr);
    Ref<TolvaEngine::BoxCollider2D> late = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    diver->Update();
    EXPECT_EQ(diver->player, late->get_gameObject());
    EXPECT_FALSE(diver->diving) << "the frame of the look-up does nothing else";
    // The look-up took up the whole frame before, so the trigger is tested only now, with the
    // player straight below.
    diver->Update();
    EXPECT_TRUE(diver->diving);
}

TEST_F(DivingChaserTest, ItsEventOperationsPlayTheExtraStateAndSoundOnlyWhileSeen)
{
    Ref<DivingChaser> diver = NewDiver(Vector3(500.0f, 500.0f, 0.0f));
    diver->PlayExtraState();
    EXPECT_EQ(States(diver), std::vector<std::string>{"DiverExtra"});
    diver->PlayAccentSound();
    diver->PlayDiveSound();
    EXPECT_EQ(VolumesOf(diver->accentSound), std::vector<float>{0.25f});
    // Played by this call the dive sound has half volume, while the dive itself plays it at 1.
    EXPECT_EQ(VolumesOf(diver->diveSound), std::vector<float>{0.5f});
    diver->OnBecameInvisible();
    diver->PlayAccentSound();
    diver->PlayDiveSound();
    // The count stays at the one entry from before, so the unseen calls added nothing.
    EXPECT_EQ(VolumesOf(diver->accentSound).size(), 1u) << "unseen, no sound";
    EXPECT_EQ(VolumesOf(diver->diveSound).size(), 1u) << "unseen, no sound";
}
} // namespace GameTests
