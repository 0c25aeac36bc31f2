// Objects that fall and land, in this process at 0.02 s frames: the landing activator, the
// breaking faller and the falling hazard, told of their contacts as the physics would tell them.
#include "actors/ShotTestWorld.h"

#include <set>
#include <string>
#include <vector>

#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/AmbushWalker.h"
#include "game/level/BreakingFaller.h"
#include "game/level/FallingHazard.h"
#include "game/level/LandingActivator.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The live "<name>(Clone)" objects.
std::vector<Ref<GameObject>> FallerClones(const char* name)
{
    // The search runs over the engine's native objects, and each match is turned back into its
    // script object so that tests can read its transform. The name must match in full, so the
    // prefab itself, which lacks the suffix, is not returned.
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    const std::string wanted = std::string(name) + "(Clone)";
    std::vector<Ref<GameObject>> found;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == wanted)
            found.push_back(Ref<GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object))));
    return found;
}

bool FallerRendererOn(const Ref<TolvaEngine::Renderer>& renderer)
{
    // The flag is read from the native renderer, found by its instance ID, so the tests see the
    // state the engine holds.
    return static_cast<::Renderer*>(InstanceIDToLoadedObject(renderer->GetInstanceID()))->GetEnabled();
}

// The volume is a parameter because the faller plays its break at 0.3 and the hazard its landing
// at 0.5. A play at any other volume is not counted.
size_t FallerPlays(const Ref<TolvaEngine::AudioClip>& clip, float volume)
{
    size_t plays = 0;
    for (const OneShot& shot : OneShots())
        plays += shot.clip == clip.Get() && shot.volumeScale == volume;
    return plays;
}

// The tests hand contacts to OnCollisionEnter2D themselves, so what an object hits, and when, does
// not depend on a simulated fall. Each helper builds one object whose starting state differs from
// what a landing leaves behind, so that every change can be seen.
class FallTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        // Cleared after the base set-up, so that tests expecting no played state at all start from
        // an empty record.
        PlayedStates().clear();
    }
    // A woken landing activator on a new body that falls at (5, -80), with an effect and a
    // landing state, and the behaviours given before it wakes (each disabled).
    Ref<Game::LandingActivator> NewLander(bool walker, bool health)
    {
        Ref<GameObject> go = health ? NewDamageable()->get_gameObject() : NewBody("Lander");
        // Off from the start, so that finding it enabled later proves that the landing switched it
        // on.
        if (health)
            go->GetComponent<Game::Damageable>()->set_enabled(false);
        if (walker)
        {
            // A component added to an inactive object does not wake until the object is activated.
            // By then the walker is already disabled, so it is not enabled even for a moment.
            go->SetActive(false);
            go->AddComponent<Game::AmbushWalker>()->set_enabled(false);
        }
        go->SetActive(true);
        // Both parts are non-zero, so a landing that stopped only the fall or only the sideways
        // movement would be noticed.
        go->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(5.0f, -80.0f));
        // Added last, to an active object, so it wakes at once. It looks up the walker and the
        // health at that moment, so both must already be there.
        Ref<Game::LandingActivator> lander = go->AddComponent<Game::LandingActivator>();
        lander->landEffectPrefab = NewPrefab("Dust");
        lander->landStateName = Str("Landed");
        return lander;
    }
    // A woken falling hazard on a new body with the tag, its references filled.
    Ref<Game::FallingHazard> NewHazard(const char* tag, Vector3 position)
    {
        Ref<GameObject> go = NewBody("Falling");
        go->set_tag(Str(tag));
        go->get_transform()->set_position(position);
        Ref<Game::FallingHazard> hazard = go->AddComponent<Game::FallingHazard>();
        // The references are filled before the object is activated. hazardCollider is left out on
        // purpose: the hazard's own Start() looks it up, and the tests check when that happens.
        hazard->landClip = NewClip();
        hazard->landEffectPrefab = NewPrefab("Puff");
        hazard->animator = go->GetComponent<TolvaEngine::Animator>();
        hazard->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        hazard->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        hazard->blinkRenderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
        go->SetActive(true);
        return hazard;
    }
};
} // namespace

// ---- Landing activator ------------------------------------------------------------------------
TEST_F(FallTest, OnlyTheFirstGroundContactLandsUntilTheLandingIsRearmed)
{
    // Without a walker the lander falls back to the health, which is why the wake reference is
    // null here and the fallback is set.
    Ref<Game::LandingActivator> lander = NewLander(false, true);
    ASSERT_EQ(lander->wakeBehaviour.Get(), nullptr);
    Ref<Game::Damageable> health = lander->fallbackBehaviour;
    ASSERT_NE(health.Get(), nullptr);
    Ref<TolvaEngine::BoxCollider2D> platform = NewTagged("Ledge", "Platform", Vector3(0, -20, 0));
    Ref<TolvaEngine::BoxCollider2D> ground = NewTagged("Floor", "Ground", Vector3(0, -20, 0));
    // The effects column is a running total. The platform is ignored, the first ground contact
    // lands and the second adds nothing. ArmLanding clears the flag without landing, so the
    // platform contact after it still gives nothing and the next ground contact brings the total
    // to 2. After RearmLanding the same ground lands again, for 3.
    const struct
    {
        Ref<TolvaEngine::BoxCollider2D> other;
        // Called first when set.
        void (Game::LandingActivator::*rearm)();
        bool landed;
        int effects;
    } contacts[] = {{platform, nullptr, false, 0},
                    {ground, nullptr, true, 1},
                    {ground, nullptr, true, 1},
                    {platform, &Game::LandingActivator::ArmLanding, false, 1},
                    {ground, nullptr, true, 2},
                    {ground, &Game::LandingActivator::RearmLanding, true, 3}};
    for (size_t i = 0; i < std::size(contacts); ++i)
    {
        if (contacts[i].rearm != nullptr)
            (lander.Get()->*contacts[i].rearm)();
        lander->OnCollisionEnter2D(CollisionWith(contacts[i].other));
        EXPECT_EQ(lander->landed, contacts[i].landed) << i;
        EXPECT_EQ(Clones("Dust"), contacts[i].effects) << i;
        // Each landing plays one state as well as spawning one effect, so both totals must stay
        // equal.
        EXPECT_EQ(StatesOf(lander->animator).size(), size_t(contacts[i].effects)) << i;
    }
    EXPECT_EQ(StatesOf(lander->animator).front(), Hash("Landed"));
    EXPECT_TRUE(health->get_enabled());
    // The body was given (5, -80), and the landing must have cleared both parts.
    const Vector2 v = lander->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST_F(FallTest, LandingWakesTheWalkerWhenThereIsOneElseTheHealthAndFailsWithNeither)
{
    // With both present the walker wins and the health stays off; with the health alone the health
    // is switched on. The last row has neither, so there is nothing to switch on and the landing
    // raises.
    const struct
    {
        bool walker, health;
        bool walkerOn, healthOn, fails;
    } rows[] = {{true, true, true, false, false}, {true, false, true, false, false}, {false, true, false, true, false}, {false, false, false, false, true}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::LandingActivator> lander = NewLander(row.walker, row.health);
        EXPECT_EQ(lander->fallbackBehaviour.Get() != nullptr, !row.walker && row.health) << "the health is looked up only without a walker";
        // The class name is empty when nothing was raised, so the rows that succeed and the one
        // that fails share a single comparison.
        const std::string raised = EngineTests::Catch([&] { lander->OnCollisionEnter2D(CollisionWith(NewTagged("Floor", "Ground", Vector3(0, -20, 0)))); }).className;
        EXPECT_EQ(raised, row.fails ? "System.NullReferenceException" : "") << row.walker << row.health;
        // This holds in the failing row too, where the flag is already set when the missing
        // behaviour raises.
        EXPECT_TRUE(lander->landed) << "set before the behaviour is switched on";
        // The behaviour exists only in the rows that asked for it, so it is looked up only there.
        if (row.walker)
        {
            EXPECT_EQ(lander->GetComponent<Game::AmbushWalker>()->get_enabled(), row.walkerOn);
        }
        if (row.health)
        {
            EXPECT_EQ(lander->GetComponent<Game::Damageable>()->get_enabled(), row.healthOn);
        }
    });
}

TEST_F(FallTest, TheLandersEventsMakeItHittableAndPlayItsThreeSounds)
{
    Ref<Game::LandingActivator> lander = NewLander(false, true);
    lander->firstSound = NewClip();
    lander->secondSound = NewClip();
    lander->thirdSound = NewClip();
    // Played out of order, third, first, second, with a separate clip for each, so a method that
    // used another one's field would put the wrong clip at its place in the record.
    lander->PlayThirdSound();
    lander->PlayFirstSound();
    lander->PlaySecondSound();
    ASSERT_EQ(OneShots().size(), 3u);
    EXPECT_EQ(OneShots()[0].clip, lander->thirdSound.Get());
    EXPECT_EQ(OneShots()[1].clip, lander->firstSound.Get());
    EXPECT_EQ(OneShots()[2].clip, lander->secondSound.Get());
    for (const OneShot& shot : OneShots())
        EXPECT_EQ(shot.volumeScale, 0.5f);
    lander->MakeHittable();
    EXPECT_EQ(Text(lander->get_gameObject()->get_tag()), "Foe");
}

// ---- Breaking faller --------------------------------------------------------------------------
TEST_F(FallTest, OnlyGroundBelowTheFallerBreaksItAndOnlyOnScreenItSounds)
{
    // The faller is at height 100. Ground at 99 breaks it and ground at exactly 100 does not, so
    // the other object must be strictly lower. A platform does not break it even from below, and
    // off screen it breaks just the same but without the sound.
    const struct
    {
        const char* tag;
        float otherY;
        bool onScreen;
        bool breaks, sounds;
    } rows[] = {{"Ground", 99.0f, true, true, true},   {"Ground", 100.0f, true, false, false}, {"Ground", 150.0f, true, false, false},
                {"Platform", 50.0f, true, false, false}, {"Ground", 50.0f, false, true, false}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<GameObject> go = NewBody("Rock");
        go->get_transform()->set_position(Vector3(30, 100, 0));
        Ref<Game::BreakingFaller> faller = go->AddComponent<Game::BreakingFaller>();
        faller->animator = go->GetComponent<TolvaEngine::Animator>();
        faller->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        faller->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        faller->breakClip = NewClip();
        faller->breakEffectPrefab = NewPrefab("Spark");
        faller->debrisPrefab = NewPrefab("Chip");
        // Three different values let the checks tell the axes apart. They also show that the
        // mirrored piece gets an x of exactly -1 and not the prefab's 2 negated, while y and z
        // stay at 3 and 4.
        faller->debrisPrefab->get_transform()->set_localScale(Vector3(2, 3, 4));
        go->SetActive(true);
        // Visibility reaches the faller only through this message, so leaving it out is what makes
        // a row count as off screen.
        if (row.onScreen)
            faller->OnBecameVisible();
        faller->OnCollisionEnter2D(CollisionWith(NewTagged("Under", row.tag, Vector3(30, row.otherY, 0))));
        const std::string at = std::string(row.tag) + " at " + std::to_string(row.otherY);
        EXPECT_EQ(StatesOf(faller->animator), row.breaks ? std::vector<int32_t>{Hash("FallerBreak")} : std::vector<int32_t>{}) << at;
        EXPECT_EQ(FallerPlays(faller->breakClip, 0.3f), row.sounds ? 1u : 0u) << at;
        // The total is checked beside the clip's own count, so a different sound, or the same clip
        // at another volume, would not slip through.
        EXPECT_EQ(OneShots().size(), row.sounds ? 1u : 0u) << at;
        EXPECT_EQ(Clones("Spark"), row.breaks ? 1 : 0) << at;
        const std::vector<Ref<GameObject>> debris = FallerClones("Chip");
        // The prefab's name has no clone suffix, so it is not counted among the pieces.
        ASSERT_EQ(debris.size(), row.breaks ? 2u : 0u) << at;
        if (row.breaks)
        {
            // One piece keeps the prefab's scale, the other is mirrored to x -1; both where the
            // faller is.
            std::multiset<float> xs;
            for (const Ref<GameObject>& piece : debris)
            {
                const Vector3 scale = piece->get_transform()->get_localScale();
                xs.insert(scale.x);
                EXPECT_EQ(scale.y, 3.0f);
                EXPECT_EQ(scale.z, 4.0f);
                EXPECT_EQ(piece->get_transform()->get_position().y, 100.0f);
            }
            // The sorted set makes the comparison independent of the order in which the search
            // finds the two pieces.
            EXPECT_EQ(xs, (std::multiset<float>{-1.0f, 2.0f})) << at;
        }
    });
}

TEST_F(FallTest, TheFallerFollowsItsFallSpeedAndFreezes)
{
    Ref<GameObject> go = NewBody("Rock");
    Ref<Game::BreakingFaller> faller = go->AddComponent<Game::BreakingFaller>();
    go->SetActive(true);
    // Nothing is assigned yet, so the first Update() must raise; the references are filled in
    // afterwards and the same faller is used again.
    EXPECT_EQ(EngineTests::Catch([&] { faller->Update(); }).className, "System.NullReferenceException") << "no animator or body set";
    faller->animator = go->GetComponent<TolvaEngine::Animator>();
    faller->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
    // Falling, resting and rising speeds must all reach the animator with their sign and size
    // unchanged. The sideways 4 is there to show that only the vertical part is passed on.
    for (const float speed : {-120.0f, 0.0f, 35.5f})
    {
        faller->body->set_velocity(Vector2(4.0f, speed));
        faller->Update();
        EXPECT_EQ(AnimatorRecordOf(faller->animator.Get()).floats["FallSpeed"], speed);
    }
    // Given a value other than zero so that Freeze() has something to clear. The body also still
    // moves at (4, 35.5) from the last pass of the loop, so the zero velocity below is the work of
    // Freeze() as well.
    faller->body->set_gravityScale(2.0f);
    faller->Freeze();
    EXPECT_FALSE(Simulated(faller));
    EXPECT_EQ(faller->body->get_gravityScale(), 0.0f);
    EXPECT_EQ(faller->body->get_velocity().y, 0.0f);
    EXPECT_EQ(faller->body->get_velocity().x, 0.0f);
}

// ---- Falling hazard ---------------------------------------------------------------------------
TEST_F(FallTest, OnlyTheCallThatTakesTheCountdownFromOneDropsTheObject)
{
    // The drop comes on the call that brings the countdown from 1 to 0: the third call from 3, the
    // first from 1. Starting at 0 or -2 the count goes further down and the drop does not come, so
    // the test is for reaching zero and not for being at or below it.
    const struct
    {
        int32_t countdown;
        int calls;
        int dropCall;  // 0: never
    } rows[] = {{3, 5, 3}, {1, 2, 1}, {0, 3, 0}, {-2, 3, 0}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::FallingHazard> hazard = NewHazard("Untagged", Vector3(0, 200, 0));
        hazard->fallCountdown = row.countdown;
        // The collider starts off and the body kinematic, the opposite of what the drop leaves, so
        // both changes can be seen.
        hazard->GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(false);
        hazard->body->set_isKinematic(true);
        for (int call = 1; call <= row.calls; ++call)
        {
            hazard->CountdownDrop();
            // The calls after the drop must leave the height at 190: the move of 10 happens once,
            // although the countdown itself keeps falling with every call.
            const bool dropped = row.dropCall != 0 && call >= row.dropCall;
            EXPECT_EQ(hazard->fallCountdown, row.countdown - call);
            EXPECT_EQ(hazard->get_transform()->get_position().y, dropped ? 190.0f : 200.0f) << row.countdown << " call " << call;
            EXPECT_EQ(ColliderEnabled(hazard), dropped) << row.countdown << " call " << call;
            EXPECT_EQ(hazard->body->get_isKinematic(), !dropped) << row.countdown << " call " << call;
        }
    });
}

TEST_F(FallTest, GroundTaggedSceneryLandsOnceWithItsSoundAndAGatedEffect)
{
    ForEachCase({true, false}, [&](const bool gated) {
        Ref<Game::FallingHazard> piece = NewHazard("Ground", Vector3(0, 50, 0));
        // The gate only has to be set for the effect to appear, so any object will do. Without it
        // the landing still sounds but spawns nothing.
        if (gated)
            piece->effectGate = NewPrefab("Gate");
        piece->Start();
        EXPECT_TRUE(PlayedStates().empty()) << "no random start for scenery";
        Ref<TolvaEngine::BoxCollider2D> floor = NewTagged("Floor", "Ground", Vector3(0, 0, 0));
        Ref<TolvaEngine::BoxCollider2D> shelf = NewTagged("Shelf", "Platform", Vector3(0, 0, 0));
        // The platform contact must not use up the first landing: the floor contact after it still
        // has to play the sound.
        piece->OnCollisionEnter2D(CollisionWith(shelf));
        EXPECT_TRUE(OneShots().empty());
        // The second contact with the same floor must add neither a sound nor an effect.
        for (int landing = 0; landing < 2; ++landing)
            piece->OnCollisionEnter2D(CollisionWith(floor));
        EXPECT_EQ(FallerPlays(piece->landClip, 0.5f), 1u) << gated;
        EXPECT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(Clones("Puff"), gated ? 1 : 0);
        EXPECT_FALSE(piece->firstLanding);
        EXPECT_TRUE(ColliderEnabled(piece)) << "scenery keeps its collider";
        EXPECT_TRUE(PlayedStates().empty());
    });
}

TEST_F(FallTest, AHazardStartsAtARandomFacingAndStateAndLandsHarmlessBlinking)
{
    // Over many draws both facings and both start states come, and nothing else.
    std::set<float> facings;
    // The sets gather every value drawn over forty fixed seeds. The seeds make the run repeatable,
    // and comparing whole sets catches a missing value as well as an unexpected one.
    std::set<int32_t> starts;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Seed(seed);
        Ref<Game::FallingHazard> hazard = NewHazard("Hazard", Vector3(0, 50, 0));
        // With Hang as the animator's current state, a start that stays in that state is recorded
        // as Hang and one that switches is recorded as HazardAlt.
        AnimatorRecordOf(hazard->animator.Get()).state = Hash("Hang");
        // Start() must play exactly one state, so anything recorded earlier is dropped first.
        PlayedStates().clear();
        hazard->Start();
        facings.insert(hazard->get_transform()->get_localScale().x);
        ASSERT_EQ(StatesOf(hazard->animator).size(), 1u);
        starts.insert(StatesOf(hazard->animator)[0]);
        EXPECT_EQ(hazard->hazardCollider.Get(), hazard->GetComponent<TolvaEngine::BoxCollider2D>().Get());
        // Destroyed at once rather than at the end of a frame, since no frame runs in this loop
        // and forty hazards would otherwise pile up.
        TolvaEngine::Object::DestroyImmediate(hazard->get_gameObject());
    }
    EXPECT_EQ(facings, (std::set<float>{-1.0f, 1.0f}));
    EXPECT_EQ(starts, (std::set<int32_t>{Hash("Hang"), Hash("HazardAlt")}));

    Ref<Game::FallingHazard> hazard = NewHazard("Hazard", Vector3(0, 50, 0));
    hazard->Start();
    hazard->OnCollisionEnter2D(CollisionWith(NewTagged("Floor", "Ground", Vector3(0, 0, 0))));
    // No frame has run since the contact, so the first hide happens inside the contact call
    // itself.
    EXPECT_FALSE(FallerRendererOn(hazard->blinkRenderer)) << "the blink begins hidden";
    EXPECT_EQ(AnimatorRecordOf(hazard->animator.Get()).floats["HazardLanding"], -2.0f);
    EXPECT_EQ(FallerPlays(hazard->landClip, 0.5f), 1u);
    // The hazard is thrown upwards at 40 with no sideways speed, and its collider is switched off
    // below.
    EXPECT_EQ(hazard->body->get_velocity().y, 40.0f);
    EXPECT_EQ(hazard->body->get_velocity().x, 0.0f);
    EXPECT_EQ(Clones("Puff"), 1) << "the hazard's effect needs no gate";
    EXPECT_EQ(hazard->get_gameObject()->get_layer(), 12);
    EXPECT_FALSE(ColliderEnabled(hazard));
    // 100 blinks of 0.1 s hidden and 0.1 s shown, ending visible: each wait resumes at the
    // first frame at or after it, so the blinks take 20 s and up to a frame a wait longer.
    int hides = 1;
    // The count of hides starts at one because the first hide came with the contact, before this
    // loop. For the same reason the renderer is taken as hidden when the loop begins.
    float lastHide = 0.0f;
    bool shown = false;
    // The 200 waits of 0.1 s take 20 s, and up to 0.02 s more each, so at most 24 s. Thirty
    // seconds therefore covers the whole blink and would also show any hide after the hundredth.
    while (!AtOrAfter(30.0f))
    {
        Step();
        const bool on = FallerRendererOn(hazard->blinkRenderer);
        // Only a change from shown to hidden counts. Looking once a frame is enough, since each
        // phase lasts several frames of 0.02 s.
        if (shown && !on)
        {
            ++hides;
            lastHide = CameraTestTime::Now();
        }
        shown = on;
    }
    EXPECT_EQ(hides, 100);
    EXPECT_TRUE(shown);
    EXPECT_GT(lastHide, 19.7f);
    // The last hide follows 99 full blinks, or 19.8 s. Each wait before it may run over by up to a
    // frame, which gives an upper limit of about 23.8 s.
    EXPECT_LT(lastHide, 19.8f + 199 * 0.02f);
}

TEST_F(FallTest, LeavingTheScreenRemovesTheObjectHalfASecondLaterEndingItsBlink)
{
    ForEachCase({"Hazard", "Ground", "Untagged"}, [&](const char* tag) {
        Ref<Game::FallingHazard> hazard = NewHazard(tag, Vector3(0, 50, 0));
        hazard->Start();
        hazard->OnCollisionEnter2D(CollisionWith(NewTagged("Floor", "Ground", Vector3(0, 0, 0))));
        // One second in, the hazard is still in the middle of its blink of 20 s, so its removal
        // has to cut a running blink short.
        RunUntil(CameraTestTime::Now() + 1.0f);
        hazard->OnBecameVisible();
        EXPECT_TRUE(hazard->onScreen);
        // Taken while the object still exists, because afterwards its removal can only be checked
        // by the ID.
        const int32_t id = hazard->get_gameObject()->GetInstanceID();
        const float left = CameraTestTime::Now();
        hazard->OnBecameInvisible();
        EXPECT_FALSE(hazard->onScreen);
        // The two checks lie two frames to either side of the half second, which leaves room for
        // the removal to fall on a frame boundary.
        RunUntil(left + 0.46f);
        EXPECT_FALSE(Gone(id)) << tag;
        RunUntil(left + 0.54f);
        EXPECT_TRUE(Gone(id)) << tag;
        // The blink stopped with its object: the frames go on without a fault.
        RunUntil(CameraTestTime::Now() + 0.5f);
        EXPECT_TRUE(Logged(0).empty()) << tag;
    });
}

TEST_F(FallTest, AnUntaggedObjectIgnoresItsLandingAndStart)
{
    // With neither of the two tags the object passes through Start() and a ground contact
    // unchanged. Even the first landing is not used up, and the collider reference stays null
    // because nothing looked it up.
    Ref<Game::FallingHazard> other = NewHazard("Untagged", Vector3(0, 50, 0));
    other->get_transform()->set_localScale(Vector3(1, 1, 1));
    other->Start();
    other->OnCollisionEnter2D(CollisionWith(NewTagged("Floor", "Ground", Vector3(0, 0, 0))));
    EXPECT_TRUE(PlayedStates().empty());
    EXPECT_TRUE(OneShots().empty());
    EXPECT_EQ(Clones("Puff"), 0);
    EXPECT_TRUE(other->firstLanding);
    EXPECT_TRUE(ColliderEnabled(other));
    EXPECT_TRUE(FallerRendererOn(other->blinkRenderer));
    EXPECT_EQ(other->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(other->hazardCollider.Get(), nullptr);
}

TEST_F(FallTest, AHazardMissingAPartFailsAtTheStepThatNeedsItAfterTheEarlierSteps)
{
    // What is taken away, and how far the landing got before it raised.
    const struct
    {
        const char* missing;
        bool landingSet;
        size_t sounds;
        bool poppedUp;
        int effects;
        bool movedLayer;
    } rows[] = {
        {"animator", false, 0, false, 0, false},
        {"audioSource", true, 0, false, 0, false},
        {"body", true, 1, false, 0, false},
        {"collider", true, 1, true, 1, true},
    };
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::FallingHazard> hazard = NewHazard("Hazard", Vector3(0, 50, 0));
        // Start() must come before a part is taken away, since it fills in the collider reference
        // and would undo the last row's removal.
        hazard->Start();
        const std::string missing = row.missing;
        // Kept apart from the field so that the animator's record can still be read in the row
        // where the field is cleared.
        Ref<TolvaEngine::Animator> animator = hazard->animator;
        if (missing == "animator")
            hazard->animator = nullptr;
        else if (missing == "audioSource")
            hazard->audioSource = nullptr;
        else if (missing == "body")
            hazard->body = nullptr;
        else
            hazard->hazardCollider = nullptr;
        Ref<TolvaEngine::BoxCollider2D> floor = NewTagged("Floor", "Ground", Vector3(0, 0, 0));
        EXPECT_EQ(EngineTests::Catch([&] { hazard->OnCollisionEnter2D(CollisionWith(floor)); }).className,
                  "System.NullReferenceException")
            << missing;
        EXPECT_FALSE(FallerRendererOn(hazard->blinkRenderer)) << missing << ": the blink starts first";
        // The entry is counted and not read by its key, because reading a missing key would create
        // it.
        EXPECT_EQ(AnimatorRecordOf(animator.Get()).floats.count("HazardLanding"), row.landingSet ? 1u : 0u) << missing;
        EXPECT_EQ(FallerPlays(hazard->landClip, 0.5f), row.sounds) << missing;
        // The body is fetched from the object, as the field is null in one of the rows.
        EXPECT_EQ(hazard->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().y == 40.0f, row.poppedUp) << missing;
        EXPECT_EQ(Clones("Puff"), row.effects) << missing;
        EXPECT_EQ(hazard->get_gameObject()->get_layer() == 12, row.movedLayer) << missing;
        // Switching the collider off is the last step, so it is still on whichever part was
        // missing.
        EXPECT_TRUE(ColliderEnabled(hazard)) << missing;
    });
}

TEST_F(FallTest, ADropWithoutItsColliderOrBodyRaisesAfterTheMove)
{
    ForEachCase({"BoxCollider2D", "Rigidbody2D"}, [&](const char* missing) {
        Ref<Game::FallingHazard> hazard = NewHazard("Untagged", Vector3(0, 200, 0));
        // With the countdown at 1 the very next call is the one that drops the object.
        hazard->fallCountdown = 1;
        hazard->GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(false);
        // The part is destroyed on the object and not just cleared from a field, because the drop
        // looks for its collider and body on the object itself.
        if (std::string(missing) == "BoxCollider2D")
            TolvaEngine::Object::DestroyImmediate(hazard->GetComponent<TolvaEngine::BoxCollider2D>());
        else
            TolvaEngine::Object::DestroyImmediate(hazard->GetComponent<TolvaEngine::Rigidbody2D>());
        EXPECT_EQ(EngineTests::Catch([&] { hazard->CountdownDrop(); }).className, "System.NullReferenceException") << missing;
        // The countdown and the move come before the look-ups, so the failed drop leaves the
        // object 10 lower with its countdown used up. A further call would start from 0 and not
        // drop it again.
        EXPECT_EQ(hazard->fallCountdown, 0) << missing;
        EXPECT_EQ(hazard->get_transform()->get_position().y, 190.0f) << missing;
        if (std::string(missing) == "Rigidbody2D")
        {
            EXPECT_TRUE(ColliderEnabled(hazard)) << "the collider came on before the body was looked for";
        }
    });
}
} // namespace GameTests
