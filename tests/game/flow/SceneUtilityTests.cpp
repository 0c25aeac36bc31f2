// The small behaviours the hub and the scenes wire together: the route walker and its pick
// of the next node, the level tracker, the panel toggler, the state relay, the tap's music
// request and the return to the hub.
#include <string>
#include <vector>

#include "HubTestWorld.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/bindings/BindingChecks.h"
#include "api/input/Input.h"
#include "api/transforms/Transform.h"
#include "game/hub/HubReturnButton.h"
#include "game/hub/LevelTracker.h"
#include "game/hub/RouteWalker.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/util/DataCarriers.h"
#include "game/util/MusicManager.h"
#include "game/util/PanelToggler.h"
#include "game/util/PersistentSingleton.h"
#include "game/util/StateRelay.h"

namespace GameTests
{
namespace
{
using Game::RouteNode;
using Game::RouteWalker;
using TolvaEngine::GameObject;
using Nodes = cilnat::Array<Ref<GameObject>>;

// Supplies the pieces of a small route: nodes at fixed positions, one-way links between them, and
// a walker resting on a node. The walker tests call NewNode, then Link where a choice is needed,
// and NewWalker; the other tests build their own objects.
class SceneUtilityTest : public HubTest
{
protected:
    Ref<RouteNode> NewNode(const char* name, Vector3 at, bool marked)
    {
        Ref<GameObject> node = NewGameObject(name);
        node->get_transform()->set_position(at);
        Ref<RouteNode> route = node->AddComponent<RouteNode>();
        // An empty array and not null, so a node that is never given to Link still has links to
        // read.
        route->links = Nodes::New(0);
        // The marker is what makes a node marked. It is an animated object of its own, so "Goal"
        // gets "GoalMarker", whose animator the walking test reads.
        if (marked)
            route->marker = NewAnimated((std::string(name) + "Marker").c_str())->get_gameObject();
        return route;
    }

    // Links run one way, from the first node to the others. A second call replaces the array,
    // which drops the earlier links.
    static void Link(const Ref<RouteNode>& from, std::vector<Ref<RouteNode>> to)
    {
        from->links = Nodes::New(int32_t(to.size()));
        for (size_t i = 0; i < to.size(); ++i)
            (*from->links)[int32_t(i)] = to[i]->get_gameObject();
    }

    // Puts the walker on the node's position and makes that node current. The next node is left
    // unset, so the walker rests until a test or PickNext gives it one.
    Ref<RouteWalker> NewWalker(const Ref<RouteNode>& at)
    {
        Ref<GameObject> object = NewGameObject("Walker");
        object->get_transform()->set_position(at->get_transform()->get_position());
        Ref<RouteWalker> walker = object->AddComponent<RouteWalker>();
        walker->currentNode = at->get_gameObject();
        return walker;
    }
};
} // namespace

TEST_F(SceneUtilityTest, PickNextPrefersMarkedLinksAndFallsBackToAnyLink)
{
    Ref<RouteNode> home = NewNode("Home", Vector3(0, 0, 0), false);
    Ref<RouteNode> plainA = NewNode("PlainA", Vector3(1, 0, 0), false);
    Ref<RouteNode> marked = NewNode("Marked", Vector3(2, 0, 0), true);
    Ref<RouteNode> plainB = NewNode("PlainB", Vector3(3, 0, 0), false);
    Ref<RouteWalker> walker = NewWalker(home);

    // The marked node stands between two plain ones, so always taking the first or the last link
    // would fail.
    Link(home, {plainA, marked, plainB});
    // Repeated because the choice is drawn: an even pick among all three links would hit the
    // marked one 20 times running about once in 3.5 billion tries.
    for (int draw = 0; draw < 20; ++draw)
        EXPECT_EQ(walker->PickNext().Get(), marked->get_gameObject().Get()) << "draw " << draw;

    // Replaces the links and leaves no marked one, which brings in the fallback to any link.
    Link(home, {plainA, plainB});
    std::set<GameObject*> picked;
    for (int draw = 0; draw < 40; ++draw)
    {
        Ref<GameObject> next = walker->PickNext();
        // PickNext stores its choice in nextNode as well as returning it, so calling it changes
        // where the walker goes.
        EXPECT_EQ(walker->nextNode.Get(), next.Get());
        picked.insert(next.Get());
    }
    // Comparing whole sets demands that both links turn up and nothing else does. With an even
    // draw, 40 picks miss one of the two with a chance of about 2 in 2^40.
    EXPECT_EQ(picked, (std::set<GameObject*>{plainA->get_gameObject().Get(), plainB->get_gameObject().Get()})) << "either link, drawn";
}

TEST_F(SceneUtilityTest, TheWalkerMovesAtMostItsSpeedAndArrivesAtItsNextNode)
{
    Ref<RouteNode> home = NewNode("Home", Vector3(0, 0, 0), false);
    Ref<RouteNode> goal = NewNode("Goal", Vector3(1, 0, 0), true);
    Ref<RouteWalker> walker = NewWalker(home);
    walker->speed = 8.0f;
    // Speed 8 over 0.05 seconds gives 0.4 per update. The goal is 1 away, so the walker stands at
    // 0.4, then 0.8, and the third step must be cut from 0.4 to 0.2.
    TestTime::Delta() = 0.05f;
    walker->Update();
    EXPECT_FLOAT_EQ(walker->get_transform()->get_position().x, 0.0f) << "resting without a next node";

    walker->nextNode = goal->get_gameObject();
    // The count before the walk, so StatesOf looks only at states played from here on.
    const size_t played = PlayedStates().size();
    walker->Update();
    EXPECT_NEAR(walker->get_transform()->get_position().x, 0.4f, 1e-6f);
    EXPECT_EQ(walker->nextNode.Get(), goal->get_gameObject().Get());
    // The marker must stay still while the walker is on its way; its state belongs to the arrival.
    EXPECT_TRUE(StatesOf(goal->marker->GetComponent<TolvaEngine::Animator>(), played).empty());
    walker->Update();
    walker->Update();
    EXPECT_FLOAT_EQ(walker->get_transform()->get_position().x, 1.0f) << "the last step stops on the node";
    EXPECT_EQ(walker->currentNode.Get(), goal->get_gameObject().Get());
    EXPECT_EQ(walker->nextNode.Get(), nullptr);
    // Arrival makes the goal the current node, clears the next one and plays "Finished" on the
    // marker. The one-element list also demands that it plays just once.
    EXPECT_EQ(StatesOf(goal->marker->GetComponent<TolvaEngine::Animator>(), played), std::vector<int32_t>{Hash("Finished")});
}

TEST_F(SceneUtilityTest, TheLevelTrackerTable)
{
    Ref<Game::LevelTracker> tracker = NewGameObject("Tracker")->AddComponent<Game::LevelTracker>();
    std::vector<std::string> names;
    for (int32_t i = 0; i < tracker->levelNames->Length(); ++i)
        names.push_back((*tracker->levelNames)[i]->ToUtf8());
    // Bonus stages take the places of the fourth, eighth and ninth levels, so "Level4" is not a
    // name here. The check at the end uses it as an unknown name.
    EXPECT_EQ(names, (std::vector<std::string>{"Level1", "Level2", "Level3", "Bonus1", "Level5", "Level6", "Level7", "Bonus2", "Bonus3",
                                               "Level10"}));
    EXPECT_EQ(tracker->completed->Count(), 10);

    // The rows share one tracker, so completions add up. Level2 is first seen unfinished, then
    // finished by the A key; in the Hub the same key does nothing.
    const struct
    {
        const char* activeScene;
        bool keyDown;
        bool currentDone;
    } rows[] = {
        {"Level2", false, false},
        {"Level2", true, true},
        {"Hub", true, false},
        {"Bonus3", true, true},
    };
    for (const auto& row : rows)
    {
        ActiveSceneName() = row.activeScene;
        // Without this the key pressed in one row would still count as down in the next.
        TestKeys::Down().clear();
        if (row.keyDown)
            TestKeys::Down().insert(int32_t(TolvaEngine::KeyCode::A));
        tracker->Update();
        EXPECT_EQ(tracker->IsCurrentCompleted(), row.currentDone) << row.activeScene << (row.keyDown ? " after A" : "");
        EXPECT_EQ(tracker->IsCompleted(Str(row.activeScene)), row.currentDone) << row.activeScene;
    }
    EXPECT_FALSE(tracker->completed->ContainsKey(Str("Hub"))) << "a scene that is no key is not added";
    EXPECT_FALSE(tracker->IsCompleted(Str("Level4")));
    // Level3 is a known name, but no row makes it the active scene, so finishing other levels must
    // leave it open.
    EXPECT_FALSE(tracker->IsCompleted(Str("Level3")));
}

TEST_F(SceneUtilityTest, ThePanelTogglerHidesItsObjectsOnlyFromItsOpenState)
{
    // Runs the same steps from both animator states. The panel flips either way; hideA and hideB
    // go away only when the animator is in "Open".
    for (const bool open : {false, true})
    {
        Ref<TolvaEngine::Animator> animator = NewAnimated("Toggler");
        Ref<Game::PanelToggler> toggler = animator->get_gameObject()->AddComponent<Game::PanelToggler>();
        toggler->panel = NewGameObject("Panel");
        toggler->panel2 = NewGameObject("Panel2");
        toggler->hideA = NewGameObject("HideA");
        toggler->hideB = NewGameObject("HideB");
        if (open)
            animator->Play(Hash("Open"), 0, 0.0f);

        toggler->TogglePanel();
        EXPECT_FALSE(toggler->panel->get_activeSelf()) << open;
        EXPECT_EQ(toggler->hideA->get_activeSelf(), !open) << open;
        EXPECT_EQ(toggler->hideB->get_activeSelf(), !open) << open;
        // The second flip shows the panel again and must not touch panel2, which has its own
        // method.
        toggler->TogglePanel();
        EXPECT_TRUE(toggler->panel->get_activeSelf()) << open;
        EXPECT_TRUE(toggler->panel2->get_activeSelf()) << open << ": the second panel keeps its state";
        toggler->TogglePanel2();
        EXPECT_FALSE(toggler->panel2->get_activeSelf()) << open;
    }
}

TEST_F(SceneUtilityTest, TheStateRelayPlaysOnlyWhileActive)
{
    Ref<TolvaEngine::Animator> animator = NewAnimated("Relay");
    animator->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::StateRelay> relay = animator->get_gameObject()->AddComponent<Game::StateRelay>();
    // Called by hand, after the audio source was added to the same object. Starting alone must not
    // make the relay active, as the silent calls below show.
    relay->Start();
    relay->stateName = Str("Wave");
    relay->clip = cilnat::NewObject<TolvaEngine::AudioClip>();
    const size_t played = PlayedStates().size();
    const size_t sounds = OneShots().size();
    relay->PlayState();
    relay->PlayStateWithSound();
    EXPECT_TRUE(StatesOf(animator, played).empty());
    EXPECT_EQ(OneShots().size(), sounds);

    relay->Enable();
    relay->PlayState();
    relay->PlayStateWithSound();
    // One "Wave" comes from each of the two play methods, while the sound comes from the second
    // alone, at volume scale 0.25.
    EXPECT_EQ(StatesOf(animator, played), (std::vector<int32_t>{Hash("Wave"), Hash("Wave")}));
    ASSERT_EQ(OneShots().size(), sounds + 1);
    EXPECT_EQ(OneShots().back().clip, relay->clip.Get());
    EXPECT_FLOAT_EQ(OneShots().back().volumeScale, 0.25f);
    relay->Disable();
    relay->PlayState();
    // Still the two states from before: after Disable the play call is ignored again.
    EXPECT_EQ(StatesOf(animator, played).size(), 2u);
}

TEST_F(SceneUtilityTest, ATapRequestsTheTapTrackUnlessItPlays)
{
    Ref<Game::TapMusicTrigger> trigger = NewGameObject("Tap")->AddComponent<Game::TapMusicTrigger>();
    EXPECT_EQ(Ref<Game::TapMusicTrigger>(Game::TapMusicTrigger::Instance).Get(), trigger.Get());
    // The button stays down through the next updates, so the same tap is seen first without a
    // manager and then with one.
    TestKeys::Down().insert(int32_t(TolvaEngine::KeyCode::Mouse0));
    trigger->Update();
    EXPECT_EQ(Ref<Game::MusicManager>(Game::MusicManager::instance).Get(), nullptr) << "nothing to ask without a manager";

    Ref<Game::MusicManager> music = NewGameObject("Music")->AddComponent<Game::MusicManager>();
    ASSERT_EQ(Ref<Game::MusicManager>(Game::MusicManager::instance).Get(), music.Get());
    trigger->Update();
    ASSERT_NE(music->requestedTrack, nullptr);
    EXPECT_EQ(music->requestedTrack->ToUtf8(), "Tap");

    // Emptied before each negative check, so that a null request afterwards means that update
    // asked for nothing.
    music->requestedTrack = nullptr;
    music->currentTrack = Str("Tap");
    trigger->Update();
    EXPECT_EQ(music->requestedTrack, nullptr) << "the track already plays";
    // With another track playing, the missing tap is the only thing left to hold the request back.
    music->currentTrack = Str("Hub");
    TestKeys::Down().clear();
    trigger->Update();
    EXPECT_EQ(music->requestedTrack, nullptr) << "no tap this frame";

    // Destroyed at once, so the instance has to be cleared by the time the next line reads it.
    TolvaEngine::Object::DestroyImmediate(trigger->get_gameObject());
    EXPECT_EQ(Ref<Game::TapMusicTrigger>(Game::TapMusicTrigger::Instance).Get(), nullptr);
    TolvaEngine::Object::DestroyImmediate(music->get_gameObject());
    // The instance is static and outlives the test. The test itself starts by expecting no
    // manager, so it must not leave one behind.
    Game::MusicManager::instance = nullptr;
}

TEST_F(SceneUtilityTest, TheDataCarriersHoldTheirValues)
{
    Ref<Game::ValueTable> table = NewGameObject("Table")->AddComponent<Game::ValueTable>();
    // Fatal, because the loop reads five entries by index. The values run from 1 to 5.
    ASSERT_EQ(table->values->Length(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((*table->values)[i], i + 1);
    EXPECT_EQ(table->text->ToUtf8(), "table");
}

TEST_F(SceneUtilityTest, TheReturnButtonHidesTheActivityAndBringsTheHubBack)
{
    m_Flow = NewFlowManager();
    Ref<Game::HubController> hub = NewHubScene();
    StartHub(hub);
    Ref<Game::PersistentSaveManager> saver = NewGameObject("Saver")->AddComponent<Game::PersistentSaveManager>();
    saver->activityObject = NewGameObject("Activity");
    Ref<Game::HubReturnButton> button = NewGameObject("Button")->AddComponent<Game::HubReturnButton>();
    for (int pass = 0; pass < 2; ++pass)
    {
        // Shows the activity and picks an item before each pass, so the button has both to undo
        // every time.
        saver->activityObject->SetActive(true);
        hub->selectedItem = NewGameObject("Picked");
        // The second time the hub is hidden: the manager keeps the object it took the first time.
        hub->get_gameObject()->SetActive(pass == 0);

        button->ReturnToHub();

        EXPECT_FALSE(saver->activityObject->get_activeSelf()) << pass;
        // The test never sets hubObject itself, so finding the hub here shows that the return
        // filled it in.
        EXPECT_EQ(saver->hubObject.Get(), hub->get_gameObject().Get()) << pass << ": taken from the hub screen";
        EXPECT_TRUE(hub->get_gameObject()->get_activeSelf()) << pass;
        EXPECT_EQ(hub->selectedItem.Get(), nullptr) << pass << ": the hub's return ran";
    }
    Game::PersistentSaveManager::instance = nullptr;
}

// Each singleton woken moves its object to the scene that outlives loads and becomes the instance.
TEST_F(SceneUtilityTest, ThePersistentSingletonOutlivesSceneLoadsAndTheLastWokenIsTheInstance)
{
    // Cleared before and after, because the static instance would carry over between tests.
    Game::PersistentSingleton::Instance = nullptr;
    const int32_t kept = GetRuntimeSceneManager().GetDontDestroyOnLoadScene().GetHandle();
    for (const char* name : {"First", "Second"})
    {
        Ref<GameObject> go = NewGameObject(name);
        // The scene handle is read from the engine's native object behind the script reference.
        // The leading :: selects the global class, since plain GameObject names the script type
        // here.
        const auto* native = static_cast<::GameObject*>(NativeObjectOrNull(reinterpret_cast<ScriptingObjectPtr>(go.Object())));
        ASSERT_NE(native, nullptr);
        // Checked before the component is added, so the matching handle afterwards must come from
        // the component waking.
        EXPECT_NE(native->GetSceneHandle(), kept) << name;
        Ref<Game::PersistentSingleton> singleton = go->AddComponent<Game::PersistentSingleton>();
        // On the second pass the instance must be the new singleton: a later one replaces the
        // earlier and is not turned away.
        EXPECT_EQ(Game::PersistentSingleton::Instance, singleton) << name;
        EXPECT_EQ(native->GetSceneHandle(), kept) << name;
    }
    Game::PersistentSingleton::Instance = nullptr;
}
} // namespace GameTests
