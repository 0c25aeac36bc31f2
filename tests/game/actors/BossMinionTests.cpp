// The side-entry boss's minions in this process: the walker's counting, turning toward the
// player and standing, the hopper's counting, hops and turns at walls.
#include "BossTestWorld.h"

#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/BossMinions.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Builds minions on switched-off bodies and switches them on once their fields are set. A test has
// to create the boss counter before a walker, because the walker looks for it as it wakes and
// raises when there is none.
class BossMinionTest : public BossTest
{
protected:
    // The boss object the minions look for by name.
    Ref<Game::SideEntryBoss> NewCounter()
    {
        Ref<GameObject> go = NewGameObject(Game::Text::kBossObjectName);
        return go->AddComponent<Game::SideEntryBoss>();
    }

    // Speed and facing are given separately. A walker heading for negative x has a positive speed
    // and an x scale of -1; one heading for positive x has a negative speed and a scale of 1.
    Ref<Game::MinionWalker> NewWalker(float x, float speed, float facing, bool stopped = false)
    {
        Ref<GameObject> go = NewBody("Walker");
        go->get_transform()->set_position(Vector3(x, 0.0f, 0.0f));
        go->get_transform()->set_localScale(Vector3(facing, 1.0f, 1.0f));
        Ref<Game::MinionWalker> walker = go->AddComponent<Game::MinionWalker>();
        walker->speed = speed;
        walker->stopped = stopped;
        go->SetActive(true);
        return walker;
    }

    Ref<Game::HoppingMinion> NewHopper(Vector3 at)
    {
        Ref<GameObject> go = NewBody("Hopper");
        go->get_transform()->set_position(at);
        Ref<Game::HoppingMinion> hopper = go->AddComponent<Game::HoppingMinion>();
        // The hopper's components are assigned by hand, whereas the walker takes its own animator
        // when it wakes.
        hopper->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        hopper->animator = go->GetComponent<TolvaEngine::Animator>();
        hopper->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        hopper->spawnEffect = NewPrefab("SpawnPuff");
        hopper->hopEffect = NewPrefab("HopPuff");
        go->SetActive(true);
        // Run by hand, so that the test sees a started hopper without a frame having to end.
        hopper->Start();
        return hopper;
    }
};
} // namespace

// The count rises as a walker wakes and falls in its OnDestroy. DestroyImmediate runs that within
// the call, so the count can be read straight after it, going from 2 to 1 to 0.
TEST_F(BossMinionTest, WalkersCountThemselvesWhileTheyLive)
{
    Ref<Game::SideEntryBoss> boss = NewCounter();
    NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    Ref<Game::MinionWalker> first = NewWalker(10.0f, 5.0f, 1.0f);
    Ref<Game::MinionWalker> second = NewWalker(20.0f, 5.0f, 1.0f);
    EXPECT_EQ(boss->minionCountA, 2);
    EXPECT_EQ(first->bossCounter, boss);
    EXPECT_NE(first->player, nullptr);
    TolvaEngine::Object::DestroyImmediate(first->get_gameObject());
    EXPECT_EQ(boss->minionCountA, 1);
    TolvaEngine::Object::DestroyImmediate(second->get_gameObject());
    EXPECT_EQ(boss->minionCountA, 0);
}

TEST_F(BossMinionTest, FacingThePlayerTurnsTowardItOnlyWhenItIsAside)
{
    // The walker stands at 100. In the turning cases it faces away from a player who is aside:
    // with the player at 50 and a speed of -5 the sign flips to 5. A player at exactly 100 turns
    // it neither way. With speed 0 the flip cannot be seen in the speed, so only the played state
    // shows the turn.
    const struct
    {
        const char* name;
        float playerX, speed, facing;
        float speedAfter;
        bool turns;
    } cases[] = {
        {"level, walking -x", 100.0f, 5.0f, -1.0f, 5.0f, false},
        {"level, walking +x", 100.0f, -5.0f, 1.0f, -5.0f, false},
        {"player left, walking +x", 50.0f, -5.0f, 1.0f, 5.0f, true},
        {"player left, already toward it", 50.0f, 5.0f, -1.0f, 5.0f, false},
        {"player right, walking -x", 150.0f, 5.0f, -1.0f, -5.0f, true},
        {"player right, facing it already", 150.0f, -5.0f, 1.0f, -5.0f, false},
        {"speed 0, player left", 50.0f, 0.0f, 1.0f, 0.0f, true},
        {"speed 0, player right", 150.0f, 0.0f, 1.0f, 0.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        NewCounter();
        NewPlayer(Vector3(c.playerX, 0.0f, 0.0f));
        Ref<Game::MinionWalker> walker = NewWalker(100.0f, c.speed, c.facing);
        PlayedStates().clear();
        walker->FacePlayer();
        EXPECT_EQ(walker->speed, c.speedAfter);
        EXPECT_EQ(StatesOf(walker->animator), c.turns ? std::vector<int32_t>{Hash(Game::Text::kMinionTurnState)} : std::vector<int32_t>{});
        // The turn state's own event flips the facing; FacePlayer does not.
        EXPECT_EQ(walker->get_transform()->get_localScale().x, c.facing);
    });
}

TEST_F(BossMinionTest, AStoppedWalkerStandsButAnswersItsEvents)
{
    NewCounter();
    NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    // Both walkers live in the same world, the first one staying while the second is tested. The
    // sound record is therefore cleared in each round, and the states are read by animator.
    for (bool stopped : {false, true})
    {
        Ref<Game::MinionWalker> walker = NewWalker(100.0f, 50.0f, 1.0f, stopped);
        // 50 units a second over one 0.02 s frame is 1 unit, hence 99 for the walker that is not
        // stopped. The stopped flag holds back this step but none of the event methods below.
        walker->Update();
        // A positive speed walks toward negative x.
        EXPECT_EQ(At(walker).x, stopped ? 100.0f : 99.0f) << stopped;
        walker->FlipFacing();
        EXPECT_EQ(walker->get_transform()->get_localScale().x, -1.0f) << stopped;
        walker->BecomeEnemy();
        EXPECT_EQ(Text(walker->get_gameObject()->get_tag()), Game::Text::kEnemyTag) << stopped;
        OneShots().clear();
        PlayedStates().clear();
        walker->PlayReaction();
        EXPECT_EQ(StatesOf(walker->animator), std::vector<int32_t>{Hash(Game::Text::kMinionReactionState)}) << stopped;
        EXPECT_EQ(OneShots().size(), 1u) << "the reaction sounds off screen too";
        walker->PlayCueA();
        walker->PlayCueB();
        EXPECT_EQ(OneShots().size(), 1u) << "cues wait for the screen";
        // Being visible is what lets the cues sound. The two calls before it added nothing, and
        // the two after it bring the count from 1 to 3.
        walker->OnBecameVisible();
        walker->PlayCueA();
        walker->PlayCueB();
        EXPECT_EQ(OneShots().size(), 3u);
        EXPECT_EQ(OneShots().back().volumeScale, 0.5f);
    }
}

TEST_F(BossMinionTest, AWalkerWithoutItsBossOrPlayerRaises)
{
    // No boss object: the count cannot be kept, so waking raises before the animator and the
    // player are taken, and going away raises the same way.
    Ref<Game::MinionWalker> lost = NewBody("Lost")->AddComponent<Game::MinionWalker>();
    // The body is still switched off, so the engine has not woken the walker, and the exception
    // comes out of this call where it can be caught.
    EXPECT_EQ(EngineTests::Catch([&] { lost->Awake(); }).className, "System.NullReferenceException");
    EXPECT_EQ(lost->animator, nullptr);
    EXPECT_EQ(lost->player, nullptr);
    EXPECT_EQ(EngineTests::Catch([&] { lost->OnDestroy(); }).className, "System.NullReferenceException");

    // With its boss but no player in the scene it wakes, and turning toward the player raises.
    Ref<Game::SideEntryBoss> boss = NewCounter();
    Ref<Game::MinionWalker> alone = NewWalker(100.0f, 5.0f, 1.0f);
    EXPECT_EQ(boss->minionCountA, 1);
    EXPECT_EQ(alone->player, nullptr);
    EXPECT_EQ(EngineTests::Catch([&] { alone->FacePlayer(); }).className, "System.NullReferenceException");
    // The exception comes before the speed is touched, so a failed turn leaves the walker as it
    // was.
    EXPECT_EQ(alone->speed, 5.0f);
}

TEST_F(BossMinionTest, HoppersCountThemselvesUntilTheyStop)
{
    Ref<Game::SideEntryBoss> boss = NewCounter();
    Ref<Game::HoppingMinion> first = NewHopper(Vector3(0.0f, 0.0f, 0.0f));
    Ref<Game::HoppingMinion> second = NewHopper(Vector3(30.0f, 0.0f, 0.0f));
    EXPECT_EQ(boss->minionCountB, 2);
    EXPECT_EQ(Clones("SpawnPuff"), 2);
    // A hopper leaves the count when it stops, while its object is still alive; a walker leaves it
    // only when destroyed. Stopping also takes the body out of the physics, so it neither falls
    // nor collides.
    first->Stop();
    EXPECT_EQ(boss->minionCountB, 1);
    EXPECT_TRUE(first->stopped);
    EXPECT_FALSE(Simulated(first->body));
    EXPECT_EQ(first->body->get_gravityScale(), 0.0f);
    // Stopped, it neither walks nor hops.
    first->Update();
    EXPECT_EQ(At(first).x, 0.0f);
    second->Update();
    // An unstopped hopper with x scale 1 moves toward positive x at 10 units a second, 0.2 in this
    // frame.
    EXPECT_FLOAT_EQ(At(second).x, 30.0f + 0.02f * 10.0f);
}

TEST_F(BossMinionTest, HoppersHopOnGroundBelowAndTurnAtWalls)
{
    // The tag comes first: without Ground nothing happens, even on the wall layer. Ground on the
    // wall layer turns the hopper at any height. Other ground makes it hop only when its position
    // is strictly lower than the hopper's: 9 is below 10, but 10 is not.
    const struct
    {
        const char* name;
        const char* tag;
        int32_t layer;
        float groundY;  // the minion stands at y 10
        bool hops, turns;
    } cases[] = {
        {"ground below", "Ground", 0, 9.0f, true, false},
        {"ground level with the centre", "Ground", 0, 10.0f, false, false},
        {"ground above", "Ground", 0, 12.0f, false, false},
        {"untagged below", "Untagged", 0, 0.0f, false, false},
        {"wall below", "Ground", kWallLayer, 0.0f, false, true},
        {"wall above", "Ground", kWallLayer, 50.0f, false, true},
        {"untagged wall", "Untagged", kWallLayer, 0.0f, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        NewCounter();
        Ref<Game::HoppingMinion> hopper = NewHopper(Vector3(0.0f, 10.0f, 0.0f));
        Ref<TolvaEngine::BoxCollider2D> ground = NewTaggedBox("Floor", c.tag, c.layer, Vector3(100.0f, c.groundY, 0.0f), Vector2(4.0f, 4.0f));
        PlayedStates().clear();
        OneShots().clear();
        // The normal points up in every case and the floor's centre is 100 units aside, so the
        // differing results come from the tag, the layer and the height, not from the contact.
        hopper->OnCollisionEnter2D(CollisionWith(ground, {Vector2(0.0f, 1.0f)}));
        EXPECT_EQ(StatesOf(hopper->animator), c.hops ? std::vector<int32_t>{Hash(Game::Text::kMinionHopState)} : std::vector<int32_t>{});
        EXPECT_EQ(OneShots().size(), c.hops ? 1u : 0u);
        EXPECT_EQ(Clones("HopPuff"), c.hops ? 1 : 0);
        EXPECT_EQ(hopper->get_transform()->get_localScale().x, c.turns ? -1.0f : 1.0f);
    });
}
} // namespace GameTests
