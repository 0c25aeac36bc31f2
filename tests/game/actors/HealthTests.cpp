// The health components in this process: Damageable's hits and death with its coroutines and
// EnemyHealth's hits, defeat and coin payout, at 0.02 s frames.
#include "HealthTestWorld.h"

#include <cmath>

#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Registration.h"
#include "game/actors/BossRoles.h"
#include "game/actors/DormantTurret.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/util/GameText.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "shaders/shader/Shader.h"
#include "graphics/sprites/Sprite.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

float X(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position().x; }

// Keeps the order of playing, so comparing the result with a list checks how many sounds came and
// in which order, as well as how loud each was.
std::vector<float> Volumes()
{
    std::vector<float> volumes;
    for (const OneShot& played : OneShots())
        volumes.push_back(played.volumeScale);
    return volumes;
}

class DamageableTest : public HealthTest
{
};

// A boss's controller as the bar intro sees it: it waits until told, and names its target.
class IntroBossController : public TolvaEngine::MonoBehaviour, public Game::IBossController
{
    CIL_CLASS(IntroBossController, TolvaEngine::MonoBehaviour, Game::IBossController)
public:
    IntroBossController() {}
    CIL_OVERRIDE_METHOD(public, void, set_waiting, (bool value)) { waiting = value; }
    CIL_OVERRIDE_METHOD(public, Ref<GameObject>, get_target, ()) { return target; }
    // Starts true, so that a false read after the intro can only come from a call of set_waiting.
    CIL_FIELD(public, bool, waiting) = true;
    CIL_FIELD(public, Ref<GameObject>, target);
};

// A boss's entrance: counts its starts and keeps the runner it was given.
class IntroEntrance : public TolvaEngine::MonoBehaviour, public Game::IBossEntrance
{
    CIL_CLASS(IntroEntrance, TolvaEngine::MonoBehaviour, Game::IBossEntrance)
public:
    IntroEntrance() {}
    CIL_OVERRIDE_METHOD(public, void, BeginEntrance, (Ref<TolvaEngine::MonoBehaviour> by))
    {
        ++begun;
        // Kept so that a test can check that the intro passes its own component as the runner.
        runner = by;
    }
    CIL_FIELD(public, int32_t, begun) = 0;
    CIL_FIELD(public, Ref<TolvaEngine::MonoBehaviour>, runner);
};

// Defined at namespace scope, so the registration is handed over during static initialization,
// before a test body can add either component.
const EngineTests::TestScripts gIntroScripts([](cilnat::ImageBuilder& image) {
    image.Class<IntroBossController>("", "IntroBossController");
    image.Class<IntroEntrance>("", "IntroEntrance");
});
} // namespace

// ---- Damageable ----------------------------------------------------------------------------------
TEST_F(DamageableTest, HitsThatLeaveHealthSoundAndFlashByTheTable)
{
    struct Case
    {
        const char* name;
        bool invulnerable, flashOnHit;
        float damage;
        // A new Damageable has 3 health: 3 - 1 = 2, 3 - 2.5 = 0.5, and 3 - 2 = 1 for the
        // invulnerable one, which loses health like the others.
        float healthAfter;
        std::vector<float> volumes;
        bool flashed;  // the flash moves the body right at once
    };
    const Case cases[] = {
        {"damage 1 hurts at 0.5 and flashes", false, true, 1.0f, 2.0f, {0.5f}, true},
        {"damage 2.5 still leaves health", false, true, 2.5f, 0.5f, {0.5f}, true},
        {"no flash when switched off", false, false, 1.0f, 2.0f, {0.5f}, false},
        {"invulnerable still loses health, silent and unflashed", true, true, 2.0f, 1.0f, {}, false},
    };
    TraceEachCase(cases, [&](const Case& c) {
        // Both records run on from case to case, so they are emptied before the hit whose sounds
        // and messages are compared below.
        OneShots().clear();
        ClearMessages();
        Ref<Game::Damageable> target = NewDamageable();
        target->invulnerable = c.invulnerable;
        target->flashOnHit = c.flashOnHit;
        // Taken before the hit because the flash's first shift happens inside TakeDamage: a
        // started coroutine runs up to its first yield at once. The shift is 0.5, which a float
        // holds exactly, so the comparison below can use ==.
        const float x0 = X(target);
        target->TakeDamage(nullptr, nullptr, c.damage);
        EXPECT_EQ(X(target) - x0 == 0.5f, c.flashed);
        EXPECT_EQ(target->health, c.healthAfter);
        EXPECT_EQ(Volumes(), c.volumes);
        // Sent in all four cases, the invulnerable one included: being invulnerable silences the
        // sound and the flash, not the message.
        EXPECT_EQ(Messages(), std::vector<std::string>{"OnHit"});
        EXPECT_FALSE(target->isDead);
        EXPECT_EQ(Text(target->get_gameObject()->get_tag()), "Untagged");
    });
}

TEST_F(DamageableTest, LethalHitsAndTheDeathSequenceByTheTable)
{
    struct Case
    {
        const char* name;
        float health;  // at Start
        bool respawns;
        std::vector<float> hits;
        std::vector<std::string> messages;
        std::vector<float> volumes;  // hurt at 0.5, death at 1
        bool dies;
        float healthAfter;
        bool kept;  // still there after the death duration
    };
    // The third row goes 1 - 1 = 0 and dies, then 0 - 1 = -1: health goes on falling while dying
    // and OnHit is sent again, but OnDefeated and the death sound come once. In the last row 3 - 3
    // = 0 dies, and the respawn has put the 3 back by the time TakeDamage returns.
    const Case cases[] = {
        {"a hit that leaves half lives and hurts", 1.0f, false, {0.5f}, {"OnHit"}, {0.5f}, false, 0.5f, true},
        {"1 to exactly 0 dies with no hurt sound", 1.0f, false, {1.0f}, {"OnHit", "OnDefeated"}, {1.0f}, true, 0.0f, false},
        {"a second lethal hit while dying does not die again", 1.0f, false, {1.0f, 1.0f},
         {"OnHit", "OnDefeated", "OnHit"}, {1.0f}, true, -1.0f, false},
        {"a respawning object gets its health back and stays", 3.0f, true, {3.0f}, {"OnHit", "OnDefeated"}, {1.0f}, true, 3.0f, true},
    };
    const int32_t deathHash = TolvaEngine::Animator::StringToHash(Str("Dying"));
    ForEachCase(cases, [&](const Case& c) {
        OneShots().clear();
        PlayedStates().clear();
        Ref<Game::Damageable> target = NewDamageable(16.0f, [](Game::Damageable& d) { d.deathState = Str("Dying"); });
        target->deathEffect = NewPrefab("Burst");
        // The respawn gives back the full health, so the maximum is set along with the current
        // value; otherwise the 3 expected in the last row would rest on the default.
        target->health = c.health;
        target->maxHealth = c.health;
        target->respawns = c.respawns;
        // What respawns is a turret: the respawn rests it.
        Ref<Game::DormantTurret> turret;
        if (c.respawns)
        {
            turret = target->get_gameObject()->AddComponent<Game::DormantTurret>();
            // Set to true so that the false checked after the hits shows that the respawn rested
            // the turret, rather than that it was never active.
            turret->active = true;
        }
        // Emptied after the object is built and woken, so that the list holds what the hits sent
        // and nothing from the setup.
        ClearMessages();
        // The object may be destroyed during the case, so from here on it is looked up by its ID,
        // which gives null once it is gone.
        const int32_t id = target->get_gameObject()->GetInstanceID();
        const float y0 = target->get_transform()->get_position().y;
        const float start = CameraTestTime::Now();
        for (float hit : c.hits)
            target->TakeDamage(nullptr, nullptr, hit);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Volumes(), c.volumes);
        EXPECT_EQ(target->health, c.healthAfter);
        EXPECT_EQ(target->isDead, c.dies);
        // A dying object may die again only once it has respawned.
        EXPECT_EQ(target->canDie, !c.dies || c.respawns);
        if (turret != nullptr)
        {
            EXPECT_FALSE(turret->active);
        }
        EXPECT_EQ(Text(target->get_gameObject()->get_tag()), c.dies ? "Defeated" : "Untagged");
        EXPECT_EQ(target->bodyCollider->get_enabled(), !c.dies);
        // The simulation flag is read from the engine's own body, not through the script's
        // wrapper.
        auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(id));
        EXPECT_EQ(native->QueryComponent<::Rigidbody2D>()->GetSimulated(), !c.dies);
        // Centred on its body at death: lifted by half its height. The hit's flash then shakes it
        // along its own x, which the convulsion has just begun to turn (a fraction of a degree).
        EXPECT_NEAR(target->get_transform()->get_position().y, c.dies ? y0 + 8.0f : y0, 0.01f);
        if (c.dies)
        {
            // An ASSERT, since the next lines index element 0. One entry also shows that a second
            // lethal hit does not play the state again.
            ASSERT_EQ(PlayedStates().size(), 1u);
            EXPECT_EQ(PlayedStates()[0].animator, target->animator.Object());
            EXPECT_EQ(PlayedStates()[0].stateHash, deathHash);
        }
        else
        {
            EXPECT_TRUE(PlayedStates().empty());
        }
        // The death lasts 0.5 s. At 0.02 s frames 0.48 is the last frame before the end and 0.52
        // the first one after it, so the two checks close in on the removal from both sides.
        RunUntil(start + 0.48f);
        EXPECT_NE(InstanceIDToLoadedObject(id), nullptr);
        RunUntil(start + 0.52f);
        EXPECT_EQ(InstanceIDToLoadedObject(id) != nullptr, c.kept);
        EXPECT_TRUE(Logged(0).empty());
    });
}

TEST_F(DamageableTest, OnlyBodiesTallerThan16BurstBeforeTheyGo)
{
    const struct
    {
        float height;
        // Counted back from the end at 0.5 s: leads of 0.2, 0.1 and 0.01 put the effects at 0.3,
        // 0.4 and 0.49 s. A height of exactly 16 does not count as taller, so that body shows just
        // the last one.
        std::vector<float> leads;  // seconds before the end at which effects come; the drops' at 0.01
    } cases[] = {{16.0f, {0.01f}}, {16.5f, {0.2f, 0.1f, 0.01f}}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::Damageable> target = NewDamageable(c.height);
        target->deathEffect = NewPrefab("Burst");
        const int32_t id = target->get_gameObject()->GetInstanceID();
        const float start = CameraTestTime::Now();
        target->Die(nullptr, nullptr);
        std::vector<float> came;
        float goneAt = -1.0f;
        // Stops in the frame the body goes, or after 40 frames (0.8 s) if it stays; goneAt is then
        // still -1 and fails the check below.
        for (int frame = 0; frame < 40 && goneAt < 0.0f; ++frame)
        {
            const int before = Clones("Burst");
            Step();
            // Each clone added by this frame gets the frame's time, so two in one frame give two
            // entries. This comes before the test for the body being gone, so that an effect made
            // in the same frame as the removal is not lost.
            for (int k = before; k < Clones("Burst"); ++k)
                came.push_back(CameraTestTime::Now() - start);
            if (InstanceIDToLoadedObject(id) == nullptr)
                goneAt = CameraTestTime::Now() - start;
        }
        // Each comes in the first frame at or after its time (the float clock may take one more).
        ASSERT_EQ(came.size(), c.leads.size()) << c.height;
        // The window reaches from just before the due time to a little over one frame later. A
        // lead of 0.2 gives 0.31 with 0.011 either way, 0.299 to 0.321, which takes in the frames
        // at 0.30 and 0.32.
        for (size_t i = 0; i < came.size(); ++i)
            EXPECT_NEAR(came[i], 0.5f - c.leads[i] + 0.01f, 0.011f) << c.height << " " << i;
        EXPECT_NEAR(goneAt, 0.51f, 0.011f) << c.height;
    });
}

// A body with no death effect still dies, drops and goes: each effect it would show (the two
// bursts of a large body and the one with the drops) is skipped with a warning that names it.
TEST_F(DamageableTest, ADeathWithoutAnEffectWarnsAndStillDropsAndGoes)
{
    Ref<Game::Damageable> target = NewDamageable(16.5f);
    target->commonDrop = NewPrefab("Common");
    // The draw runs from 1 to 99, as the upper bound of an integer Range is left out, so a chance
    // of 99 drops whatever the random state is.
    target->commonDropChance = 99;
    const int32_t id = target->get_gameObject()->GetInstanceID();
    const float start = CameraTestTime::Now();
    target->Die(nullptr, nullptr);
    RunUntil(start + 0.56f);
    EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
    EXPECT_EQ(Clones("Common"), 1);
    const std::vector<std::string> warnings = Logged(2);
    // A height of 16.5 is over 16, so there are two bursts and the effect with the drops: three
    // warnings, all naming the object as NewDamageable calls it.
    ASSERT_EQ(warnings.size(), 3u);
    for (const std::string& warning : warnings)
        EXPECT_EQ(warning, "No death effect on Target");
    EXPECT_TRUE(Logged(0).empty());
    EXPECT_TRUE(Logged(4).empty()) << "no exception";
}

// The death state plays on the body's own animator, else on its parent's; a body with neither
// (no parent at all, or a parent without one) skips the state and still dies and goes.
TEST_F(DamageableTest, TheDeathStatePlaysOnTheOwnOrParentsAnimatorAndADeathWithNeitherStillGoes)
{
    enum class Holder { Own, Parent, NoParent, ParentWithout };
    const struct
    {
        const char* name;
        Holder holder;
    } cases[] = {
        {"its own animator", Holder::Own},
        {"its parent's animator", Holder::Parent},
        {"no parent", Holder::NoParent},
        {"a parent without an animator", Holder::ParentWithout},
    };
    const int32_t deathHash = TolvaEngine::Animator::StringToHash(Str("Dying"));
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<Game::Damageable> target = NewDamageable(16.0f, [](Game::Damageable& d) { d.deathState = Str("Dying"); });
        target->deathEffect = NewPrefab("Burst");
        // Right for the first case; the parent case replaces it below, and the other two do not
        // use it because no state may play.
        Ref<TolvaEngine::Animator> expected = target->animator;
        // Only the field is emptied: the object still has the Animator that NewBody gave it. With
        // no state played in the last two cases, the death is shown to go by the field and not by
        // a new search of the object.
        if (c.holder != Holder::Own)
            target->animator = nullptr;
        if (c.holder == Holder::Parent)
        {
            Ref<GameObject> parent = NewBody("Holder");
            target->get_transform()->set_parent(parent->get_transform());
            expected = parent->GetComponent<TolvaEngine::Animator>();
        }
        else if (c.holder == Holder::ParentWithout)
            target->get_transform()->set_parent(NewTarget("Holder", Vector3(0.0f, 0.0f, 0.0f)));
        const int32_t id = target->get_gameObject()->GetInstanceID();
        const float start = CameraTestTime::Now();
        // More than the 3 health a new body has, so one hit is enough: 3 - 10 = -7.
        target->TakeDamage(nullptr, nullptr, 10.0f);
        EXPECT_TRUE(target->isDead);
        if (c.holder == Holder::Own || c.holder == Holder::Parent)
        {
            ASSERT_EQ(PlayedStates().size(), 1u);
            EXPECT_EQ(PlayedStates()[0].animator, expected.Object());
            EXPECT_EQ(PlayedStates()[0].stateHash, deathHash);
        }
        else
        {
            EXPECT_TRUE(PlayedStates().empty());
        }
        RunUntil(start + 0.52f);
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr) << "gone after the death duration";
        // The effect belongs to the removal and not to the animation, so it comes once in every
        // case, with or without an animator.
        EXPECT_EQ(Clones("Burst"), 1);
        EXPECT_TRUE(Logged(4).empty()) << "no exception";
    });
}

TEST_F(DamageableTest, DropsComeOnDrawsUpToTheirChance)
{
    // The two draws after this seed, made again by the drops.
    Seed(7);
    // Drawn in the order in which the drops draw, the common one first. Swapping these two lines
    // would put each number against the wrong chance.
    const int32_t commonDraw = TolvaEngine::Random::Range(1, 100);
    const int32_t rareDraw = TolvaEngine::Random::Range(1, 100);
    // The limits are set from the draws themselves. A chance equal to the draw drops and one less
    // does not; 0 is below the least draw of 1 and so cannot drop, while 99 covers every draw. The
    // last row shows a common miss going on to the rare draw.
    const struct
    {
        int32_t commonChance, rareChance;
        int commons, rares;
    } cases[] = {
        {0, rareDraw, 0, 1},
        {0, rareDraw - 1, 0, 0},
        {commonDraw, 0, 1, 0},
        {commonDraw - 1, 99, 0, 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<GameObject> effect = NewPrefab("Effect");
        Ref<GameObject> common = NewPrefab("Common");
        Ref<GameObject> rare = NewPrefab("Rare");
        Ref<Game::Damageable> target = NewDamageable();
        target->deathEffect = effect;
        target->commonDrop = common;
        target->rareDrop = rare;
        target->commonDropChance = c.commonChance;
        target->rareDropChance = c.rareChance;
        ClearMessages();
        // Seeded again right before the drops, after all objects are built, so that the first
        // number they draw is commonDraw even if the setup drew numbers of its own.
        Seed(7);
        // Called directly, without the half second of dying before it, in which other draws could
        // come between the seed and the drops.
        target->SpawnDeathDrops();
        EXPECT_EQ(Clones("Common"), c.commons) << c.commonChance << " " << c.rareChance;
        EXPECT_EQ(Clones("Rare"), c.rares) << c.commonChance << " " << c.rareChance;
        EXPECT_EQ(Clones("Effect"), 1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"OnDrops"});
    });
}

TEST_F(DamageableTest, AMessageOnlyObjectOnlyHearsOfItsDefeat)
{
    Ref<Game::Damageable> messenger = NewDamageable();
    // Layer 11 is the one SetUp registers as "MessageOnly". It is set after the object has
    // started, so the death has to read the layer when it happens.
    messenger->get_gameObject()->set_layer(11);
    const Vector3 before = messenger->get_transform()->get_position();
    messenger->Die(nullptr, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnDefeated"});
    EXPECT_FALSE(messenger->isDead);
    EXPECT_TRUE(messenger->canDie);
    EXPECT_EQ(Text(messenger->get_gameObject()->get_tag()), "Untagged");
    EXPECT_TRUE(OneShots().empty());
    EXPECT_EQ(messenger->get_transform()->get_position().y, before.y);
    // No drops are scheduled either, so nothing follows in later frames.
    EXPECT_FALSE(messenger->IsInvoking(Str(Game::Text::kSpawnDeathDropsMethod)));
}

// The options of a death: the lift by half the body height needs both the convulsion and the
// centring, a hit effect replaces the body's own unless it keeps it, and a body under a parent
// tells the parent.
TEST_F(DamageableTest, TheDeathsOptionsByTheTable)
{
    const struct
    {
        const char* name;
        bool deathShake, centreOnDeath, keepOwnDeathEffect, withHitEffect, underParent;
        // Half of the default height of 16 when the body is both shaken and centred, otherwise 0.
        float lift;
        const char* effect;  // the effect shown with the drops
        std::vector<std::string> messages;
    } cases[] = {
        {"shaken and centred: lifted; the hit effect replaces its own", true, true, false, true, false, 8.0f, "Hit", {"OnDefeated"}},
        {"keeping its own effect", true, true, true, true, false, 8.0f, "Burst", {"OnDefeated"}},
        {"not centred: not lifted", true, false, false, false, false, 0.0f, "Burst", {"OnDefeated"}},
        {"no convulsion: not lifted", false, true, false, false, false, 0.0f, "Burst", {"OnDefeated"}},
        {"under a parent: the parent hears of it", true, true, false, false, true, 8.0f, "Burst", {"OnDefeated", "OnChildDefeated"}},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::Damageable> target = NewDamageable();
        target->deathShake = c.deathShake;
        target->centreOnDeath = c.centreOnDeath;
        target->keepOwnDeathEffect = c.keepOwnDeathEffect;
        target->deathEffect = NewPrefab("Burst");
        Ref<GameObject> hit = NewPrefab("Hit");
        if (c.underParent)
            target->get_transform()->set_parent(NewTarget("Holder", Vector3(0.0f, 0.0f, 0.0f)));
        // Set after the parenting and in world space, so the body starts at y = 4 under a parent
        // as well, and a lifted one stands at 4 + 8 = 12.
        target->get_transform()->set_position(Vector3(3.0f, 4.0f, 0.0f));
        ClearMessages();
        const float start = CameraTestTime::Now();
        // Die is called without a hit before it, so no flash moves the body and the height below
        // can be compared exactly.
        target->Die(nullptr, c.withHitEffect ? hit : nullptr);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(target->get_transform()->get_position().y, 4.0f + c.lift);
        // The convulsion squashes the body's depth at its first step.
        EXPECT_EQ(target->get_transform()->get_localScale().z, c.deathShake ? 0.0f : 1.0f);
        RunUntil(start + 0.52f);
        EXPECT_EQ(Clones(c.effect), 1);
        // Of the two prefabs the one not expected must have no clone: a hit effect takes the place
        // of the body's own and is not shown beside it.
        EXPECT_EQ(Clones(std::string(c.effect) == "Hit" ? "Burst" : "Hit"), 0);
    });
}

// A body that carries a fragment lets it go at its death, thrown up with its simulation on; a
// body that cannot die (already dying) still lets a fragment go.
TEST_F(DamageableTest, ADeathReleasesTheCarriedFragmentUpward)
{
    const struct
    {
        const char* name;
        bool canDie;
    } cases[] = {{"a living body", true}, {"a body already dying", false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::Damageable> target = NewDamageable();
        target->deathEffect = NewPrefab("Burst");
        target->canDie = c.canDie;
        Ref<GameObject> held = NewPrefab("Fragment");
        held->get_transform()->set_parent(target->get_transform());
        Ref<Game::CollectibleFragment> fragment = held->AddComponent<Game::CollectibleFragment>();
        fragment->body = held->GetComponent<TolvaEngine::Rigidbody2D>();
        fragment->body->set_gravityScale(0.0f);
        // Switched off before the death, so that finding it on afterwards shows that the release
        // did it.
        fragment->body->set_simulated(false);
        held->SetActive(true);
        target->carriedFragment = fragment;
        target->Die(nullptr, nullptr);
        // The fragment has to be out of the body's hierarchy, or it would be destroyed together
        // with the body.
        EXPECT_EQ(held->get_transform()->get_parent().Object(), nullptr);
        auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(held->GetInstanceID()));
        ::Rigidbody2D* body = native->QueryComponent<::Rigidbody2D>();
        EXPECT_TRUE(body->GetSimulated());
        EXPECT_EQ(fragment->body->get_velocity().x, 0.0f);
        // An impulse changes the velocity by itself divided by the mass, so the mass is read
        // instead of assumed. With a mass of 1 an upward impulse of 40 gives 40 units a second.
        EXPECT_NEAR(fragment->body->get_velocity().y, 40.0f / body->GetMass(), 1e-3f);
        // The fragment leaves in both cases, while the death itself goes ahead only for the body
        // that can die.
        EXPECT_EQ(target->isDead, c.canDie);
    });
}

// The push logs itself and throws the body away from the source, measured from the body's
// centre (half its height above its position).
TEST_F(DamageableTest, APushThrowsTheBodyAwayFromTheSourceByTheForce)
{
    Ref<Game::Damageable> target = NewDamageable();
    // Chosen to match the distance: the way from the source to the centre is (3, 4), its length is
    // 5, so the direction (0.6, 0.8) times 5 gives an impulse of (3, 4) again. Measured from the
    // position instead of the centre, y would come out negative.
    target->knockbackForce = 5.0f;
    target->get_transform()->set_position(Vector3(10.0f, 20.0f, 0.0f));
    // The centre is at (10, 28): the source 3 left and 4 below it.
    Ref<TolvaEngine::Transform> source = NewTarget("Source", Vector3(7.0f, 24.0f, 0.0f));
    target->PushAwayFrom(source->get_gameObject());
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(target->get_gameObject()->GetInstanceID()));
    const float mass = native->QueryComponent<::Rigidbody2D>()->GetMass();
    EXPECT_NEAR(target->body->get_velocity().x, 3.0f / mass, 1e-4f);
    EXPECT_NEAR(target->body->get_velocity().y, 4.0f / mass, 1e-4f);
    EXPECT_EQ(Logged(3), std::vector<std::string>{"Pushed away"});
}

TEST_F(DamageableTest, WithoutAHudADeadObjectsBarUpdateDoesNothing)
{
    Ref<Game::Damageable> dead = NewDamageable();
    // States what the test rests on: with no HUD in the scene the component has found none, and
    // the update must return without touching a bar.
    EXPECT_EQ(dead->hud.Object(), nullptr);
    dead->isDead = true;
    dead->UpdateHealthBar();
    EXPECT_TRUE(Logged(0).empty());
}

// The bar shows the health left; a beaten foe's bar is empty, also when the hit that beat it
// made it invulnerable too (a boss's next phase begun by the same hit).
TEST_F(DamageableTest, TheFoeBarShowsTheHealthLeftAndABeatenFoesBarIsEmptyTable)
{
    const struct
    {
        const char* name;
        float health;
        bool invulnerable, dead;
        float fill;
    } cases[] = {
        {"a hit foe shows its share", 3.0f, false, false, 0.75f},
        {"an invulnerable foe's bar keeps its fill", 3.0f, true, false, 0.5f},
        {"a beaten foe's bar is empty", 0.0f, false, false, 0.0f},
        {"a foe beaten by the hit that made it invulnerable", 0.0f, true, false, 0.0f},
        {"a dead invulnerable foe", 2.0f, true, true, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewGameObject(Game::Text::kHudObjectName)->AddComponent<Game::LevelManager>();
        hud->set_enabled(false);
        hud->foeBar = NewRectTransform("FoeBar")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        // A fill that differs from 0 and 0.75, so that a bar left alone can be told from one that
        // was written.
        hud->foeBar->set_fillAmount(0.5f);
        hud->foeIcon = NewRectTransform("FoeIcon")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        Ref<Game::Damageable> target = NewDamageable();
        target->hud = hud;
        target->maxHealth = 4.0f;
        target->health = c.health;
        target->invulnerable = c.invulnerable;
        target->isDead = c.dead;
        target->UpdateHealthBar();
        EXPECT_FLOAT_EQ(hud->foeBar->get_fillAmount(), c.fill) << c.name;
        EXPECT_TRUE(Logged(0).empty()) << c.name;
    });
}

// ---- Damageable coroutines -----------------------------------------------------------------------
TEST_F(DamageableTest, TheHitFlashEndsWhereItStartedInTheNormalColour)
{
    Ref<Game::Damageable> target = NewDamageable();
    target->get_transform()->set_position(Vector3(3.0f, 4.0f, 0.0f));
    target->spriteRenderer->set_color(TolvaEngine::Color(1, 1, 1, 1));
    // Differs from the white the sprite has now, so the colour at the end shows that the flash
    // restores normalColor and not the colour it found.
    target->normalColor = TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    target->StartCoroutine(target->HitFlash());
    // No frame has passed yet: the coroutine's part before its first wait has already shifted the
    // body from 3 to 3.5.
    EXPECT_EQ(X(target), 3.5f);
    // The six waits of 0.03 s each take two frames, or 0.24 s together, so after 0.3 s the flash
    // is over.
    RunUntil(CameraTestTime::Now() + 0.3f);
    EXPECT_EQ(target->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(target->get_transform()->get_position().y, 4.0f);
    const TolvaEngine::Color color = target->spriteRenderer->get_color();
    EXPECT_EQ(color.r, 0.2f);
    EXPECT_EQ(color.g, 0.4f);
    EXPECT_EQ(color.b, 0.6f);

    // Walked by hand: three white looks, each 0.03 s after 0.03 s shaken right.
    Ref<System::Collections::IEnumerator> flash = target->HitFlash();
    int whites = 0;
    float waited = 0.0f;
    // Each MoveNext runs the flash to its next wait, and the waits are added up instead of waited
    // for, so this takes no frames. The colour read after it is the one shown during that wait.
    while (flash->MoveNext())
    {
        Ref<TolvaEngine::WaitForSeconds> wait = cilnat::As<TolvaEngine::WaitForSeconds>(flash->get_Current());
        // The cast gives null for a yield that is not a WaitForSeconds, and the ASSERT stops the
        // test before the wait is read.
        ASSERT_NE(wait.Object(), nullptr);
        waited += wait->m_Seconds;
        whites += target->spriteRenderer->get_color() == TolvaEngine::Color::get_white() ? 1 : 0;
    }
    EXPECT_EQ(whites, 3);
    EXPECT_NEAR(waited, 6 * 0.03f, 1e-5f);
}

TEST_F(DamageableTest, TheDeathJitterEndsUnturnedWithZScaleZero)
{
    Ref<Game::Damageable> target = NewDamageable();
    // The run below lasts 1 s, about twice the 0.49 s given here, so what is checked after it is
    // the resting state and not a moment of the shaking.
    target->StartCoroutine(target->DeathJitter(0.49f));
    EXPECT_EQ(target->get_transform()->get_localScale().z, 0.0f);
    RunUntil(CameraTestTime::Now() + 1.0f);
    const Vector3 angles = target->get_transform()->get_eulerAngles();
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_EQ(target->get_transform()->get_localScale().z, 0.0f);
}

// A hit with the knockback on throws the body away from the attacker: the first step moves it
// the whole way (1.5 along x, the force along y; a body taller than 16 only sideways), the steps
// shrink until half the death duration and then stop.
TEST_F(DamageableTest, AKnockbackThrowsTheBodyAwayFromTheAttackerUntilHalfTheDeathDuration)
{
    const struct
    {
        const char* name;
        float height;
        bool knockbackOnHit;
        Vector3 attacker;  // relative to the body's centre
        Vector2 firstStep;
    } cases[] = {
        {"a short body along the way from the attacker", 16.0f, true, Vector3(-3, -4, 0), Vector2(0.9f, 1.6f)},
        {"from the other side", 16.0f, true, Vector3(4, 3, 0), Vector2(-1.2f, -1.2f)},
        {"a tall body only sideways", 20.0f, true, Vector3(-3, -4, 0), Vector2(0.9f, 0.0f)},
        {"no knockback without the setting", 16.0f, false, Vector3(-3, -4, 0), Vector2(0.0f, 0.0f)},
        {"an attacker at the centre gives no throw", 16.0f, true, Vector3(0, 0, 0), Vector2(0.0f, 0.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::Damageable> target = NewDamageable(c.height);
        // The flash would move the body by 0.5 at once and hide the size of the throw's first
        // step.
        target->flashOnHit = false;
        target->knockbackForce = 2.0f;
        target->knockbackOnHit = c.knockbackOnHit;
        target->get_transform()->set_position(Vector3(10.0f, 20.0f, 0.0f));
        // The throw is measured from the middle of the body: at height 16 that is y = 28, at
        // height 20 it is y = 30. The table's attackers are placed relative to it, so the
        // directions do not depend on the height.
        const Vector3 centre(10.0f, 20.0f + c.height * 0.5f, 0.0f);
        Ref<TolvaEngine::Transform> attacker = NewTarget("Attacker", centre + c.attacker);
        const float start = CameraTestTime::Now();
        target->TakeDamage(attacker->get_gameObject(), nullptr, 0.5f);
        const Vector3 first = target->get_transform()->get_position();
        EXPECT_NEAR(first.x - 10.0f, c.firstStep.x, 1e-4f);
        EXPECT_NEAR(first.y - 20.0f, c.firstStep.y, 1e-4f);
        // 0.1 s lies within the throw and 0.3 s after its end at 0.25 s, half of the 0.5 s death
        // duration. From there to 0.6 s the position must not change at all.
        RunUntil(start + 0.1f);
        const Vector3 moving = target->get_transform()->get_position();
        RunUntil(start + 0.3f);
        const Vector3 settled = target->get_transform()->get_position();
        RunUntil(start + 0.6f);
        EXPECT_EQ(target->get_transform()->get_position(), settled);
        const bool thrown = c.firstStep.x != 0.0f;
        // Compared with the flag instead of asserted as true: a thrown body gets strictly farther
        // at each reading, while for the rows without a throw both distances are 0 and the
        // comparison must be false.
        EXPECT_EQ(std::fabs(settled.x - 10.0f) > std::fabs(moving.x - 10.0f), thrown);
        EXPECT_EQ(std::fabs(moving.x - 10.0f) > std::fabs(first.x - 10.0f), thrown);
        auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(target->get_gameObject()->GetInstanceID()));
        EXPECT_TRUE(native->QueryComponent<::Rigidbody2D>()->GetSimulated());
        // 3 - 0.5 = 2.5, so the body lives in all the cases and what moves it is the knockback and
        // not a death.
        EXPECT_EQ(target->health, 2.5f);
    });
}

TEST_F(DamageableTest, TheLowHealthFlashPausesByHealth)
{
    const struct
    {
        float health;
        float pause;
    } cases[] = {{3.0f, 0.4f}, {1.5f, 0.1f}, {1.0f, 0.1f}};
    // Half of the starting 3 already has the fast pause, so the change lies somewhere above 1.5
    // and at most at 3.
    for (const auto& c : cases)
    {
        Ref<Game::Damageable> target = NewDamageable(16.0f, [](Game::Damageable& d) {
            d.lowHealthSlowInterval = 0.4f;
            d.lowHealthFastInterval = 0.1f;
            d.flashColor = TolvaEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
        });
        target->health = c.health;
        // Ends whatever the component started by itself, so that the colour change timed below
        // comes from the one coroutine started here.
        target->StopAllCoroutines();
        const float start = CameraTestTime::Now();
        target->StartCoroutine(target->LowHealthFlash());
        float flashedAt = -1.0f;
        // Gives up after 1 s; flashedAt then stays -1, and the check below fails instead of the
        // loop running on.
        while (flashedAt < 0.0f && CameraTestTime::Now() < start + 1.0f)
        {
            Step();
            // Red alone would not tell the flash from a white sprite, whose red is 1 too; the
            // green of 0 does.
            if (target->spriteRenderer->get_color().r == 1.0f && target->spriteRenderer->get_color().g == 0.0f)
                flashedAt = CameraTestTime::Now() - start;
        }
        // The pause ends at the first frame after it (the float clock may take one more).
        EXPECT_NEAR(flashedAt, c.pause + 0.01f, 0.011f) << c.health;
    }
}
TEST_F(DamageableTest, TheBarIntroHoldsThePlayerFillsTheBarAndWakesTheBoss)
{
    const struct
    {
        const char* name;
        float fill;  // before the intro
        const char* bossName;
        int ticks;
        bool controlled;  // the boss object has a controller
    } cases[] = {
        {"an empty bar fills in sixteen ticks", 0.0f, "Boss", 16, true},
        {"a part-filled bar starts again from empty", 0.5f, "Boss", 16, true},
        {"a full bar goes straight to the boss", 1.0f, "Boss", 0, true},
        {"another boss object is only tagged", 1.0f, "Guard", 0, true},
        {"a boss without a controller is only tagged, without an error", 0.0f, "Boss", 16, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewGameObject(Game::Text::kHudObjectName)->AddComponent<Game::LevelManager>();
        // Its operations are called directly; the engine's start would want a whole level.
        hud->set_enabled(false);
        Ref<Game::PlayerController> player = AddPlayerController(NewGameObject("Player"));
        // Both directions are held before the intro, so that the false values afterwards show that
        // it let go of them; locking the input alone would leave the player running.
        player->rightHeld = true;
        player->leftHeld = true;
        hud->player = player->get_gameObject();
        hud->foeBar = NewRectTransform("FoeBar")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        hud->foeBar->set_fillAmount(c.fill);
        hud->foeIcon = NewRectTransform("FoeIcon")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        hud->foeIcon->set_enabled(false);
        Ref<Game::Damageable> target = NewDamageable();
        // Set so that the end of the intro can be seen to take it away, which happens for the
        // named boss with a controller.
        target->invulnerable = true;
        Ref<GameObject> boss = NewGameObject(c.bossName);
        Ref<IntroBossController> controller = c.controlled ? boss->AddComponent<IntroBossController>() : nullptr;
        if (c.controlled)
            controller->target = target->get_gameObject();
        hud->bossObject = boss;
        // The intro runs on a second Damageable, apart from the controller's target, so the
        // changes on the target can only come by way of the boss object.
        Ref<Game::Damageable> intro = NewDamageable();
        Ref<IntroEntrance> entrance = intro->get_gameObject()->AddComponent<IntroEntrance>();
        OneShots().clear();

        const float start = CameraTestTime::Now();
        intro->StartHealthBarIntro();
        EXPECT_TRUE(player->inputLocked);
        EXPECT_EQ(player->lockTimer, 1.5f);
        EXPECT_FALSE(player->rightHeld);
        EXPECT_FALSE(player->leftHeld);
        EXPECT_EQ(entrance->begun, 1);
        EXPECT_EQ(entrance->runner.Object(), intro.Object());
        EXPECT_TRUE(hud->foeIcon->get_enabled());
        // Each tick adds a sixteenth, 0.1 s after the last.
        std::vector<float> tickTimes;
        // Goes on after the last expected tick, so that one too many would be counted, and leaves
        // time for the boss to be woken. The 120 frames are 2.4 s, while sixteen ticks take at
        // most 15 * 0.12 = 1.8 s.
        for (int frame = 0; frame < 120 && int(tickTimes.size()) <= c.ticks; ++frame)
        {
            // Looks before the first step as well, so a tick played inside StartHealthBarIntro
            // gets the time 0.
            for (size_t k = tickTimes.size(); k < OneShots().size(); ++k)
            {
                tickTimes.push_back(CameraTestTime::Now() - start);
                EXPECT_EQ(OneShots()[k].volumeScale, 0.5f);
                // k counts from 0: the first tick leaves 0.0625 and the sixteenth 0.0625 * 16 = 1.
                // A sixteenth is a power of two, so the sums are exact and need no tolerance.
                EXPECT_EQ(hud->foeBar->get_fillAmount(), 0.0625f * float(k + 1)) << "tick " << k;
                // The boss waits until the bar is full.
                EXPECT_EQ(Text(boss->get_tag()), "Untagged") << "tick " << k;
            }
            Step();
        }
        ASSERT_EQ(int(tickTimes.size()), c.ticks);
        // The first at once, each next one 0.1 s on: in the first frame at or after it, or one more
        // on the float clock.
        if (!tickTimes.empty())
        {
            EXPECT_EQ(tickTimes[0], 0.0f);
        }
        for (size_t k = 1; k < tickTimes.size(); ++k)
        {
            // The wait of 0.1 s is five frames. The lower limit allows for rounding, the upper one
            // for a sixth frame, at 0.12 s.
            EXPECT_GE(tickTimes[k] - tickTimes[k - 1], 0.1f - 1e-5f) << "tick " << k;
            EXPECT_LE(tickTimes[k] - tickTimes[k - 1], 0.12f + 1e-5f) << "tick " << k;
        }
        EXPECT_EQ(hud->foeBar->get_fillAmount(), 1.0f);
        EXPECT_EQ(Text(boss->get_tag()), "Enemy");
        // Waking the boss takes both the expected name and a controller. The rows without one of
        // them end with the boss object tagged "Enemy" and the target still untagged and
        // invulnerable.
        const bool named = std::string(c.bossName) == Game::Text::kBossObjectName && c.controlled;
        if (c.controlled)
        {
            EXPECT_EQ(controller->waiting, !named);
        }
        EXPECT_EQ(Text(target->get_gameObject()->get_tag()), named ? "Enemy" : "Untagged");
        EXPECT_EQ(target->invulnerable, !named);
        EXPECT_TRUE(Logged(0).empty());
    });
}
} // namespace GameTests

// ---- EnemyHealth ---------------------------------------------------------------------------------
namespace GameTests
{
namespace
{
class EnemyHealthTest : public HealthTest
{
};
} // namespace

TEST_F(EnemyHealthTest, HitsAndTheKillingHitByTheTable)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> hits;
        int32_t hitPointsAfter;
        std::vector<std::string> messages;
        std::vector<float> volumes;  // hurt and death sounds both at 0.5
        bool dying;
    };
    // A new enemy has 3 hit points: 3 - 1 = 2, 3 - 3 = 0, and 3 - 3 - 2 = -2. The count goes below
    // 0 and OnHit is still sent, but OnDeath and the death sound come once.
    const Case cases[] = {
        {"1 of 3 hurts and leaves 2", {1}, 2, {"OnHit"}, {0.5f}, false},
        {"the killing hit dies without the hurt sound", {3}, 0, {"OnHit", "OnDeath"}, {0.5f}, true},
        {"a second killing hit does not die again", {3, 2}, -2, {"OnHit", "OnDeath", "OnHit"}, {0.5f}, true},
    };
    TraceEachCase(cases, [&](const Case& c) {
        OneShots().clear();
        ClearMessages();
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->deathEffectPrefab = NewPrefab("Burst");
        const float x0 = X(foe);
        for (int32_t hit : c.hits)
            foe->TakeDamage(hit);
        // Each hit starts a shake of its own; they run side by side.
        EXPECT_EQ(X(foe), x0 + 0.5f * float(c.hits.size()));
        EXPECT_EQ(foe->hitPoints, c.hitPointsAfter);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Volumes(), c.volumes);
        EXPECT_EQ(foe->isDying, c.dying);
        EXPECT_EQ(foe->boxCollider->get_enabled(), !c.dying);
        EXPECT_EQ(Text(foe->get_gameObject()->get_tag()), c.dying ? "Defeated" : "Untagged");
        // Hits must leave the maximum alone, for it is what a later reset can restore from.
        EXPECT_EQ(foe->maxHitPoints, 3);
    });
}

TEST_F(EnemyHealthTest, CoinValuesSplitIntoCoinsThatAddUp)
{
    const struct
    {
        int32_t value;
        int32_t large, medium, small;
    } cases[] = {{37, 0, 3, 7}, {99, 1, 4, 9}, {120, 2, 2, 0}, {200, 2, 10, 0}, {5, 0, 0, 5}, {0, 0, 0, 0}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->coinValue = c.value;
        foe->smallCoinPrefab = NewPrefab("Small");
        foe->mediumCoinPrefab = NewPrefab("Medium");
        foe->largeCoinPrefab = NewPrefab("Large");
        foe->deathEffectPrefab = NewPrefab("Burst");
        foe->Die();
        // Die settles the three counts at once, while the coins themselves appear over the
        // following frames.
        EXPECT_EQ(foe->largeCoins, c.large) << c.value;
        EXPECT_EQ(foe->mediumCoins, c.medium) << c.value;
        EXPECT_EQ(foe->smallCoins, c.small) << c.value;
        EXPECT_EQ(50 * foe->largeCoins + 10 * foe->mediumCoins + foe->smallCoins, c.value);
        // Allows 0.06 s for each coin and 0.1 s on top: 99 is paid in 14 coins, which makes 0.94
        // s.
        RunUntil(CameraTestTime::Now() + 0.06f * float(c.large + c.medium + c.small) + 0.1f);
        EXPECT_EQ(Clones("Small"), c.small) << c.value;
        EXPECT_EQ(Clones("Medium"), c.medium) << c.value;
        EXPECT_EQ(Clones("Large"), c.large) << c.value;
    });
}

TEST_F(EnemyHealthTest, AHitFlashesWhiteThreeTimesAndLeavesItsEffectOnTheUpperBody)
{
    Ref<Game::EnemyHealth> foe = NewEnemy([](Game::EnemyHealth& e) {
        // The colour has to be on the sprite before the component wakes, so that it is taken for
        // the enemy's own; set later, the flash could end in another one.
        e.get_gameObject()->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f));
    });
    // The z of 2 is there for the effect, which must appear at z = 0 and not at the enemy's depth.
    foe->get_transform()->set_position(Vector3(30.0f, 10.0f, 2.0f));
    foe->hitEffectPrefab = NewPrefab("Spark");
    // Two shaders of their own, so that the flash and the normal look can be told apart; set
    // after the frame whose start message looks the named ones up.
    Step();
    // Goes through pointers to the two fields, so each gets a new shader, noted in m_Made so that
    // it goes with the test.
    for (Ref<TolvaEngine::Shader>* shader : {&foe->flashShader, &foe->normalShader})
    {
        auto* made = static_cast<::Shader*>(::Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(made->GetInstanceID());
        *shader = Ref<TolvaEngine::Shader>(reinterpret_cast<TolvaEngine::Shader*>(GetScriptingWrapper(made)));
    }
    auto expectLook = [&](bool flashed, float x, const char* when) {
        const TolvaEngine::Color color = foe->spriteRenderer->get_color();
        EXPECT_EQ(color.r, flashed ? 1.0f : 0.2f) << when;
        EXPECT_EQ(color.b, flashed ? 1.0f : 0.6f) << when;
        EXPECT_EQ(foe->spriteRenderer->get_material()->get_shader(), flashed ? foe->flashShader : foe->normalShader) << when;
        EXPECT_EQ(X(foe), x) << when;
        // The collider stays where it was while the body shakes.
        EXPECT_EQ(X(foe) + foe->boxCollider->get_offset().x, 30.0f) << when;
    };
    const float start = CameraTestTime::Now();
    foe->TakeDamage(1);
    expectLook(false, 30.5f, "shifted at once");
    // Two frames on, the first pause of 0.03 s is over and the white look has begun.
    RunUntil(start + 0.04f);
    expectLook(true, 30.0f, "white and back");
    RunUntil(start + 0.3f);
    expectLook(false, 30.0f, "in its own colour at the end");

    // The effect lands on a point of the box's upper half: x within half the width, y from
    // half the height to the full height above the position, z 0.
    const std::vector<Vector3> sparks = ClonesMadeAt("Spark");
    ASSERT_EQ(sparks.size(), 1u);
    // The box is 16 wide and 16 high at (30, 10): x lies in 30 - 8 to 30 + 8 and y in 10 + 8 to 10
    // + 16. The point is drawn at random, so the limits are checked and not a place.
    EXPECT_GE(sparks[0].x, 22.0f);
    EXPECT_LE(sparks[0].x, 38.0f);
    EXPECT_GE(sparks[0].y, 18.0f);
    EXPECT_LE(sparks[0].y, 26.0f);
    EXPECT_EQ(sparks[0].z, 0.0f);
}

TEST_F(EnemyHealthTest, EachCoinBurstFansOutFromAboveTheEnemyByItsCount)
{
    // A coin of a burst of n is pushed sideways by (i - n / 2) x 300 and up by a draw: 0 to 200
    // for the small and medium coins, 100 to 400 for the large ones. The pushes are read from
    // the velocity one physics step gives the clones (bodies of mass 1 that do not fall).
    const struct
    {
        int32_t value;
        const char* prefab;
        std::vector<float> sideways;
        float liftLow, liftHigh;
    } cases[] = {
        {5, "Small", {-600, -300, 0, 300, 600}, 0, 200},
        {20, "Medium", {-300, 0}, 0, 200},
        {150, "Large", {-300, 0}, 100, 400},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->get_transform()->set_position(Vector3(40.0f, 7.0f, 3.0f));
        foe->coinValue = c.value;
        for (const char* name : {"Small", "Medium", "Large"})
        {
            Ref<GameObject> coin = NewGameObject(name);
            // Without gravity the velocity after the step holds the push and nothing else.
            coin->AddComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(0.0f);
            (std::string(name) == "Small" ? foe->smallCoinPrefab : std::string(name) == "Medium" ? foe->mediumCoinPrefab : foe->largeCoinPrefab) = coin;
        }
        foe->deathEffectPrefab = NewPrefab("Burst");
        foe->Die();
        // Long enough for the whole burst to be out, so that the single physics step below applies
        // all the pushes together.
        RunUntil(CameraTestTime::Now() + 1.2f);
        GetPhysicsManager2D()->Simulate(0.02f);
        // Sorted by the order of making, so index i is the coin's number in the burst and can be
        // compared with the table.
        const std::vector<Ref<GameObject>> coins = ClonesMade(c.prefab);
        ASSERT_EQ(coins.size(), c.sideways.size()) << c.value;
        for (size_t i = 0; i < coins.size(); ++i)
        {
            const Vector3 at = coins[i]->get_transform()->get_position();
            const Vector2 v = coins[i]->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
            // The coin has already moved for one step, so its velocity is taken back out. The
            // outer left one of five has -600 * 0.02 = -12 and stands at 40 - 0.24 = 39.76.
            EXPECT_NEAR(at.x, 40.0f + v.x * 0.02f, 1e-3f) << c.value << " coin " << i;
            // The coins start 5 above the enemy: 7 + 5 = 12.
            EXPECT_NEAR(at.y, 12.0f + v.y * 0.02f, 1e-3f) << c.value << " coin " << i;
            EXPECT_EQ(at.z, 0.0f) << c.value << " coin " << i;
            EXPECT_NEAR(v.x, c.sideways[i] * 0.02f, 1e-3f) << c.value << " coin " << i;
            EXPECT_GE(v.y, c.liftLow * 0.02f - 1e-3f) << c.value << " coin " << i;
            // The lift is drawn with its upper limit left out: a small coin rises at less than 200
            // * 0.02 = 4, a large one at 2 to less than 8.
            EXPECT_LT(v.y, c.liftHigh * 0.02f) << c.value << " coin " << i;
        }
    });
}

TEST_F(EnemyHealthTest, ADisabledEnemyComesBackWholeAndAPaidOutOneIgnoresDie)
{
    Ref<Game::EnemyHealth> foe = NewEnemy();
    foe->deathEffectPrefab = NewPrefab("Burst");
    // 5 is more than the 3 hit points, so this one hit kills.
    foe->TakeDamage(5);
    ASSERT_TRUE(foe->isDying);
    EXPECT_FALSE(foe->alive);
    EXPECT_FALSE(foe->boxCollider->get_enabled());
    EXPECT_TRUE(foe->body->get_isKinematic());
    // Paid out: a further defeat sends nothing and starts nothing.
    ClearMessages();
    // Takes away the end already scheduled by the first defeat; otherwise IsInvoking below would
    // be true because of that one and would say nothing about the second Die.
    foe->CancelInvoke();
    foe->Die();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(foe->IsInvoking(Str(Game::Text::kFinishDeathMethod)));

    foe->get_gameObject()->SetActive(false);
    // The hit points are back as soon as the object is switched off, while the flags, the collider
    // and the body are checked after it is switched on again.
    EXPECT_EQ(foe->hitPoints, 3);
    foe->get_gameObject()->SetActive(true);
    EXPECT_FALSE(foe->isDying);
    EXPECT_TRUE(foe->alive);
    EXPECT_TRUE(foe->boxCollider->get_enabled());
    EXPECT_FALSE(foe->body->get_isKinematic());
    // Whole again: a hit hurts, and a kill defeats it once more.
    OneShots().clear();
    ClearMessages();
    foe->TakeDamage(1);
    EXPECT_EQ(foe->hitPoints, 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnHit"});
    ClearMessages();
    // OnKill has no effect without this flag, so the second defeat depends on it.
    foe->acceptsKill = true;
    foe->OnKill();
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnDeath"});
    EXPECT_TRUE(foe->isDying);
}

TEST_F(EnemyHealthTest, TheDefeatPlaysTheDeathStateOrShowsTheDeadSprite)
{
    const struct
    {
        bool useDeathAnimation;
    } cases[] = {{true}, {false}};
    const int32_t deathHash = TolvaEngine::Animator::StringToHash(Str("Dying"));
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        // The flag has to be set before the component wakes, since the animator is looked up while
        // it starts; set afterwards, the field would stay null.
        Ref<Game::EnemyHealth> foe = c.useDeathAnimation ? NewEnemy([](Game::EnemyHealth& e) { e.useDeathAnimation = true; }) : NewEnemy();
        foe->deathStateName = Str("Dying");
        // A sprite with an engine object behind it, so that the renderer can hold it.
        auto* native = static_cast<::Sprite*>(::Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(native->GetInstanceID());
        Ref<TolvaEngine::Sprite> dead = Ref<TolvaEngine::Sprite>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
        foe->deadSprite = dead;
        foe->deathEffectPrefab = NewPrefab("Burst");
        // The animator is looked up only for an enemy with a death animation.
        EXPECT_EQ(foe->animator != nullptr, c.useDeathAnimation);
        foe->Die();
        if (c.useDeathAnimation)
        {
            ASSERT_EQ(PlayedStates().size(), 1u);
            EXPECT_EQ(PlayedStates()[0].animator, foe->animator.Object());
            EXPECT_EQ(PlayedStates()[0].stateHash, deathHash);
            // The two ways exclude each other: with the animation the sprite is not replaced, and
            // without it no state is played.
            EXPECT_NE(foe->spriteRenderer->get_sprite().Object(), dead.Object());
        }
        else
        {
            EXPECT_TRUE(PlayedStates().empty());
            EXPECT_EQ(foe->spriteRenderer->get_sprite().Object(), dead.Object());
        }
    });
}

TEST_F(EnemyHealthTest, NoCoinsFinishAfterTheDelayAndAMissingEffectStillRemovesTheEnemy)
{
    const struct
    {
        bool effect;
        int warnings;
    } cases[] = {{true, 0}, {false, 1}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        if (c.effect)
            foe->deathEffectPrefab = NewPrefab("Burst");
        const int32_t id = foe->get_gameObject()->GetInstanceID();
        const float start = CameraTestTime::Now();
        foe->Die();
        EXPECT_TRUE(foe->IsInvoking(Str(Game::Text::kFinishDeathMethod)));
        // Here the enemy must still be there, and by 0.56 s it must be gone, which puts the end of
        // the delay between the two.
        RunUntil(start + 0.48f);
        EXPECT_NE(InstanceIDToLoadedObject(id), nullptr) << c.effect;
        RunUntil(start + 0.56f);
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr) << c.effect;
        EXPECT_EQ(Clones("Burst"), c.effect ? 1 : 0);
        const std::vector<std::string> warnings = Logged(2);
        ASSERT_EQ(int(warnings.size()), c.warnings);
        if (c.warnings > 0)
        {
            // The name comes from NewEnemy; the rest of the wording is left open.
            EXPECT_NE(warnings[0].find("Foe"), std::string::npos) << warnings[0];
        }
        EXPECT_TRUE(Logged(0).empty());
    });
}

TEST_F(EnemyHealthTest, LootComesByItsCount)
{
    const struct
    {
        int32_t lootCount;
        int atStart, atFinish;
    } cases[] = {{-1, 0, 0}, {0, 0, 1}, {3, 3, 3}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->lootCount = c.lootCount;
        foe->lootPrefab = NewPrefab("Loot");
        foe->deathEffectPrefab = NewPrefab("Burst");
        const float start = CameraTestTime::Now();
        foe->Die();
        EXPECT_EQ(Clones("Loot"), c.atStart) << c.lootCount;
        RunUntil(start + 0.6f);
        EXPECT_EQ(Clones("Loot"), c.atFinish) << c.lootCount;
    });
}

TEST_F(EnemyHealthTest, RandomizedCoinsAndKills)
{
    // The draw 0 to 9 gives 0 for 0 to 4, 1 for 5 to 7 and 2 for 8 and 9.
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        Seed(seed);
        const int32_t draw = TolvaEngine::Random::Range(0, 10);
        // Seeded a second time so that the enemy draws the number just seen. This holds as long as
        // its coin draw is the first one after the seed.
        Seed(seed);
        Ref<Game::EnemyHealth> foe = NewEnemy([](Game::EnemyHealth& e) {
            e.randomizeCoins = true;
            // More than any of the three results, so a 30 that was left in place would fail the
            // check.
            e.coinValue = 30;
        });
        EXPECT_EQ(foe->coinValue, draw >= 8 ? 2 : draw >= 5 ? 1 : 0) << draw;
    }
    Ref<Game::EnemyHealth> none = NewEnemy([](Game::EnemyHealth& e) { e.randomizeCoins = true; });
    EXPECT_EQ(none->coinValue, 0);

    ClearMessages();
    // Without acceptsKill the call sends nothing and starts no death; the same call after the flag
    // is set defeats the enemy.
    none->OnKill();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(none->isDying);
    none->acceptsKill = true;
    none->OnKill();
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnDeath"});
}
} // namespace GameTests
