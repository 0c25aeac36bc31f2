// The weapon shot in this process, at 0.02 s frames: its launch and flight, and what its
// trigger does with what it touches.
#include "ShotTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/transforms/RectTransform.h"
#include "api/transforms/Transform.h"
#include "game/actors/ActorLife.h"
#include "game/actors/Projectile.h"
#include "game/flow/LevelManager.h"
#include "game/level/ExplosiveObject.h"
#include "game/level/PressurePlatform.h"
#include "game/level/SpawnerNest.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/core/Image.h"

namespace GameTests
{
namespace
{
using Game::WeaponShot;
using TolvaEngine::GameObject;

// The cases reach the fixture through a WeaponShotTest reference. C++ refuses a protected base
// member through such a reference even inside the derived test class, so the helpers the cases
// call are made public here. The class also adds builders for targets and the HUD, and a counter
// over the recorded messages.
class WeaponShotTest : public ShotTest
{
public:
    using HealthTest::ClearMessages;
    using HealthTest::NewBody;
    using HealthTest::NewPrefab;
    using ShotTest::NewClip;
    using ShotTest::NewShot;
    using ShotTest::NewTagged;
    void Frame() { Step(); }
    // Writes the test clock directly without stepping a frame, so a time-dependent result such as
    // the release wobble can be worked out exactly beforehand.
    void SetTime(float t) { TestTime::Now() = t; }

    // A target of the tag on a body at (40, 0), with the component the shot looks for.
    template<class T>
    Ref<T> NewTarget(const char* name, const char* tag, const std::function<void(T&)>& setUp = {})
    {
        // The order matters: position, tag, component and the caller's fields are all in place
        // before SetActive(true), so whatever runs on activation sees the finished target. Start
        // is not called here; cases that need it call it themselves.
        Ref<GameObject> go = NewBody(name);
        go->get_transform()->set_position(Vector3(40.0f, 0.0f, 0.0f));
        go->set_tag(Str(tag));
        Ref<T> component = go->AddComponent<T>();
        // The default argument is an empty std::function, and calling one throws, hence the test
        // before the call.
        if (setUp)
            setUp(*component);
        go->SetActive(true);
        return component;
    }

    // The HUD with its foe bar, for the Damageable targets.
    Ref<Game::LevelManager> NewHud()
    {
        // Damageable cases that expect a hit to land build this before they start the target. The
        // Enemy case keeps the returned manager to read foeBar's fill after the hit.
        Ref<GameObject> hud = NewGameObject("HUD");
        Ref<Game::LevelManager> manager = hud->AddComponent<Game::LevelManager>();
        manager->foeBar = NewRectTransform("FoeBar")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        manager->foeIcon = NewRectTransform("FoeIcon")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        return manager;
    }

    // Counts exact matches over all messages recorded since the last ClearMessages. Cases
    // therefore clear after the target's Start and before the contact, so that a count of 1 means
    // the contact itself sent it.
    int Heard(const char* message)
    {
        int n = 0;
        for (const std::string& name : Messages())
            n += name == message;
        return n;
    }
};

// The volumes of the one-shots played after the first (the fire sound), in order.
std::vector<float> ShotVolumesAfterFiring()
{
    // Entry 0 is taken to be the fire sound, so the log must be cleared before the shot starts, as
    // the table's runner does. With no entry or just one, the loop does not run and the result is
    // empty.
    std::vector<float> volumes;
    for (size_t i = 1; i < OneShots().size(); ++i)
        volumes.push_back(OneShots()[i].volumeScale);
    return volumes;
}
} // namespace

// A hazard carrying the component leaves the shot alone without its blocksShots and blocks it,
// dealing nothing, with it.
template<class Hazard>
void ExpectBlockedOnlyByTheFlag(WeaponShotTest& w, Ref<WeaponShot> shot)
{
    // One shot serves both passes, so false must come first: the blocking pass ends it, and a
    // spent shot could no longer show that an unflagged hazard leaves it alone. The first pass
    // must also leave no state and no sound behind, or the exact lists of the second would not
    // match.
    for (const bool blocks : {false, true})
    {
        Ref<Hazard> hazard = w.NewTarget<Hazard>("Spikes", "Hazard", [&](Hazard& h) { h.blocksShots = blocks; });
        shot->OnTriggerEnter2D(hazard->template GetComponent<TolvaEngine::BoxCollider2D>());
        EXPECT_EQ(shot->isLive, !blocks);
        EXPECT_EQ(shot->hasHit, blocks);
        EXPECT_EQ(WeaponShotTest::StatesOf(shot->animator), blocks ? std::vector<int32_t>{WeaponShotTest::Hash("ShotDeflected")} : std::vector<int32_t>{});
        EXPECT_EQ(ShotVolumesAfterFiring(), blocks ? std::vector<float>{0.5f} : std::vector<float>{});
        // The collider stays on in both passes. This sets a blocked shot apart from one that deals
        // damage, whose collider is switched off.
        EXPECT_TRUE(WeaponShotTest::ColliderEnabled(shot));
    }
}

TEST_F(WeaponShotTest, LaunchFlightAndHitsByTheTable)
{
    // One row of the table. The runner calls setUp on the new shot's fields before Start, and run
    // after Start with a fresh animator in place. Anything Start reads, such as speed or the multi
    // shot count, therefore belongs in setUp.
    struct Case
    {
        const char* name;
        std::function<void(WeaponShot&)> setUp;
        // Runs the case on a started shot (its prefabs: "Extra", "Casing", "Blast", "Spark",
        // "Impact", "Deflect") and checks it.
        std::function<void(WeaponShotTest&, Ref<WeaponShot>)> run;
    };
    const Case cases[] = {
        {"a speed variation of 5 adds a whole number in [-2, 1], of 1 adds 0",
         [](WeaponShot& s) { s.speed = 100.0f; },
         [](WeaponShotTest& w, Ref<WeaponShot> first) {
             // The runner's shot has already been through Start with the default variation, so it
             // is removed and a new shot is made for each seed.
             TolvaEngine::Object::DestroyImmediate(first->get_gameObject());
             for (const int32_t variation : {5, 1})
             {
                 // The bounds are those of integer halving with the upper end excluded: 5 / 2 = 2
                 // gives -2, -1, 0 or 1, and 1 / 2 = 0 leaves only 0.
                 const int low = variation == 5 ? -2 : 0, high = variation == 5 ? 1 : 0;
                 int lowSeen = 0, highSeen = 0;
                 for (uint32_t seed = 1; seed <= 40; ++seed)
                 {
                     Ref<WeaponShot> shot = w.NewShot([&](WeaponShot& s) {
                         s.speed = 100.0f;
                         s.speedVariation = variation;
                     });
                     // Seeded after the shot is built and right before Start, so random numbers
                     // drawn while building cannot shift the one under test.
                     Seed(seed);
                     shot->Start();
                     const float added = shot->speed - 100.0f;
                     // Exact comparison is sound here: 100 plus or minus a small whole number has
                     // an exact float value, so the subtraction brings back the number added.
                     EXPECT_EQ(added, std::floor(added)) << variation;
                     EXPECT_EQ(int(added), shot->speedVariationApplied) << variation;
                     EXPECT_EQ(shot->baseSpeed, 100.0f);
                     EXPECT_GE(added, float(low)) << variation;
                     EXPECT_LE(added, float(high)) << variation;
                     // With a variation of 1 both bounds are 0, so each draw counts for the low
                     // and the high end alike.
                     lowSeen += added == float(low);
                     highSeen += added == float(high);
                     TolvaEngine::Object::DestroyImmediate(shot->get_gameObject());
                 }
                 // Forty draws reach both ends.
                 EXPECT_GT(lowSeen, 0) << variation;
                 EXPECT_GT(highSeen, 0) << variation;
             }
         }},
        {"a rocket just below its limit passes it for one frame and is held to it the next",
         [](WeaponShot& s) {
             // The interval of 10 s is far longer than the two frames run, so the emission made by
             // the first Update is the only one to expect.
             s.isRocket = true;
             s.speed = 99.5f;
             s.maxSpeed = 100.0f;
             s.acceleration = 100.0f;
             s.emissionInterval = 10.0f;
         },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             shot->Update();
             // The limit is tested against the speed before acceleration: 99.5 is under 100, so
             // the frame adds 100 x 0.02 = 2 and ends at 101.5.
             EXPECT_FLOAT_EQ(shot->speed, 101.5f);
             // The move uses the speed from before the acceleration, 99.5 x 0.02 = 1.99.
             // Accelerating first would give 2.03.
             EXPECT_FLOAT_EQ(shot->get_transform()->get_position().x, 99.5f * 0.02f);
             EXPECT_EQ(Clones("Spark"), 1);
             w.Frame();
             shot->Update();
             EXPECT_EQ(shot->speed, 100.0f);
             // The second move still runs at 101.5, adding 2.03 for a total of 4.02. The speed is
             // brought back to 100 only after that move.
             EXPECT_FLOAT_EQ(shot->get_transform()->get_position().x, (99.5f + 101.5f) * 0.02f);
             // One emission until the interval comes round.
             EXPECT_EQ(Clones("Spark"), 1);
         }},
        {"a spread shot spawns exactly four extra shots fanned about its own turn",
         [](WeaponShot& s) {
             // Both kinds of extra shot are switched on to show which one wins: four clones mean
             // that the spread replaces the multi shot, since adding its three would give seven.
             s.spreadShot = true;
             s.multiShot = true;
             s.multiShotCount = 3;
         },
         [](WeaponShotTest&, Ref<WeaponShot>) { EXPECT_EQ(Clones("Extra"), 4); }},
        {"a speed factor scales the speed and logs the new one; a factor of 0 changes nothing",
         [](WeaponShot& s) {
             s.speed = 40.0f;
             s.speedFactor = 1.5f;
         },
         [](WeaponShotTest&, Ref<WeaponShot> shot) {
             // 40 x 1.5 = 60, and the log carries the new speed as plain text. The factor of 0
             // further down means "no scaling", so the speed stays at 60 and does not drop to 0.
             shot->ApplySpeedFactor();
             EXPECT_EQ(shot->speed, 60.0f);
             ASSERT_FALSE(Logged(3).empty());
             EXPECT_EQ(Logged(3).back(), "60");
             shot->speedFactor = 0.0f;
             shot->ApplySpeedFactor();
             EXPECT_EQ(shot->speed, 60.0f);
         }},
        {"a reset shot simulates its body again and may hit again; its shot sound plays at half volume",
         [](WeaponShot& s) { s.shotSound = cilnat::NewObject<TolvaEngine::AudioClip>(); },
         [](WeaponShotTest&, Ref<WeaponShot> shot) {
             // The spent state is set by hand, so the case covers ResetShot alone and does not
             // depend on how a hit leaves the shot.
             shot->hasHit = true;
             shot->body->set_simulated(false);
             shot->ResetShot();
             EXPECT_TRUE(Simulated(shot));
             EXPECT_FALSE(shot->hasHit);
             EXPECT_EQ(shot->spriteRenderer->get_sprite(), nullptr) << "its rest sprite, none here";
             // The fire sound from Start is already in the log, so the case compares against the
             // count taken here and looks at the last entry.
             const size_t before = OneShots().size();
             shot->PlayShotSound();
             ASSERT_EQ(OneShots().size(), before + 1);
             EXPECT_EQ(OneShots().back().clip, shot->shotSound.Get());
             EXPECT_EQ(OneShots().back().volumeScale, 0.5f);
         }},
        {"a multi shot spawns its count",
         [](WeaponShot& s) {
             s.multiShot = true;
             s.multiShotCount = 3;
         },
         [](WeaponShotTest&, Ref<WeaponShot>) { EXPECT_EQ(Clones("Extra"), 3); }},
        {"a shot touching a pass-through platform flies on and never meets it again",
         {},
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             // An unpressed platform leaves the collider pair as it was. With a pressed one the
             // contact makes the two colliders ignore each other, which keeps the shot from
             // touching it again. In neither pass is the shot spent.
             for (const bool pressed : {false, true})
             {
                 Ref<Game::PressurePlatform> platform = w.NewTarget<Game::PressurePlatform>("Lift", "Platform");
                 platform->platformCollider = platform->GetComponent<TolvaEngine::BoxCollider2D>();
                 platform->pressed = pressed;
                 shot->OnTriggerEnter2D(platform->platformCollider);
                 EXPECT_EQ(Ignored(shot->ownCollider, platform->platformCollider), pressed);
                 EXPECT_TRUE(shot->isLive);
                 EXPECT_TRUE(ColliderEnabled(shot));
             }
             shot->Update();
             // The runner's speed of 1 over one 0.02 s frame: the two contacts neither slowed nor
             // moved the shot.
             EXPECT_FLOAT_EQ(shot->get_transform()->get_position().x, 0.02f);
         }},
        {"a shot blocked by an invulnerable target still calls TakeDamage with 0 and pushes its deflect effect away",
         [](WeaponShot&) {},
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             w.NewHud();
             Ref<Game::Damageable> target = w.NewTarget<Game::Damageable>("Shield", "Enemy", [](Game::Damageable& d) { d.invulnerable = true; });
             target->Start();
             w.ClearMessages();
             // The shot is put 10 units left of the target at x = 40, so the push from target to
             // shot, 30 - 40, has a definite negative sign to check.
             shot->get_transform()->set_position(Vector3(30.0f, 0.0f, 0.0f));
             shot->OnTriggerEnter2D(target->GetComponent<TolvaEngine::BoxCollider2D>());
             // OnHit is the trace that TakeDamage ran. The unchanged health of 3 shows that it
             // took nothing.
             EXPECT_EQ(w.Heard("OnHit"), 1);
             EXPECT_EQ(target->health, 3.0f);
             EXPECT_FALSE(shot->isLive);
             EXPECT_TRUE(shot->hasHit);
             EXPECT_EQ(StatesOf(shot->animator), std::vector<int32_t>{Hash("ShotDeflected")});
             EXPECT_EQ(ShotVolumesAfterFiring(), std::vector<float>{0.5f});
             ASSERT_EQ(Clones("Deflect"), 1);
             // Pushed from the target toward the shot: to the left.
             Ref<GameObject> effect = GameObject::Find(Str("Deflect(Clone)"));
             // Asserted, not merely expected, because the next line dereferences the effect.
             ASSERT_TRUE(effect != nullptr);
             EXPECT_LT(effect->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().x, 0.0f);
             EXPECT_EQ(effect->get_transform()->get_position().x, 30.0f);
         }},
        {"a shot without a deflect effect is blocked all the same, with no effect and no error",
         [](WeaponShot& s) { s.deflectEffect = nullptr; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             w.NewHud();
             Ref<Game::Damageable> target = w.NewTarget<Game::Damageable>("Shield", "Enemy", [](Game::Damageable& d) { d.invulnerable = true; });
             target->Start();
             w.ClearMessages();
             shot->OnTriggerEnter2D(target->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(w.Heard("OnHit"), 1);
             EXPECT_EQ(target->health, 3.0f);
             EXPECT_FALSE(shot->isLive);
             EXPECT_TRUE(shot->hasHit);
             EXPECT_EQ(StatesOf(shot->animator), std::vector<int32_t>{Hash("ShotDeflected")});
             EXPECT_EQ(Clones("Deflect"), 0);
             EXPECT_TRUE(Logged(0).empty());
         }},
        {"a live shot takes its damage from a spawner nest once and ends in a hit",
         [](WeaponShot& s) { s.damage = 2; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             // The nest has no tag of its own, so the shot must recognise it by its component. The
             // hit leaves 5 - 2 = 3 health.
             Ref<Game::SpawnerNest> nest = w.NewTarget<Game::SpawnerNest>("Nest", "Untagged", [](Game::SpawnerNest& n) { n.health = 5; });
             nest->flashTarget = nest->get_gameObject();
             nest->Start();
             shot->OnTriggerEnter2D(nest->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(nest->health, 3);
             EXPECT_FALSE(shot->isLive);
             EXPECT_TRUE(shot->hasHit);
             // A shot that has hit hurts no more.
             shot->OnTriggerEnter2D(nest->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(nest->health, 3);
         }},
        {"a rocket blocked by an invulnerable target explodes",
         [](WeaponShot& s) { s.isRocket = true; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             Ref<Game::Damageable> target = w.NewTarget<Game::Damageable>("Shield", "Enemy", [](Game::Damageable& d) { d.invulnerable = true; });
             target->Start();
             w.ClearMessages();
             // The id is taken while the shot still exists, because the explosion removes its
             // object and Gone is asked about it a frame later.
             const int32_t id = shot->get_gameObject()->GetInstanceID();
             shot->OnTriggerEnter2D(target->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(Clones("Blast"), 1);
             // A rocket's explosion takes the place of the whole deflection: no deflect effect, no
             // animator state, and no TakeDamage call on the target.
             EXPECT_EQ(Clones("Deflect"), 0);
             EXPECT_EQ(w.Heard("OnHit"), 0);
             // Read before the frame is stepped, while the shot and its animator can still be
             // used.
             EXPECT_TRUE(StatesOf(shot->animator).empty());
             w.Frame();
             EXPECT_TRUE(Gone(id));
         }},
        {"a dormant shot ignores the ground and still hits enemies",
         [](WeaponShot& s) {
             s.dormant = true;
             s.damage = 2;
         },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             Ref<TolvaEngine::BoxCollider2D> ground = w.NewTagged("Floor", "Ground", Vector3(0, -10, 0));
             shot->OnTriggerEnter2D(ground);
             EXPECT_TRUE(shot->isLive);
             EXPECT_EQ(Clones("Impact"), 0);
             w.Frame();
             EXPECT_FALSE(Gone(shot->get_gameObject()->GetInstanceID()));
             // The age stays at 0 after a whole frame, so time in flight does not count against a
             // dormant shot.
             EXPECT_EQ(shot->age, 0.0f);
             // The frame's end gave the shot its Start, which takes the object's own animator.
             shot->animator = NewAnimator();
             Ref<Game::EnemyHealth> foe = w.NewTarget<Game::EnemyHealth>("Foe", "Foe");
             foe->Start();
             shot->OnTriggerEnter2D(foe->GetComponent<TolvaEngine::BoxCollider2D>());
             // The foe's hit points are left at their default, and damage 2 leaves 1 of them.
             // Being dormant therefore does not weaken the hit.
             EXPECT_EQ(foe->hitPoints, 1);
             EXPECT_FALSE(shot->isLive);
         }},
        {"a charged shot released goes up with a sideways wobble, or sideways against its facing, and falls hard",
         [](WeaponShot& s) { s.isCharged = true; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             EXPECT_TRUE(shot->isPhysical) << "charging holds it as a physical shot";
             // 6 x 0.7 s lies where the sine is negative, so the upward release turns left.
             w.SetTime(0.7f);
             // sin(4.2) is about -0.87. The upward release then gives x = -0.87 x 50, about -43.6,
             // and the scale check below expects the shot to face left, at -1.
             const float wobble = std::sin(6.0f * 0.7f);
             ASSERT_LT(wobble, 0.0f);
             shot->Release();
             EXPECT_NEAR(shot->body->get_velocity().x, wobble * 50.0f, 1e-3f);
             EXPECT_EQ(shot->body->get_velocity().y, 120.0f);
             EXPECT_EQ(shot->get_transform()->get_localScale().x, -1.0f);
             EXPECT_FALSE(shot->isPhysical);
             EXPECT_FALSE(shot->isLobbed);
             EXPECT_EQ(shot->body->get_gravityScale(), 20.0f);
             ASSERT_FALSE(Logged(3).empty());
             EXPECT_NEAR(std::stof(Logged(3).back()), wobble, 1e-5f);
             // Sideways: against a facing that is not exactly 1, and lobbed from then on.
             shot->sidewaysLaunch = shot->get_gameObject();
             shot->Release();
             EXPECT_NEAR(shot->body->get_velocity().x, -(wobble * 10.0f + 100.0f), 1e-3f);
             EXPECT_EQ(shot->body->get_velocity().y, 120.0f);
             EXPECT_TRUE(shot->isLobbed);
             // A shot that is not charged only falls.
             shot->isCharged = false;
             // An arbitrary velocity which Release must leave untouched once the shot is not
             // charged; only the gravity scale is still its concern.
             shot->body->set_velocity(Vector2(3.0f, 4.0f));
             shot->Release();
             EXPECT_EQ(shot->body->get_velocity(), Vector2(3.0f, 4.0f));
             EXPECT_EQ(shot->body->get_gravityScale(), 20.0f);
         }},
        {"a lobbed shot and an emitter land in their states and stay; the emitter at a fifth of the volume",
         [](WeaponShot& s) { s.isLobbed = true; },
         [](WeaponShotTest& w, Ref<WeaponShot> lobbed) {
             lobbed->OnTriggerEnter2D(w.NewTagged("Floor", "Ground", Vector3(0, -10, 0)));
             EXPECT_FALSE(lobbed->isLive);
             // Taking the body out of the simulation is what makes the shot stay where it landed,
             // in contrast to an ordinary shot, which is removed after its impact.
             EXPECT_FALSE(Simulated(lobbed->body));
             EXPECT_EQ(StatesOf(lobbed->animator), std::vector<int32_t>{Hash("LobbedLanding")});
             Ref<WeaponShot> emitter = w.NewShot([](WeaponShot& s) {
                 s.isEmitter = true;
                 s.shotSound = cilnat::NewObject<TolvaEngine::AudioClip>();
             });
             emitter->Start();
             // Start takes the object's own animator, so the recording one has to be put in after
             // it, here as in the runner. StatesOf looks at one animator, so the lobbed shot's
             // landing does not mix with the emitter's.
             emitter->animator = NewAnimator();
             const size_t before = OneShots().size();
             emitter->OnTriggerEnter2D(w.NewTagged("Floor2", "Ground", Vector3(0, -10, 0)));
             EXPECT_FALSE(emitter->isLive);
             EXPECT_FALSE(Simulated(emitter->body));
             EXPECT_EQ(StatesOf(emitter->animator), std::vector<int32_t>{Hash("EmitterLanding")});
             ASSERT_EQ(OneShots().size(), before + 1);
             EXPECT_EQ(OneShots().back().clip, emitter->shotSound.Get());
             EXPECT_EQ(OneShots().back().volumeScale, 0.2f);
             // Covers both landings: neither the lobbed shot nor the emitter leaves an impact
             // effect.
             EXPECT_EQ(Clones("Impact"), 0);
         }},
        {"a live emitter stays put and emits each interval; once stopped and past its lifetime it asks for its end",
         [](WeaponShot& s) {
             s.isEmitter = true;
             s.speed = 50.0f;
             s.emissionInterval = 0.05f;
             s.lifetime = 0.1f;
         },
         [](WeaponShotTest&, Ref<WeaponShot> shot) {
             // Frames of 0.02 s: emissions at the first frame, then every third.
             for (int frame = 0; frame < 4; ++frame)
                 shot->Update();
             // The interval of 0.05 s is first passed after three frames of 0.02 s, at 0.06, so
             // the first and the fourth Update emit.
             EXPECT_EQ(Clones("Spark"), 2);
             // With a speed of 50 a flying shot would have moved 4 units in these four frames, so
             // the origin shows that an emitter ignores its speed.
             EXPECT_EQ(shot->get_transform()->get_position(), Vector3(0, 0, 0));
             shot->isLive = false;
             // The age is set by hand for each check, so the frames run above do not count. The
             // three checks change one condition at a time: too young, old enough but already hit,
             // and old enough without a hit, which alone schedules the expiry.
             shot->age = 0.0f;
             shot->Update();
             EXPECT_FALSE(shot->IsInvoking(Str(Game::Text::kShotExpiryMethod)));
             shot->age = 0.1f;
             shot->hasHit = true;
             shot->Update();
             EXPECT_FALSE(shot->IsInvoking(Str(Game::Text::kShotExpiryMethod))) << "a shot that hit ends by its hit";
             shot->hasHit = false;
             shot->Update();
             EXPECT_TRUE(shot->IsInvoking(Str(Game::Text::kShotExpiryMethod)));
             EXPECT_EQ(Clones("Spark"), 2) << "a stopped emitter emits no more";
         }},
        {"an ordinary shot landing leaves its impact and goes",
         [](WeaponShot& s) { s.damage = 2; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             const int32_t id = shot->get_gameObject()->GetInstanceID();
             shot->OnTriggerEnter2D(w.NewTagged("Floor", "Ground", Vector3(0, -10, 0)));
             EXPECT_FALSE(shot->isLive);
             EXPECT_EQ(Clones("Impact"), 1);
             w.Frame();
             EXPECT_TRUE(Gone(id));
         }},
        {"an Enemy hit calls TakeDamage and then UpdateHealthBar once",
         [](WeaponShot& s) { s.damage = 1; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             Ref<Game::LevelManager> hud = w.NewHud();
             // A health of 4 is set before Start, so the bar's full value is 4 and the hit for 1
             // shows as 3 / 4 = 0.75. A bar updated before the damage would still read 1.
             Ref<Game::Damageable> target = w.NewTarget<Game::Damageable>("Boss", "Enemy", [](Game::Damageable& d) { d.health = 4.0f; });
             target->Start();
             w.ClearMessages();
             // The damaging row alone looks for the animator first: a shot without one hits.
             shot->animator = nullptr;
             shot->OnTriggerEnter2D(target->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(w.Heard("OnHit"), 1);
             EXPECT_EQ(target->health, 3.0f);
             // The bar shows the health after the hit.
             EXPECT_FLOAT_EQ(hud->foeBar->get_fillAmount(), 0.75f);
             EXPECT_FALSE(Simulated(shot));
             // A damaging hit switches off both the body and the collider, while a blocked shot
             // keeps its collider.
             EXPECT_FALSE(ColliderEnabled(shot));
             EXPECT_TRUE(shot->hasHit);
             // Spent: a second contact is blocked and deals nothing.
             shot->animator = NewAnimator();
             // The handler is called directly, so it runs although the collider is off. It must
             // rely on the shot's own spent state, and it answers with the deflected state instead
             // of a second hit.
             shot->OnTriggerEnter2D(target->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(target->health, 3.0f);
             EXPECT_EQ(StatesOf(shot->animator), std::vector<int32_t>{Hash("ShotDeflected")});
         }},
        {"a Foe hit takes the integer damage from its EnemyHealth, and so does a Foe2 and a destructible",
         [](WeaponShot& s) { s.damage = 2; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             for (const char* tag : {"Foe", "Foe2", "Destructible"})
             {
                 // A hit spends the shot, so each tag gets its own. The runner's shot takes no
                 // part and must still be live at the end.
                 Ref<WeaponShot> fresh = w.NewShot([](WeaponShot& s) { s.damage = 2; });
                 fresh->Start();
                 fresh->animator = NewAnimator();
                 Ref<Game::EnemyHealth> foe = w.NewTarget<Game::EnemyHealth>(tag, tag, [](Game::EnemyHealth& e) { e.hitPoints = 5; });
                 foe->Start();
                 PlayedStates().clear();
                 fresh->OnTriggerEnter2D(foe->GetComponent<TolvaEngine::BoxCollider2D>());
                 // 5 - 2 = 3 for all three tags. The tag is streamed into the message so a failure
                 // names the pass it came from.
                 EXPECT_EQ(foe->hitPoints, 3) << tag;
                 EXPECT_FALSE(fresh->isLive) << tag;
                 EXPECT_TRUE(fresh->hasHit) << tag;
                 EXPECT_FALSE(ColliderEnabled(fresh)) << tag;
                 EXPECT_EQ(StatesOf(fresh->animator), std::vector<int32_t>{Hash("ShotHit")}) << tag;
             }
             EXPECT_TRUE(shot->isLive);
         }},
        {"an armed Explosive is set off once",
         {},
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             // Built by hand and not with NewTarget, because the test needs the object itself and
             // sets the animator after activation, when nothing run on activation can replace it.
             Ref<GameObject> go = w.NewBody("Explosive");
             Ref<Game::ExplosiveObject> explosive = go->AddComponent<Game::ExplosiveObject>();
             explosive->blastSound = w.NewClip();
             explosive->firstEffect = w.NewPrefab("Blast");
             explosive->secondEffect = w.NewPrefab("Spark");
             go->SetActive(true);
             explosive->animator = NewAnimator();
             shot->OnTriggerEnter2D(go->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_FALSE(explosive->armed);
             EXPECT_EQ(Clones("Blast"), 1);
             EXPECT_EQ(Clones("Spark"), 1);
             EXPECT_FALSE(Simulated(explosive));
             EXPECT_EQ(StatesOf(explosive->animator), std::vector<int32_t>{Hash("SetOff")});
             // Two sounds in all: the shot's fire sound from the runner, then the blast. The
             // shot's own hit adds none.
             ASSERT_EQ(OneShots().size(), 2u);
             EXPECT_EQ(OneShots()[1].clip, explosive->blastSound.Object());
             EXPECT_EQ(OneShots()[1].volumeScale, 0.5f);
             EXPECT_EQ(StatesOf(shot->animator), std::vector<int32_t>{Hash("ShotHit")});
             EXPECT_FALSE(ColliderEnabled(shot));
             // A disarmed one is left alone.
             Ref<WeaponShot> second = w.NewShot();
             second->Start();
             second->animator = NewAnimator();
             second->OnTriggerEnter2D(go->GetComponent<TolvaEngine::BoxCollider2D>());
             EXPECT_EQ(Clones("Blast"), 1);
             // One sound more than before and still one blast clone: the second shot accounts for
             // the new entry, and the disarmed explosive plays nothing again.
             EXPECT_EQ(OneShots().size(), 3u);
         }},
        {"EjectCasing launches a casing with a body, forward by the shot's facing",
         [](WeaponShot& s) {
             s.isPhysical = true;
             s.launchForwardMin = 30.0f;
             s.launchForwardMax = 40.0f;
             s.launchUpMin = 50.0f;
             s.launchUpMax = 60.0f;
         },
         [](WeaponShotTest&, Ref<WeaponShot> shot) {
             for (const float facing : {1.0f, -1.0f})
             {
                 // The sign of the x scale is the shot's facing, so one casing is thrown to the
                 // right and one to the left.
                 shot->get_transform()->set_localScale(Vector3(facing, 1.0f, 1.0f));
                 shot->EjectCasing();
             }
             ASSERT_EQ(Clones("Casing"), 2);
             std::vector<Vector2> velocities;
             std::vector<::Object*> objects;
             ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
             for (::Object* object : objects)
                 if (std::string(object->GetName()) == "Casing(Clone)")
                     velocities.push_back(Ref<GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)))
                                              ->GetComponent<TolvaEngine::Rigidbody2D>()
                                              ->get_velocity());
             // The order in which the search returns the casings is not relied on. Each speed is
             // checked by its absolute value, and one leftward casing out of two proves that both
             // facings took effect.
             int left = 0;
             for (const Vector2& v : velocities)
             {
                 EXPECT_GE(std::fabs(v.x), 30.0f);
                 EXPECT_LE(std::fabs(v.x), 40.0f);
                 EXPECT_GE(v.y, 50.0f);
                 EXPECT_LE(v.y, 60.0f);
                 left += v.x < 0.0f;
             }
             EXPECT_EQ(left, 1);
         }},
        {"a Hazard without blocksShots changes nothing, with it the shot is blocked without damage",
         [](WeaponShot& s) { s.damage = 1; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             ExpectBlockedOnlyByTheFlag<Game::ActorLife>(w, shot);
             // No deflect effect on a hazard.
             EXPECT_EQ(Clones("Deflect"), 0);
         }},
        {"a thrown Hazard blocks the shot by its projectile's blocksShots",
         [](WeaponShot& s) { s.damage = 1; },
         [](WeaponShotTest& w, Ref<WeaponShot> shot) {
             ExpectBlockedOnlyByTheFlag<Game::Projectile>(w, shot);
             // No deflect effect on a hazard.
             EXPECT_EQ(Clones("Deflect"), 0);
         }},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // These logs are shared by all cases. They are emptied before the shot is made, which puts
        // its fire sound at index 0, where ShotVolumesAfterFiring expects it.
        OneShots().clear();
        PlayedStates().clear();
        Ref<GameObject> extra = NewPrefab("Extra");
        // The casing and the deflect effect are thrown, so they need a Rigidbody2D; deflectEffect
        // even holds that body and not the object. The others are merely spawned.
        Ref<GameObject> casing = NewFlyer("Casing");
        Ref<GameObject> deflect = NewFlyer("Deflect");
        Ref<GameObject> blast = NewPrefab("Blast");
        Ref<GameObject> spark = NewPrefab("Spark");
        Ref<GameObject> impact = NewPrefab("Impact");
        // One clip serves as both the fire and the deflect sound, so the checks tell the two apart
        // by position in the log and by volume.
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        Ref<WeaponShot> shot = NewShot([&](WeaponShot& s) {
            s.speed = 1.0f;
            s.extraShot = extra;
            s.casing = casing;
            s.explosion = blast;
            s.emission = spark;
            s.impactEffect = impact;
            s.deflectEffect = deflect->GetComponent<TolvaEngine::Rigidbody2D>();
            s.fireSound = clip;
            s.deflectSound = clip;
            // Runs last so a row can override any default above. Rows without special fields pass
            // {}, an empty function that must not be called.
            if (c.setUp)
                c.setUp(s);
        });
        shot->Start();
        shot->animator = NewAnimator();
        c.run(*this, shot);
    });
}

TEST_F(WeaponShotTest, SpreadShotsFanOutByTenAndTwentyDegrees)
{
    Ref<GameObject> extra = NewPrefab("Extra");
    Ref<WeaponShot> shot = NewShot([&](WeaponShot& s) {
        s.spreadShot = true;
        s.extraShot = extra;
    });
    // Turned before Start, which spawns the extra shots from the rotation it finds. The base of 30
    // degrees keeps all four turns positive: from 0 the negative ones would read as 340 and 350
    // and sort last.
    shot->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    shot->Start();
    std::vector<float> turns;
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    for (::Object* object : objects)
        if (std::string(object->GetName()) == "Extra(Clone)")
            turns.push_back(Ref<GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)))
                                ->get_transform()
                                ->get_eulerAngles()
                                .z);
    // Clones come back in no agreed order, so they are sorted to line up with the expected list:
    // 30 - 20, 30 - 10, 30 + 10 and 30 + 20.
    std::sort(turns.begin(), turns.end());
    // Stops the test on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(turns.size(), 4u);
    const float expected[] = {10.0f, 20.0f, 40.0f, 50.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(turns[i], expected[i], 1e-3f);
}
} // namespace GameTests
