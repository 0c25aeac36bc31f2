// The flow manager in this process: its fresh state, weapon sets, completions, scene loads
// with their held activation, the stage rule, the hub's items and gates, and the progress it
// saves, loads and forgets.
#include "FlowTestWorld.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "api/animation/Animator.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/scenes/SceneManager.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/LevelManager.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemRack.h"
#include "game/util/GameText.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "graphics/renderer/Renderer.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/storage/SaveKitFileCommit.h"

namespace GameTests
{
namespace
{
using Game::GameFlowManager;
using TolvaEngine::GameObject;

std::vector<int32_t> Levels(const Ref<GameFlowManager>& flow)
{
    std::vector<int32_t> levels;
    for (int32_t i = 0; i < flow->weaponLevels->Length(); ++i)
        levels.push_back((*flow->weaponLevels)[i]);
    return levels;
}

std::vector<std::string> Owned(const Ref<GameFlowManager>& flow)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < flow->weapons->Count(); ++i)
        names.push_back(Text((*flow->weapons)[i]->get_name()));
    return names;
}

bool FlowRendererOn(const Ref<GameObject>& object)
{
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(object->GetInstanceID()));
    return native->QueryComponent<::Renderer>()->GetEnabled();
}

int gFlowCommits = 0;
void CountCommit(savekit::SaveKitCommitStep step)
{
    if (step == savekit::SaveKitCommitStep::Renamed)
        ++gFlowCommits;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FlowManagerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        GetTagManager()->RegisterTag(kFirstProjectTagID + 1, "HubItem");
        gFlowCommits = 0;
        savekit::SetSaveKitCommitHook(&CountCommit);
    }
    void TearDown() override
    {
        savekit::SetSaveKitCommitHook(nullptr);
        FlowTest::TearDown();
    }

    // A hub with a guide and a popup, found by its name, with no areas.
    Ref<Game::HubController> NewHub()
    {
        Ref<GameObject> go = NewInactive("HubScreen", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<Game::HubController> hub = go->AddComponent<Game::HubController>();
        hub->guide = NewGameObject("Guide");
        GiveAnimator(hub->guide);
        Ref<GameObject> popup = NewGameObject("Popup");
        GiveAnimator(popup);
        hub->popup = popup->get_transform();
        hub->popupText = NewRectTransform("PopupText")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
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
            Ref<GameObject> item = NewInactive(("Item" + level).c_str(), 0, Vector3(0, 0, 0));
            item->set_tag(Str("HubItem"));
            item->AddComponent<TolvaEngine::SpriteRenderer>();
            item->AddComponent<TolvaEngine::BoxCollider2D>();
            item->AddComponent<Game::HubItem>()->levelName = Str(level.c_str());
            item->SetActive(true);
            items.push_back(item);
        }
        return items;
    }

    static Ref<GameObject> Named(const char* prefix, int gate) { return GameObject::Find(Str((prefix + std::to_string(gate)).c_str())); }
    static bool Selectable(const Ref<GameObject>& object) { return object->GetComponent<TolvaEngine::Collider2D>()->get_enabled(); }
    static void Complete(const Ref<GameFlowManager>& flow, const char* level) { flow->levelCompleted->Set(Str(level), true); }
};
} // namespace

TEST_F(FlowManagerTest, AFreshInstallOwnsTheFirstWeaponOfSetZeroOnly)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    EXPECT_EQ(Ref<GameFlowManager>(GameFlowManager::Instance).Get(), flow.Get());
    EXPECT_FALSE(flow->hasSave);
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 4, 4, 4}));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
    EXPECT_EQ(flow->selectedWeapon.Get(), Weapon(flow, 0, 0).Get());
    EXPECT_EQ(flow->levelCompleted->Count(), 22);
    std::vector<std::string> keys;
    for (auto entry : *flow->levelCompleted)
    {
        keys.push_back(Text(entry.Key));
        EXPECT_FALSE(entry.Value);
    }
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
    const struct
    {
        int32_t set;
        std::vector<int32_t> levels;
        std::vector<std::string> owned;
    } rows[] = {
        {0, {0, 4, 4, 4, 4}, {"W00"}},
        {5, {0, 4, 4, 4, 4}, {"W00"}},
        {-1, {0, 4, 4, 4, 4}, {"W00"}},
        {2, {0, 4, 0, 4, 4}, {"W00", "W20"}},
        {4, {0, 4, 4, 4, 0}, {"W00", "W40"}},
    };
    for (const auto& row : rows)
    {
        Ref<GameFlowManager> flow = NewFlowManager();
        flow->UnlockWeaponSet(row.set);
        EXPECT_EQ(Levels(flow), row.levels) << row.set;
        EXPECT_EQ(Owned(flow), row.owned) << row.set;
    }
}

TEST_F(FlowManagerTest, CompletingCountsEveryTimeAndMarksOnlyKeys)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    Ref<GameObject> hud = NewGameObject("HUD");
    flow->levelManager = hud->AddComponent<Game::LevelManager>();
    const struct
    {
        const char* scene;
        int32_t progress;
        bool marked;
    } rows[] = {{"Bonus", 1, false}, {"Level3", 2, true}, {"Level3", 3, true}, {"Ending", 4, true}};
    for (const auto& row : rows)
    {
        ActiveSceneName() = row.scene;
        flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
        Record().messages.clear();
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
    ASSERT_GE(logs.size(), 22u);
    EXPECT_EQ(logs[logs.size() - 22], "Level1: False");
    EXPECT_EQ(logs[logs.size() - 20], "Level3: True");
    EXPECT_EQ(logs.back(), "Ending: True");
}

// A manager that starts in a level (the one the player makes when none exists) missed that
// level's load: its Start wires the level's coin text and level manager, so the first coin
// shows; one that starts on a screen without a level's HUD, or in the hub, wires nothing.
TEST_F(FlowManagerTest, AManagerStartedInASceneWiresThatScenesHud)
{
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
            coins->AddComponent<TolvaEngine::UI::Text>()->set_text(Str("-"));
            hud = NewGameObject(Game::Text::kLevelManagerName);
            hud->AddComponent<Game::LevelManager>();
        }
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
    const size_t logsBefore = Logged(3).size();
    PlayedStates().clear();
    flow->StartCoroutine(flow->LoadSceneRoutine(Str("Level1")));
    Complete(flow, "Ending");
    ASSERT_EQ(SceneLoads().size(), 2u);
    EXPECT_FALSE(SceneLoads()[1].allowed);
    Step();
    SceneLoads()[1].finished = true;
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
    Step();
    EXPECT_EQ(flow->reachedStage, 4);
    const size_t logsAfter = Logged(3).size();
    Step();
    EXPECT_EQ(Logged(3).size(), logsAfter) << "the routine has ended";
}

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
    const std::vector<std::string> levels = {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6",
                                             "Level7", "Level8", "Level9", "Level10", "Level18"};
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
        {"stage 2, two of three done", 2, {"Level7", "Level9"}, {"Level10"}, {}, {}, false},
        {"stage 0 only hides the gates", 0, {}, levels, {}, {}, false},
        {"stage 1, none done", 1, {}, {"Level1", "Level2", "Level3"}, {}, {}, false},
        {"stage 3", 3, {"Level5"}, {"Level8", "Level6"}, {}, {}, false},
        {"stage 2, all done", 2, {"Level7", "Level9", "Level10"}, {}, {2}, {2}, false},
        {"stage 4, not done", 4, {}, {"Level4"}, {}, {}, false},
        {"stage 4, done", 4, {"Level4"}, {}, {4}, {4}, false},
        {"stage 5, done", 5, {"Level18"}, {}, {5}, {5}, false},
        {"stage 6", 6, {}, levels, {1, 2, 3, 4}, {}, true},
        {"stage 5, not done", 5, {}, {}, {}, {}, true},
    };
    for (const auto& row : rows)
    {
        Ref<GameFlowManager> flow = NewFlowManager();
        std::vector<Ref<GameObject>> items = NewRoom(levels);
        flow->reachedStage = row.stage;
        for (const char* level : row.completed)
            Complete(flow, level);
        flow->SetUpHub();
        EXPECT_EQ(flow->hubItems->Count(), int32_t(levels.size())) << row.name;
        std::vector<std::string> shown;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(FlowRendererOn(items[i]), Selectable(items[i])) << row.name << " " << levels[i];
            if (FlowRendererOn(items[i]))
                shown.push_back(levels[i]);
        }
        std::vector<std::string> expected = row.shown;
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << row.name;
        for (int gate = 1; gate <= 5; ++gate)
        {
            const bool open = std::count(row.openGates.begin(), row.openGates.end(), gate) != 0;
            const bool pickable = open || (gate == 4 && row.gateFourPickable);
            Ref<GameObject> gateObject = Named("Gate", gate);
            EXPECT_EQ(Selectable(gateObject), pickable) << row.name << " gate " << gate;
            EXPECT_EQ(gateObject->GetComponent<TolvaEngine::Animator>()->get_enabled(), open) << row.name << " gate " << gate;
            EXPECT_EQ(FlowRendererOn(Named("GateIcon", gate)), open) << row.name << " icon " << gate;
            const bool unlocked = std::count(row.unlockedRacks.begin(), row.unlockedRacks.end(), gate) != 0;
            EXPECT_EQ(gateObject->GetComponent<Game::ItemRack>()->locked, !unlocked) << row.name << " rack " << gate;
        }
        for (const Ref<GameObject>& item : items)
            TolvaEngine::Object::DestroyImmediate(item);
        for (int gate = 1; gate <= 5; ++gate)
        {
            TolvaEngine::Object::DestroyImmediate(Named("Gate", gate));
            TolvaEngine::Object::DestroyImmediate(Named("GateIcon", gate));
        }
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
    reader->Dispose();
    EXPECT_EQ(tags, (std::vector<std::string>{"areas", "weaponLevels", "completion", "coins", "progressLevel", "counts", "storedValue",
                                              "groupIndex", "specialBought"}));

    // A second manager, as after a restart, takes it all back on Play.
    Ref<GameFlowManager> next = NewFlowManager();
    EXPECT_TRUE(next->hasSave);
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
    EXPECT_EQ(Owned(next), (std::vector<std::string>{"W01", "W10"}));
}

TEST_F(FlowManagerTest, ADamagedSaveIsKeptAsideAndNeverCostsTheProgressInMemory)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"no record", {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}},
        {"cut length", {0x01, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    int kept = 0;
    for (const auto& row : rows)
    {
        {
            std::ofstream out(ProgressPath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(row.bytes.data()), std::streamsize(row.bytes.size()));
        }
        Ref<GameFlowManager> flow = NewFlowManager();
        ASSERT_TRUE(flow->hasSave) << row.name;
        flow->coins = 11;
        flow->weapons->Add(Weapon(flow, 2, 0));
        const size_t errorsBefore = Errors().size();
        flow->LoadProgress();
        EXPECT_EQ(Errors().size(), errorsBefore + 1) << row.name;
        EXPECT_EQ(flow->coins, 11) << row.name;
        EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W20"})) << row.name;
        // Play still opens the hub.
        flow->Play();
        EXPECT_EQ(SceneLoads().back().scene, "Hub") << row.name;

        Ref<Game::HubController> hub = NewHub();
        flow->hub = hub;
        flow->SaveProgress();
        const std::string keptPath = ProgressPath() + ".corrupt" + (kept == 0 ? "" : std::to_string(kept));
        EXPECT_EQ(FileBytes(keptPath), row.bytes) << row.name;
        ++kept;
        Ref<GameFlowManager> next = NewFlowManager();
        next->LoadProgress();
        EXPECT_EQ(next->coins, 11) << row.name;
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    }
    EXPECT_FALSE(std::filesystem::exists(ProgressPath() + ".corrupt2"));
}

TEST_F(FlowManagerTest, ASaveMissingItsLastRecordChangesNothingInMemory)
{
    // Seven of the eight loaded records, good ones: the weapon levels, read last, are missing.
    savekit::SaveKit::Save(99, Str("game.sav?tag=coins"));
    savekit::SaveKit::Save(7, Str("game.sav?tag=progressLevel"));
    savekit::SaveKit::Save(2, Str("game.sav?tag=groupIndex"));
    savekit::SaveKit::Save(1, Str("game.sav?tag=storedValue"));
    savekit::SaveKit::Save(true, Str("game.sav?tag=specialBought"));
    savekit::SaveKit::Save(cilnat::Array<bool>::New(4), Str("game.sav?tag=areas"));
    Ref<GameFlowManager::Completion> completion = GameFlowManager::Completion::New();
    completion->Add(Str("Level1"), true);
    savekit::SaveKit::Save(completion, Str("game.sav?tag=completion"));
    Ref<GameFlowManager> flow = NewFlowManager();
    ASSERT_TRUE(flow->hasSave);
    flow->coins = 5;
    flow->weapons->Add(Weapon(flow, 0, 0));
    flow->LoadProgress();
    // The kit's own line for the missing tag, then the manager's.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1].rfind("The saved progress could not be read; the progress in memory is kept: ", 0), 0u) << Errors()[1];
    EXPECT_EQ(flow->coins, 5);
    EXPECT_EQ(flow->progressLevel, 0);
    EXPECT_FALSE(flow->specialBought);
    EXPECT_EQ(flow->levelCompleted->Count(), 22);
    EXPECT_FALSE(flow->IsLevelCompleted(Str("Level1")));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));

    // With the weapon levels the same save loads whole.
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
    savekit::SaveKit::Save(levels, Str("game.sav?tag=weaponLevels"));
    flow->coins = 1;
    flow->LoadProgress();
    EXPECT_EQ(flow->coins, 1);
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_NE(Errors()[2].find("a weapon level names no weapon of its set"), std::string::npos) << Errors()[2];
}

TEST_F(FlowManagerTest, ANewGameForgetsTheSaveAndTheProgressInMemory)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    NewHub();
    flow->coins = 40;
    flow->progressLevel = 3;
    flow->specialBought = true;
    flow->UnlockWeaponSet(3);
    (*flow->areaUnlocked)[0] = true;
    Complete(flow, "Level2");
    flow->SaveProgress();
    ASSERT_TRUE(std::filesystem::exists(ProgressPath()));
    flow->NewGame();
    EXPECT_FALSE(std::filesystem::exists(ProgressPath()));
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "NewGame");
    EXPECT_TRUE(SceneLoads()[0].immediate);
    EXPECT_EQ(flow->coins, 0);
    EXPECT_EQ(flow->progressLevel, 0);
    EXPECT_FALSE(flow->specialBought);
    EXPECT_FALSE((*flow->areaUnlocked)[0]);
    EXPECT_FALSE(flow->IsLevelCompleted(Str("Level2")));
    EXPECT_EQ(Levels(flow), (std::vector<int32_t>{0, 4, 4, 4, 4}));
    EXPECT_EQ(Owned(flow), (std::vector<std::string>{"W00"}));
    EXPECT_FALSE(flow->hasSave);

    // Without a save it only loads the scene.
    flow->NewGame();
    EXPECT_EQ(SceneLoads().size(), 2u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace GameTests
