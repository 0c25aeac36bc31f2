// The arena hazards in this process: the crusher trap over its ground, stepped with the 2D
// physics, and the spawner nest in its arena.
#include "actors/ShotTestWorld.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <string>
#include <vector>

#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"
#include "game/level/CrusherTrap.h"
#include "game/level/PressurePlatform.h"
#include "game/level/SpawnerNest.h"
#include "game/progress/PersistentSaveManager.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace GameTests
{
namespace
{
using Game::ArenaLock;
using Game::SpawnerNest;
using TolvaEngine::Color;
using TolvaEngine::GameObject;

// At the trap's 80 units a second one frame moves it 1.6 units, the step the tests below count in.
constexpr float kCrusherTestFrame = 0.02f;
// The z of 3 is there to be lost: a following trap ends up at z 0, so an untouched z shows that it
// has not followed.
const Vector3 kCrusherAt(100.0f, 50.0f, 3.0f);
constexpr float kCrusherBlockHeight = 30.0f;
constexpr float kCrusherBlockGravity = 10.0f;

// Builds a trap with its block and steps it by hand. Step does not run the trap's Update, so a
// test calls both, and adds a physics step where the block has to move.
class CrusherTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        TestTime::Delta() = kCrusherTestFrame;
        // A trap without a target asks this static for the player when it starts. One left from
        // elsewhere would change which player is followed.
        Game::PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        // Dropped before the world goes, so the static doesn't keep a reference to an object of
        // this test.
        Game::PersistentSaveManager::instance = nullptr;
        ShotTest::TearDown();
    }

    // A block's impact shakes the camera, so the tests that let an impact happen make this first.
    // The effect is added before the camera is switched on.
    Ref<Game::ShakeEffect> NewShakenCamera()
    {
        Ref<GameObject> camera = NewCameraObject(Vector3(0, 0, -10));
        Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
        camera->SetActive(true);
        return shake;
    }

    // An inactive trap at (100, 50, 3) with its sounds and dust, and under it at 30 its block:
    // a 16 x 16 kinematic body whose gravity scale is 10, out of the simulation until dropped.
    Ref<Game::CrusherTrap> NewUnstartedTrap(const Ref<TolvaEngine::Transform>& target)
    {
        // Stays inactive until its components, fields and block are in place, because Start looks
        // up the sound source, the animator and the block's part.
        Ref<GameObject> go = NewInactive("Crusher", 0, kCrusherAt);
        go->AddComponent<TolvaEngine::AudioSource>();
        go->AddComponent<TolvaEngine::Animator>();
        Ref<Game::CrusherTrap> trap = go->AddComponent<Game::CrusherTrap>();
        trap->target = target;
        // Far beyond the few seconds a test runs, so the trap doesn't rise by itself; the test of
        // the rise sets its own delay.
        trap->riseDelay = 100.0f;
        trap->dustPrefab = NewPrefab("CrusherDust");
        trap->cueSound = NewClip();
        trap->impactSound = NewClip();
        trap->resetSound = NewClip();
        Ref<GameObject> block = NewGameObject("CrusherBlock");
        block->get_transform()->set_position(Vector3(kCrusherAt.x, kCrusherBlockHeight, 0.0f));
        Ref<TolvaEngine::Rigidbody2D> body = block->AddComponent<TolvaEngine::Rigidbody2D>();
        body->set_isKinematic(true);
        body->set_simulated(false);
        body->set_gravityScale(kCrusherBlockGravity);
        block->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(16.0f, 16.0f));
        // Start fetches this part into blockPart, and it receives the collisions that make an
        // impact.
        block->AddComponent<Game::CrusherBlock>();
        // Parented after it was placed, which keeps its world position: it hangs at 30, 20 below
        // the trap.
        block->get_transform()->SetParent(go->get_transform());
        trap->block = block;
        return trap;
    }
    // The same, started and on screen.
    Ref<Game::CrusherTrap> NewTrap(const Ref<TolvaEngine::Transform>& target)
    {
        Ref<Game::CrusherTrap> trap = NewUnstartedTrap(target);
        // Switching on and one step give the trap its Start. Visibility is then reported by hand,
        // as the trap neither waits, follows nor plays its cue until it has been seen.
        trap->get_gameObject()->SetActive(true);
        Step();
        trap->OnBecameVisible();
        return trap;
    }
    // One frame of the scene: a physics step, the trap's update and the frame's end.
    void CrusherFrame(const Ref<Game::CrusherTrap>& trap)
    {
        // Physics goes first, so the update sees where the block has got to in this same frame.
        GetPhysicsManager2D()->Simulate(kCrusherTestFrame);
        trap->Update();
        Step();
    }
    static Ref<TolvaEngine::Rigidbody2D> BlockBody(const Ref<Game::CrusherTrap>& trap)
    {
        return trap->block->GetComponent<TolvaEngine::Rigidbody2D>();
    }
    static float BlockHeight(const Ref<Game::CrusherTrap>& trap) { return trap->block->get_transform()->get_position().y; }
    // Counts plays of one clip at volume 0.5, the volume the trap is expected to use; a play at
    // another volume is not counted and so fails the test.
    static int CrusherSounds(const Ref<TolvaEngine::AudioClip>& clip)
    {
        int n = 0;
        for (const OneShot& shot : OneShots())
            n += shot.clip == clip.Object() && shot.volumeScale == 0.5f;
        return n;
    }
    // Live dust puffs: their scale x, in the order made.
    static std::vector<float> DustScales()
    {
        // A mirrored puff has -1 here, so the list gives both the number of puffs and which way
        // each one faces.
        std::vector<float> scales;
        for (const Ref<GameObject>& puff : ClonesMade("CrusherDust"))
            scales.push_back(puff->get_transform()->get_localScale().x);
        return scales;
    }
};

constexpr float kNestTestFrame = 0.02f;
const Vector3 kNestAt(40.0f, 10.0f, 0.0f);
const Vector3 kNestMouth(40.0f, 30.0f, 0.0f);
// Blue can't be mistaken for the white the sprite goes back to.
const Color kNestTestFlash(0.0f, 0.0f, 1.0f, 1.0f);

// What the nest hangs under, which decides how its death goes: the death looks to the parent for
// an arena to clear.
enum class NestParent
{
    // A parent with an ArenaLock, whose barriers go down when the nest dies.
    Arena,
    // A parent without an ArenaLock: the death has nothing to clear and still runs to its end.
    Plain,
    // No parent at all: the death raises part of the way through.
    None
};

// Builds a nest that is ready to be hit and to spawn. Timed work such as the flash, the drop and
// the switch-off goes on in Step, while spawning needs the nest's Update, which RunNest calls by
// hand.
class NestTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        TestTime::Delta() = kNestTestFrame;
    }
    void TearDown() override
    {
        m_Arena = nullptr;
        ShotTest::TearDown();
    }

    // A started nest of the hit points at (40, 10) with its mouth 20 above, two minion kinds, a
    // drop, a death effect, a sprite to flash in blue and its own sounds, under the parent
    // given; not yet on screen.
    Ref<SpawnerNest> NewNest(NestParent parent, int32_t health = 20)
    {
        Ref<GameObject> go = NewBody("Nest");
        go->get_transform()->set_position(kNestAt);
        if (parent != NestParent::None)
        {
            Ref<GameObject> holder = NewGameObject("NestArena");
            if (parent == NestParent::Arena)
            {
                // Kept in the fixture so that the barrier checks can reach it; a later nest with
                // an arena replaces it.
                m_Arena = holder->AddComponent<ArenaLock>();
                m_Arena->barriers = ArenaLock::Objects::New(2);
                (*m_Arena->barriers)[0] = NewGameObject("BarrierL");
                (*m_Arena->barriers)[1] = NewGameObject("BarrierR");
                // The remaining lists are empty rather than null, so the two barriers are all that
                // this arena has to switch.
                for (Ref<ArenaLock::Objects>* empty : {&m_Arena->enemies, &m_Arena->arenaObjects, &m_Arena->revealedObjects})
                    *empty = ArenaLock::Objects::New(0);
            }
            go->get_transform()->SetParent(holder->get_transform());
        }
        Ref<SpawnerNest> nest = go->AddComponent<SpawnerNest>();
        // Set before the nest is switched on, because its start takes this number as the full hit
        // points that Revive gives back.
        nest->health = health;
        nest->spawnPoint = NewTarget("NestMouth", kNestMouth);
        // Placed first and parented after, so the mouth keeps its world position, where minions
        // and drops must appear.
        nest->spawnPoint->SetParent(go->get_transform());
        nest->spawnPrefabs = SpawnerNest::Prefabs::New(2);
        (*nest->spawnPrefabs)[0] = NewPrefab("NestMinionA");
        (*nest->spawnPrefabs)[1] = NewPrefab("NestMinionB");
        nest->dropPrefab = NewPrefab("NestDrop");
        nest->deathEffect = NewPrefab("NestBurst");
        nest->hurtSound = NewClip();
        nest->deathSound = NewClip();
        nest->flashColor = kNestTestFlash;
        Ref<GameObject> sprite = NewGameObject("NestSprite");
        sprite->AddComponent<TolvaEngine::SpriteRenderer>();
        sprite->get_transform()->set_position(kNestAt);
        sprite->get_transform()->SetParent(go->get_transform());
        nest->flashTarget = sprite;
        // Switched on last, with every field set, and followed by a step so that its start has run
        // before the test touches it.
        go->SetActive(true);
        Step();
        return nest;
    }

    static Color FlashColour(const Ref<SpawnerNest>& nest)
    {
        // The flash colours the renderer's material, so the colour is read there and not from the
        // sprite renderer's own colour.
        return nest->flashTarget->GetComponent<TolvaEngine::Renderer>()->get_material()->get_color();
    }
    // Steps the frames of the seconds; how often the sprite turned to the flash colour.
    int FlashesOver(const Ref<SpawnerNest>& nest, float seconds)
    {
        // Counts changes into the flash colour and not tinted frames, so a tint that lasts several
        // frames is one flash. A tint already there at the call is not counted.
        int flashes = 0;
        bool tinted = FlashColour(nest) == nest->flashColor;
        const float until = TestTime::Now() + seconds;
        // The small margin keeps rounding in the summed time from adding a frame: 0.3 s is 15
        // frames of 0.02.
        while (TestTime::Now() < until - 1e-5f)
        {
            Step();
            const bool now = FlashColour(nest) == nest->flashColor;
            flashes += now && !tinted;
            tinted = now;
        }
        return flashes;
    }
    // The nest's updates for the frames, each followed by the end of its frame.
    void RunNest(const Ref<SpawnerNest>& nest, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            nest->Update();
            Step();
        }
    }
    // The volume is part of the match: hurt sounds are expected at 0.5 and the death sound at 1.
    static int Sounds(const Ref<TolvaEngine::AudioClip>& clip, float volume)
    {
        int n = 0;
        for (const OneShot& shot : OneShots())
            n += shot.clip == clip.Object() && shot.volumeScale == volume;
        return n;
    }
    // Both barriers must be up. With one up and one down this and BarriersDown are both false, so
    // neither stands for the opposite of the other.
    bool BarriersUp() const { return (*m_Arena->barriers)[0]->get_activeSelf() && (*m_Arena->barriers)[1]->get_activeSelf(); }
    bool BarriersDown() const { return !(*m_Arena->barriers)[0]->get_activeSelf() && !(*m_Arena->barriers)[1]->get_activeSelf(); }

    // The arena of the last nest made under one. It is null until then, so the barrier checks need
    // a nest with NestParent::Arena first.
    Ref<ArenaLock> m_Arena;
};
} // namespace

// ---- Crusher trap -----------------------------------------------------------------------------
TEST_F(CrusherTest, AWaitingTrapGoesOffOnlyForATargetCloserThanEightAndStaysPutMeanwhile)
{
    // The limit is strict and counts on both sides: at 8.0 the trap still waits, at 7.9 it goes
    // off, and the sign of the offset makes no difference.
    const struct
    {
        float offset;
        bool triggers;
    } cases[] = {{8.0f, false}, {-8.0f, false}, {7.9f, true}, {-7.9f, true}, {0.0f, true}, {8.1f, false}, {-30.0f, false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::Transform> player = NewTarget("Player", Vector3(kCrusherAt.x + c.offset, 0.0f, 0.0f));
        Ref<Game::CrusherTrap> trap = NewTrap(player);
        trap->waitForTarget = true;
        // Three updates: the first one sets the trap off, the other two follow.
        for (int frame = 0; frame < 3; ++frame)
        {
            trap->Update();
            Step();
        }
        // A trap that goes off plays its trigger state once, however many updates come after it.
        EXPECT_EQ(StatesOf(trap->animator), c.triggers ? std::vector<int32_t>{Hash("CrusherTrigger")} : std::vector<int32_t>{})
            << c.offset;
        EXPECT_EQ(trap->waitForTarget, !c.triggers) << c.offset;
        // The frame that sets it off follows nobody; the later ones do.
        const float moved = std::fabs(At(trap).x - kCrusherAt.x);
        // Two following frames cover at most 2 * 80 * 0.02 = 3.2 units. An offset of 7.9 gives
        // 3.2, an offset of 0 gives 0, and a trap still waiting has not moved at all.
        EXPECT_NEAR(moved, c.triggers ? std::min(std::fabs(c.offset), 2 * 80.0f * kCrusherTestFrame) : 0.0f, 1e-4f) << c.offset;
        EXPECT_NEAR(trap->followTimer, c.triggers ? 2 * kCrusherTestFrame : 0.0f, 1e-6f) << c.offset;
        // The record of played states outlives the case, so it is emptied for the next one.
        PlayedStates().clear();
    });
    // Off screen it neither waits nor follows.
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3(kCrusherAt.x, 0.0f, 0.0f)));
    trap->waitForTarget = true;
    // The player stands right under the trap, so distance can't be what keeps it waiting; being
    // off screen is.
    trap->OnBecameInvisible();
    trap->Update();
    EXPECT_TRUE(trap->waitForTarget);
    // The wait can be ended off screen, but following still needs the trap to be seen: the
    // position, z 3 included, and the timer stay as they were.
    trap->StopWaiting();
    trap->Update();
    EXPECT_FALSE(trap->waitForTarget);
    EXPECT_EQ(At(trap), kCrusherAt);
    EXPECT_EQ(trap->followTimer, 0.0f);
}

TEST_F(CrusherTest, FollowingMovesAtMostEightyPerSecondAtItsHeightUntilTheRise)
{
    // Far targets on either side are out of reach before the rise, 105 is reached after a few
    // frames and 100 needs no move. The longer frames show that the step grows with the frame:
    // 0.05 gives 4 units, 0.1 gives 8.
    const struct
    {
        float targetX;
        float frame;
    } cases[] = {{300.0f, 0.02f}, {-100.0f, 0.02f}, {105.0f, 0.02f}, {100.0f, 0.02f}, {300.0f, 0.05f}, {-40.0f, 0.1f}};
    ForEachCase(cases, [&](const auto& c) {
        // Set before the trap is made, so every frame of the case has this length.
        TestTime::Delta() = c.frame;
        // Height -20 and z 7 belong to the target alone, so they show that the trap takes nothing
        // but x from it.
        Ref<TolvaEngine::Transform> player = NewTarget("Player", Vector3(c.targetX, -20.0f, 7.0f));
        Ref<Game::CrusherTrap> trap = NewTrap(player);
        // Replaces the fixture's long delay: at 0.02 a frame the rise comes after about 50 frames,
        // well within the loop's limit of 200.
        trap->riseDelay = 1.0f;
        int frames = 0;
        float timerBefore = 0.0f;
        while (!trap->rising && frames < 200)
        {
            const float before = At(trap).x;
            // Read before the update, so after the loop it holds the time from just before the
            // frame of the rise.
            timerBefore = trap->followTimer;
            trap->Update();
            Step();
            ++frames;
            const Vector3 now = At(trap);
            // The last step is cut to the distance left. From 100 to 105 the steps are 1.6, 1.6,
            // 1.6 and 0.2, then 0, so the trap stops on the target and doesn't swing about it.
            const float step = std::min(80.0f * c.frame, std::fabs(c.targetX - before));
            EXPECT_NEAR(std::fabs(now.x - before), step, 1e-3f) << c.targetX << " frame " << frames;
            EXPECT_LE(std::fabs(now.x - c.targetX), std::fabs(before - c.targetX)) << c.targetX;
            EXPECT_EQ(now.y, kCrusherAt.y) << c.targetX;
            // The trap was made at z 3, and its first following frame already puts it at 0.
            EXPECT_EQ(now.z, 0.0f) << c.targetX;
        }
        // The rise comes in the frame whose time reaches the delay.
        EXPECT_LT(timerBefore, 1.0f) << c.targetX;
        EXPECT_GE(trap->followTimer, 1.0f) << c.targetX;
        // Summing a fraction such as 0.02 in floats may reach 1 a frame early or late, hence the
        // tolerance of one frame.
        EXPECT_NEAR(float(frames) * c.frame, 1.0f, c.frame + 1e-4f) << c.targetX;
        EXPECT_EQ(StatesOf(trap->animator), std::vector<int32_t>{Hash("CrusherRise")}) << c.targetX;
        // Risen, it stays until told to follow again.
        const Vector3 held = At(trap);
        // Moved far off, so that a trap still following would be seen to move in the next update.
        player->set_position(Vector3(held.x + 500.0f, 0.0f, 0.0f));
        trap->Update();
        EXPECT_EQ(At(trap), held) << c.targetX;
        // Starts the timer from 0 again, so the trap has a whole delay of following before its
        // next rise.
        trap->ResumeFollow();
        EXPECT_EQ(trap->followTimer, 0.0f);
        trap->Update();
        EXPECT_NEAR(At(trap).x, held.x + 80.0f * c.frame, 1e-3f) << c.targetX;
        // An exact match is fair here: one frame added to 0 has no rounding.
        EXPECT_EQ(trap->followTimer, c.frame) << c.targetX;
        PlayedStates().clear();
    });
}

TEST_F(CrusherTest, ABlockLandingOnTheGroundShakesTheCameraAndLeavesTwoPuffsTheSecondMirrored)
{
    Ref<Game::ShakeEffect> shake = NewShakenCamera();
    // The block's part goes by the tag, so the floor must be Ground for the landing to count.
    NewTagged("Floor", "Ground", Vector3(kCrusherAt.x, 0.0f, 0.0f));
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3(kCrusherAt.x, 0.0f, 0.0f)));
    // Start hands the block its part of the work: the height to come back to, which is its world
    // height of 30, and the trap to report the impact to.
    EXPECT_EQ(trap->blockPart->startHeight, kCrusherBlockHeight);
    EXPECT_EQ(trap->blockPart->trap.Get(), trap.Get());
    // The block hangs outside the simulation; DropBlock must both bring it in and end its being
    // kinematic, or gravity would not move it.
    ASSERT_FALSE(Simulated(trap->block->GetComponent<TolvaEngine::Transform>()));
    trap->DropBlock();
    EXPECT_FALSE(BlockBody(trap)->get_isKinematic());
    EXPECT_TRUE(Simulated(trap->block->GetComponent<TolvaEngine::Transform>()));
    int frames = 0;
    float landedAt = 0.0f;
    // Stops in the frame that makes the dust; the limit of 200 frames keeps a block that misses
    // the floor from hanging the test.
    while (Clones("CrusherDust") == 0 && frames < 200)
    {
        // Taken before the frame, whose Step moves the clock on, so it is the time of the impact
        // itself.
        landedAt = TestTime::Now();
        CrusherFrame(trap);
        ++frames;
    }
    ASSERT_EQ(Clones("CrusherDust"), 2) << "landed after " << frames << " frames";
    EXPECT_EQ(Logged(3), std::vector<std::string>{"Crusher impact"});
    EXPECT_TRUE(shake->Shaking());
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    EXPECT_EQ(DustScales(), (std::vector<float>{1.0f, -1.0f}));
    // The trap keeps the puff it made last, which is the mirrored one.
    EXPECT_EQ(trap->dustInstance->get_transform()->get_localScale().x, -1.0f);
    // Both at the block where it met the ground (its top at 8), with the trap's turn.
    const Vector3 puff = trap->dustInstance->get_transform()->get_position();
    // The floor's top at 8 and half the block's 16 put its centre at 16. The tolerance allows for
    // where a physics step leaves the block at contact.
    EXPECT_NEAR(puff.y, 16.0f, 1.0f);
    EXPECT_EQ(puff.x, kCrusherAt.x);
    EXPECT_EQ(CrusherSounds(trap->impactSound), 1);
    // The two times lie on either side of the 0.12 s, each a frame away, so a shake that is a
    // little too short or too long shows.
    RunUntil(landedAt + 0.1f);
    EXPECT_TRUE(shake->Shaking());
    RunUntil(landedAt + 0.14f);
    EXPECT_FALSE(shake->Shaking()) << "the shake lasts 0.12 s";
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(CrusherTest, OnlyTheGroundIsAnImpact)
{
    NewShakenCamera();
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3(kCrusherAt.x, 0.0f, 0.0f)));
    // Two puffs for each touch of the ground, none for any other tag.
    const struct
    {
        const char* tag;
        int puffs;
    } cases[] = {{"Ground", 2}, {"Platform", 0}, {"Player", 0}, {"Enemy", 0}, {"Untagged", 0}};
    // A running total, because dust and sounds of earlier rows are still counted: after the Ground
    // row it stays at 2, with one impact sound for each pair.
    int puffs = 0;
    for (const auto& c : cases)
    {
        // The collision is handed straight to the block's part, without physics, so the tag is
        // what differs between the rows.
        trap->blockPart->OnCollisionEnter2D(CollisionWith(NewTagged("Toucher", c.tag, Vector3(0, -100, 0))));
        puffs += c.puffs;
        EXPECT_EQ(Clones("CrusherDust"), puffs) << c.tag;
        EXPECT_EQ(CrusherSounds(trap->impactSound), puffs / 2) << c.tag;
    }
}

TEST_F(CrusherTest, TheFirstRiseAboveTheStartIsPutBackExactlyAndALaterOneIsNot)
{
    NewShakenCamera();
    NewTagged("Floor", "Ground", Vector3(kCrusherAt.x, 0.0f, 0.0f));
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3(kCrusherAt.x, 0.0f, 0.0f)));
    Ref<TolvaEngine::Rigidbody2D> body = BlockBody(trap);
    // The same trap goes through both rounds without a new start, so the second shows what the
    // first reset leaves behind.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        trap->DropBlock();
        // Puffs of the first round still count in the second, so the landing is seen as a change
        // from this number and not as a first puff.
        const int dust = Clones("CrusherDust");
        for (int frames = 0; Clones("CrusherDust") == dust && frames < 200; ++frames)
            CrusherFrame(trap);
        ASSERT_EQ(Clones("CrusherDust"), dust + 2) << cycle;
        // Turns the gravity scale from 10 to -10, so the block falls upwards.
        trap->ReverseBlock();
        EXPECT_EQ(body->get_gravityScale(), -kCrusherBlockGravity) << cycle;
        // Up until the block passes its start, then the frame's update.
        bool above = false;
        for (int frames = 0; !above && frames < 200; ++frames)
        {
            // The frame is written out here and not left to CrusherFrame, because the height must
            // be read between physics and update. In the first round the update puts the block
            // back to exactly 30, and a read after it would not find the block above its start.
            GetPhysicsManager2D()->Simulate(kCrusherTestFrame);
            above = BlockHeight(trap) > kCrusherBlockHeight;
            trap->Update();
            Step();
        }
        ASSERT_TRUE(above) << cycle;
        if (cycle == 0)
        {
            // Exact, because the block is set to its start height; where physics had taken it, a
            // little above, must leave no trace.
            EXPECT_EQ(BlockHeight(trap), kCrusherBlockHeight);
            EXPECT_EQ(trap->block->get_transform()->get_position().x, kCrusherAt.x);
            EXPECT_EQ(body->get_gravityScale(), kCrusherBlockGravity);
            EXPECT_TRUE(body->get_isKinematic());
            EXPECT_TRUE(trap->blockReset);
        }
        else
        {
            // With blockReset already true from the first round nothing stops the block: it is
            // above its start, still under upward gravity and not kinematic.
            EXPECT_GT(BlockHeight(trap), kCrusherBlockHeight);
            EXPECT_EQ(body->get_gravityScale(), -kCrusherBlockGravity);
            EXPECT_FALSE(body->get_isKinematic());
        }
        // One reset sound after either round: the first round's, with none added by the second.
        EXPECT_EQ(CrusherSounds(trap->resetSound), 1) << cycle;
    }
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

// The block put back stays where it hangs: the speed of its rise goes with the reset.
TEST_F(CrusherTest, TheBlockPutBackStaysAtItsStartUntilTheNextDrop)
{
    NewShakenCamera();
    NewTagged("Floor", "Ground", Vector3(kCrusherAt.x, 0.0f, 0.0f));
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3(kCrusherAt.x, 0.0f, 0.0f)));
    Ref<TolvaEngine::Rigidbody2D> body = BlockBody(trap);
    trap->DropBlock();
    for (int frames = 0; Clones("CrusherDust") == 0 && frames < 200; ++frames)
        CrusherFrame(trap);
    ASSERT_EQ(Clones("CrusherDust"), 2);
    trap->ReverseBlock();
    // Runs to the update that finds the block above its start and puts it back.
    for (int frames = 0; !trap->blockReset && frames < 200; ++frames)
        CrusherFrame(trap);
    ASSERT_TRUE(trap->blockReset);
    // A kinematic body is no longer moved by gravity but still moves with its velocity, so a speed
    // left from the rise would carry the block on upwards.
    EXPECT_EQ(body->get_velocity().y, 0.0f);
    for (int frame = 0; frame < 30; ++frame)
    {
        CrusherFrame(trap);
        // Compared exactly in every frame, so that even a slow drift shows.
        ASSERT_EQ(BlockHeight(trap), kCrusherBlockHeight) << "frame " << frame;
    }
    // DropBlock must free a block that the reset has made kinematic, just as it frees one that has
    // not yet been dropped.
    trap->DropBlock();
    for (int frame = 0; frame < 10; ++frame)
        CrusherFrame(trap);
    EXPECT_LT(BlockHeight(trap), kCrusherBlockHeight) << "the next drop falls from where the block hangs";
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(CrusherTest, WithoutATargetTheTrapFollowsTheHudsPlayer)
{
    // Kept asleep: only their references matter here.
    Ref<Game::LevelManager> hud = NewInactive("Hud", 0, Vector3())->AddComponent<Game::LevelManager>();
    Ref<Game::LevelManager> ownHud = NewInactive("OwnHud", 0, Vector3())->AddComponent<Game::LevelManager>();
    // Two different players, so the target the trap ends up with tells which HUD was asked.
    hud->player = NewGameObject("Hero");
    ownHud->player = NewGameObject("Other");
    Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3())->AddComponent<Game::PersistentSaveManager>();
    saves->hud = hud;
    Ref<TolvaEngine::Transform> given = NewTarget("Given", Vector3());
    // The order of choice: a target already set, then the HUD of the save manager, then the HUD of
    // the Damageable on the trap itself.
    const struct
    {
        const char* name;
        bool withSaves;
        bool withTarget;
        Ref<TolvaEngine::Transform> expected;
    } cases[] = {
        {"the save manager's hud first", true, false, hud->player->get_transform()},
        {"else the own health's hud", false, false, ownHud->player->get_transform()},
        {"a set target stays", true, true, given},
    };
    TraceEachCase(cases, [&](const auto& c) {
        Game::PersistentSaveManager::instance = c.withSaves ? saves : Ref<Game::PersistentSaveManager>();
        Ref<Game::CrusherTrap> trap = NewUnstartedTrap(c.withTarget ? given : Ref<TolvaEngine::Transform>());
        // Present in every case, so in the first one the save manager's HUD wins over it and isn't
        // merely the one there is.
        trap->get_gameObject()->AddComponent<Game::Damageable>()->hud = ownHud;
        // Called by hand, because the trap stays inactive and gets no start from the scene.
        trap->Start();
        EXPECT_EQ(trap->target.Get(), c.expected.Get());
        EXPECT_EQ(trap->audioSource.Get(), trap->GetComponent<TolvaEngine::AudioSource>().Get());
        EXPECT_EQ(trap->animator.Get(), trap->GetComponent<TolvaEngine::Animator>().Get());
        EXPECT_EQ(trap->blockPart.Get(), trap->block->GetComponent<Game::CrusherBlock>().Get());
    });
    // With no HUD to ask, the look-up raises.
    Game::PersistentSaveManager::instance = nullptr;
    // It has no target and no Damageable, and the save manager is gone, so none of the three
    // sources is left.
    Ref<Game::CrusherTrap> bare = NewUnstartedTrap(Ref<TolvaEngine::Transform>());
    EXPECT_EQ(EngineTests::Catch([&] { bare->Start(); }).className, "System.NullReferenceException");
}

TEST_F(CrusherTest, TheCueSoundsOnlyOnScreen)
{
    Ref<Game::CrusherTrap> trap = NewTrap(NewTarget("Player", Vector3()));
    // NewTrap has reported the trap visible, so this call plays the cue; the one after
    // OnBecameInvisible must not.
    trap->PlayIfVisible();
    trap->OnBecameInvisible();
    trap->PlayIfVisible();
    EXPECT_EQ(CrusherSounds(trap->cueSound), 1);
    // The total shows that no other clip or volume was played either.
    EXPECT_EQ(OneShots().size(), 1u);
}

// ---- Spawner nest -----------------------------------------------------------------------------
TEST_F(NestTest, HitsSoundAndFlashUntilTheOneThatEmptiesTheHitPointsKills)
{
    // Each row starts from 20. Four hits of 5 leave 15, 10 and 5, three hurts, and the fourth
    // reaches 0 and kills. A hit of 25 goes to -5 and kills just once. With {-5, 24} the points go
    // up to 25 and then down to 1, so the nest lives. Hits of 0 still count as hurts.
    const struct
    {
        const char* name;
        std::vector<int32_t> hits;
        int hurts;
        // The hit (from 1) that kills, 0 for none.
        int killing;
    } cases[] = {
        {"four of 5 on 20", {5, 5, 5, 5}, 3, 4},
        {"a fifth while dead", {5, 5, 5, 5, 5}, 3, 4},
        {"a sixth while dead", {5, 5, 5, 5, 30, 1}, 3, 4},
        {"one of 20", {20}, 0, 1},
        {"19 then 1", {19, 1}, 1, 2},
        {"one past zero", {25}, 0, 1},
        {"hits of none", {0, 0}, 2, 0},
        {"a negative hit heals and hurts", {-5, 24}, 2, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
        // The switch-off comes well after the last flash.
        nest->deathDelay = 5.0f;
        // Goes on below zero, since hits on a dead nest are still taken off: 20 - 20 - 30 - 1
        // gives -31 in the longest row.
        int32_t left = 20;
        for (size_t i = 0; i < c.hits.size(); ++i)
        {
            nest->TakeDamage(c.hits[i]);
            left -= c.hits[i];
            EXPECT_EQ(nest->health, left) << "hit " << i + 1;
            // Every hit flashes three times, the killing one and those after it too.
            EXPECT_EQ(FlashesOver(nest, 0.3f), 3) << "hit " << i + 1;
            // The flash must end in white with the sprite at the nest's x, or what is left over
            // would add up over several hits.
            EXPECT_EQ(FlashColour(nest), Color::get_white());
            EXPECT_NEAR(nest->flashTarget->get_transform()->get_position().x, kNestAt.x, 1e-5f);
            // The loop counts from 0 and the row from 1, hence the + 1. From the killing hit on
            // the nest stays dead.
            const bool dead = c.killing != 0 && int(i) + 1 >= c.killing;
            EXPECT_EQ(nest->isDead, dead) << "hit " << i + 1;
            EXPECT_EQ(nest->alive, !dead) << "hit " << i + 1;
        }
        // The killing hit plays the death sound in place of the hurt one, and hits after it play
        // neither.
        EXPECT_EQ(Sounds(nest->hurtSound, 0.5f), c.hurts);
        EXPECT_EQ(Sounds(nest->deathSound, 1.0f), c.killing != 0 ? 1 : 0);
        // The total rules out sounds that the two counts above would miss, such as one at another
        // volume.
        EXPECT_EQ(OneShots().size(), size_t(c.hurts + (c.killing != 0 ? 1 : 0)));
        EXPECT_EQ(Clones("NestBurst"), c.killing != 0 ? 1 : 0) << "one death only";
        EXPECT_EQ(c.killing != 0 ? BarriersDown() : BarriersUp(), true);
        // The list of sounds is shared by the cases, so it is emptied for the next one.
        OneShots().clear();
    });
}

TEST_F(NestTest, DeathClearsItsArenaLeavesItsEffectThenDropsAndSwitchesOff)
{
    const struct
    {
        const char* name;
        NestParent parent;
        bool effect;
    } cases[] = {
        {"in an arena", NestParent::Arena, true},
        {"under a plain parent", NestParent::Plain, true},
        {"without a death effect", NestParent::Plain, false},
    };
    // Clearing the arena and the burst happen within TakeDamage, while the drop and the switch-off
    // follow about half a second later, in that order.
    ForEachCase(cases, [&](const auto& c) {
        // A finer frame than the fixture's: the windows below are 0.012 s wide, less than one
        // frame of 0.02 but three of these.
        TestTime::Delta() = 0.004f;
        Ref<SpawnerNest> nest = NewNest(c.parent);
        // A nest without an effect must still make its drop and switch itself off.
        if (!c.effect)
            nest->deathEffect = nullptr;
        const float diedAt = TestTime::Now();
        nest->TakeDamage(20);
        if (c.parent == NestParent::Arena)
        {
            EXPECT_TRUE(m_Arena->cleared);
            EXPECT_TRUE(BarriersDown());
        }
        // The burst is at the nest itself, while the drop further down is at the mouth, 20 above.
        EXPECT_EQ(ClonesMadeAt("NestBurst"), c.effect ? std::vector<Vector3>{kNestAt} : std::vector<Vector3>{});
        RunUntil(diedAt + 0.482f);
        // The drop must fall between 0.482 and 0.494 s after the hit, and the switch-off between
        // 0.494 and 0.506, so the nest is still on when its drop appears.
        EXPECT_EQ(Clones("NestDrop"), 0);
        RunUntil(diedAt + 0.494f);
        EXPECT_EQ(ClonesMadeAt("NestDrop"), std::vector<Vector3>{kNestMouth});
        EXPECT_TRUE(nest->get_gameObject()->get_activeSelf());
        RunUntil(diedAt + 0.506f);
        EXPECT_FALSE(nest->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(Logged(0).empty()) << "" << Logged(0).front();
    });
}

TEST_F(NestTest, WithoutAParentTheDeathFailsAfterOrderingTheDropAndNeverSwitchesOff)
{
    Ref<SpawnerNest> nest = NewNest(NestParent::None);
    const float diedAt = TestTime::Now();
    // The failure shows the order inside the death: being marked dead, the sound and the ordering
    // of the drop come before the parent is used; the burst and the switch-off come after and are
    // lost.
    EXPECT_EQ(EngineTests::Catch([&] { nest->TakeDamage(20); }).className, "System.NullReferenceException");
    EXPECT_TRUE(nest->isDead);
    EXPECT_EQ(Sounds(nest->deathSound, 1.0f), 1);
    EXPECT_EQ(Clones("NestBurst"), 0);
    // Twice the time a normal death takes, so a drop still arrives but a missing switch-off is not
    // just a late one.
    RunUntil(diedAt + 1.0f);
    EXPECT_EQ(Clones("NestDrop"), 1);
    EXPECT_TRUE(nest->get_gameObject()->get_activeSelf());
}

TEST_F(NestTest, ANestRemovedByItsArenaClearingEndsItsDeathThere)
{
    Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
    (*m_Arena->barriers)[0]->AddComponent<RemoverTestScript>();
    // Kept as a number, because the object itself is gone when it is asked about.
    const int32_t id = nest->get_gameObject()->GetInstanceID();
    // The victim is the nest, so clearing the arena, which switches this barrier off, destroys the
    // nest while its own TakeDamage is still running.
    RemoverTestScript::Victim() = nest->get_gameObject();
    nest->TakeDamage(20);
    EXPECT_TRUE(Gone(id));
    // Back from the arena, the death must notice that its nest is gone and stop: no burst now, no
    // drop later and no error logged.
    EXPECT_EQ(Clones("NestBurst"), 0);
    EXPECT_TRUE(m_Arena->cleared) << "the arena finishes its own clearing";
    RunUntil(TestTime::Now() + 1.0f);
    EXPECT_EQ(Clones("NestDrop"), 0);
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(NestTest, SpawnsTenMinionsAtMostWhileOnScreenEvenWhenEarlierOnesAreGone)
{
    // Seeds 1 to 4; the end of iota is not included. The limits must hold for any intervals drawn,
    // so a few different runs are tried.
    ForEachCase(std::views::iota(uint32_t{1}, uint32_t{5}), [&](uint32_t seed) {
        Seed(seed);
        Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
        // Short intervals, so that ten spawns fit: nine gaps of at most about 0.32 s are under 3
        // s, and the loop below runs for 8.
        nest->minSpawnInterval = 0.1f;
        nest->maxSpawnInterval = 0.3f;
        // Off screen: no spawn and the timer stands.
        RunNest(nest, 20);
        EXPECT_EQ(nest->spawnedObjects->Count(), 0);
        // A timer still at 0 is what lets the first visible frame spawn at once.
        EXPECT_EQ(nest->spawnTimer, 0.0f);
        nest->OnBecameVisible();
        const float visibleFrom = TestTime::Now();
        std::vector<float> spawnedAt;
        int32_t seen = 0;
        bool cleared = false;
        for (int frame = 0; frame < 400; ++frame)
        {
            nest->Update();
            // A spawn is seen as a change of the count, and its time is noted before Step moves
            // the clock on.
            if (nest->spawnedObjects->Count() != seen)
            {
                seen = nest->spawnedObjects->Count();
                spawnedAt.push_back(TestTime::Now());
            }
            // Half way the minions so far are destroyed: the count still holds them.
            if (seen == 5 && !cleared)
            {
                // Destroying a minion doesn't take it out of the list, so the limit is on minions
                // made and not on those alive. The flag keeps this to one time, as the count stays
                // at 5 for many frames.
                for (int32_t i = 0; i < 5; ++i)
                    TolvaEngine::Object::DestroyImmediate((*nest->spawnedObjects)[i]);
                cleared = true;
            }
            Step();
        }
        // As many times as minions, which also shows that no frame made two.
        ASSERT_EQ(spawnedAt.size(), 10u) << seed;
        EXPECT_EQ(nest->spawnedObjects->Count(), 10) << seed;
        EXPECT_EQ(spawnedAt[0], visibleFrom) << seed << ": the first frame on screen spawns";
        for (size_t i = 1; i < spawnedAt.size(); ++i)
        {
            // The upper bound has one frame more than the interval, because a spawn waits for the
            // first update after its timer runs out.
            const float gap = spawnedAt[i] - spawnedAt[i - 1];
            EXPECT_GE(gap, 0.1f - 1e-4f) << seed << " spawn " << i;
            EXPECT_LE(gap, 0.3f + kNestTestFrame + 1e-4f) << seed << " spawn " << i;
        }
        // Five of either kind live on, all at the mouth.
        std::vector<Vector3> live = ClonesMadeAt("NestMinionA");
        // Which kind is spawned varies with the seed, so the two are put together: ten made less
        // five destroyed leaves five.
        for (const Vector3& at : ClonesMadeAt("NestMinionB"))
            live.push_back(at);
        EXPECT_EQ(live, std::vector<Vector3>(5, kNestMouth)) << seed;
        // Each spawn logged the count before it.
        EXPECT_EQ(Logged(3), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})) << seed;
        // After the tenth spawn the timer runs out and is not started again.
        EXPECT_LE(nest->spawnTimer, 0.0f) << seed;
        // Not even a revived nest spawns again.
        nest->TakeDamage(20);
        // Lets the death finish first, so that its delayed switch-off can't hit the revived nest.
        RunUntil(TestTime::Now() + 1.0f);
        nest->Revive();
        RunNest(nest, 100);
        // Revive leaves the list as it is, so its ten entries still fill the limit.
        EXPECT_EQ(nest->spawnedObjects->Count(), 10) << seed;
    });
}

TEST_F(NestTest, TheTestKeyPlaysTheTestStateOnlyOnScreen)
{
    const Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
    // No prefab to choose from, which is why a spawn must not be due in this test.
    nest->spawnPrefabs = SpawnerNest::Prefabs::New(0);
    // Nothing to spawn from: the timer keeps the spawn step away.
    nest->spawnTimer = 100.0f;
    TestKeys::Down().insert(116);
    nest->Update();
    // The key is down, but off screen the update doesn't act on it.
    EXPECT_TRUE(StatesOf(nest->animator).empty());
    nest->OnBecameVisible();
    nest->Update();
    EXPECT_EQ(StatesOf(nest->animator), std::vector<int32_t>{Hash("NestTest")});
    // Moves the key from going down to being held: an update that asked for the wrong one of the
    // two would play the state a second time.
    TestKeys::Down().clear();
    TestKeys::Held().insert(116);
    nest->Update();
    EXPECT_EQ(StatesOf(nest->animator).size(), 1u) << "held down, not gone down";
}

TEST_F(NestTest, ARevivedNestHasItsFullHitPointsAndDiesAgain)
{
    // A number other than the default 20, so that a full count of 12 can only come from this
    // nest's own start.
    Ref<SpawnerNest> nest = NewNest(NestParent::Arena, 12);
    EXPECT_EQ(nest->maxHealth, 12);
    // Goes past zero to -3, so Revive has to set the hit points and not add to them.
    nest->TakeDamage(15);
    // Past the switch-off, which comes about half a second after the hit.
    RunUntil(TestTime::Now() + 0.6f);
    ASSERT_FALSE(nest->get_gameObject()->get_activeSelf());
    (*m_Arena->barriers)[0]->SetActive(true);
    (*m_Arena->barriers)[1]->SetActive(true);
    // The barriers were put up by hand just before, so finding them down at the end is the work of
    // the second death.
    nest->Revive();
    EXPECT_TRUE(nest->get_gameObject()->get_activeSelf());
    EXPECT_EQ(nest->health, 12);
    EXPECT_TRUE(nest->alive);
    EXPECT_FALSE(nest->isDead);
    // From 12 the first 6 leaves 6 and hurts, the second reaches 0 and kills: the nest really has
    // its full points back.
    nest->TakeDamage(6);
    EXPECT_FALSE(nest->isDead);
    nest->TakeDamage(6);
    EXPECT_TRUE(nest->isDead);
    // Totals over both lives: two deaths, but one hurt, because the single hit of the first life
    // killed at once.
    EXPECT_EQ(Sounds(nest->deathSound, 1.0f), 2);
    EXPECT_EQ(Sounds(nest->hurtSound, 0.5f), 1);
    EXPECT_EQ(Clones("NestBurst"), 2);
    EXPECT_TRUE(BarriersDown()) << "the second death clears the arena again";
    RunUntil(TestTime::Now() + 0.6f);
    EXPECT_FALSE(nest->get_gameObject()->get_activeSelf());
    // The second death goes its whole way again, with the drop and the switch-off as in the first.
    EXPECT_EQ(Clones("NestDrop"), 2);
}
} // namespace GameTests
