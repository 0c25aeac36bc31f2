// The progress manager and the persistent save manager in this process: the display set-up,
// the scene state table and requests, the progress they save, load and forget through the save
// kit, the keys, and the loaded progress shown on the map.
#include "flow/HubTestWorld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/components/Camera.h"
#include "game/flow/LevelManager.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/progress/StageNode.h"
#include "game/progress/UpgradeItem.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "cilnat/RuntimeApi.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::GameProgressManager;
using Game::LevelEntry;
using Game::LevelSelectManager;
using Game::PersistentSaveManager;
using Game::StageNode;
using Game::UpgradeItem;
using TolvaEngine::GameObject;
using Table = GameProgressManager::Table;
using Levels = GameProgressManager::Levels;

struct ProgressScreen
{
    // Only the progress tests see this screen and keys; every other test the engine's.
    bool active = false;
    int32_t height = 640;
    std::vector<std::vector<int32_t>> resolutions;
    std::vector<int32_t> keysUp;
};
ProgressScreen gProgressScreen;

constexpr const char* kProgressResolutionCall = "TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)";
constexpr const char* kProgressHeightCall = "TolvaEngine.Screen::get_height()";
constexpr const char* kProgressKeyUpCall = "TolvaEngine.Input::GetKeyUpInt(System.Int32)";
using ProgressResolutionFn = void (*)(int32_t, int32_t, bool, int32_t);
using ProgressHeightFn = int32_t (*)();
using ProgressKeyUpFn = bool (*)(int32_t);
ProgressResolutionFn gEngineResolution = nullptr;
ProgressHeightFn gEngineHeight = nullptr;
ProgressKeyUpFn gEngineKeyUp = nullptr;

void ProgressSetResolution(int32_t width, int32_t height, bool fullscreen, int32_t rate)
{
    if (gProgressScreen.active)
        gProgressScreen.resolutions.push_back({width, height, fullscreen ? 1 : 0, rate});
    else if (gEngineResolution != nullptr)
        gEngineResolution(width, height, fullscreen, rate);
}
int32_t ProgressScreenHeight()
{
    if (gProgressScreen.active)
        return gProgressScreen.height;
    return gEngineHeight != nullptr ? gEngineHeight() : 0;
}
bool ProgressKeyUp(int32_t key)
{
    if (gProgressScreen.active)
        return std::find(gProgressScreen.keysUp.begin(), gProgressScreen.keysUp.end(), key) != gProgressScreen.keysUp.end();
    return gEngineKeyUp != nullptr && gEngineKeyUp(key);
}

const EngineTests::TestNatives gProgressNatives([] {
    gEngineResolution = reinterpret_cast<ProgressResolutionFn>(RuntimeResolveInternalCall(kProgressResolutionCall));
    gEngineHeight = reinterpret_cast<ProgressHeightFn>(RuntimeResolveInternalCall(kProgressHeightCall));
    gEngineKeyUp = reinterpret_cast<ProgressKeyUpFn>(RuntimeResolveInternalCall(kProgressKeyUpCall));
    ScriptingRegisterInternalCall(kProgressResolutionCall, reinterpret_cast<void*>(&ProgressSetResolution));
    ScriptingRegisterInternalCall(kProgressHeightCall, reinterpret_cast<void*>(&ProgressScreenHeight));
    ScriptingRegisterInternalCall(kProgressKeyUpCall, reinterpret_cast<void*>(&ProgressKeyUp));
});

constexpr int32_t kProgressSaveKey = 104;
constexpr int32_t kProgressResetKey = 106;
const char* const kProgressTags[] = {"first", "second", "items", "table", "stages", "map"};

Ref<System::String> ProgressId(const char* tag) { return Str((std::string("progress.sav?tag=") + tag).c_str()); }

Ref<Levels> LevelsOf(std::initializer_list<int32_t> values)
{
    Ref<Levels> levels = Levels::New(int32_t(values.size()));
    int32_t i = 0;
    for (int32_t value : values)
        (*levels)[i++] = value;
    return levels;
}

std::vector<int32_t> Values(const Ref<Levels>& levels)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; levels != nullptr && i < levels->Length(); ++i)
        values.push_back((*levels)[i]);
    return values;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& line) { return size_t(std::count(lines.begin(), lines.end(), line)); }

class ProgressTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        gProgressScreen = ProgressScreen();
        gProgressScreen.active = true;
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        gProgressScreen.active = false;
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        HubTest::TearDown();
    }

    // A woken progress manager on an object with a camera; Start not run.
    Ref<GameProgressManager> NewProgress()
    {
        Ref<GameObject> go = NewInactive("GameProgress", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::Camera>();
        Ref<GameProgressManager> progress = go->AddComponent<GameProgressManager>();
        go->SetActive(true);
        return progress;
    }

    // A chain of items "<prefix>1" .. "<prefix><levels>", each the next one's lower level.
    std::vector<Ref<GameObject>> NewChain(const std::string& prefix, int32_t levels)
    {
        std::vector<Ref<GameObject>> chain;
        for (int32_t level = 1; level <= levels; ++level)
        {
            Ref<GameObject> item = NewGameObject((prefix + std::to_string(level)).c_str());
            item->AddComponent<UpgradeItem>()->level = level;
            if (!chain.empty())
                chain.back()->GetComponent<UpgradeItem>()->nextLevelItem = item;
            chain.push_back(item);
        }
        return chain;
    }

    // A woken save manager with one slot per base item, the slots holding the given items.
    Ref<PersistentSaveManager> NewSaves(const std::vector<Ref<GameObject>>& bases, const std::vector<Ref<GameObject>>& held)
    {
        Ref<GameObject> go = NewInactive("PersistentSaves", 0, Vector3(0, 0, 0));
        Ref<PersistentSaveManager> saves = go->AddComponent<PersistentSaveManager>();
        saves->baseItems = PersistentSaveManager::Objects::New(int32_t(bases.size()));
        saves->itemSlots = PersistentSaveManager::Objects::New(int32_t(held.size()));
        for (size_t i = 0; i < bases.size(); ++i)
            (*saves->baseItems)[int32_t(i)] = bases[i];
        for (size_t i = 0; i < held.size(); ++i)
            (*saves->itemSlots)[int32_t(i)] = held[i];
        go->SetActive(true);
        return saves;
    }

    // The "LevelSelect" map with the entries and nodes, its notice inactive.
    Ref<LevelSelectManager> NewMap(int32_t entries, int32_t nodes)
    {
        Ref<GameObject> go = NewGameObject("LevelSelect");
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<LevelSelectManager> map = go->AddComponent<LevelSelectManager>();
        map->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        map->entryList = LevelSelectManager::Entries::New(entries);
        for (int32_t i = 0; i < entries; ++i)
            (*map->entryList)[i] = NewGameObject(("Entry" + std::to_string(i)).c_str())->AddComponent<LevelEntry>();
        map->stageNodes = LevelSelectManager::Nodes::New(nodes);
        for (int32_t j = 0; j < nodes; ++j)
            (*map->stageNodes)[j] = NewGameObject(("Node" + std::to_string(j)).c_str())->AddComponent<StageNode>();
        map->saveNotice = NewGameObject("SaveNotice");
        GiveAnimator(map->saveNotice);
        map->saveNotice->SetActive(false);
        map->saveNoticeText = NewRectTransform("SaveNoticeText")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
        return map;
    }

    // The six entries of a whole save.
    static void WriteSave(int32_t first, int32_t second, Ref<Levels> items, Ref<Table> table, Ref<Levels> stages, int32_t map)
    {
        savekit::SaveKit::Save(first, ProgressId("first"));
        savekit::SaveKit::Save(second, ProgressId("second"));
        savekit::SaveKit::Save(items, ProgressId("items"));
        savekit::SaveKit::Save(table, ProgressId("table"));
        if (stages != nullptr)
            savekit::SaveKit::Save(stages, ProgressId("stages"));
        savekit::SaveKit::Save(map, ProgressId("map"));
    }
    static Ref<Table> NewTable() { return Table::New({10, 3}); }
    static bool SaveExists() { return savekit::SaveKit::Exists(Str("progress.sav")); }
};
} // namespace

TEST_F(ProgressTest, StartSetsTheDisplayForOnePixelPerUnitTable)
{
    const struct
    {
        int32_t height;
        float size;
    } rows[] = {{640, 320.0f}, {1135, 567.0f}, {1136, 568.0f}};
    for (const auto& row : rows)
    {
        gProgressScreen.height = row.height;
        gProgressScreen.resolutions.clear();
        Ref<GameProgressManager> progress = NewProgress();
        progress->Start();
        EXPECT_FLOAT_EQ(progress->GetComponent<TolvaEngine::Camera>()->get_orthographicSize(), row.size) << row.height;
        EXPECT_EQ(gProgressScreen.resolutions, (std::vector<std::vector<int32_t>>{{960, 640, 0, 0}})) << row.height;
        EXPECT_EQ(TargetFrameRate(), 60);
        EXPECT_EQ(Text(progress->requestedScene), "Title");
        EXPECT_EQ(progress->sceneState, 0);
    }
}

TEST_F(ProgressTest, TheStateTableCollectsOnceThenRests)
{
    Ref<GameProgressManager> progress = NewProgress();
    progress->Start();
    progress->Update();
    EXPECT_EQ(progress->sceneState, 1);
    progress->Update();
    progress->Update();
    EXPECT_EQ(progress->sceneState, 1) << "nothing starts a load";
    EXPECT_EQ(progress->currentScene.Get(), nullptr);
    progress->OnDestroy();
    EXPECT_EQ(progress->stateSteps.Get(), nullptr);
    progress->Update();
}

TEST_F(ProgressTest, RequestSceneTable)
{
    GameProgressManager::RequestScene(Str("Map")) /* no manager: nothing */;
    Ref<GameProgressManager> progress = NewProgress();
    progress->Start();
    const struct
    {
        const char* current;
        const char* request;
        const char* requested;
    } rows[] = {{"Map", "Map", "Title"}, {"Map", "Level1", "Level1"}, {nullptr, "Map", "Map"}};
    for (const auto& row : rows)
    {
        progress->requestedScene = Str("Title");
        progress->currentScene = row.current != nullptr ? Str(row.current) : Ref<System::String>();
        GameProgressManager::RequestScene(Str(row.request));
        EXPECT_EQ(Text(progress->requestedScene), row.requested) << row.request;
    }
}

TEST_F(ProgressTest, ASecondProgressManagerDestroysItsOwnObject)
{
    Ref<GameProgressManager> first = NewProgress();
    Ref<GameProgressManager> second = NewProgress();
    EndFrame();
    EXPECT_EQ(Ref<GameProgressManager>(GameProgressManager::instance).Get(), first.Get());
    EXPECT_TRUE(first != nullptr);
    EXPECT_TRUE(second == nullptr) << "destroyed with its object";
    EXPECT_EQ(CountOf(Logged(3), "Progress manager ready"), 1u);
}

TEST_F(ProgressTest, LoadingRebuildsEachSlotTable)
{
    const struct
    {
        const char* name;
        int32_t level;
        const char* held;
        const char* loaded;
    } rows[] = {
        {"level 2 walks base, next, next", 2, "Sword1", "Sword3"},
        {"level 0 keeps a starter item", 0, "StarterItem", "StarterItem"},
        {"level 0 empties a slot with another item", 0, "Sword2", nullptr},
        {"level 0 fills an empty slot with the base item", 0, nullptr, "Sword1"},
        {"level 1 from an empty slot", 1, nullptr, "Sword2"},
    };
    for (const auto& row : rows)
    {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        std::vector<Ref<GameObject>> chain = NewChain("Sword", 3);
        Ref<GameObject> held;
        if (row.held != nullptr)
            held = std::string(row.held) == "StarterItem" ? NewGameObject("StarterItem") : chain[1];
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({chain[0]}, {held});
        WriteSave(5, 6, LevelsOf({row.level}), NewTable(), LevelsOf({2}), 9);
        progress->LoadProgress();
        Ref<GameObject> slot = (*saves->itemSlots)[0];
        if (row.loaded == nullptr)
        {
            EXPECT_TRUE(slot == nullptr) << row.name;
        }
        else
        {
            ASSERT_TRUE(slot != nullptr) << row.name;
            EXPECT_EQ(Text(slot->get_name()), row.loaded) << row.name;
        }
        EXPECT_EQ(saves->firstCounter, 5) << row.name;
        EXPECT_EQ(saves->secondCounter, 6) << row.name;
        EXPECT_EQ(progress->mapCounter, 9) << row.name;
        EXPECT_EQ(Values(progress->stageProgress), (std::vector<int32_t>{2})) << row.name;
    }
}

TEST_F(ProgressTest, SavingWritesEachSlotsUpgradesTable)
{
    std::vector<Ref<GameObject>> chain = NewChain("Bow", 4);
    Ref<GameProgressManager> progress = NewProgress();
    NewSaves({chain[0], chain[0], chain[0]}, {chain[0], Ref<GameObject>(), chain[3]});
    NewMap(2, 1);
    progress->SaveProgress();
    const std::vector<int32_t> expected{0, 0, 3};
    EXPECT_EQ(Values(progress->itemLevels), expected) << "levels 1, empty and 4";
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("items"))), expected);
    EXPECT_EQ(CountOf(Logged(3), "Progress saved"), 1u);
}

TEST_F(ProgressTest, AFreshInstallsFirstSaveWritesAllSixEntries)
{
    Ref<GameProgressManager> progress = NewProgress();
    Ref<PersistentSaveManager> saves = NewSaves({NewChain("Axe", 1)[0]}, {Ref<GameObject>()});
    saves->firstCounter = 3;
    saves->secondCounter = 4;
    Ref<LevelSelectManager> map = NewMap(3, 2);
    map->savedCounter = 11;
    (*map->entryList)[1]->entryFlag = true;
    (*map->entryList)[1]->entryValue = 7;
    (*map->entryList)[2]->get_gameObject()->SetActive(false);
    progress->SaveProgress();
    for (const char* tag : kProgressTags)
        EXPECT_TRUE(savekit::SaveKit::Exists(ProgressId(tag))) << tag;
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(savekit::SaveKit::Load<int32_t>(ProgressId("first")), 3);
    EXPECT_EQ(savekit::SaveKit::Load<int32_t>(ProgressId("second")), 4);
    EXPECT_EQ(savekit::SaveKit::Load<int32_t>(ProgressId("map")), 11);
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("stages"))), (std::vector<int32_t>{0, 0}));
    Ref<Table> table = savekit::SaveKit::Load2DArray<int32_t>(ProgressId("table"));
    ASSERT_TRUE(table != nullptr);
    const int32_t rows[3][3] = {{0, 1, 0}, {1, 1, 7}, {0, 0, 0}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ((*table)(i, c), rows[i][c]) << i << "," << c;
    EXPECT_TRUE(map->saveNotice->get_activeSelf());
    EXPECT_EQ(Text(map->saveNoticeText->get_text()), "Saving...");
}

TEST_F(ProgressTest, EmptyListsFromTheSceneDataCountAsAFreshInstall)
{
    Ref<GameProgressManager> progress = NewProgress();
    // Scene data gives serialized lists as empty ones, never as none.
    progress->itemLevels = Levels::New(0);
    progress->stageProgress = LevelsOf({3});
    NewSaves({NewChain("Whip", 2)[0], NewChain("Net", 1)[0]}, {Ref<GameObject>(), Ref<GameObject>()});
    NewMap(1, 3);
    progress->SaveProgress();
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("items"))), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("stages"))), (std::vector<int32_t>{3, 0, 0})) << "kept, then zeros";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ProgressTest, TheSaveNoticeCompletesAfterItsPause)
{
    NewProgress();
    NewSaves({NewChain("Lance", 1)[0]}, {Ref<GameObject>()});
    Ref<LevelSelectManager> map = NewMap(1, 1);
    map->saveCompleteSound = cilnat::NewObject<TolvaEngine::AudioClip>();
    Ref<TolvaEngine::Animator> notice = map->saveNotice->GetComponent<TolvaEngine::Animator>();
    const size_t sounds = OneShots().size();
    GameProgressManager::instance->SaveProgress();
    RunFor(1.48f);
    EXPECT_TRUE(StatesOf(notice).empty());
    EXPECT_EQ(Text(map->saveNoticeText->get_text()), "Saving...");
    RunFor(0.04f);
    EXPECT_EQ(StatesOf(notice), (std::vector<int32_t>{Hash("SaveComplete")}));
    EXPECT_EQ(Text(map->saveNoticeText->get_text()), "Saved");
    const auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, map->saveCompleteSound.Get());
    EXPECT_EQ(played[0].second, 0.5f);
}

TEST_F(ProgressTest, WithoutAFileLoadLogsAndResetDoNothing)
{
    Ref<GameProgressManager> progress = NewProgress();
    Ref<PersistentSaveManager> saves = NewSaves({NewChain("Gun", 1)[0]}, {Ref<GameObject>()});
    saves->firstCounter = 8;
    progress->LoadProgress();
    EXPECT_EQ(saves->firstCounter, 8);
    EXPECT_TRUE((*saves->itemSlots)[0] == nullptr);
    EXPECT_EQ(progress->itemLevels.Get(), nullptr);
    EXPECT_EQ(progress->stageProgress.Get(), nullptr);
    EXPECT_EQ(CountOf(Logged(3), "Progress loaded"), 1u);
    progress->ResetProgress();
    EXPECT_FALSE(SaveExists());
    EXPECT_TRUE(Errors().empty());

    WriteSave(1, 2, LevelsOf({0}), NewTable(), nullptr, 3);
    ASSERT_TRUE(SaveExists());
    progress->ResetProgress();
    EXPECT_FALSE(SaveExists());
}

TEST_F(ProgressTest, ALoadWithADamagedEntryChangesNothing)
{
    const struct
    {
        const char* name;
        void (*damage)();
    } rows[] = {
        {"items of another type", [] { savekit::SaveKit::Save(Str("not levels"), ProgressId("items")); }},
        {"table missing", [] { savekit::SaveKit::Delete(ProgressId("table")); }},
        {"table of the wrong shape", [] { savekit::SaveKit::Save(Table::New({2, 3}), ProgressId("table")); }},
    };
    for (const auto& row : rows)
    {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        std::vector<Ref<GameObject>> chain = NewChain("Mace", 2);
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({chain[0]}, {Ref<GameObject>()});
        saves->firstCounter = 21;
        progress->mapCounter = 22;
        WriteSave(1, 2, LevelsOf({1}), NewTable(), LevelsOf({4}), 3);
        row.damage();
        const size_t errorsBefore = Errors().size();
        progress->LoadProgress();
        EXPECT_EQ(saves->firstCounter, 21) << row.name;
        EXPECT_EQ(saves->secondCounter, 0) << row.name;
        EXPECT_EQ(progress->mapCounter, 22) << row.name;
        EXPECT_EQ(progress->stageProgress.Get(), nullptr) << row.name;
        EXPECT_TRUE((*saves->itemSlots)[0] == nullptr) << row.name;
        ASSERT_GT(Errors().size(), errorsBefore) << row.name;
        EXPECT_EQ(Errors().back().rfind("The saved map progress could not be read; the progress in memory is kept: ", 0), 0u) << row.name;
        savekit::SaveKit::Delete(Str("progress.sav"));
    }
}

TEST_F(ProgressTest, TheKeysSaveAndForgetOnRelease)
{
    NewProgress();
    Ref<PersistentSaveManager> saves = NewSaves({NewChain("Staff", 1)[0]}, {Ref<GameObject>()});
    NewMap(1, 1);
    saves->Update();
    EXPECT_FALSE(SaveExists()) << "no key released";
    gProgressScreen.keysUp = {kProgressSaveKey};
    saves->Update();
    gProgressScreen.keysUp.clear();
    saves->Update();
    saves->Update();
    EXPECT_TRUE(SaveExists());
    EXPECT_EQ(CountOf(Logged(3), "Progress saved"), 1u) << "held afterwards saves nothing more";
    gProgressScreen.keysUp = {kProgressResetKey};
    saves->Update();
    EXPECT_FALSE(SaveExists());
}

TEST_F(ProgressTest, StartLoadsAndASecondSaveManagerGoes)
{
    std::vector<Ref<GameObject>> chain = NewChain("Rod", 2);
    WriteSave(12, 13, LevelsOf({1}), NewTable(), LevelsOf({1}), 2);
    Ref<GameObject> hud = NewGameObject("HUD");
    Ref<Game::LevelManager> level = hud->AddComponent<Game::LevelManager>();
    // Its operations are called directly; the engine's start would want a whole level.
    level->set_enabled(false);
    NewProgress();
    Ref<PersistentSaveManager> saves = NewSaves({chain[0]}, {Ref<GameObject>()});
    EXPECT_EQ(saves->hud.Get(), level.Get());
    saves->Start();
    EXPECT_EQ(saves->firstCounter, 12);
    EXPECT_EQ(Text((*saves->itemSlots)[0]->get_name()), "Rod2");
    Ref<PersistentSaveManager> second = NewSaves({chain[0]}, {Ref<GameObject>()});
    EndFrame();
    EXPECT_TRUE(second == nullptr);
    EXPECT_TRUE(saves != nullptr);
    EXPECT_EQ(Ref<PersistentSaveManager>(PersistentSaveManager::instance).Get(), saves.Get());
}

TEST_F(ProgressTest, ApplySavedProgressTable)
{
    const struct
    {
        const char* name;
        int32_t nodes;
        std::vector<int32_t> stages;
        std::vector<int32_t> indexes;
    } rows[] = {
        {"as many stages as nodes", 3, {2, 1, 3}, {2, 1, 3}},
        {"a save from a smaller map", 3, {2}, {2, 5, 5}},
        {"extra stages are ignored", 1, {4, 6}, {4}},
    };
    for (const auto& row : rows)
    {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({}, {});
        Ref<LevelSelectManager> map = NewMap(3, row.nodes);
        saves->levelSelectObject = map->get_gameObject();
        for (int32_t j = 0; j < row.nodes; ++j)
            (*map->stageNodes)[j]->entryIndex = 5;
        progress->progressTable = NewTable();
        (*progress->progressTable)(0, 1) = 1;
        (*progress->progressTable)(1, 0) = 1;
        (*progress->progressTable)(1, 2) = 7;
        (*progress->progressTable)(2, 1) = 1;
        progress->stageProgress = Levels::New(int32_t(row.stages.size()));
        for (size_t j = 0; j < row.stages.size(); ++j)
            (*progress->stageProgress)[int32_t(j)] = row.stages[j];
        progress->mapCounter = 17;
        saves->ApplySavedProgress();
        Ref<LevelEntry> second = (*map->entryList)[1];
        EXPECT_TRUE(second->entryFlag) << row.name;
        EXPECT_FALSE(second->get_gameObject()->get_activeSelf()) << row.name;
        EXPECT_EQ(second->entryValue, 7) << row.name;
        EXPECT_TRUE((*map->entryList)[0]->get_gameObject()->get_activeSelf()) << row.name;
        EXPECT_FALSE((*map->entryList)[0]->entryFlag) << row.name;
        EXPECT_EQ(map->savedCounter, 17) << row.name;
        std::vector<int32_t> indexes;
        for (int32_t j = 0; j < row.nodes; ++j)
            indexes.push_back((*map->stageNodes)[j]->entryIndex);
        EXPECT_EQ(indexes, row.indexes) << row.name;
    }
    EXPECT_TRUE(Errors().empty());
}
} // namespace GameTests
