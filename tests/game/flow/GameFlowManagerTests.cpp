// The flow manager in this process: its fresh state, weapon sets, completions, scene loads
// with their held activation, the stage rule, the hub's items and gates, and the progress it
// saves, loads and forgets.
#include "FlowTestWorld.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <rapidjson/document.h>

#include "api/animation/Animator.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/scenes/SceneManager.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/LevelManager.h"
#include "game/flow/SaveKeptNotice.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemRack.h"
#include "game/util/GameText.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "graphics/renderer/Renderer.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitFileCommit.h"
#include "scripting/bindings/BindingChecks.h"

namespace GameTests
{
namespace
{
using Game::GameFlowManager;
using TolvaEngine::GameObject;

// Copies the manager's array into a vector so that a whole row can be compared and printed at
// once. The index is the weapon set. A value of 0 to 2 is the entry in hand from that set, and 4
// means the set is not owned, so 0, 4, 4, 4, 4 reads as the first weapon of set 0 and nothing
// else.
std::vector<int32_t> Levels(const Ref<GameFlowManager>& flow)
{
    std::vector<int32_t> levels;
    for (int32_t i = 0; i < flow->weaponLevels->Length(); ++i)
        levels.push_back((*flow->weaponLevels)[i]);
    return levels;
}

// Gives the owned weapons by name, in list order, so a wrong order fails as well as a wrong
// weapon. The names carry set and entry: W21 is set 2, entry 1.
std::vector<std::string> Owned(const Ref<GameFlowManager>& flow)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < flow->weapons->Count(); ++i)
        names.push_back(Text((*flow->weapons)[i]->get_name()));
    return names;
}

// Reads the enabled flag from the engine's own renderer, reached through the instance ID, and not
// from the script-side wrapper. A script that changed just its own view of the flag would be
// caught. The object must be alive and have a renderer, since neither lookup is checked.
bool FlowRendererOn(const Ref<GameObject>& object)
{
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(object->GetInstanceID()));
    return native->QueryComponent<::Renderer>()->GetEnabled();
}

// Counts commits at their Renamed step alone, so a commit adds one however many steps it reports.
// The tests use the count to tell one write of the whole progress from a write per record.
int gFlowCommits = 0;
void CountCommit(savekit::SaveKitCommitStep step)
{
    if (step == savekit::SaveKitCommitStep::Renamed)
        ++gFlowCommits;
}

// Reads a whole file unchanged, in binary mode. A file that cannot be opened gives no bytes, just
// as an empty one does, so tests that care about the difference also ask whether the file exists.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Adds three things to the flow world: the tag of the hub's items, a counter on the save kit's
// commits, and builders for a hub and a room of gates and items. The builders do not clean up
// after themselves, so a test that builds more than one room or hub removes the earlier one first.
class FlowManagerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The tag has to be known before a test builds a room, because NewRoom puts it on its
        // items and SetUpHub is expected to collect those items.
        GetTagManager()->RegisterTag(kFirstProjectTagID + 1, "HubItem");
        gFlowCommits = 0;
        // The counter is set to zero before the hook goes in, so a test's count starts with its
        // own first commit.
        savekit::SetSaveKitCommitHook(&CountCommit);
    }
    void TearDown() override
    {
        // The hook comes off before the base class tears down, so nothing written from here on is
        // counted and the save kit keeps no pointer to this test's counter function.
        savekit::SetSaveKitCommitHook(nullptr);
        FlowTest::TearDown();
    }

    // A hub with a guide and a popup, found by its name, with no areas.
    Ref<Game::HubController> NewHub()
    {
        // The object is made inactive and switched on at the end. The hub therefore wakes with its
        // guide, popup, text and areas already in place; on an active object it would wake inside
        // AddComponent, with those fields still unset.
        Ref<GameObject> go = NewInactive("HubScreen", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<Game::HubController> hub = go->AddComponent<Game::HubController>();
        hub->guide = NewGameObject("Guide");
        GiveAnimator(hub->guide);
        Ref<GameObject> popup = NewGameObject("Popup");
        GiveAnimator(popup);
        hub->popup = popup->get_transform();
        hub->popupText = NewRectTransform("PopupText")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
        // An array of length zero and not null, so the hub has a list of areas that simply holds
        // none.
        hub->areas = Game::HubController::Refs<Game::UnlockableArea>::New(0);
        go->SetActive(true);
        return hub;
    }

    // Five gates and their icons, and a tagged item per level name.
    std::vector<Ref<GameObject>> NewRoom(const std::vector<std::string>& itemLevels)
    {
        NewGates();
        std::vector<Ref<GameObject>> items;
        for (const std::string& level : itemLevels)
        {
            // Made inactive so that the item wakes after its level name is set. The renderer and
            // the collider are the two parts the hub switches to show or hide it, and ShownLevels
            // reads both.
            Ref<GameObject> item = NewInactive(("Item" + level).c_str(), 0, Vector3(0, 0, 0));
            item->set_tag(Str("HubItem"));
            item->AddComponent<TolvaEngine::SpriteRenderer>();
            item->AddComponent<TolvaEngine::BoxCollider2D>();
            item->AddComponent<Game::HubItem>()->levelName = Str(level.c_str());
            item->SetActive(true);
            // Items are kept in the order of the level names passed in. ShownLevels depends on
            // this, as it pairs item and name by index.
            items.push_back(item);
        }
        return items;
    }

    // The levels whose items are on show (renderer and selection on), sorted.
    static std::vector<std::string> ShownLevels(const std::vector<Ref<GameObject>>& items, const std::vector<std::string>& levels)
    {
        std::vector<std::string> shown;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // Visible and selectable must agree for each item: a hidden item that can still be
            // picked, or a visible one that cannot, fails here under its level's name.
            EXPECT_EQ(FlowRendererOn(items[i]), Selectable(items[i])) << levels[i];
            if (FlowRendererOn(items[i]))
                shown.push_back(levels[i]);
        }
        // Sorting makes the result independent of the order in which the room was built; callers
        // sort what they expect in the same way.
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // Removes a room before the next one is built in the same test. Gates are looked up by name
    // and items by tag, so leftovers would be found in place of the new ones or added to their
    // count. DestroyImmediate is used because a normal destroy waits for the end of the frame.
    static void ClearRoom(const std::vector<Ref<GameObject>>& items)
    {
        for (const Ref<GameObject>& item : items)
            TolvaEngine::Object::DestroyImmediate(item);
        for (int gate = 1; gate <= 5; ++gate)
        {
            TolvaEngine::Object::DestroyImmediate(Named("Gate", gate));
            TolvaEngine::Object::DestroyImmediate(Named("GateIcon", gate));
        }
    }
    static Ref<GameObject> Named(const char* prefix, int gate) { return GameObject::Find(Str((prefix + std::to_string(gate)).c_str())); }
    // An object counts as selectable when its 2D collider is enabled. Asking for the base collider
    // type also finds the box colliders that gates and items have.
    static bool Selectable(const Ref<GameObject>& object) { return object->GetComponent<TolvaEngine::Collider2D>()->get_enabled(); }
    // Sets the flag directly in the table, without CompleteLevel, so progressLevel does not move,
    // nothing is saved and no message is sent. Tests use it to put the flags in any state they
    // need.
    static void Complete(const Ref<GameFlowManager>& flow, const char* level) { flow->levelCompleted->Set(Str(level), true); }
};
} // namespace

TEST_F(FlowManagerTest, AFreshInstallOwnsTheFirstWeaponOfSetZeroOnly)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    EXPECT_EQ(Ref<GameFlowManager>(GameFlowManager::Instance).Get(), flow.Get());
    // The manager wakes the frame rate to 60 and outlives the scene it starts in.
    EXPECT_EQ(TargetFrameRate(), 60);
    // Where the object lives is checked on the engine side: its scene handle must be that of the
    // scene kept across loads, which is what lets the manager survive a scene change.
    const auto* native = static_cast<::GameObject*>(NativeObjectOrNull(reinterpret_cast<ScriptingObjectPtr>(flow->get_gameObject().Object())));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetSceneHandle(), GetRuntimeSceneManager().GetDontDestroyOnLoadScene().GetHandle());
    EXPECT_FALSE(flow->hasSave);
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 4, 4, 4}));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
    EXPECT_EQ(flow->selectedWeapon.Get(), Weapon(flow, 0, 0).Get());
    // The table starts with all its keys present and false. Completing a level sets a flag that is
    // already there, so this count of 22 also holds later, even after a scene that is no key was
    // completed.
    EXPECT_EQ(flow->levelCompleted->Count(), 22);
    std::vector<std::string> keys;
    for (auto entry : *flow->levelCompleted)
    {
        keys.push_back(Text(entry.Key));
        EXPECT_FALSE(entry.Value);
    }
    // The order of the keys matters as well as the set of them, because CompleteLevel logs the
    // table in this order. Position 16 counts from zero and so holds the seventeenth level.
    EXPECT_EQ(keys.front(), "Level1");
    EXPECT_EQ(keys[16], "Level17");
    EXPECT_EQ(keys.back(), "Ending");

    // Play without a save opens the first-play scene without holding it.
    flow->Play();
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "Intro");
    EXPECT_TRUE(SceneLoads()[0].allowed);
}

TEST_F(FlowManagerTest, UnlockWeaponSetTable)
{
    // Sets won out of order still stand in set order, as a reload rebuilds them.
    const struct
    {
        std::vector<int32_t> sets;
        std::vector<int32_t> levels;
        std::vector<std::string> owned;
    } rows[] = {
        {{0}, {0, 4, 4, 4, 4}, {"W00"}},
        {{5}, {0, 4, 4, 4, 4}, {"W00"}},
        {{-1}, {0, 4, 4, 4, 4}, {"W00"}},
        {{2}, {0, 4, 0, 4, 4}, {"W00", "W20"}},
        {{4}, {0, 4, 4, 4, 0}, {"W00", "W40"}},
        {{3, 1, 4, 2}, {0, 0, 0, 0, 0}, {"W00", "W10", "W20", "W30", "W40"}},
    };
    // Set 0 is in hand from the start, and 5 and -1 lie outside the five sets, so those rows must
    // change nothing. A new manager is made for each row so that sets unlocked in one do not carry
    // over. Unlocking 3, 1, 4, 2 in that order must still list W10, W20, W30, W40.
    for (const auto& row : rows)
    {
        Ref<GameFlowManager> flow = NewFlowManager();
        for (int32_t set : row.sets)
            flow->UnlockWeaponSet(set);
        EXPECT_EQ(Levels(flow), row.levels) << row.sets.front();
        EXPECT_EQ(Owned(flow), row.owned) << row.sets.front();
    }
}

// Every goal gives its set: one already in hand is not given again, and its upgrade stays.
TEST_F(FlowManagerTest, UnlockingAnOwnedWeaponSetKeepsItOnce)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    flow->UnlockWeaponSet(2);
    flow->UnlockWeaponSet(2);
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00", "W20"}));
    // Puts the manager in the state an upgrade leaves: the list holds W21 and the level of set 2
    // is 1. Both are changed together because they describe the same weapon. The unlock that
    // follows must neither add W20 again nor reset the level to 0.
    flow->weapons->Set(1, Weapon(flow, 2, 1));
    (*flow->weaponLevels)[2] = 1;
    flow->UnlockWeaponSet(2);
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00", "W21"}));
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 1, 4, 4}));
}

TEST_F(FlowManagerTest, CompletingCountsEveryTimeAndMarksOnlyKeys)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    Ref<GameObject> hud = NewGameObject("HUD");
    flow->levelManager = hud->AddComponent<Game::LevelManager>();
    // The count goes up on each completion, also for a repeat of Level3 and for Bonus, which is
    // not in the table. The mark depends on the table alone, so progress and the number of marked
    // levels can differ: after these rows they are 4 and 2.
    const struct
    {
        const char* scene;
        int32_t progress;
        bool marked;
    } rows[] = {{"Bonus", 1, false}, {"Level3", 2, true}, {"Level3", 3, true}, {"Ending", 4, true}};
    for (const auto& row : rows)
    {
        ActiveSceneName() = row.scene;
        // No scene load ran in this test, so the manager's current scene is set by hand. It has to
        // follow the line that changes the active scene's name, since it is read from there.
        flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
        Record().messages.clear();
        // A coroutine runs up to its first yield inside StartCoroutine, so the count, the mark and
        // the message can be checked straight away without stepping a frame.
        flow->StartCoroutine(flow->CompleteLevel());
        EXPECT_EQ(flow->progressLevel, row.progress) << row.scene;
        EXPECT_EQ(flow->IsLevelCompleted(Str(row.scene)), row.marked) << row.scene;
        ASSERT_EQ(Record().messages.size(), 1u) << row.scene;
        EXPECT_EQ(Record().messages[0].first, "FinishLevel");
    }
    EXPECT_EQ(flow->levelCompleted->Count(), 22) << "a name that is no key is never added";
    EXPECT_FALSE(flow->IsLevelCompleted(Str("Bonus")));
    EXPECT_FALSE(flow->IsLevelCompleted(nullptr));
    // One line per entry, in table order, after the last completion.
    const std::vector<std::string> logs = Logged(3);
    // Stops the test before the index arithmetic below, which would wrap around with fewer than 22
    // lines. The last 22 lines are the table after the final completion: 22 from the end is
    // Level1, 20 from the end is Level3, and the last is Ending.
    ASSERT_GE(logs.size(), 22u);
    EXPECT_EQ(logs[logs.size() - 22], "Level1: False");
    EXPECT_EQ(logs[logs.size() - 20], "Level3: True");
    EXPECT_EQ(logs.back(), "Ending: True");
}

// The closing scene has no level manager: the last level's is gone. Its completion is recorded
// and nothing is finished; the hub loaded from it knows the scene it came back from, and the
// stage rule reaches its last stage.
TEST_F(FlowManagerTest, TheClosingSceneIsRecordedWithoutALevelManagerAndTheHubKnowsWhereItCameFrom)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    Ref<GameObject> hud = NewGameObject("HUD");
    flow->levelManager = hud->AddComponent<Game::LevelManager>();
    // The field is set first and its object destroyed afterwards, so the manager still holds a
    // reference to a dead object, as it does once a level's scene is gone. This is a different
    // case from a field that was never set, and CompleteLevel must treat it as no level manager.
    TolvaEngine::Object::DestroyImmediate(hud);
    ActiveSceneName() = "Ending";
    flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
    Record().messages.clear();
    flow->StartCoroutine(flow->CompleteLevel());
    EXPECT_EQ(flow->progressLevel, 1);
    EXPECT_TRUE(flow->IsLevelCompleted(Str("Ending")));
    EXPECT_TRUE(Record().messages.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    flow->hub = NewHub();
    // The scene being left is Ending, so its name must be noted before the hub takes its place as
    // the current scene. The Ending flag set by the completion above then gives stage 6.
    flow->StartCoroutine(flow->LoadSceneRoutine(Str("Hub")));
    EXPECT_EQ(Text(flow->returningFrom), "Ending");
    EXPECT_EQ(flow->reachedStage, 6);
}

// A manager that starts in a level (the one the player makes when none exists) missed that
// level's load: its Start wires the level's coin text and level manager, so the first coin
// shows; one that starts on a screen without a level's HUD, or in the hub, wires nothing.
TEST_F(FlowManagerTest, AManagerStartedInASceneWiresThatScenesHud)
{
    // The hub row has the coin text and level manager present under their usual names, yet must
    // wire neither. This shows that the choice depends on the scene and not just on what can be
    // found.
    const struct
    {
        const char* scene;
        bool hud;
        bool wired;
        bool hub;
    } rows[] = {{"Level1", true, true, false}, {"Title", false, false, false}, {"Hub", true, false, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scene);
        ActiveSceneName() = row.scene;
        Ref<GameObject> coins, hud;
        if (row.hud)
        {
            coins = NewRectTransform(Game::Text::kCoinDisplayName)->get_gameObject();
            // The dash is a text the manager does not write, so the 0 expected below can only have
            // come from its Start.
            coins->AddComponent<TolvaEngine::UI::Text>()->set_text(Str("-"));
            hud = NewGameObject(Game::Text::kLevelManagerName);
            hud->AddComponent<Game::LevelManager>();
        }
        // The HUD objects exist before the manager starts, because Start is where it looks for
        // them.
        Ref<GameFlowManager> flow = NewFlowManager();
        flow->Start();
        EXPECT_EQ(flow->inHubScene, row.hub);
        ASSERT_EQ(flow->coinText != nullptr, row.wired);
        EXPECT_EQ(flow->levelManager != nullptr, row.wired);
        if (row.wired)
        {
            EXPECT_EQ(Text(flow->coinText->get_text()), "0");
            flow->StartCoroutine(flow->AddCoins(2));
            EXPECT_EQ(Text(coins->GetComponent<TolvaEngine::UI::Text>()->get_text()), "2");
        }
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        // The row cleans up fully, manager and HUD alike. The next row makes objects under the
        // same names, and a leftover coin text would otherwise be found by a manager that should
        // find none.
        flow->OnDestroy();
        TolvaEngine::Object::DestroyImmediate(flow->get_gameObject());
        if (row.hud)
        {
            TolvaEngine::Object::DestroyImmediate(coins);
            TolvaEngine::Object::DestroyImmediate(hud);
        }
    }
}

TEST_F(FlowManagerTest, TheHubLoadsAtOnceAndALevelWaitsForTheTransition)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    Ref<Game::HubController> hub = NewHub();
    flow->hub = hub;
    // A value other than zero, so that the check after the load proves the hub's load resets the
    // points.
    flow->points = 9;
    Complete(flow, "Level21");
    flow->StartCoroutine(flow->LoadSceneRoutine(Str("Hub")));
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "Hub");
    EXPECT_FALSE(SceneLoads()[0].additive);
    EXPECT_FALSE(SceneLoads()[0].immediate);
    EXPECT_TRUE(SceneLoads()[0].allowed) << "the hub is never held";
    EXPECT_EQ(flow->reachedStage, 2);
    EXPECT_EQ(flow->points, 0);

    // A level is held, loaded or not, logging twice a frame, until the transition allows it.
    // Its stage comes from the flags as they were when the load began.
    Complete(flow, "Level19");
    // Taken after the hub's load, so that the difference below counts the lines of the level's
    // load alone.
    const size_t logsBefore = Logged(3).size();
    PlayedStates().clear();
    flow->StartCoroutine(flow->LoadSceneRoutine(Str("Level1")));
    // Set while the load is already under way. Were the flags read at the end, the stage would be
    // 6; the 4 expected later comes from Level19, which was done when the load began.
    Complete(flow, "Ending");
    ASSERT_EQ(SceneLoads().size(), 2u);
    EXPECT_FALSE(SceneLoads()[1].allowed);
    Step();
    SceneLoads()[1].finished = true;
    // With the step before the load was finished, this makes four frames. The routine also ran
    // once inside StartCoroutine, so it logs 5 times 2 lines, which is 10, and has the guide greet
    // 5 times.
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ(Logged(3).size() - logsBefore, 10u) << "two lines on the first step and on each of four frames";
    EXPECT_EQ(Logged(3).back(), "Scene load progress: 0.900000");
    const int32_t greet = TolvaEngine::Animator::StringToHash(Str("Greet"));
    EXPECT_EQ(PlayedStates().size(), 5u) << "the guide, not idle, greets every time";
    for (const PlayedState& played : PlayedStates())
        EXPECT_EQ(played.stateHash, greet);
    EXPECT_EQ(flow->reachedStage, 2) << "not set before the load is done";
    flow->AllowSceneActivation();
    EXPECT_TRUE(SceneLoads()[1].allowed);
    // The load is now finished and allowed, so this step lets the routine leave its wait and set
    // the stage. The step after it must add no more log lines.
    Step();
    EXPECT_EQ(flow->reachedStage, 4);
    const size_t logsAfter = Logged(3).size();
    Step();
    EXPECT_EQ(Logged(3).size(), logsAfter) << "the routine has ended";
}

// The highest flag decides, whether or not the lower ones are set: Level20 alone gives 3.
// LoadProgress works the stage out again but counts no further than Level19, so Level18 with
// Level19 is 5 after the hub's load and 4 after LoadProgress, while Level18 alone falls back to 1.
// No save exists here, so the flags stay as the row set them.
TEST_F(FlowManagerTest, TheStageRuleAndTheLoadsCap)
{
    const struct
    {
        std::vector<const char*> completed;
        int32_t stage;
        int32_t loadedStage;
    } rows[] = {
        {{}, 1, 1},
        {{"Level21"}, 2, 2},
        {{"Level21", "Level20"}, 3, 3},
        {{"Level20"}, 3, 3},
        {{"Level19"}, 4, 4},
        {{"Level18"}, 5, 1},
        {{"Level18", "Level19"}, 5, 4},
        {{"Ending"}, 6, 1},
        {{"Ending", "Level18", "Level21"}, 6, 2},
    };
    for (const auto& row : rows)
    {
        Ref<GameFlowManager> flow = NewFlowManager();
        for (const char* level : row.completed)
            Complete(flow, level);
        flow->StartCoroutine(flow->LoadSceneRoutine(Str("Hub")));
        EXPECT_EQ(flow->reachedStage, row.stage) << row.completed.size();
        flow->LoadProgress();
        EXPECT_EQ(flow->reachedStage, row.loadedStage) << row.completed.size();
    }
}

TEST_F(FlowManagerTest, SetUpHubTable)
{
    // The order mixes the stages and puts the gate levels between the others, so an item's
    // position says nothing about its stage.
    const std::vector<std::string> levels = {"Level1", "Level2", "Level3", "Level4", "Level21", "Level5", "Level6",
                                             "Level20", "Level7", "Level8", "Level19", "Level18", "Ending"};
    const struct
    {
        const char* name;
        int32_t stage;
        std::vector<const char*> completed;
        std::vector<std::string> shown;
        std::vector<int> openGates;
        std::vector<int> unlockedRacks;
        bool gateFourPickable;
    } rows[] = {
        {"stage 2, one of two done", 2, {"Level5"}, {"Level6"}, {}, {}, false},
        {"stage 0 only hides the gates", 0, {}, levels, {}, {}, false},
        {"stage 1, none done", 1, {}, {"Level1", "Level2", "Level3", "Level4"}, {}, {}, false},
        {"stage 1, its boss left", 1, {"Level1", "Level2", "Level3", "Level4"}, {}, {1}, {1}, false},
        {"stage 3", 3, {"Level7"}, {"Level8"}, {}, {}, false},
        {"stage 2, all done", 2, {"Level5", "Level6"}, {}, {2}, {2}, false},
        {"stage 4, not done", 4, {}, {"Level18"}, {}, {}, false},
        {"stage 4, done", 4, {"Level18"}, {}, {4}, {4}, false},
        {"stage 5, done", 5, {"Level18"}, {}, {5}, {5}, false},
        {"stage 6", 6, {}, levels, {1, 2, 3, 4}, {}, true},
        {"stage 5, not done", 5, {}, {}, {}, {}, true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<GameFlowManager> flow = NewFlowManager();
        std::vector<Ref<GameObject>> items = NewRoom(levels);
        // The stage is set by hand and not worked out from the flags. Rows can thus pair a stage
        // with completions the stage rule would not give together, such as stage 4 with Level18
        // done.
        flow->reachedStage = row.stage;
        for (const char* level : row.completed)
            Complete(flow, level);
        flow->SetUpHub();
        // All 13 items must be collected, hidden ones included, since the hub has to reach an item
        // to switch it either way.
        EXPECT_EQ(flow->hubItems->Count(), int32_t(levels.size()));
        std::vector<std::string> expected = row.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ShownLevels(items, levels), expected);
        for (int gate = 1; gate <= 5; ++gate)
        {
            const bool open = std::count(row.openGates.begin(), row.openGates.end(), gate) != 0;
            // An open gate can be picked, its animator runs and its icon shows. Gate 4 at stage 5
            // with nothing done is the exception: its collider is on while animator and icon stay
            // off, so the collider needs an expectation of its own.
            const bool pickable = open || (gate == 4 && row.gateFourPickable);
            Ref<GameObject> gateObject = Named("Gate", gate);
            EXPECT_EQ(Selectable(gateObject), pickable) << "gate " << gate;
            EXPECT_EQ(gateObject->GetComponent<TolvaEngine::Animator>()->get_enabled(), open) << "gate " << gate;
            EXPECT_EQ(FlowRendererOn(Named("GateIcon", gate)), open) << "icon " << gate;
            // An open gate does not imply an unlocked rack. At stage 6 gates 1 to 4 are open and
            // their racks are still locked, so the racks have their own column.
            const bool unlocked = std::count(row.unlockedRacks.begin(), row.unlockedRacks.end(), gate) != 0;
            EXPECT_EQ(gateObject->GetComponent<Game::ItemRack>()->locked, !unlocked) << "rack " << gate;
        }
        ClearRoom(items);
    });
}

// The stage sets are the level table's: at each stage from 1 to 4, with nothing won, the hub
// shows the levels the table gives that stage, its boss (the next stage's gate level) left out.
TEST_F(FlowManagerTest, EachStageShowsTheLevelTablesLevelsOfThatStageBeforeItsBoss)
{
    std::ifstream in(std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path() / "levels.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document table;
    table.Parse(text.str().c_str());
    // A levels.json that is missing or cannot be opened leaves the text empty, which is a parse
    // error too, so the test stops here and does not go on with an empty table.
    ASSERT_FALSE(table.HasParseError());
    std::vector<std::string> levels = {Game::Text::kClosingScene};
    for (auto level = table.MemberBegin(); level != table.MemberEnd(); ++level)
        levels.push_back(level->name.GetString());
    // Three levels for four stages: stage 4 has none left out, which is why SetUpHub shows Level18
    // there while it is not done.
    const std::vector<std::string> bosses = {Game::Text::kGateTwoLevel, Game::Text::kGateThreeLevel, Game::Text::kGateFourLevel};
    for (int32_t stage = 1; stage <= 4; ++stage)
    {
        SCOPED_TRACE("stage " + std::to_string(stage));
        std::vector<std::string> expected;
        for (auto level = table.MemberBegin(); level != table.MemberEnd(); ++level)
            if (level->value["stage"].GetString() == "Stage " + std::to_string(stage) &&
                std::count(bosses.begin(), bosses.end(), level->name.GetString()) == 0)
                expected.push_back(level->name.GetString());
        std::sort(expected.begin(), expected.end());
        // Catches a table whose stage texts no longer read exactly Stage 1 to Stage 4. Without it,
        // a stage with no matching levels would be compared against an empty list.
        ASSERT_FALSE(expected.empty());
        Ref<GameFlowManager> flow = NewFlowManager();
        std::vector<Ref<GameObject>> items = NewRoom(levels);
        flow->reachedStage = stage;
        flow->SetUpHub();
        EXPECT_EQ(ShownLevels(items, levels), expected);
        ClearRoom(items);
    }
}

TEST_F(FlowManagerTest, TheProgressGoesIntoOneCommitAndComesBackWhole)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    Ref<Game::HubController> hub = NewHub();
    hub->groupIndex = 3;
    flow->coins = 23;
    flow->progressLevel = 2;
    flow->storedValue = 5;
    flow->UnlockWeaponSet(1);
    // Swaps W00 for W01 in the list alone and leaves the level array untouched. The levels 1, 0,
    // 4, 4, 4 expected after the save therefore show that SaveProgress works them out from the
    // weapons in hand.
    flow->weapons->Set(0, Weapon(flow, 0, 1));
    Complete(flow, "Level1");
    flow->SaveProgress();
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(gFlowCommits, 1) << "nine records, one commit";
    EXPECT_EQ(flow->hub.Get(), hub.Get()) << "found by its name";
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{1, 0, 4, 4, 4}));
    EXPECT_EQ(Text(hub->popupText->get_text()), "Saving...");

    Ref<savekit::SaveKitReader> reader = savekit::SaveKitReader::Create(Str("game.sav"));
    std::vector<std::string> tags;
    Ref<savekit::SaveKitReader::TagList> stored = reader->GetTags();
    for (int32_t i = 0; i < stored->Count(); ++i)
        tags.push_back(Text((*stored)[i]));
    // The reader is closed before another manager is made, so the save is not still held open when
    // that manager reads it.
    reader->Dispose();
    // Tags are compared in stored order, so this fixes both which nine records are written and
    // their sequence.
    EXPECT_EQ(tags, (std::vector<std::string>{"areas", "weaponLevels", "completion", "coins", "progressLevel", "counts", "storedValue",
                                              "groupIndex", "specialBought"}));

    // A second manager, as after a restart, takes it all back on Play.
    Ref<GameFlowManager> next = NewFlowManager();
    EXPECT_TRUE(next->hasSave);
    // Waking notices that a save exists but does not read it, so the weapon list is empty until
    // Play. A manager in this state must not have its progress written over the file.
    EXPECT_EQ(next->weapons->Count(), 0);
    next->Play();
    EXPECT_EQ(next->coins, 23);
    EXPECT_EQ(next->progressLevel, 2);
    EXPECT_EQ(next->storedValue, 5);
    EXPECT_EQ(next->groupIndex, 3);
    EXPECT_TRUE(next->IsLevelCompleted(Str("Level1")));
    EXPECT_EQ(Levels(next), (std::vector<int32_t>{1, 0, 4, 4, 4}));
    EXPECT_EQ(Owned(next), (std::vector<std::string>{"W01", "W10"}));
    EXPECT_EQ(next->selectedWeapon.Get(), Weapon(next, 0, 1).Get());
    ASSERT_FALSE(SceneLoads().empty());
    EXPECT_EQ(SceneLoads().back().scene, "Hub");

    // Pressing Play again rebuilds the same weapons.
    next->Play();
    // Loading replaces the list and does not add to it; otherwise a second Play would give four
    // weapons in place of two.
    EXPECT_EQ(Owned(next), (std::vector<std::string>{"W01", "W10"}));
    // The weapons the save gave back were the player's before: none is marked new, while a
    // set given after the restart is, until it is first chosen.
    for (int32_t i = 0; i < next->weapons->Count(); ++i)
        EXPECT_FALSE((*next->weapons)[i]->GetComponent<Game::WeaponShot>()->isNew) << i;
    next->UnlockWeaponSet(2);
    ASSERT_EQ(next->weapons->Count(), 3);
    EXPECT_TRUE((*next->weapons)[2]->GetComponent<Game::WeaponShot>()->isNew);
}

// A win is saved the moment it is won, away from the hub: quitting on the results panel keeps
// it. A manager that woke over a save it never read holds a fresh progress, which must not
// replace the player's; once it has read the save, its wins are saved again.
TEST_F(FlowManagerTest, AWonLevelIsSavedAtOnceButNeverOverASaveNotRead)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    flow->levelManager = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    flow->coins = 7;
    flow->UnlockWeaponSet(2);
    // Plays a win from start to finish: the scene becomes active, the manager takes it as its
    // current one, and the completion runs. The save, when there is one, happens inside
    // StartCoroutine, so the commit count can be read right after the call.
    auto win = [](const Ref<GameFlowManager>& manager, const char* level) {
        ActiveSceneName() = level;
        manager->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
        manager->StartCoroutine(manager->CompleteLevel());
    };
    win(flow, "Level3");
    EXPECT_EQ(gFlowCommits, 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const std::vector<uint8_t> saved = FileBytes(ProgressPath());

    Ref<GameFlowManager> unread = NewFlowManager();
    ASSERT_TRUE(unread->hasSave);
    unread->levelManager = flow->levelManager;
    win(unread, "Level4");
    EXPECT_EQ(gFlowCommits, 1) << "a save the manager never read was written over";
    // Comparing the bytes as well as the commit count also catches a write that reached the file
    // some other way.
    EXPECT_EQ(FileBytes(ProgressPath()), saved);

    unread->Play();
    EXPECT_EQ(unread->coins, 7);
    EXPECT_TRUE(unread->IsLevelCompleted(Str("Level3")));
    EXPECT_EQ(Levels(unread), (std::vector<int32_t>{0, 4, 0, 4, 4}));
    // The same win as before, now with the save read, so this time it must be committed.
    win(unread, "Level4");
    EXPECT_EQ(gFlowCommits, 2);
    Ref<GameFlowManager> next = NewFlowManager();
    next->Play();
    EXPECT_TRUE(next->IsLevelCompleted(Str("Level3")));
    EXPECT_TRUE(next->IsLevelCompleted(Str("Level4")));
    // The saved progress held one win and this manager added one after reading it. Its earlier win
    // of Level4 was made on the unread state, which Play replaced, so it does not count towards
    // the 2.
    EXPECT_EQ(next->progressLevel, 2);
    EXPECT_EQ(Owned(next), (std::vector<std::string>{"W00", "W20"}));
}

namespace
{
// Where the record of the tag begins its header in the bytes of a save.
size_t HeaderOf(const std::vector<uint8_t>& bytes, const char* tag)
{
    // The reader takes its own array type, so the bytes are copied into one. With the memory
    // setting the save is read from that array, and no file has to exist.
    Ref<cilnat::Array<uint8_t>> array = cilnat::Array<uint8_t>::New(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*array)[int32_t(i)] = bytes[i];
    Ref<savekit::SaveKitReader> reader =
        cilnat::NewObject<savekit::SaveKitReader>(array, cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(reader->ScanToTag(Str(tag))) << tag;
    return size_t(reader->current.headerStart);
}

// Gives the first place the text occurs, or the size of the bytes when it does not occur. Callers
// write at the result, so the text must be in the save.
size_t IndexOf(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return size_t(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) - bytes.begin());
}

// Copies the bytes with memcpy because a position in the save need not be aligned for an int32.
// Four bytes must be left from that position on.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
} // namespace

// Every save that does not read whole is kept aside unchanged before anything is written, and
// the run starts as a fresh install: Play opens the first-play card with the start weapon, and
// the hub's first save writes the fresh progress beside the copy, never over it.
TEST_F(FlowManagerTest, EverySaveThatDoesNotReadWholeIsKeptAsideAndTheRunStartsFresh)
{
    // A good save to damage: coins 23, Level1 done, sets 0 and 1 owned.
    std::vector<uint8_t> good;
    {
        Ref<GameFlowManager> saving = NewFlowManager();
        Ref<Game::HubController> hub = NewHub();
        saving->coins = 23;
        saving->UnlockWeaponSet(1);
        Complete(saving, "Level1");
        saving->SaveProgress();
        good = FileBytes(ProgressPath());
        // The hub and the file are removed again, since the rows below make their own hub under
        // the same name and write their own save.
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
        std::filesystem::remove(ProgressPath());
    }
    ASSERT_FALSE(good.empty());
    // Damages a copy, so that each row starts from the same good save and differs from it by its
    // own change alone.
    auto damaged = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The header takes 6 bytes before the count: 1 for the code, 1 for the 255 and 4 for the hash.
    // The levels follow the count at 4 bytes each, so the level of set 0 is at +4 and that of set
    // 1 at +8, which the rows below reach with 4 * 2.
    const size_t weaponCount = HeaderOf(good, "weaponLevels") + 1 + 1 + 4;   // code, 255, hash
    // The byte just before the text holds its length, 6 for Ending. One row makes it 32, so the
    // text would run into the next record, and one makes it 5, so the reader finds the last letter
    // where the terminator should be.
    const size_t ending = IndexOf(good, "Ending") - 1;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;   // in the last error
    } rows[] = {
        {"no record", {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}, "malformed save stream"},
        {"cut length", {0x01, 0xFF, 0xFF, 0xFF, 0x7F}, "malformed save stream"},
        {"empty file", {}, "no record with the tag"},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), "malformed save stream"},
        {"four flipped bytes in the middle", damaged([](std::vector<uint8_t>& b) {
             // XOR with 0xFF turns over all eight bits, so each of the four bytes is certain to
             // change whatever it held.
             for (size_t i = b.size() / 2 - 2; i < b.size() / 2 + 2; ++i)
                 b[i] ^= 0xFF;
         }),
         "could not be read"},
        {"weapon count 6", damaged([&](std::vector<uint8_t>& b) { PutInt32(b, weaponCount, 6); }), "malformed save stream"},
        {"weapon count 4", damaged([&](std::vector<uint8_t>& b) { PutInt32(b, weaponCount, 4); }), "terminator"},
        {"Ending's length into the next record", damaged([&](std::vector<uint8_t>& b) { b[ending] = 32; }), "text length"},
        {"Ending's length one short", damaged([&](std::vector<uint8_t>& b) { b[ending] = 5; }), "terminator"},
        {"weapon level 5", damaged([&](std::vector<uint8_t>& b) { PutInt32(b, weaponCount + 4 * 2, 5); }), "out of range"},
        {"weapon level naming no weapon", damaged([&](std::vector<uint8_t>& b) { PutInt32(b, weaponCount + 4 * 2, 3); }),
         "names no weapon"},
        {"a level renamed", damaged([&](std::vector<uint8_t>& b) { b[IndexOf(b, "Level7")] = 'X'; }), "name each of the game's levels"},
        {"a record's tag renamed", damaged([&](std::vector<uint8_t>& b) { b[IndexOf(b, "coins")] = 'x'; }), "no record with the tag"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Empties the folder, the copy kept by the previous row included. With that copy still
        // there, this row's save would be kept under the next free name and the checks for the
        // plain name would fail.
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            std::filesystem::remove_all(entry.path());
        {
            std::ofstream out(ProgressPath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(row.bytes.data()), std::streamsize(row.bytes.size()));
        }
        SceneLoads().clear();
        Ref<GameFlowManager> flow = NewFlowManager();
        ASSERT_TRUE(flow->hasSave);
        EXPECT_EQ(flow->weapons->Count(), 0);
        // Logs add up over the rows, so the counts before Play are noted and the checks look at
        // what this row added.
        const size_t errorsBefore = Errors().size();
        const size_t warningsBefore = Logged(2).size();
        flow->Play();
        // Kept aside as it was, before anything was written; the run is a fresh install's.
        EXPECT_FALSE(std::filesystem::exists(ProgressPath()));
        EXPECT_EQ(FileBytes(ProgressPath() + ".corrupt"), row.bytes);
        // Must hold before the next line reads the path as text, so the test stops here when there
        // is none.
        ASSERT_NE(flow->keptSavePath, nullptr);
        EXPECT_EQ(Text(flow->keptSavePath), ProgressPath() + ".corrupt");
        EXPECT_FALSE(flow->hasSave);
        ASSERT_GT(Errors().size(), errorsBefore);
        EXPECT_NE(Errors().back().find(row.logged), std::string::npos) << Errors().back();
        ASSERT_EQ(Logged(2).size(), warningsBefore + 1);
        EXPECT_EQ(Logged(2).back(), "The saved progress does not read; it is kept as " + ProgressPath() + ".corrupt");
        EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 4, 4, 4}));
        EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
        EXPECT_EQ(flow->selectedWeapon.Get(), Weapon(flow, 0, 0).Get());
        EXPECT_EQ(flow->coins, 0);
        EXPECT_FALSE(flow->IsLevelCompleted(Str("Level1")));
        ASSERT_EQ(SceneLoads().size(), 1u);
        EXPECT_EQ(SceneLoads()[0].scene, "Intro");
        // The first-play card's line tells of the copy once.
        Ref<TolvaEngine::UI::Text> line = NewRectTransform("SaveNotice")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
        Ref<Game::SaveKeptNotice> notice = NewGameObject("Card")->AddComponent<Game::SaveKeptNotice>();
        notice->notice = line;
        // The first Start shows the line and uses up the manager's path to the copy, which is why
        // the second one, with no path left, hides the line again.
        notice->Start();
        EXPECT_TRUE(line->get_gameObject()->get_activeSelf());
        EXPECT_EQ(Text(line->get_text()), "The saved progress could not be read.\nIt was kept aside as game.sav.corrupt; a new game begins.");
        EXPECT_EQ(flow->keptSavePath, nullptr);
        notice->Start();
        EXPECT_FALSE(line->get_gameObject()->get_activeSelf());
        TolvaEngine::Object::DestroyImmediate(notice->get_gameObject());
        TolvaEngine::Object::DestroyImmediate(line->get_gameObject());

        // The hub's first save writes the fresh progress beside the copy.
        Ref<Game::HubController> hub = NewHub();
        flow->hub = hub;
        flow->SaveProgress();
        EXPECT_EQ(FileBytes(ProgressPath() + ".corrupt"), row.bytes);
        // The file saved here did not replace anything unreadable, so no second copy may appear.
        EXPECT_FALSE(std::filesystem::exists(ProgressPath() + ".corrupt1"));
        Ref<GameFlowManager> next = NewFlowManager();
        next->Play();
        EXPECT_EQ(SceneLoads().back().scene, "Hub");
        EXPECT_EQ(Owned(next), (std::vector<std::string>{"W00"}));
        EXPECT_EQ(next->keptSavePath, nullptr);
        // The next row makes another hub with the same name, and a manager finds its hub by that
        // name.
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    }

    // An intact save loads; a second damaged one is kept under the next free name.
    {
        std::ofstream out(ProgressPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    Ref<GameFlowManager> intact = NewFlowManager();
    intact->Play();
    EXPECT_EQ(intact->coins, 23);
    EXPECT_EQ(Owned(intact), (std::vector<std::string>{"W00", "W10"}));
    EXPECT_EQ(intact->keptSavePath, nullptr);
    EXPECT_EQ(SceneLoads().back().scene, "Hub");
    // Cuts the good save to 3 bytes. The copy from the last row is still in the folder under the
    // plain name, so this one must go to the name ending in 1 and leave the older copy alone.
    std::filesystem::resize_file(ProgressPath(), 3);
    Ref<GameFlowManager> again = NewFlowManager();
    again->Play();
    EXPECT_EQ(Text(again->keptSavePath), ProgressPath() + ".corrupt1");
    EXPECT_TRUE(std::filesystem::exists(ProgressPath() + ".corrupt"));
}

// A manager with progress in memory keeps it when the save it loads does not read; the save is
// kept aside all the same, so the next save cannot replace it.
TEST_F(FlowManagerTest, ADamagedSaveNeverCostsTheProgressInMemory)
{
    const std::vector<uint8_t> bytes = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
    {
        std::ofstream out(ProgressPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Ref<GameFlowManager> flow = NewFlowManager();
    flow->coins = 11;
    // The file was there when the manager woke, so its weapon list is empty and this is its one
    // weapon. After LoadProgress the list must still be just W20, where Play in the same situation
    // would have given a fresh start with W00.
    flow->weapons->Add(Weapon(flow, 2, 0));
    flow->LoadProgress();
    EXPECT_EQ(flow->coins, 11);
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W20"}));
    EXPECT_EQ(FileBytes(ProgressPath() + ".corrupt"), bytes);
    Ref<Game::HubController> hub = NewHub();
    flow->hub = hub;
    flow->SaveProgress();
    // A new manager has nothing in memory, so the 11 coins it reads prove that the save really was
    // written and not just kept by the first manager.
    Ref<GameFlowManager> next = NewFlowManager();
    next->LoadProgress();
    EXPECT_EQ(next->coins, 11);
    EXPECT_EQ(FileBytes(ProgressPath() + ".corrupt"), bytes);

    // A stored save that does not read, found only when the hub saves, is kept aside first.
    {
        std::ofstream out(ProgressPath(), std::ios::binary | std::ios::trunc);
        // Replaces the manager's own good save with 3 unreadable bytes behind its back. The
        // shorter length tells this copy from the first one when both are in the folder.
        out.write(reinterpret_cast<const char*>(bytes.data()), 3);
    }
    flow->SaveProgress();
    EXPECT_EQ(FileBytes(ProgressPath() + ".corrupt1"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3));
    Ref<GameFlowManager> third = NewFlowManager();
    third->LoadProgress();
    EXPECT_EQ(third->coins, 11);
}

TEST_F(FlowManagerTest, ASaveMissingItsLastRecordChangesNothingInMemory)
{
    // Seven of the eight loaded records, good ones: the weapon levels, read last, are missing.
    Ref<GameFlowManager> flow = NewFlowManager();
    // Writes the records one at a time into the same file, with values that differ from those in
    // memory: coins 99 against 5, progress 7 against 0, and Level1 done against not done. If the
    // load applied even one record before it found the missing one, a check below would show it.
    auto savePartly = [&] {
        savekit::SaveKit::Save(99, Str("game.sav?tag=coins"));
        savekit::SaveKit::Save(7, Str("game.sav?tag=progressLevel"));
        savekit::SaveKit::Save(2, Str("game.sav?tag=groupIndex"));
        savekit::SaveKit::Save(1, Str("game.sav?tag=storedValue"));
        savekit::SaveKit::Save(true, Str("game.sav?tag=specialBought"));
        savekit::SaveKit::Save(cilnat::Array<bool>::New(4), Str("game.sav?tag=areas"));
        Ref<GameFlowManager::Completion> completion = GameFlowManager::Completion::New();
        for (auto entry : *flow->levelCompleted)
            completion->Add(entry.Key, Text(entry.Key) == "Level1");
        savekit::SaveKit::Save(completion, Str("game.sav?tag=completion"));
    };
    savePartly();
    flow->coins = 5;
    flow->LoadProgress();
    // The kit's own line for the missing tag, then the manager's.
    ASSERT_EQ(Errors().size(), 2u);
    // A search backwards from position 0 can match at the start alone, so this tests that the
    // message begins with the text; the reason that follows is left open.
    EXPECT_EQ(Errors()[1].rfind("The saved progress could not be read; the progress in memory is kept: ", 0), 0u) << Errors()[1];
    EXPECT_EQ(flow->coins, 5);
    EXPECT_EQ(flow->progressLevel, 0);
    EXPECT_FALSE(flow->specialBought);
    EXPECT_EQ(flow->levelCompleted->Count(), 22);
    EXPECT_FALSE(flow->IsLevelCompleted(Str("Level1")));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
    EXPECT_TRUE(std::filesystem::exists(ProgressPath() + ".corrupt"));

    // With the weapon levels the same save loads whole.
    savePartly();
    // The failed load moved the file aside, so all seven records had to be written again before
    // this one is added. Only set 4 is owned, at entry 2, which must come back as W42 and nothing
    // from the other sets.
    Ref<cilnat::Array<int32_t>> levels = cilnat::Array<int32_t>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        (*levels)[i] = i == 4 ? 2 : 4;
    savekit::SaveKit::Save(levels, Str("game.sav?tag=weaponLevels"));
    flow->LoadProgress();
    EXPECT_EQ(flow->coins, 99);
    EXPECT_EQ(flow->progressLevel, 7);
    EXPECT_TRUE(flow->specialBought);
    EXPECT_TRUE(flow->IsLevelCompleted(Str("Level1")));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W42"}));

    // A level beyond its set's weapons is refused whole too.
    (*levels)[4] = 3;
    // The last load succeeded, so the file is still in place and just this record is replaced. A
    // set has entries 0 to 2 and 4 stands for not owned, which leaves 3 within the allowed range
    // but without a weapon.
    savekit::SaveKit::Save(levels, Str("game.sav?tag=weaponLevels"));
    // Moved away from the 99 in the save, so that the check after the load can tell refused from
    // loaded.
    flow->coins = 1;
    flow->LoadProgress();
    EXPECT_EQ(flow->coins, 1);
    // One new error this time and not two: no tag is missing, so the kit logs nothing and the line
    // is the manager's own.
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_NE(Errors()[2].find("a weapon level names no weapon of its set"), std::string::npos) << Errors()[2];
    // The copy from the first failed load still has the plain name, so this one gets the next.
    EXPECT_TRUE(std::filesystem::exists(ProgressPath() + ".corrupt1"));
}

TEST_F(FlowManagerTest, ANewGameForgetsTheSaveAndTheProgressInMemory)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    // The hub is not handed to the manager, because SaveProgress finds it by its name.
    NewHub();
    flow->coins = 40;
    flow->progressLevel = 3;
    flow->specialBought = true;
    flow->UnlockWeaponSet(3);
    (*flow->areaUnlocked)[0] = true;
    Complete(flow, "Level2");
    flow->SaveProgress();
    // Makes sure there is a save to forget; without one, the check after NewGame would pass for
    // the wrong reason.
    ASSERT_TRUE(std::filesystem::exists(ProgressPath()));
    flow->NewGame();
    EXPECT_FALSE(std::filesystem::exists(ProgressPath()));
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "NewGame");
    // The scene is loaded at once and not through LoadSceneRoutine's load, which the hub test
    // expects not to be immediate.
    EXPECT_TRUE(SceneLoads()[0].immediate);
    EXPECT_EQ(flow->coins, 0);
    EXPECT_EQ(flow->progressLevel, 0);
    EXPECT_FALSE(flow->specialBought);
    EXPECT_FALSE((*flow->areaUnlocked)[0]);
    EXPECT_FALSE(flow->IsLevelCompleted(Str("Level2")));
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 4, 4, 4}));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
    // The flag must go together with the file, since it is what makes Play choose between the
    // first-play scene and loading the progress.
    EXPECT_FALSE(flow->hasSave);

    // Without a save it only loads the scene.
    flow->NewGame();
    EXPECT_EQ(SceneLoads().size(), 2u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace GameTests
