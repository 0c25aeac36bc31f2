// The crate, the removable prop, the bouncing blob, the respawner and the patrolling shooter
// in this process, stepped at 0.02 s frames.
#include "actors/ShotTestWorld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/objects/Object.h"
#include "objects/managers/TagManager.h"
#include "api/transforms/Transform.h"
#include "game/level/props/BouncingBlob.h"
#include "game/level/props/Crate.h"
#include "game/level/props/PatrolShooter.h"
#include "game/level/props/RemovableProp.h"
#include "game/level/props/Respawner.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Fixture for the prop tests. Its builders make an object, fill the component's fields by hand,
// activate it and call Start directly, so what they return is ready without a frame having been
// stepped. The tests then call the component's methods and read the results from shared records:
// sounds played, states played, log lines and clones counted by prefab name.
class PropsTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        // Bounce is a project tag, so it has to be known to the tag manager before a test gives an
        // object that tag.
        GetTagManager()->RegisterTag(kFirstProjectTagID + 10, "Bounce");
        // Frame counts in these tests rest on this value: 11 frames are 0.22 s and five frames are
        // 0.1 s. It is set after the base SetUp so that it has the last word.
        TestTime::Delta() = 0.02f;
    }

    // Fields are filled before SetActive and Start, so startup code finds them in place. Start has
    // already run on return, so a test that needs other start conditions, such as animatedStart,
    // has to build its crate itself.
    Ref<Game::Crate> NewCrate(Vector3 position)
    {
        Ref<GameObject> go = NewBody("Crate");
        go->get_transform()->set_position(position);
        Ref<Game::Crate> crate = go->AddComponent<Game::Crate>();
        crate->debrisPrefabA = NewPrefab("DebrisA");
        crate->debrisPrefabB = NewPrefab("DebrisB");
        crate->spawnPrefab = NewFlyer("Dropped");
        crate->burstPrefab = NewPrefab("Burst");
        crate->breakClip = NewClip();
        crate->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        crate->life = go->AddComponent<Game::ActorLife>();
        go->SetActive(true);
        crate->Start();
        return crate;
    }

    // The body field is not assigned here: the blob must have found its own body by the time Start
    // returns, or the velocity line fails. The velocity goes in last so that nothing in startup
    // can overwrite it.
    Ref<Game::BouncingBlob> NewBlob(Vector3 position, Vector2 velocity)
    {
        Ref<GameObject> go = NewBody("Blob");
        go->get_transform()->set_position(position);
        Ref<Game::BouncingBlob> blob = go->AddComponent<Game::BouncingBlob>();
        go->SetActive(true);
        blob->bounceClip = NewClip();
        blob->deathPrefab = NewPrefab("BlobPiece");
        blob->Start();
        blob->body->set_velocity(velocity);
        return blob;
    }

    // Takes any component and looks up the body beside it, so a blob or a bare transform will do.
    // The object must have a Rigidbody2D, as the result is used without a null check.
    static Vector2 VelocityOf(const Ref<TolvaEngine::Component>& c) { return c->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity(); }
};

TEST_F(PropsTest, ABreakClearsTheFlagSoundsPlaysTheBreakMakesBothDebrisAndStopsTheBody)
{
    Ref<Game::Crate> crate = NewCrate(Vector3(30, 40, 0));
    // Both preconditions are asserted first, so the two false values expected after Break are
    // changes it made and not the starting state.
    ASSERT_TRUE(crate->breakable);
    ASSERT_TRUE(Simulated(crate));
    crate->Break();
    EXPECT_FALSE(crate->breakable);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, crate->breakClip.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    EXPECT_EQ(StatesOf(crate->animator), (std::vector<int32_t>{Hash("CrateBreak")}));
    EXPECT_EQ(Clones("DebrisA"), 1);
    EXPECT_EQ(Clones("DebrisB"), 1);
    EXPECT_FALSE(Simulated(crate));
}

TEST_F(PropsTest, CollisionsBreakTheCrateByTheOtherObjectsTag)
{
    // The two Bounce rows differ only in animatedStart, which decides whether that tag breaks the
    // crate. The last row shows that an animated start alone is not enough: an untagged object
    // still leaves the crate whole.
    const struct
    {
        const char* tag;
        bool animatedStart;
        bool breaks;
    } cases[] = {
        {"Destructible", false, true}, {"Player", false, true}, {"Bounce", false, false},
        {"Bounce", true, true},        {"Hazard", false, false}, {"Untagged", true, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        // Built by hand because animatedStart and delayedBehaviour must be set before Start, which
        // NewCrate has already called when it returns.
        Ref<GameObject> go = NewBody("Crate");
        Ref<Game::Crate> crate = go->AddComponent<Game::Crate>();
        crate->debrisPrefabA = NewPrefab("DebrisA");
        crate->debrisPrefabB = NewPrefab("DebrisB");
        crate->breakClip = NewClip();
        crate->animatedStart = c.animatedStart;
        crate->delayedBehaviour = go->AddComponent<Game::RemovableProp>();
        go->SetActive(true);
        crate->Start();
        // An animated start holds the behaviour back for 0.2 s.
        EXPECT_EQ(crate->delayedBehaviour->get_enabled(), !c.animatedStart) << c.tag;
        // Eleven frames make 0.22 s, one frame past the hold. Ten would land right on 0.2 s, where
        // float rounding could decide the result.
        for (int frame = 0; frame < 11; ++frame)
            Step();
        EXPECT_TRUE(crate->delayedBehaviour->get_enabled()) << c.tag;
        crate->OnCollisionEnter2D(CollisionWith(NewTagged("Other", c.tag, Vector3(0, 20, 0))));
        EXPECT_EQ(crate->breakable, !c.breaks) << c.tag;
        // More than one row expects exactly one clone, so the clones of one case must be gone
        // before the next begins.
        EXPECT_EQ(Clones("DebrisA"), c.breaks ? 1 : 0) << c.tag;
        // The line is expected in rows that do not break the crate too, and is looked for anywhere
        // in the log because other lines may follow it.
        const std::vector<std::string> logged = Logged(3);
        EXPECT_NE(std::find(logged.begin(), logged.end(), "Crate hit by Other"), logged.end()) << c.tag;
    });
}

TEST_F(PropsTest, TheCrateSpawnsOnceAboveBurstsThreeTimesAndBreaksWhenItsActorIsSpent)
{
    Ref<Game::Crate> crate = NewCrate(Vector3(10, 20, 3));
    crate->SpawnAbove();
    // The repeated call must add nothing, which is why one clone is expected after two calls.
    crate->SpawnAbove();
    EXPECT_EQ(Clones("Dropped"), 1);
    ASSERT_TRUE(crate->hasSpawned);
    // From the crate at (10, 20, 3) the spawn lies 1.5 to the right and 15 up, with z set to 0 and
    // not carried over from the crate's 3.
    EXPECT_EQ(At(crate->spawned->get_transform()), Vector3(11.5f, 35.0f, 0.0f));
    crate->Burst();
    EXPECT_EQ(Clones("Burst"), 3);
    crate->animator->set_enabled(false);
    crate->EnableAnimator();
    EXPECT_TRUE(crate->animator->get_enabled());

    // Life counts upwards here: 2 of 3 leaves the actor going, and 3 of 3 finishes it and breaks
    // the crate in the same CheckLife call.
    crate->life->currentLife = 2;
    crate->life->maxLife = 3;
    crate->CheckLife();
    EXPECT_FALSE(crate->life->finished);
    EXPECT_TRUE(crate->breakable);
    crate->life->currentLife = 3;
    crate->CheckLife();
    EXPECT_TRUE(crate->life->finished);
    EXPECT_FALSE(crate->breakable);
}

TEST_F(PropsTest, AFrozenPropStaysAndSetsItsSortingOrders)
{
    ForEachCase({false, true}, [&](bool frozen) {
        Ref<GameObject> go = NewBody("Prop");
        Ref<GameObject> back = NewBody("Back");
        Ref<Game::RemovableProp> prop = go->AddComponent<Game::RemovableProp>();
        prop->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        prop->spriteRenderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
        prop->backRenderer = back->GetComponent<TolvaEngine::SpriteRenderer>();
        prop->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        // Both cases clear keep, so Freeze is the only thing that can hold the prop back from
        // removal.
        prop->keep = false;
        go->SetActive(true);
        // The id is read while the object still exists. After a removal the object can no longer
        // be asked, but its id can still be looked up.
        const int32_t id = go->GetInstanceID();
        if (frozen)
            prop->Freeze();
        prop->RemoveUnlessKept();
        EndFrame();
        EXPECT_EQ(Gone(id), !frozen) << frozen;
        if (frozen)
        {
            // The back renderer gets 5 and the prop's own renderer 6, so the prop draws over its
            // back. These checks run only in the frozen case, as otherwise the prop no longer
            // exists.
            EXPECT_EQ(prop->backRenderer->get_sortingOrder(), 5);
            EXPECT_EQ(prop->spriteRenderer->get_sortingOrder(), 6);
            EXPECT_EQ(prop->spriteRenderer->get_sprite(), nullptr);
            EXPECT_FALSE(Simulated(prop));
            prop->PlayClip(NewClip());
            ASSERT_EQ(OneShots().size(), 1u);
            EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        }
    });
}

TEST_F(PropsTest, ABlobBouncesByTheSideItWasHitFromAndDiesAtItsLastBounce)
{
    // The blob stands at the origin, so each position is also the distance per axis. The larger
    // one picks the bounce: for (1, -10) the vertical distance wins and (3, -4) becomes (3, 4),
    // while for (10, 1) the sideways one wins and it becomes (-3, -4).
    const struct
    {
        Vector3 other;
        Vector2 after;
        const char* state;
    } cases[] = {
        {Vector3(0, 10, 0), Vector2(3, 4), "BlobBounceVertical"},
        {Vector3(1, -10, 0), Vector2(3, 4), "BlobBounceVertical"},
        {Vector3(10, 1, 0), Vector2(-3, -4), "BlobBounceSide"},
        // Equal distances count as a side hit.
        {Vector3(-5, 5, 0), Vector2(-3, -4), "BlobBounceSide"},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BouncingBlob> blob = NewBlob(Vector3(0, 0, 0), Vector2(3, -4));
        // Replaces the randomly drawn count, so that the first hit leaves one and the second is
        // the last.
        blob->hitsLeft = 2;
        Ref<TolvaEngine::BoxCollider2D> bouncer = NewTagged("Wall", "Bounce", c.other);
        blob->OnTriggerEnter2D(bouncer);
        EXPECT_EQ(blob->hitsLeft, 1);
        EXPECT_EQ(VelocityOf(blob), c.after) << c.state;
        EXPECT_EQ(StatesOf(blob->animator), (std::vector<int32_t>{Hash(c.state)})) << c.state;
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        EXPECT_EQ(Clones("BlobPiece"), 0);

        // The last hit kills instead of bouncing: the blob is raised by 2, two pieces appear, and
        // body and collider go off. The sound count stays at one, so this hit adds no bounce
        // sound. No frame is stepped in between, so the blob's velocity has no part in the new
        // position.
        blob->OnTriggerEnter2D(bouncer);
        EXPECT_EQ(At(blob), Vector3(0, 2, 0)) << c.state;
        EXPECT_EQ(Clones("BlobPiece"), 2);
        EXPECT_EQ(StatesOf(blob->animator).back(), Hash("BlobDeath"));
        EXPECT_FALSE(Simulated(blob));
        EXPECT_FALSE(ColliderEnabled(blob));
        EXPECT_EQ(OneShots().size(), 1u);
    });
}

TEST_F(PropsTest, DestroyingTagsKillTheBlobAndItsHitsAreTwoOrThree)
{
    ForEachCase({"Destructible", "Hazard", "Player"}, [&](const char* tag) {
        Ref<Game::BouncingBlob> blob = NewBlob(Vector3(0, 0, 0), Vector2(1, 1));
        blob->hitsLeft = 3;
        blob->OnTriggerEnter2D(NewTagged("Other", tag, Vector3(5, 0, 0)));
        EXPECT_EQ(Clones("BlobPiece"), std::string(tag) == "Player" ? 0 : 2) << tag;
        // A kill by tag does not spend a hit, and the player neither kills nor spends one, so the
        // count is 3 for all three tags.
        EXPECT_EQ(blob->hitsLeft, 3) << tag;
    });
    std::vector<int> seen(5, 0);
    Ref<Game::BouncingBlob> blob = NewBlob(Vector3(0, 0, 0), Vector2(0, 0));
    // Fixed seeds make the draws repeatable. The range is asserted before the count is used as an
    // index into seen, and both 2 and 3 must turn up at least once.
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Seed(seed);
        blob->ResetHits();
        ASSERT_GE(blob->hitsLeft, 2);
        ASSERT_LE(blob->hitsLeft, 3);
        seen[blob->hitsLeft] += 1;
    }
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

TEST_F(PropsTest, AnActivatedBlobLogsDrawsItsHitsAgainAndWakesItsBodyAndCollider)
{
    Ref<Game::BouncingBlob> blob = NewBlob(Vector3(0, 0, 0), Vector2(0, 0));
    blob->body->set_isKinematic(true);
    blob->hitBehaviour->set_enabled(false);
    // Zero lies outside the 2 to 3 that a draw gives, so a count in that range afterwards can only
    // come from a new draw.
    blob->hitsLeft = 0;
    blob->Activate();
    EXPECT_GE(blob->hitsLeft, 2);
    EXPECT_LE(blob->hitsLeft, 3);
    EXPECT_FALSE(blob->body->get_isKinematic());
    EXPECT_TRUE(ColliderEnabled(blob));
    const std::vector<std::string> logged = Logged(3);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Blob activated"), logged.end());
}

TEST_F(PropsTest, TheRespawnerWaitsItsDelayAfterTheActorFinishesAndOnlyRespawnsUnblocked)
{
    ForEachCase({false, true}, [&](bool blockedAWhile) {
        Ref<GameObject> actor = NewBody("Actor");
        Ref<Game::ActorLife> life = actor->AddComponent<Game::ActorLife>();
        Ref<GameObject> prefab = NewPrefab("Respawned");
        // The prefab carries an actor life of its own, so the respawned object starts unfinished
        // and the Update after the respawn does not begin another wait.
        prefab->AddComponent<Game::ActorLife>();
        Ref<GameObject> home = NewBody("Home");
        home->get_transform()->set_position(Vector3(7, 8, 0));
        Ref<Game::Respawner> respawner = home->AddComponent<Game::Respawner>();
        respawner->prefab = prefab;
        respawner->current = actor;
        respawner->delay = 0.1f;
        home->SetActive(true);
        respawner->Update();
        EXPECT_FALSE(respawner->waiting);
        life->finished = true;
        respawner->Update();
        ASSERT_TRUE(respawner->waiting);
        // The Update that notices the finished actor only starts the wait: the timer still holds
        // the full delay, with no frame taken off yet.
        EXPECT_FLOAT_EQ(respawner->timer, 0.1f);
        if (blockedAWhile)
            respawner->Block();
        int frames = 0;
        while (Clones("Respawned") == 0 && frames < 40)
        {
            ++frames;
            // Unblocked before the tenth Update, the respawner must act in that same frame. The
            // delay therefore runs out while it is blocked; if it only ran once unblocked, the
            // respawn would come about five frames later.
            if (blockedAWhile && frames == 10)
                respawner->Unblock();
            respawner->Update();
        }
        // 0.1 s of 0.02 s frames: the fifth (float steps allow the sixth).
        if (blockedAWhile)
            EXPECT_EQ(frames, 10);
        else
            EXPECT_TRUE(frames == 5 || frames == 6) << frames;
        EXPECT_FALSE(respawner->waiting);
        EXPECT_EQ(At(respawner->current->get_transform()), Vector3(7, 8, 0));
        respawner->Update();
        EXPECT_FALSE(respawner->waiting);
    });
}

// Adds a player to the fixture, since the shooter picks its target when it starts and then acts by
// where that target stands.
class ShooterTest : public PropsTest
{
protected:
    Ref<Game::PatrolShooter> NewShooter(Vector3 position, Vector3 playerAt)
    {
        // The player is tagged, placed and active before the shooter starts, so that the shooter's
        // own search can find it.
        m_Player = NewBody("Hero");
        m_Player->set_tag(Str("Player"));
        m_Player->get_transform()->set_position(playerAt);
        m_Player->SetActive(true);
        Ref<GameObject> go = NewBody("Shooter");
        go->get_transform()->set_position(position);
        Ref<Game::PatrolShooter> shooter = go->AddComponent<Game::PatrolShooter>();
        shooter->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        shooter->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        shooter->shotPrefab = NewFlyer("Shot");
        // At scale 1 the shooter faces left, so the forward muzzle sits 3 to its left. The muzzles
        // keep their places when the shooter's scale is turned.
        shooter->muzzleForward = NewTarget("Muzzle", position + Vector3(-3, 0, 0));
        shooter->muzzleUp = NewTarget("MuzzleUp", position + Vector3(0, 3, 0));
        shooter->shotClip = NewClip();
        shooter->wakeClip = NewClip();
        go->SetActive(true);
        shooter->Start();
        return shooter;
    }
    Ref<GameObject> m_Player;
};

TEST_F(ShooterTest, ADormantShooterWakesOnlyWithThePlayerInsideItsSquare)
{
    // The limit is 65 on each axis, inclusive, and not a radius: the corner (65, 65) is about 92
    // away and still wakes the shooter, while 65.5 on one axis alone does not.
    const struct
    {
        Vector3 player;
        bool wakes;
    } cases[] = {
        {Vector3(65, 65, 0), true}, {Vector3(-65, -65, 0), true}, {Vector3(65.5f, 0, 0), false}, {Vector3(0, -65.5f, 0), false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PatrolShooter> shooter = NewShooter(Vector3(0, 0, 0), c.player);
        shooter->dormant = true;
        EXPECT_EQ(shooter->target, m_Player);
        shooter->Update();
        EXPECT_EQ(StatesOf(shooter->animator), c.wakes ? std::vector<int32_t>{Hash("ShooterWake")} : std::vector<int32_t>{})
            << c.player.x << " " << c.player.y;
        EXPECT_EQ(At(shooter), Vector3(0, 0, 0));
    });
    Ref<Game::PatrolShooter> shooter = NewShooter(Vector3(0, 0, 0), Vector3(0, 0, 0));
    shooter->dormant = true;
    shooter->Wake();
    EXPECT_FALSE(shooter->dormant);
    EXPECT_EQ(Text(shooter->get_gameObject()->get_tag()), "Destructible");
}

TEST_F(ShooterTest, AnAwakeShooterFollowsFacesAndAttacksByTheTargetsHeight)
{
    // One frame walks 0.2 units. The player 20 above draws the forward attack and 20.5 the upward
    // one. A cooldown of 0.01 runs out within the frame and allows an attack; 0.5 does not. In the
    // last row the player is only 0.1 away, so the shooter stops there and does not overshoot.
    const struct
    {
        Vector3 player;
        float cooldown;
        Vector3 after;
        float scaleX;
        std::vector<const char*> states;
        bool shotUp;
    } cases[] = {
        {Vector3(30, 20, 0), 0.01f, Vector3(0.2f, 0, 0), -1.0f, {"ShooterAttackForward"}, false},
        {Vector3(30, 20.5f, 0), 0.01f, Vector3(0.2f, 0, 0), -1.0f, {"ShooterAttackUp"}, true},
        {Vector3(-30, 0, 0), 0.5f, Vector3(-0.2f, 0, 0), 1.0f, {}, false},
        // Beyond the attack range it only walks.
        {Vector3(50, 0, 0), 0.0f, Vector3(0.2f, 0, 0), -1.0f, {}, false},
        {Vector3(0.1f, 5, 0), 0.0f, Vector3(0.1f, 0, 0), 1.0f, {"ShooterAttackForward"}, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PatrolShooter> shooter = NewShooter(Vector3(0, 0, 0), c.player);
        shooter->cooldown = c.cooldown;
        shooter->Update();
        std::vector<int32_t> hashes;
        for (const char* s : c.states)
            hashes.push_back(Hash(s));
        EXPECT_EQ(StatesOf(shooter->animator), hashes) << c.player.x << " " << c.player.y;
        EXPECT_NEAR(At(shooter).x, c.after.x, 1e-5f) << c.player.x;
        EXPECT_EQ(At(shooter).y, 0.0f);
        EXPECT_EQ(shooter->get_transform()->get_localScale().x, c.scaleX) << c.player.x;
        EXPECT_EQ(shooter->shotUp, c.shotUp);
        // Starting an attack does not reset the cooldown, which just loses its 0.02 s as usual.
        // The new 2 s are set by EndAttack.
        EXPECT_NEAR(shooter->cooldown, c.cooldown - 0.02f, 1e-6f);
        // While an attack is under way nothing moves.
        shooter->busy = true;
        shooter->Update();
        EXPECT_NEAR(At(shooter).x, c.after.x, 1e-5f);
        shooter->EndAttack();
        EXPECT_FALSE(shooter->busy);
        EXPECT_FALSE(shooter->shotUp);
        EXPECT_EQ(shooter->cooldown, 2.0f);
    });
}

TEST_F(ShooterTest, ShotsLeaveByTheFacingAndOnlyASoundedShooterPlays)
{
    const struct
    {
        float scaleX;
        bool up;
        bool sound;
        Vector2 velocity;
    } cases[] = {
        {1.0f, false, true, Vector2(-80, 0)},
        {-1.0f, false, false, Vector2(80, 0)},
        {1.0f, true, true, Vector2(0, 80)},
        {-1.0f, true, false, Vector2(0, 80)},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::PatrolShooter> shooter = NewShooter(Vector3(10, 10, 0), Vector3(0, 0, 0));
        shooter->get_transform()->set_localScale(Vector3(c.scaleX, 1, 1));
        // Sound is off until SoundOn is called, so the other rows must stay silent for the shot
        // and for the wake sound alike.
        if (c.sound)
            shooter->SoundOn();
        if (c.up)
            shooter->ShootUp();
        else
            shooter->ShootForward();
        EXPECT_EQ(shooter->shotUp, c.up);
        ASSERT_EQ(Clones("Shot"), 1);
        Ref<GameObject> shot = GameObject::Find(Str("Shot(Clone)"));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(VelocityOf(shot->get_transform()), c.velocity);
        // The shot starts at the muzzle's position whichever way the shooter faces; for a forward
        // shot only the direction of flight turns with the scale.
        EXPECT_EQ(At(shot->get_transform()), c.up ? Vector3(10, 13, 0) : Vector3(7, 10, 0));
        ASSERT_EQ(OneShots().size(), c.sound ? 1u : 0u);
        if (c.sound)
        {
            EXPECT_EQ(OneShots()[0].volumeScale, 0.25f);
        }
        shooter->PlayWakeSound();
        EXPECT_EQ(OneShots().size(), c.sound ? 2u : 0u);
        shooter->Kill();
        EXPECT_TRUE(shooter->dead);
        EXPECT_EQ(shooter->body->get_gravityScale(), 0.0f);
        // The player is 10 away on both axes, near enough to walk towards, so staying in place
        // comes from being dead.
        shooter->Update();
        EXPECT_EQ(At(shooter), Vector3(10, 10, 0));
    });
}
} // namespace
} // namespace GameTests
