// Emitters that fire in step and the small behaviours the scenes wire together, in this
// process: the synced spawners, the group toggle, the camera speed setter, the behaviour switch,
// the blinker, the destroy list, the player stun zone and the named list.
#include "actors/ShotTestWorld.h"

#include <string>
#include <vector>

#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/level/LevelComponents.h"
#include "game/level/LevelSwitches.h"
#include "game/level/SyncedSpawner.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "support/LogCapture.h"

namespace GameTests
{
namespace
{
using Game::SyncedSpawner;
using TolvaEngine::Color;
using TolvaEngine::GameObject;

// Where the live "<name>(Clone)" objects stand and the tint of their sprites.
struct SpawnedShot
{
    Vector3 at;
    Color tint;
};
// Searches the engine's live objects by exact name, so the prefab "Shot" itself is not counted.
// The values are copied out and stay valid after the shots are gone. Callers should not rely on
// the order of the result.
std::vector<SpawnedShot> SpawnedShots(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    const std::string wanted = std::string(name) + "(Clone)";
    std::vector<SpawnedShot> found;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == wanted)
        {
            // The search yields native objects; the managed wrapper is needed to read the position
            // and the colour through the scripting API.
            Ref<GameObject> go = Ref<GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
            // Every object with the wanted name must carry a sprite renderer, as the fixture's
            // prefab does.
            found.push_back({go->get_transform()->get_position(), go->GetComponent<TolvaEngine::SpriteRenderer>()->get_color()});
        }
    return found;
}

// Reads the enabled flag from the native renderer, which is what is drawn by. The object has to be
// alive and to have a renderer, since neither look-up is checked.
bool SwitchRendererOn(const Ref<GameObject>& go)
{
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(go->GetInstanceID()));
    return native->QueryComponent<::Renderer>()->GetEnabled();
}

// Base for the tests of this file. All emitters share one prefab, so a single name finds every
// shot, whichever emitter fired it.
class SpawnerTest : public ShotTest
{
protected:
    // An emitter point with a sprite renderer at the position, firing "Shot" tinted green every
    // half second, linked to the emitters given; Start not run.
    Ref<SyncedSpawner> NewEmitter(const char* name, Vector3 position)
    {
        Ref<GameObject> go = NewGameObject(name);
        go->get_transform()->set_position(position);
        // Start looks up this renderer before it marks the linked emitters, so an emitter without
        // one raises there.
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        Ref<SyncedSpawner> emitter = go->AddComponent<SyncedSpawner>();
        emitter->interval = 0.5f;
        emitter->tint = Color(0.0f, 1.0f, 0.0f, 0.5f);
        // The prefab is made with the first emitter and then reused.
        if (m_Shot == nullptr)
        {
            m_Shot = NewPrefab("Shot");
            m_Shot->AddComponent<TolvaEngine::SpriteRenderer>();
        }
        emitter->prefab = m_Shot;
        // An empty array and not null: the emitter then fires at its own point alone.
        emitter->linkedEmitters = SyncedSpawner::Objects::New(0);
        return emitter;
    }
    // Replaces the leader's links. It has to run before the leader's Start, because that is where
    // the followers are marked.
    static void Link(const Ref<SyncedSpawner>& leader, std::initializer_list<Ref<SyncedSpawner>> followers)
    {
        leader->linkedEmitters = SyncedSpawner::Objects::New(int32_t(followers.size()));
        int32_t i = 0;
        for (const Ref<SyncedSpawner>& follower : followers)
            (*leader->linkedEmitters)[i++] = follower->get_gameObject();
    }
    // Runs Update on the emitters for the frames; the frames (from 1) after which the shots grew.
    static std::vector<int> VolleyFrames(std::initializer_list<Ref<SyncedSpawner>> emitters, int frames)
    {
        // Update is called directly, in the order given, and the time of a frame is what the test
        // set in TestTime::Delta. A frame is listed once, however many shots it brought.
        std::vector<int> volleys;
        // Counted before the first frame, so that shots from an earlier call do not appear as a
        // volley.
        size_t count = SpawnedShots("Shot").size();
        for (int frame = 1; frame <= frames; ++frame)
        {
            for (const Ref<SyncedSpawner>& emitter : emitters)
                emitter->Update();
            const size_t now = SpawnedShots("Shot").size();
            if (now != count)
                volleys.push_back(frame);
            count = now;
        }
        return volleys;
    }
    void TearDown() override
    {
        // Let go before the base tears down, so that the fixture no longer holds the prefab at
        // that point.
        m_Shot = nullptr;
        ShotTest::TearDown();
    }

    Ref<GameObject> m_Shot;
};
} // namespace

// ---- Synced spawners --------------------------------------------------------------------------
TEST_F(SpawnerTest, TheLeaderFiresAtItsOwnAndItsFollowersPointsWithTheTimerResetToZero)
{
    TestTime::Delta() = 0.2f;
    Ref<SyncedSpawner> leader = NewEmitter("Leader", Vector3(10, 20, 5));
    Ref<SyncedSpawner> follower = NewEmitter("Follower", Vector3(30, 40, 7));
    Link(leader, {follower});
    leader->alwaysActive = true;
    // The follower is switched on as well, so its silence can only come from being marked as a
    // follower.
    follower->alwaysActive = true;
    leader->Start();
    follower->Start();
    // The follower's own Start ran after the leader's and has not cleared the mark.
    EXPECT_TRUE(follower->follower);
    EXPECT_FALSE(leader->follower);
    EXPECT_EQ(leader->spriteRenderer.Get(), leader->GetComponent<TolvaEngine::SpriteRenderer>().Get());
    // At 0.6 s, 1.2 s and 1.8 s: the remainder over 0.5 is dropped.
    EXPECT_EQ(VolleyFrames({leader, follower}, 10), (std::vector<int>{3, 6, 9}));
    const std::vector<SpawnedShot> shots = SpawnedShots("Shot");
    ASSERT_EQ(shots.size(), 6u) << "two shots a volley, none of the follower's own";
    // Shots are counted by where they stand, because their order in the list is not fixed.
    int atLeader = 0, atFollower = 0;
    for (const SpawnedShot& shot : shots)
    {
        // The emitters stand at depths 5 and 7, but shots are placed at 0.
        EXPECT_EQ(shot.at.z, 0.0f);
        atLeader += shot.at.x == 10.0f && shot.at.y == 20.0f;
        atFollower += shot.at.x == 30.0f && shot.at.y == 40.0f;
        // The tint is the one set on the emitters; the prefab's renderer was never given it.
        EXPECT_EQ(shot.tint.g, 1.0f);
        EXPECT_EQ(shot.tint.r, 0.0f);
        EXPECT_EQ(shot.tint.a, 0.5f);
    }
    EXPECT_EQ(atLeader, 3);
    EXPECT_EQ(atFollower, 3);
}

TEST_F(SpawnerTest, ALeaderFiresOnlyWhileSwitchedOnAndKeepsItsTimerOff)
{
    TestTime::Delta() = 0.2f;
    Ref<SyncedSpawner> leader = NewEmitter("Leader", Vector3(0, 0, 0));
    leader->Start();
    // Five frames are a full second, twice the interval, so a running timer would have fired.
    EXPECT_TRUE(VolleyFrames({leader}, 5).empty());
    EXPECT_EQ(leader->timer, 0.0f) << "the timer does not run while off";
    leader->StartEmitting();
    // The timer reads 0.2, 0.4 and 0.6, fires and goes back to 0; the fourth frame leaves it at
    // 0.2, the value checked after the stop.
    EXPECT_EQ(VolleyFrames({leader}, 4), (std::vector<int>{3}));
    leader->StopEmitting();
    EXPECT_TRUE(VolleyFrames({leader}, 5).empty());
    EXPECT_NEAR(leader->timer, 0.2f, 1e-6f) << "kept while off";
    leader->StartEmitting();
    // Goes on from the kept 0.2: 0.4, then 0.6 at the second frame. Had stopping or starting reset
    // the timer, it would take three.
    EXPECT_EQ(VolleyFrames({leader}, 3), (std::vector<int>{2}));
    EXPECT_EQ(SpawnedShots("Shot").size(), 2u) << "an empty link list fires at its own point only";
}

TEST_F(SpawnerTest, AnEmitterListingItselfFollowsAndNeverFires)
{
    TestTime::Delta() = 0.2f;
    Ref<SyncedSpawner> self = NewEmitter("Self", Vector3(0, 0, 0));
    // Start marks every linked emitter without leaving out the leader, so this one marks itself.
    Link(self, {self});
    self->alwaysActive = true;
    self->Start();
    EXPECT_TRUE(self->follower);
    EXPECT_TRUE(VolleyFrames({self}, 20).empty());
    // A follower's Update does not even advance the timer, though 20 frames are 4 s.
    EXPECT_EQ(self->timer, 0.0f);
}

TEST_F(SpawnerTest, MissingPartsStopTheMarkingOrTheVolleyAtThatElement)
{
    // Without its renderer the emitter marks no follower.
    Ref<SyncedSpawner> bare = NewEmitter("Bare", Vector3(0, 0, 0));
    TolvaEngine::Object::DestroyImmediate(bare->GetComponent<TolvaEngine::SpriteRenderer>());
    Ref<SyncedSpawner> follower = NewEmitter("Follower", Vector3(5, 0, 0));
    Link(bare, {follower});
    // The renderer look-up comes before the marking, so the failure leaves the follower unmarked.
    EXPECT_EQ(EngineTests::Catch([&] { bare->Start(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(follower->follower);

    // An absent link stops the volley after the leader's own shot; the next frame tries again.
    TestTime::Delta() = 0.5f;
    Ref<SyncedSpawner> leader = NewEmitter("Leader", Vector3(0, 0, 0));
    // Switched on by the flag alone; Update is run here without Start.
    leader->alwaysActive = true;
    // Slot 0 stays null and comes first, so the valid link in slot 1 is never reached.
    leader->linkedEmitters = SyncedSpawner::Objects::New(2);
    (*leader->linkedEmitters)[1] = follower->get_gameObject();
    // One frame of 0.5 s equals the interval, and reaching it is enough to fire.
    EXPECT_EQ(EngineTests::Catch([&] { leader->Update(); }).className, "System.NullReferenceException");
    // The leader's own shot is made before the links are walked, so it stands although the volley
    // failed.
    EXPECT_EQ(SpawnedShots("Shot").size(), 1u);
}

// ---- Group toggle -----------------------------------------------------------------------------
TEST_F(SpawnerTest, TheGroupToggleSwitchesEveryObjectAndStopsAtAnAbsentOne)
{
    Ref<Game::GroupToggle> toggle = NewGameObject("Toggle")->AddComponent<Game::GroupToggle>();
    toggle->objects = Game::GroupToggle::Objects::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*toggle->objects)[i] = NewGameObject(("Member" + std::to_string(i)).c_str());
    // New objects are active, so switching off first makes both directions visible.
    toggle->DeactivateAll();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE((*toggle->objects)[i]->get_activeSelf()) << i;
    toggle->ActivateAll();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE((*toggle->objects)[i]->get_activeSelf()) << i;
    Ref<GameObject> last = (*toggle->objects)[2];
    (*toggle->objects)[1] = nullptr;
    // The walk goes in array order and undoes nothing: object 0 is off, the null in slot 1 raises,
    // and object 2 stays on.
    EXPECT_EQ(EngineTests::Catch([&] { toggle->DeactivateAll(); }).className, "System.NullReferenceException");
    EXPECT_FALSE((*toggle->objects)[0]->get_activeSelf());
    EXPECT_TRUE(last->get_activeSelf()) << "not reached";
}

// ---- Camera speed setter and behaviour switch -------------------------------------------------
TEST_F(SpawnerTest, TheSpeedSetterWritesTheMainFollowCamerasSpeed)
{
    Ref<Game::CameraSpeedSetter> setter = NewGameObject("Speed")->AddComponent<Game::CameraSpeedSetter>();
    setter->followSpeedValue = 640.0f;
    // No main camera yet: the look-up fails at Start.
    EXPECT_EQ(EngineTests::Catch([&] { setter->Start(); }).className, "System.NullReferenceException");
    Ref<Game::FollowCamera2D> main = NewFollowCamera(Vector3(0, 0, -10));
    // The failed Start left the camera unset, so running it again looks it up anew.
    setter->Start();
    ASSERT_EQ(setter->followCamera.Get(), main.Get());
    // The value reaches the camera through this call.
    setter->ApplyFollowSpeed();
    EXPECT_EQ(main->followSpeed, 640.0f);

    // A camera set in the data is kept.
    Ref<Game::FollowCamera2D> other = NewGameObject("Other")->AddComponent<Game::FollowCamera2D>();
    Ref<Game::CameraSpeedSetter> chosen = NewGameObject("Chosen")->AddComponent<Game::CameraSpeedSetter>();
    chosen->followCamera = other;
    chosen->followSpeedValue = 5.0f;
    // Start looks for the main camera only when none is set; one exists here and is still not
    // taken.
    chosen->Start();
    chosen->ApplyFollowSpeed();
    EXPECT_EQ(other->followSpeed, 5.0f);
    EXPECT_EQ(main->followSpeed, 640.0f);
}

TEST_F(SpawnerTest, TheBehaviourSwitchSetsItsTargetToItsValue)
{
    Ref<Game::BehaviourSwitch> change = NewGameObject("Switch")->AddComponent<Game::BehaviourSwitch>();
    EXPECT_EQ(EngineTests::Catch([&] { change->Apply(); }).className, "System.NullReferenceException");
    // The blinker serves as any behaviour with an enabled flag; its blinking plays no part.
    Ref<Game::Blinker> target = NewGameObject("Target")->AddComponent<Game::Blinker>();
    change->targetBehaviour = target;
    // All four pairs are tried, because a switch that merely toggled would be right whenever the
    // two values differ and wrong when they are equal.
    for (const bool before : {true, false})
        for (const bool value : {true, false})
        {
            target->set_enabled(before);
            change->enabledValue = value;
            change->Apply();
            EXPECT_EQ(target->get_enabled(), value) << before << value;
        }
}

// ---- Blinker ----------------------------------------------------------------------------------
TEST_F(SpawnerTest, TheBlinkerBlinksSixtyTimesOnlyWhenAskedAndEndsShown)
{
    for (const bool onStart : {false, true})
    {
        // Built inactive, so that blinkOnStart is set before the component can start.
        Ref<GameObject> go = NewInactive("Blinking", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        go->AddComponent<Game::Blinker>()->blinkOnStart = onStart;
        go->SetActive(true);
        // The frames start it; waits of 0.04 s resume at the first 0.02 s frame at or after.
        int hides = 0;
        float lastHide = 0.0f;
        bool shown = true;
        const float begin = CameraTestTime::Now();
        // A blink is two waits of 0.04 s, so 60 take 4.8 s. Each of the 120 waits can run over by
        // up to a 0.02 s frame, 2.4 s in all, so 7.2 s is the longest and 8 s covers it.
        while (!AtOrAfter(begin + 8.0f))
        {
            Step();
            const bool on = SwitchRendererOn(go);
            // Only the change from shown to hidden counts, so a blink that hides the sprite over
            // several frames is counted once.
            if (shown && !on)
            {
                ++hides;
                lastHide = CameraTestTime::Now() - begin;
            }
            shown = on;
        }
        EXPECT_EQ(hides, onStart ? 60 : 0);
        EXPECT_TRUE(shown);
        if (onStart)
        {
            // The last hide comes after 59 full blinks, 59 * 0.08 = 4.72 s at the earliest.
            EXPECT_GT(lastHide, 4.7f);
            EXPECT_LT(lastHide, 4.8f + 120 * 0.02f);
        }
        // Taken while the object is alive, since it is looked up by this id after it is gone.
        const int32_t id = go->GetInstanceID();
        go->GetComponent<Game::Blinker>()->DestroySelf();
        EXPECT_FALSE(Gone(id)) << "at the end of the frame";
        Step();
        EXPECT_TRUE(Gone(id));
    }
}

// ---- Destroy list -----------------------------------------------------------------------------
TEST_F(SpawnerTest, TheDestroyListDestroysEachTargetInOrder)
{
    Ref<Game::DestroyList> list = NewGameObject("List")->AddComponent<Game::DestroyList>();
    // Slot 1 stays null between the two targets, so the last one is only destroyed if the walk
    // goes on past it.
    list->targets = Game::DestroyList::Objects::New(3);
    Ref<GameObject> first = NewGameObject("First"), last = NewGameObject("Last");
    (*list->targets)[0] = first;
    (*list->targets)[2] = last;
    const int32_t firstId = first->GetInstanceID(), lastId = last->GetInstanceID();
    list->DestroyTargets();
    // Destruction waits for the end of the frame, so a frame has to pass before the checks.
    Step();
    EXPECT_TRUE(Gone(firstId));
    EXPECT_TRUE(Gone(lastId)) << "an absent element does not stop the list";
    EXPECT_FALSE(Gone(list->get_gameObject()->GetInstanceID()));
    list->targets = nullptr;
    // A null element is passed over, but a null array raises.
    EXPECT_EQ(EngineTests::Catch([&] { list->DestroyTargets(); }).className, "System.NullReferenceException");
}

// ---- Player stun zone -------------------------------------------------------------------------
TEST_F(SpawnerTest, TheStunZoneSwitchesThePlayerOffForItsSecondsAndIgnoresOthers)
{
    // 0.5 s at 0.02 s a frame are 25 frames. A duration of zero still takes one, because the wait
    // resumes in a later frame at the earliest.
    const struct
    {
        float duration;
        int framesOff;  // at 0.02 s frames
    } rows[] = {{0.0f, 1}, {0.5f, 25}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<TolvaEngine::BoxCollider2D> player = NewTagged("Player", "Player", Vector3(0, 0, 0));
        Ref<Game::PlayerController> controller = AddPlayerController(player->get_gameObject());
        Ref<TolvaEngine::BoxCollider2D> walker = NewTagged("Walker", "Enemy", Vector3(0, 0, 0));
        // The enemy gets a controller too, so the tag is all that tells it from the player.
        Ref<Game::PlayerController> notPlayer = AddPlayerController(walker->get_gameObject());
        Ref<Game::PlayerStunZone> zone = NewGameObject("Zone")->AddComponent<Game::PlayerStunZone>();
        zone->stunDuration = row.duration;
        // The trigger is called directly, so no physics contact is needed.
        zone->OnTriggerEnter2D(walker);
        EXPECT_TRUE(notPlayer->get_enabled()) << "only the player is stunned";
        zone->OnTriggerEnter2D(player);
        EXPECT_FALSE(controller->get_enabled());
        int off = 0;
        // The limit of 100 frames turns a stun that never ends into a failed check and not an
        // endless loop.
        while (!controller->get_enabled() && off < 100)
        {
            Step();
            ++off;
        }
        // One frame of slack, because summed frame times can reach the end slightly early or late.
        EXPECT_NEAR(off, row.framesOff, 1) << row.duration;
        // Needed for the zero row, where the slack above would also accept no wait at all.
        EXPECT_GE(off, 1) << "at least one frame's wait";
        EXPECT_TRUE(notPlayer->get_enabled());
    });
}

// Stuns neither add up nor extend each other: each one switches the controller back on when its
// own time is over, even while another is still running.
TEST_F(SpawnerTest, TheFirstStunToEndSwitchesThePlayerOnAndAGonePlayerIsLeftAlone)
{
    Ref<TolvaEngine::BoxCollider2D> player = NewTagged("Player", "Player", Vector3(0, 0, 0));
    Ref<Game::PlayerController> controller = AddPlayerController(player->get_gameObject());
    Ref<Game::PlayerStunZone> zone = NewGameObject("Zone")->AddComponent<Game::PlayerStunZone>();
    zone->stunDuration = 1.0f;
    zone->OnTriggerEnter2D(player);
    RunUntil(CameraTestTime::Now() + 0.5f);
    // The first stun ends at 1.0 s and this second one at 1.5 s.
    zone->OnTriggerEnter2D(player);
    // Now at about 0.96 s, just before the first end; the next run goes to about 1.06 s, past it
    // but well before the second.
    RunUntil(CameraTestTime::Now() + 0.46f);
    EXPECT_FALSE(controller->get_enabled());
    RunUntil(CameraTestTime::Now() + 0.1f);
    EXPECT_TRUE(controller->get_enabled()) << "the first stun ended";

    // A player without a controller fails the stun where it is reported; one removed while
    // stunned is not touched at the end.
    LogCapture log;
    // The failure does not reach this caller; it is written to the log, which is why the log is
    // counted and Catch is not used.
    zone->OnTriggerEnter2D(NewTagged("Player", "Player", Vector3(0, 0, 0)));
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    // Starts another stun of 1 s, so its end is still pending when the player is destroyed on the
    // next line.
    zone->OnTriggerEnter2D(player);
    TolvaEngine::Object::DestroyImmediate(player->get_gameObject());
    // Two seconds go past every pending end, so a touch on the destroyed player would have been
    // logged by now.
    RunUntil(CameraTestTime::Now() + 2.0f);
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    // The one entry is the null reference counted above, whose name contains this word, so no
    // other kind of exception was logged.
    EXPECT_EQ(log.Count("Exception"), 1u);
}

// ---- Named list -------------------------------------------------------------------------------
TEST_F(SpawnerTest, TheNamedListStartsEmptyAndKeepsWhatItIsGiven)
{
    // Created directly as a plain object, not added to a game object as a component.
    Ref<Game::NamedList> list = cilnat::NewObject<Game::NamedList>();
    ASSERT_NE(list->get_listName().Get(), nullptr);
    EXPECT_EQ(Text(list->get_listName()), "");
    EXPECT_FALSE(list->get_listFlag());
    ASSERT_NE(list->get_items().Get(), nullptr);
    EXPECT_EQ(list->get_items()->Count(), 0);
    Ref<Game::NamedList> other = cilnat::NewObject<Game::NamedList>();
    // Two lists must not share their items, or adding to one would change the other.
    EXPECT_NE(other->get_items().Get(), list->get_items().Get()) << "a list of its own";

    list->set_listName(Str("Crates"));
    list->set_listFlag(true);
    Ref<Game::NamedList::Items> items = Game::NamedList::Items::New();
    items->Add(NewGameObject("Crate"));
    list->set_items(items);
    EXPECT_EQ(Text(list->get_listName()), "Crates");
    EXPECT_TRUE(list->get_listFlag());
    // The setter keeps the very list it is given and makes no copy, so later changes through
    // either reference show in both.
    EXPECT_EQ(list->get_items().Get(), items.Get());
    EXPECT_EQ(list->get_items()->Count(), 1);
}
} // namespace GameTests
