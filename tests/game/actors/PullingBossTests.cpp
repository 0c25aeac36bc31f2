// The pulling boss in this process: the faster walks as its health falls, what its collisions
// turn or land, its drops, its stagger and the pull of its carried object, at 0.02 s frames.
#include "BossTestWorld.h"

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/PullingBoss.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Each test takes its boss from NewBoss, writes the fields its case needs straight into it, calls
// one of the boss's methods or runs it frame by frame, and compares with a table. Values set
// before NewBoss returns are seen by the boss's Start, those set afterwards are not.
class PullingBossTest : public BossTest
{
protected:
    // A boss with 100 health at (100, 50) carrying a hidden child at (30, 0) from it.
    Ref<Game::PullingBoss> NewBoss()
    {
        Ref<GameObject> go = NewBody(Game::Text::kBossObjectName);
        go->get_transform()->set_position(Vector3(100.0f, 50.0f, 0.0f));
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        health->health = 100.0f;
        Ref<Game::PullingBoss> boss = go->AddComponent<Game::PullingBoss>();
        Ref<GameObject> carried = NewGameObject("Carried");
        // The parent comes first, so that the local position is measured from the boss: the child
        // stands at (130, 50) in the world, 30 units away, the distance the pull test counts its
        // frames from.
        carried->get_transform()->set_parent(go->get_transform());
        carried->get_transform()->set_localPosition(Vector3(30.0f, 0.0f, 0.0f));
        // Hidden here so that the pull has something to show: the tests check that StartPull turns
        // the object on and that the end of the pull turns it off again.
        carried->SetActive(false);
        boss->carriedObject = carried;
        boss->headPrefab = NewPrefab("Head");
        boss->dropPrefabA = NewPrefab("DropA");
        boss->dropPrefabB = NewPrefab("DropB");
        // Activated only once the components, the carried object and the prefabs are in place, so
        // that whatever runs on activation or in the first frame finds them.
        go->SetActive(true);
        health->Start();
        // The boss's Start comes with the first frame.
        EndFrame();
        boss->damageable->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        return boss;
    }
};
} // namespace

TEST_F(PullingBossTest, ThePullSpeedsTheWalkUpStrictlyBelowTwoThirdsAndOneThird)
{
    const struct
    {
        float health;
        float walkSpeed;
        float stepInterval;
    } cases[] = {
        {100.0f, 30.0f, 2.0f}, {66.0f, 30.0f, 2.0f}, {65.9f, 40.0f, 1.5f},
        {33.0f, 40.0f, 1.5f},  {32.9f, 60.0f, 1.2f}, {1.0f, 60.0f, 1.2f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->walkSpeed = 30.0f;
        boss->waitInterval = 4.0f;
        // Lowered only after the boss has started with 100, so each case is a boss hurt during the
        // fight and not one that began with less.
        boss->damageable->health = c.health;
        boss->StartPull();
        EXPECT_EQ(boss->walkSpeed, c.walkSpeed) << c.health;
        EXPECT_EQ(boss->stepInterval, c.stepInterval) << c.health;
        EXPECT_TRUE(boss->pulling);
        // The pull refills the wait from waitInterval; 4 is a value set by this test, so a timer
        // left from before would show.
        EXPECT_EQ(boss->waitTimer, 4.0f);
        EXPECT_TRUE(boss->damageable->invulnerable);
        EXPECT_TRUE(boss->carriedObject->get_activeSelf());
    });
}

TEST_F(PullingBossTest, CollisionsTurnTheWalkerAndLandTheLeaperOnly)
{
    // Each mode but kLeaping stands for one flag of the boss. Leaping has no flag: it is the state
    // in which walking, pulling, rising and dying are all false, so clearing one flag without
    // setting another puts the boss in the air.
    enum Mode
    {
        kWalking,
        kLeaping,
        kPulling,
        kRising,
        kDying
    };
    const struct
    {
        Mode mode;
        const char* tag;
        // A scale of 0 faces neither way and has to stay 0. A turn that negates it gives -0.0,
        // which compares equal and passes too.
        float scaleX;
        float turnedX;
        bool lands;
    } cases[] = {
        {kWalking, Game::Text::kGroundTag, 1.0f, -1.0f, false},
        {kWalking, Game::Text::kPlatformTag, -1.0f, 1.0f, false},
        {kWalking, Game::Text::kGroundTag, 0.0f, 0.0f, false},
        {kWalking, Game::Text::kEnemyTag, 1.0f, 1.0f, false},
        {kLeaping, Game::Text::kGroundTag, 1.0f, 1.0f, true},
        {kLeaping, Game::Text::kPlatformTag, 1.0f, 1.0f, true},
        {kLeaping, Game::Text::kEnemyTag, 1.0f, 1.0f, false},
        {kPulling, Game::Text::kGroundTag, 1.0f, 1.0f, false},
        {kRising, Game::Text::kGroundTag, 1.0f, 1.0f, false},
        {kDying, Game::Text::kGroundTag, 1.0f, 1.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->walking = c.mode == kWalking;
        boss->pulling = c.mode == kPulling;
        boss->rising = c.mode == kRising;
        boss->dying = c.mode == kDying;
        // Invulnerability and a gravity of 40, the value Leap sets, are put on in every mode, so
        // that a landing is seen to remove both and any other collision to leave both alone.
        boss->damageable->invulnerable = true;
        Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
        body->set_gravityScale(40.0f);
        boss->get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
        Ref<TolvaEngine::BoxCollider2D> other = NewTaggedBox("Other", c.tag, 0, Vector3(0.0f, 0.0f, 0.0f), Vector2(16.0f, 16.0f));
        PlayedStates().clear();
        OneShots().clear();
        // The handler is called directly with the same upward normal in every case, so only the
        // mode and the tag can change the outcome.
        boss->OnCollisionEnter2D(CollisionWith(other, {Vector2(0.0f, 1.0f)}));
        EXPECT_EQ(boss->get_transform()->get_localScale().x, c.turnedX) << int(c.mode) << " " << c.tag;
        // The whole comparison is matched against c.lands, so a case that doesn't land passes with
        // any list other than the single land state, not just with an empty one.
        EXPECT_EQ(StatesOf(boss->animator) == std::vector<int32_t>{Hash(Game::Text::kBossLandState)}, c.lands) << int(c.mode);
        EXPECT_EQ(boss->damageable->invulnerable, !c.lands) << int(c.mode);
        EXPECT_EQ(body->get_gravityScale(), c.lands ? 0.0f : 40.0f) << int(c.mode);
        EXPECT_EQ(MainShake()->Shaking(), c.lands) << int(c.mode);
    });
}

TEST_F(PullingBossTest, DropsTakeTheSecondKindOnlyOnceHurtAndByTheDraw)
{
    for (float health : {100.0f, 99.0f})
    {
        ForEachCase({1u, 2u, 3u, 4u, 5u, 6u}, [&](uint32_t seed) {
            Seed(seed);
            // These two draws foretell what DropItem will get. The generator is seeded again after
            // NewBoss, so nothing drawn while building the boss can shift them.
            const int32_t first = TolvaEngine::Random::Range(0, 2);
            const int32_t second = TolvaEngine::Random::Range(0, 2);
            Ref<Game::PullingBoss> boss = NewBoss();
            boss->damageable->health = health;
            Seed(seed);
            boss->DropItem();
            const bool hurt = health < 100.0f;
            // Any loss of health is enough: at 99 a first draw of 1 gives DropB and a 0 gives
            // DropA, while at 100 it is DropA whatever the seed.
            const bool kindB = hurt && first == 1;
            EXPECT_EQ(Clones("DropB"), kindB ? 1 : 0) << health << " " << seed;
            EXPECT_EQ(Clones("DropA"), kindB ? 0 : 1) << health << " " << seed;
            Ref<GameObject> drop = Named(kindB ? "DropB(Clone)" : "DropA(Clone)");
            ASSERT_NE(drop, nullptr);
            // The drop appears 8 units below the boss: 50 - 8 = 42.
            EXPECT_EQ(At(drop->get_transform()), Vector3(100.0f, 42.0f, 0.0f));
            // At full health nothing was drawn: the next draw is the seed's first.
            EXPECT_EQ(TolvaEngine::Random::Range(0, 2), hurt ? second : first) << health << " " << seed;
        });
    }
}

// The loss since the mark has to be more than 33: 50 - 17 = 33 doesn't stagger and 50 - 16.9 =
// 33.1 does. With a mark of 33 even a health of 0 is no more than 33 lost. Walking or being
// invulnerable blocks the stagger however large the loss.
TEST_F(PullingBossTest, ItStaggersOnceAThirdOfTheHealthIsLostSinceTheLeap)
{
    const struct
    {
        float mark;
        float health;
        bool walking;
        bool invulnerable;
        bool staggers;
    } cases[] = {
        {50.0f, 17.0f, false, false, false}, {50.0f, 16.9f, false, false, true}, {50.0f, 10.0f, true, false, false},
        {50.0f, 10.0f, false, true, false},  {33.0f, 0.0f, false, false, false}, {100.0f, 66.9f, false, false, true},
        {100.0f, 67.0f, false, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->healthMark = c.mark;
        boss->damageable->health = c.health;
        boss->walking = c.walking;
        boss->damageable->invulnerable = c.invulnerable;
        PlayedStates().clear();
        boss->StaggerCheck();
        EXPECT_EQ(StatesOf(boss->animator) == std::vector<int32_t>{Hash(Game::Text::kPullingStaggerState)}, c.staggers)
            << c.mark << " " << c.health;
        // The stagger itself makes the boss invulnerable; a boss that already was stays so, though
        // it doesn't stagger.
        EXPECT_EQ(boss->damageable->invulnerable, c.invulnerable || c.staggers) << c.mark << " " << c.health;
    });
}

TEST_F(PullingBossTest, ThePullEndsWhenTheCarriedObjectReachesTheBossThenItRisesAndWalks)
{
    // At 0.02 s a frame, a speed of 100 moves the object 2 units and takes 15 frames, and 50 moves
    // it 1 unit and takes 30. The added 0.5 rounds the quotient, which a float division may leave
    // just under the whole number.
    ForEachCase({100.0f, 50.0f}, [&](float pullSpeed) {
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->pullSpeed = pullSpeed;
        // A boss from NewBoss is walking, as the walk test relies on, so the flag has to be
        // cleared for the later wait on walking to mean anything.
        boss->walking = false;
        // Facing left mirrors the child to the other side of the boss but keeps it 30 units away,
        // so the frame count holds.
        boss->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
        boss->StartPull();
        PlayedStates().clear();
        // 30 units at the pull speed.
        const int expected = int(30.0f / (pullSpeed * 0.02f) + 0.5f);
        int frames = 0;
        // The limit of 200 only keeps a pull that never ends from hanging the test; the count
        // compared below then fails.
        while (boss->pulling && frames < 200)
        {
            boss->Update();
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, expected) << pullSpeed;
        EXPECT_TRUE(boss->rising);
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kPullingGrabState)});
        EXPECT_FALSE(boss->carriedObject->get_activeSelf());
        EXPECT_EQ(boss->carriedObject->get_transform()->get_position(), boss->carriedStart);
        ASSERT_NE(boss->head, nullptr);
        EXPECT_EQ(boss->head->get_transform()->get_parent(), boss->get_transform());
        // The head copies the boss's facing into its own local scale. Under a parent that is also
        // at -1 the two flips cancel out in the world.
        EXPECT_EQ(boss->head->get_transform()->get_localScale(), Vector3(-1.0f, 1.0f, 1.0f));
        // Risen back to the starting height, then walking.
        boss->get_transform()->set_position(Vector3(100.0f, 40.0f, 0.0f));
        // The boss was put 10 units below its start, and the rise uses the pull speed too: 5
        // frames at 100, 10 at 50.
        frames = 0;
        while (!boss->walking && frames < 200)
        {
            boss->Update();
            Step();
            ++frames;
        }
        // Compared exactly, so the rise has to end on the starting height itself, neither past it
        // nor a sliver short.
        EXPECT_EQ(boss->get_transform()->get_position().y, 50.0f);
        EXPECT_FALSE(boss->rising);
        EXPECT_EQ(frames, int(10.0f / (pullSpeed * 0.02f) + 0.5f)) << pullSpeed;
    });
}

TEST_F(PullingBossTest, TheWalkFollowsTheFacingAndStepsAtTheInterval)
{
    const struct
    {
        // Only the sign of the scale steers the walk: at 0.5 the boss covers the same 22 units as
        // at 1.
        float scaleX;
        float direction;
    } cases[] = {{-1.0f, -1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->walkSpeed = 10.0f;
        boss->stepInterval = 0.5f;
        boss->stepTimer = 0.5f;
        boss->get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
        PlayedStates().clear();
        // The steps fall at 0.5, 1.0, 1.5 and 2.0 s. Stopping at 2.2 s, well clear of both the
        // fourth and the fifth, keeps rounding in the timer from changing the count.
        for (int frame = 0; frame < 110; ++frame)
        {
            boss->Update();
            Step();
        }
        // 2.2 s of walking at 10 units per second, the way it faces; a step each 0.5 s.
        EXPECT_NEAR(At(boss).x, 100.0f + c.direction * 22.0f, 0.01f) << c.scaleX;
        EXPECT_EQ(StatesOf(boss->animator).size(), 4u) << c.scaleX;
    });
}

// The first leap comes before any pull has grown a head: it leaps whole, with its sound. No pull
// starts in the air: the wait runs from the landing, so the boss lands (its gravity off) before it
// pulls, and pulls only once the wait is over.
TEST_F(PullingBossTest, TheFirstLeapTakesNoHeadAndThePullWaitsForTheLanding)
{
    Ref<Game::PullingBoss> boss = NewBoss();
    boss->waitInterval = 1.0f;
    boss->leapSound = cilnat::NewObject<TolvaEngine::AudioClip>();
    ASSERT_EQ(boss->head, nullptr);
    PlayedStates().clear();
    OneShots().clear();
    boss->Leap();
    EXPECT_FALSE(boss->walking);
    EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kPullingLeapState)});
    EXPECT_EQ(OneShots().size(), 1u) << "the leap's sound";
    Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
    EXPECT_EQ(body->get_gravityScale(), 40.0f);
    // Half a second in the air: no pull.
    for (int frame = 0; frame < 25; ++frame)
    {
        boss->Update();
        Step();
    }
    EXPECT_FALSE(boss->pulling) << "a pull started in the air";
    Ref<TolvaEngine::BoxCollider2D> ground = NewTaggedBox("Ground", Game::Text::kGroundTag, 0, Vector3(0.0f, 0.0f, 0.0f), Vector2(16.0f, 16.0f));
    // The landing is reported by hand, so it doesn't matter that the ground box lies at the
    // origin, away from the boss.
    boss->OnCollisionEnter2D(CollisionWith(ground, {Vector2(0.0f, 1.0f)}));
    EXPECT_EQ(body->get_gravityScale(), 0.0f);
    EXPECT_FALSE(boss->damageable->invulnerable);
    // Counted from the landing. A wait that had also run during the 25 frames in the air would end
    // after about 25 more, which the lower bound of 50 rules out.
    int frames = 0;
    while (!boss->pulling && frames < 200)
    {
        boss->Update();
        Step();
        ++frames;
    }
    // One second at 0.02 s frames after the landing (the frame times' sum may leave a sliver).
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 51);
    EXPECT_TRUE(boss->damageable->invulnerable);
}

// The defeat stops the music, slows time to a quarter, moves the boss to the attracted pickup
// layer, leaves the reward and the death effect at the reward point and throws the boss away
// from the player: a player level with it counts as on its right.
TEST_F(PullingBossTest, TheDefeatLeavesTheRewardAndTheDeathEffectAndThrowsTheBossAwayFromThePlayer)
{
    // The boss stands at x = 100. A player at 100 or 160 throws it left at -50, and one at 99.5,
    // just to its left, throws it right at 50. The facing takes the sign of the throw.
    const struct
    {
        float playerX;
        float scaleX;
        Vector2 velocity;
    } cases[] = {
        {100.0f, -1.0f, Vector2(-50.0f, 80.0f)},
        {99.5f, 1.0f, Vector2(50.0f, 80.0f)},
        {160.0f, -1.0f, Vector2(-50.0f, 80.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewHud();
        Ref<Game::PullingBoss> boss = NewBoss();
        boss->damageable->hud = hud;
        boss->damageable->deathEffect = NewPrefab("DeathEffect");
        boss->defeatPiecePrefab = NewPrefab("DefeatPiece");
        boss->rewardPrefab = NewPrefab("Reward");
        boss->rewardPoint = NewTarget("RewardPoint", Vector3(120.0f, 90.0f, 0.0f));
        boss->hitSound = NewClip();
        NewPlayer(Vector3(c.playerX, 0.0f, 0.0f));
        PlayedStates().clear();
        OneShots().clear();
        boss->Defeat();
        EndFrame();
        EXPECT_TRUE(boss->dying);
        EXPECT_EQ(Text(boss->get_gameObject()->get_tag()), Game::Text::kDefeatedTag);
        EXPECT_EQ(boss->get_gameObject()->get_layer(), 12) << "the world's attracted pickup layer";
        EXPECT_EQ(TestTime::Scale(), 0.25f);
        EXPECT_EQ(MainShake()->Magnitude(), 1.0f);
        // One call on one source, the HUD's music; a call on any other source would fail the
        // count.
        ASSERT_EQ(SourceCalls().size(), 1u);
        EXPECT_EQ(SourceCalls()[0].source, hud->musicSource.Object());
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kBossDefeatState)});
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].clip, boss->hitSound.Object());
        Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
        EXPECT_EQ(body->get_gravityScale(), 10.0f);
        EXPECT_EQ(body->get_velocity().x, c.velocity.x) << c.playerX;
        EXPECT_EQ(body->get_velocity().y, c.velocity.y) << c.playerX;
        // The z scale is expected to be 0, not 1, so the defeat replaces the whole scale and not
        // just its x.
        EXPECT_EQ(boss->get_transform()->get_localScale(), Vector3(c.scaleX, 1.0f, 0.0f)) << c.playerX;
        ASSERT_NE(Named("DefeatPiece(Clone)"), nullptr);
        // The piece appears 24 units above the boss, 50 + 24 = 74, while the reward and the death
        // effect go to the reward point at (120, 90).
        EXPECT_EQ(At(Named("DefeatPiece(Clone)")->get_transform()), Vector3(100.0f, 74.0f, 0.0f));
        EXPECT_EQ(Named("DefeatPiece(Clone)")->get_transform()->get_localScale().x, c.scaleX < 0.0f ? -1.0f : 1.0f) << c.playerX;
        EXPECT_EQ(ClonesMadeAt("Reward"), std::vector<Vector3>{Vector3(120.0f, 90.0f, 0.0f)});
        EXPECT_EQ(ClonesMadeAt("DeathEffect"), std::vector<Vector3>{Vector3(120.0f, 90.0f, 0.0f)});
    });
}

TEST_F(PullingBossTest, ClearDyingEndsTheDefeatedState)
{
    Ref<Game::PullingBoss> boss = NewBoss();
    // Set by hand and not through Defeat, so the test needs no HUD, player or reward and leaves
    // time at its normal pace.
    boss->dying = true;
    boss->ClearDying();
    EXPECT_FALSE(boss->dying);
}
} // namespace GameTests
