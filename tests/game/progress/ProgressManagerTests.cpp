// The progress manager and the persistent save manager in this process: the display set-up,
// the scene state table and requests, the progress they save, load and forget through the save
// kit, the keys, and the loaded progress shown on the map.
#include "flow/HubTestWorld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/components/Camera.h"
#include "api/scenes/SceneManager.h"
#include "game/level/LoadingScreen.h"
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
#include "ui/core/Image.h"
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

// The four replacement engine calls below read and write this one shared state. The fixture swaps
// in a fresh copy before a test and clears `active` afterwards, so tests outside the fixture fall
// through to the engine's own calls.
struct ProgressScreen
{
    // Only the progress tests see this screen and keys; every other test the engine's.
    bool active = false;
    // The default suits tests that do not care about the display; 640 would give the camera a half
    // height of 320.
    int32_t height = 640;
    // One entry per call, in call order: width, height, fullscreen as 0 or 1, refresh rate.
    std::vector<std::vector<int32_t>> resolutions;
    // A key listed here reads as released on every query until the test clears the list. A test
    // that wants a one-frame release has to empty it itself before the next Update.
    std::vector<int32_t> keysUp;
    // The unloads of unused assets started, each an operation the flow world answers for.
    std::vector<Ref<TolvaEngine::AsyncOperation>> unloads;
    // Makes the unload call return null, which leaves state 3 of the scene table without an
    // operation to wait for.
    bool unloadGivesNone = false;
};
ProgressScreen gProgressScreen;

// These names serve twice, to find the engine's own function and to register the replacement, so
// they must match the bound signature exactly. The pointer types below must agree with the
// parameter lists spelled out here, because the casts check nothing.
constexpr const char* kProgressResolutionCall = "TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)";
constexpr const char* kProgressHeightCall = "TolvaEngine.Screen::get_height()";
constexpr const char* kProgressKeyUpCall = "TolvaEngine.Input::GetKeyUpInt(System.Int32)";
constexpr const char* kProgressUnloadCall = "TolvaEngine.Resources::UnloadUnusedAssets()";
using ProgressResolutionFn = void (*)(int32_t, int32_t, bool, int32_t);
using ProgressHeightFn = int32_t (*)();
using ProgressKeyUpFn = bool (*)(int32_t);
using ProgressUnloadFn = System::Object* (*)();
// The functions found under these names before the replacements went in. They stay null if the
// lookup gives nothing, so the replacements test them before forwarding.
ProgressResolutionFn gEngineResolution = nullptr;
ProgressHeightFn gEngineHeight = nullptr;
ProgressKeyUpFn gEngineKeyUp = nullptr;
ProgressUnloadFn gEngineUnload = nullptr;

// Records the request instead of changing a display while a progress test runs; otherwise it
// forwards, or does nothing when there is no earlier function.
void ProgressSetResolution(int32_t width, int32_t height, bool fullscreen, int32_t rate)
{
    if (gProgressScreen.active)
        gProgressScreen.resolutions.push_back({width, height, fullscreen ? 1 : 0, rate});
    else if (gEngineResolution != nullptr)
        gEngineResolution(width, height, fullscreen, rate);
}
// Gives 0 when no progress test is running and no earlier function was found.
int32_t ProgressScreenHeight()
{
    if (gProgressScreen.active)
        return gProgressScreen.height;
    return gEngineHeight != nullptr ? gEngineHeight() : 0;
}
// Looks the key up in the test's list, so several keys can be released in the same frame.
bool ProgressKeyUp(int32_t key)
{
    if (gProgressScreen.active)
        return std::find(gProgressScreen.keysUp.begin(), gProgressScreen.keysUp.end(), key) != gProgressScreen.keysUp.end();
    return gEngineKeyUp != nullptr && gEngineKeyUp(key);
}

// An unload is a load of "UnusedAssets" in the flow world: done once a test finishes it.
System::Object* ProgressUnloadUnused()
{
    if (!gProgressScreen.active)
        return gEngineUnload != nullptr ? gEngineUnload() : nullptr;
    // Returning before the load is made keeps both the scene-load records and `unloads` unchanged,
    // so a test can count on no operation existing.
    if (gProgressScreen.unloadGivesNone)
        return nullptr;
    // Going through LoadSceneAsync gives the unload its own record in SceneLoads(), after that of
    // any load already started. Tests finish the unload through that record, so its position there
    // matters.
    Ref<TolvaEngine::AsyncOperation> unload = TolvaEngine::SceneManagement::SceneManager::LoadSceneAsync(Str("UnusedAssets"));
    // Kept so that tests can count the unloads started; a step that began a new one each frame
    // would show up as a larger size.
    gProgressScreen.unloads.push_back(unload);
    return unload.Object();
}

// The lookups have to come before the registrations. In the other order a lookup could return the
// replacement itself, and forwarding from it would then call itself without end.
const EngineTests::TestNatives gProgressNatives([] {
    gEngineResolution = reinterpret_cast<ProgressResolutionFn>(RuntimeResolveInternalCall(kProgressResolutionCall));
    gEngineHeight = reinterpret_cast<ProgressHeightFn>(RuntimeResolveInternalCall(kProgressHeightCall));
    gEngineKeyUp = reinterpret_cast<ProgressKeyUpFn>(RuntimeResolveInternalCall(kProgressKeyUpCall));
    gEngineUnload = reinterpret_cast<ProgressUnloadFn>(RuntimeResolveInternalCall(kProgressUnloadCall));
    ScriptingRegisterInternalCall(kProgressResolutionCall, reinterpret_cast<void*>(&ProgressSetResolution));
    ScriptingRegisterInternalCall(kProgressHeightCall, reinterpret_cast<void*>(&ProgressScreenHeight));
    ScriptingRegisterInternalCall(kProgressKeyUpCall, reinterpret_cast<void*>(&ProgressKeyUp));
    ScriptingRegisterInternalCall(kProgressUnloadCall, reinterpret_cast<void*>(&ProgressUnloadUnused));
});

// The key test expects releasing this key to save and releasing the next one to delete the save
// file.
constexpr int32_t kProgressSaveKey = 104;
constexpr int32_t kProgressResetKey = 106;
// The tags of a whole save, the same six that WriteSave writes. An entry added to the format has
// to be added in both places, or the first-save test will not look for it.
const char* const kProgressTags[] = {"first", "second", "items", "table", "stages", "map"};

// Builds an entry path such as "progress.sav?tag=items". The entries share one file, so calls that
// use the plain "progress.sav" concern the whole save at once.
Ref<System::String> ProgressId(const char* tag) { return Str((std::string("progress.sav?tag=") + tag).c_str()); }

// Copies the values into a new managed array of exactly that length; an empty list gives an array
// of length 0, not null.
Ref<Levels> LevelsOf(std::initializer_list<int32_t> values)
{
    Ref<Levels> levels = Levels::New(int32_t(values.size()));
    int32_t i = 0;
    for (int32_t value : values)
        (*levels)[i++] = value;
    return levels;
}

// Null and an empty array both come out as an empty vector. A test that must tell them apart
// compares Get() with nullptr instead.
std::vector<int32_t> Values(const Ref<Levels>& levels)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; levels != nullptr && i < levels->Length(); ++i)
        values.push_back((*levels)[i]);
    return values;
}

// Counts whole-line matches only, so a longer message that merely contains the text does not add
// to the count.
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) { return size_t(std::count(lines.begin(), lines.end(), line)); }

// Builds the managers, item chains, map and saves the tests need on top of the hub world. The
// helpers return woken objects but leave Start and Update to the test, which therefore decides
// exactly which steps run and in what order.
class ProgressTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // Replacing the whole struct drops resolutions, released keys and unloads left by an
        // earlier test before `active` routes the engine calls here.
        gProgressScreen = ProgressScreen();
        gProgressScreen.active = true;
        // The managers keep their single instance in a static. One left from an earlier test would
        // make the next manager count itself as the second and destroy its own object.
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        // Switched off before the base tear-down, so whatever that runs reaches the engine's own
        // calls again.
        gProgressScreen.active = false;
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        HubTest::TearDown();
    }

    // A woken progress manager on an object with a camera; Start not run.
    Ref<GameProgressManager> NewProgress()
    {
        // Both components are added while the object is inactive, so the manager wakes on
        // SetActive with the camera already beside it.
        Ref<GameObject> go = NewInactive("GameProgress", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::Camera>();
        Ref<GameProgressManager> progress = go->AddComponent<GameProgressManager>();
        go->SetActive(true);
        return progress;
    }

    // A chain of items "<prefix>1" .. "<prefix><levels>", each the next one's lower level.
    std::vector<Ref<GameObject>> NewChain(const std::string& prefix, int32_t levels)
    {
        // With prefix "Sword" and 3 levels this gives Sword1 -> Sword2 -> Sword3, with `level` set
        // to 1, 2 and 3. The last item's `nextLevelItem` is left unset, which ends the chain.
        std::vector<Ref<GameObject>> chain;
        for (int32_t level = 1; level <= levels; ++level)
        {
            Ref<GameObject> item = NewGameObject((prefix + std::to_string(level)).c_str());
            item->AddComponent<UpgradeItem>()->level = level;
            // The link can only be made from the previous item, since the next one does not exist
            // yet when an item is created.
            if (!chain.empty())
                chain.back()->GetComponent<UpgradeItem>()->nextLevelItem = item;
            chain.push_back(item);
        }
        return chain;
    }

    // A woken save manager with one slot per base item, the slots holding the given items.
    Ref<PersistentSaveManager> NewSaves(const std::vector<Ref<GameObject>>& bases, const std::vector<Ref<GameObject>>& held)
    {
        // The arrays are filled before the object is activated, so the manager wakes with its
        // slots in place. A null Ref in `held` stands for an empty slot. The two lists set their
        // array lengths separately, so a test should pass equal sizes to get one base per slot.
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
        // The audio source is added first so that the map's field can be pointed at it below.
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<LevelSelectManager> map = go->AddComponent<LevelSelectManager>();
        map->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        map->entryList = LevelSelectManager::Entries::New(entries);
        // Entries and nodes start with their default values and on active objects; tests change
        // the ones they care about afterwards.
        for (int32_t i = 0; i < entries; ++i)
            (*map->entryList)[i] = NewGameObject(("Entry" + std::to_string(i)).c_str())->AddComponent<LevelEntry>();
        map->stageNodes = LevelSelectManager::Nodes::New(nodes);
        for (int32_t j = 0; j < nodes; ++j)
            (*map->stageNodes)[j] = NewGameObject(("Node" + std::to_string(j)).c_str())->AddComponent<StageNode>();
        map->saveNotice = NewGameObject("SaveNotice");
        GiveAnimator(map->saveNotice);
        // Starting hidden lets a test tell that a save request has shown the notice.
        map->saveNotice->SetActive(false);
        map->saveNoticeText = NewRectTransform("SaveNoticeText")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
        return map;
    }

    // The six entries of a whole save.
    static void WriteSave(int32_t first, int32_t second, Ref<Levels> items, Ref<Table> table, Ref<Levels> stages, int32_t map)
    {
        // Writes straight through the save kit rather than through SaveProgress, so the load tests
        // do not depend on the saving code being right.
        savekit::SaveKit::Save(first, ProgressId("first"));
        savekit::SaveKit::Save(second, ProgressId("second"));
        savekit::SaveKit::Save(items, ProgressId("items"));
        savekit::SaveKit::Save(table, ProgressId("table"));
        // Passing null leaves the "stages" entry out altogether, which is a different save from
        // one with an empty stage list.
        if (stages != nullptr)
            savekit::SaveKit::Save(stages, ProgressId("stages"));
        savekit::SaveKit::Save(map, ProgressId("map"));
    }
    // A started manager in the given state, with the two snapshots, a progress image filled to
    // the fill and (unless `withScreen` is false) the scene's loading screen.
    Ref<GameProgressManager> NewLoadingProgress(int32_t state, float fill, bool withScreen = true)
    {
        Ref<GameProgressManager> progress = NewProgress();
        // Start has to run before the state is set, because a started manager is expected in state
        // 0 and these tests begin further along the table.
        progress->Start();
        progress->sceneState = state;
        progress->activationSnapshot = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        progress->loadedSnapshot = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        Ref<GameObject> imageObject = NewRectTransform("ProgressImage")->get_gameObject();
        // The image needs a canvas renderer; the check avoids adding a second one if the rect
        // transform helper already supplied it.
        if (imageObject->GetComponent<TolvaEngine::CanvasRenderer>() == nullptr)
            imageObject->AddComponent<TolvaEngine::CanvasRenderer>();
        progress->progressImage = imageObject->AddComponent<TolvaEngine::UI::Image>();
        progress->progressImage->set_fillAmount(fill);
        if (withScreen)
        {
            // The name matters: the manager finds the loading screen by it. The object stays
            // inactive until the animator is on it, so the screen wakes with its animator present.
            Ref<GameObject> screen = NewInactive("LoadingScreen", 0, Vector3(0, 0, 0));
            GiveAnimator(screen);
            screen->AddComponent<Game::LoadingScreen>();
            screen->SetActive(true);
        }
        return progress;
    }
    // The scene load the table follows: SceneLoads().back() is its record.
    static Ref<TolvaEngine::AsyncOperation> NewLoad() { return TolvaEngine::SceneManagement::SceneManager::LoadSceneAsync(Str("Level1")); }

    // Ten rows of three zeros, one row per map entry. The columns hold the entry's flag, whether
    // its object is active, and its value, so {1, 1, 7} is a flagged, active entry with value 7.
    static Ref<Table> NewTable() { return Table::New({10, 3}); }
    // Asks for the file without a tag, so it tells whether any save is there, not whether a given
    // entry is.
    static bool SaveExists() { return savekit::SaveKit::Exists(Str("progress.sav")); }
};
} // namespace

// The camera size is half the screen height in whole numbers: 1135 gives 567, not 567.5, and 1136
// gives 568. The requested resolution stays 960 by 640, windowed, whatever the height.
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
        // The instance is not cleared between rows, so later managers are second ones whose
        // objects go at the end of the frame. They are used here before any EndFrame, while their
        // components can still be reached.
        Ref<GameProgressManager> progress = NewProgress();
        progress->Start();
        EXPECT_FLOAT_EQ(progress->GetComponent<TolvaEngine::Camera>()->get_orthographicSize(), row.size) << row.height;
        EXPECT_EQ(gProgressScreen.resolutions, (std::vector<std::vector<int32_t>>{{960, 640, 0, 0}})) << row.height;
        EXPECT_EQ(TargetFrameRate(), 60);
        EXPECT_EQ(Text(progress->requestedScene), "Title");
        EXPECT_EQ(progress->sceneState, 0);
    }
}

// The first Update takes state 0 to 1. State 1 has no way on by itself, so more frames leave it
// there and no scene becomes current.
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
    // With the steps dropped by OnDestroy, a late Update must return quietly rather than fail on
    // the missing table.
    progress->Update();
}

// A request is ignored only when it names the current scene. With "Map" current, asking for "Map"
// leaves "Title" requested, while "Level1" replaces it; with no current scene any name in the
// table is taken.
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
        // Reset for each row, since an accepted request in one row would otherwise hide an ignored
        // one in the next.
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
    // Destruction takes effect at the end of the frame, so the checks on the second manager only
    // hold after this.
    EndFrame();
    // Get() compares the raw pointers, whereas the `== nullptr` checks below use the engine's
    // equality, under which a destroyed object counts as null.
    EXPECT_EQ(Ref<GameProgressManager>(GameProgressManager::instance).Get(), first.Get());
    EXPECT_TRUE(first != nullptr);
    EXPECT_TRUE(second == nullptr) << "destroyed with its object";
    EXPECT_EQ(CountOf(Logged(3), "Progress manager ready"), 1u);
}

// A saved level is the number of steps to take along `nextLevelItem` from the slot's base item: 2
// goes Sword1, Sword2, Sword3. Level 0 depends on what the slot holds: the starter item stays,
// another item is removed, and an empty slot gets the base item.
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
    TraceEachCase(rows, [&](const auto& row) {
        // Each row needs managers of its own; with the old instances in place the new ones would
        // destroy themselves.
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        std::vector<Ref<GameObject>> chain = NewChain("Sword", 3);
        Ref<GameObject> held;
        // Anything but the starter item means Sword2 here, the second item of the row's own chain,
        // so the names in the table have to keep to these two.
        if (row.held != nullptr)
            held = std::string(row.held) == "StarterItem" ? NewGameObject("StarterItem") : chain[1];
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({chain[0]}, {held});
        WriteSave(5, 6, LevelsOf({row.level}), NewTable(), LevelsOf({2}), 9);
        progress->LoadProgress();
        // Read again from the manager after the load, because loading replaces the reference in
        // the slot array rather than changing the held item.
        Ref<GameObject> slot = (*saves->itemSlots)[0];
        if (row.loaded == nullptr)
        {
            EXPECT_TRUE(slot == nullptr);
        }
        else
        {
            ASSERT_TRUE(slot != nullptr);
            EXPECT_EQ(Text(slot->get_name()), row.loaded);
        }
        EXPECT_EQ(saves->firstCounter, 5);
        EXPECT_EQ(saves->secondCounter, 6);
        EXPECT_EQ(progress->mapCounter, 9);
        EXPECT_EQ(Values(progress->stageProgress), (std::vector<int32_t>{2}));
    });
}

// A slot is saved as its item's level less one: Bow1 gives 0 and Bow4 gives 3. An empty slot also
// gives 0, so the file alone cannot tell it from a first-level item; on loading, the slot's
// content at that time decides.
TEST_F(ProgressTest, SavingWritesEachSlotsUpgradesTable)
{
    std::vector<Ref<GameObject>> chain = NewChain("Bow", 4);
    Ref<GameProgressManager> progress = NewProgress();
    NewSaves({chain[0], chain[0], chain[0]}, {chain[0], Ref<GameObject>(), chain[3]});
    // A save needs a map to read, even though this test looks only at the items; without one
    // nothing would be written.
    NewMap(2, 1);
    progress->SaveProgress();
    const std::vector<int32_t> expected{0, 0, 3};
    EXPECT_EQ(Values(progress->itemLevels), expected) << "levels 1, empty and 4";
    // The array in memory and the one in the file are compared separately, so a save that updated
    // only one of them would fail.
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("items"))), expected);
    EXPECT_EQ(CountOf(Logged(3), "Progress saved"), 1u);
}

// Nothing has been loaded or saved before, so the manager has no lists or table in memory and has
// to size them from the slots, entries and nodes it finds.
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
    // Entry 0 is untouched and active, giving {0, 1, 0}. Entry 1 has its flag and value set,
    // giving {1, 1, 7}. Entry 2 was made inactive, giving {0, 0, 0}.
    const int32_t rows[3][3] = {{0, 1, 0}, {1, 1, 7}, {0, 0, 0}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ((*table)(i, c), rows[i][c]) << i << "," << c;
    EXPECT_TRUE(map->saveNotice->get_activeSelf());
    EXPECT_EQ(Text(map->saveNoticeText->get_text()), "Saving...");
}

// A list of length 0 must be treated like a missing one: two slots give two item levels, not none.
// The stage list grows in the same way, from one value to the map's three nodes.
TEST_F(ProgressTest, EmptyListsFromTheSceneDataCountAsAFreshInstall)
{
    Ref<GameProgressManager> progress = NewProgress();
    // Scene data gives serialized lists as empty ones, never as none.
    progress->itemLevels = Levels::New(0);
    // This 3 must not reach the file. The nodes stand at 0 and their values win over what the
    // manager holds for the same positions.
    progress->stageProgress = LevelsOf({3});
    NewSaves({NewChain("Whip", 2)[0], NewChain("Net", 1)[0]}, {Ref<GameObject>(), Ref<GameObject>()});
    NewMap(1, 3);
    progress->SaveProgress();
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("items"))), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("stages"))), (std::vector<int32_t>{0, 0, 0})) << "the nodes' entries";
    EXPECT_TRUE(Errors().empty());
}

// Runs the whole round trip: load, show on the map, clear an entry, save, load again. For {2} on
// two nodes, the first node becomes 2 and then 3 while the second stays at 0, so {3, 0} is saved.
// For {2, 1, 4} the nodes cover the first two values and the 4 is carried over.
TEST_F(ProgressTest, AStageClearedSinceTheLoadIsSavedAndLoadedBack)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> loaded;   // the save's stage entries before
        int32_t nodes;
        std::vector<int32_t> saved;    // after the map's first node clears one more entry
    } rows[] = {
        {"as many entries as nodes", {2, 1}, 2, {3, 1}},
        {"a save from a smaller map gains the new node", {2}, 2, {3, 0}},
        {"entries past the map's nodes are kept", {2, 1, 4}, 2, {3, 1, 4}},
    };
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({}, {});
        Ref<LevelSelectManager> map = NewMap(1, row.nodes);
        // ApplySavedProgress takes the map from this field; having the object in the scene is not
        // enough for it.
        saves->levelSelectObject = map->get_gameObject();
        Ref<Levels> loaded = Levels::New(int32_t(row.loaded.size()));
        for (size_t j = 0; j < row.loaded.size(); ++j)
            (*loaded)[int32_t(j)] = row.loaded[j];
        WriteSave(0, 0, Levels::New(0), NewTable(), loaded, 0);
        progress->LoadProgress();
        // Must come between the load and the change. The save takes its values from the nodes, so
        // without this step the first node would count up from 0 instead of from the loaded 2.
        saves->ApplySavedProgress();
        (*map->stageNodes)[0]->entryIndex += 1;
        progress->SaveProgress();
        EXPECT_EQ(Values(savekit::SaveKit::LoadArray<int32_t>(ProgressId("stages"))), row.saved);
        // Cleared so that the comparison below can only pass with values read back from the file.
        progress->stageProgress = nullptr;
        progress->LoadProgress();
        EXPECT_EQ(Values(progress->stageProgress), row.saved);
        EXPECT_TRUE(Errors().empty());
        savekit::SaveKit::Delete(Str("progress.sav"));
    });
}

// The notice changes between 1.48 and 1.52 seconds after the save: up to then it still reads
// "Saving..." and its animator has been given no state. After that the state, the text and one
// sound at half volume follow together.
TEST_F(ProgressTest, TheSaveNoticeCompletesAfterItsPause)
{
    NewProgress();
    NewSaves({NewChain("Lance", 1)[0]}, {Ref<GameObject>()});
    Ref<LevelSelectManager> map = NewMap(1, 1);
    map->saveCompleteSound = cilnat::NewObject<TolvaEngine::AudioClip>();
    Ref<TolvaEngine::Animator> notice = map->saveNotice->GetComponent<TolvaEngine::Animator>();
    // Taken before the save so that sounds from the set-up are not counted as the completion
    // sound.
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

// A missing file is not an error: loading leaves counters, slots and lists as they were and still
// logs "Progress loaded" once. Resetting with no file is quiet as well.
TEST_F(ProgressTest, WithoutAFileLoadLogsAndResetDoNothing)
{
    Ref<GameProgressManager> progress = NewProgress();
    Ref<PersistentSaveManager> saves = NewSaves({NewChain("Gun", 1)[0]}, {Ref<GameObject>()});
    saves->firstCounter = 8;
    progress->LoadProgress();
    EXPECT_EQ(saves->firstCounter, 8);
    EXPECT_TRUE((*saves->itemSlots)[0] == nullptr);
    // Checked with Get(), because an empty array would also be wrong here: the lists must stay
    // unset.
    EXPECT_EQ(progress->itemLevels.Get(), nullptr);
    EXPECT_EQ(progress->stageProgress.Get(), nullptr);
    EXPECT_EQ(CountOf(Logged(3), "Progress loaded"), 1u);
    progress->ResetProgress();
    EXPECT_FALSE(SaveExists());
    EXPECT_TRUE(Errors().empty());

    // A save without stage entries, to show that a reset removes the file even when an entry is
    // absent.
    WriteSave(1, 2, LevelsOf({0}), NewTable(), nullptr, 3);
    ASSERT_TRUE(SaveExists());
    progress->ResetProgress();
    EXPECT_FALSE(SaveExists());
}

// The load has to read and check the whole save before it applies anything. The counters in these
// files are readable, yet `firstCounter` must stay 21 and not become 1, because one other entry is
// damaged.
TEST_F(ProgressTest, ALoadWithADamagedEntryChangesNothing)
{
    const struct
    {
        const char* name;
        // Runs after a whole save has been written and spoils a single entry, so the rest of the
        // file stays readable.
        void (*damage)();
    } rows[] = {
        {"items of another type", [] { savekit::SaveKit::Save(Str("not levels"), ProgressId("items")); }},
        {"table missing", [] { savekit::SaveKit::Delete(ProgressId("table")); }},
        {"table of the wrong shape", [] { savekit::SaveKit::Save(Table::New({2, 3}), ProgressId("table")); }},
    };
    TraceEachCase(rows, [&](const auto& row) {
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
        EXPECT_EQ(saves->firstCounter, 21);
        EXPECT_EQ(saves->secondCounter, 0);
        EXPECT_EQ(progress->mapCounter, 22);
        EXPECT_EQ(progress->stageProgress.Get(), nullptr);
        EXPECT_TRUE((*saves->itemSlots)[0] == nullptr);
        // More than one new error is allowed; only the last one has to be the manager's own
        // message.
        ASSERT_GT(Errors().size(), errorsBefore);
        // Finding the text at position 0 makes this a "starts with" check. The reason after the
        // colon differs from row to row and is not compared.
        EXPECT_EQ(Errors().back().rfind("The saved map progress could not be read; the progress in memory is kept: ", 0), 0u);
        savekit::SaveKit::Delete(Str("progress.sav"));
    });
}

// Not even `mapCounter` changes, although it lives on the progress manager itself: a load applies
// everything or nothing. Unlike the case with no file, "Progress loaded" is not logged and an
// error gives the reason.
TEST_F(ProgressTest, ALoadWithoutASaveManagerReadsNothingAndSaysWhy)
{
    Ref<GameProgressManager> progress = NewProgress();
    progress->mapCounter = 22;
    WriteSave(1, 2, LevelsOf({1}), NewTable(), LevelsOf({4}), 3);
    progress->LoadProgress();
    EXPECT_EQ(progress->mapCounter, 22);
    EXPECT_EQ(progress->stageProgress.Get(), nullptr);
    EXPECT_EQ(CountOf(Logged(3), "Progress loaded"), 0u);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "The saved map progress could not be read; the progress in memory is kept: "
                               "no persistent save manager holds the counters and item slots");
    EXPECT_TRUE(SaveExists()) << "the save stays for a later load";
}

// A save that cannot take the map as it is writes nothing, keeps the earlier save and says why:
// no map to read, or more entries than the table has rows.
TEST_F(ProgressTest, ASaveThatCannotReadTheMapWritesNothingAndSaysWhy)
{
    // The table has ten rows, so eleven entries are one too many. Both rows start from a good save
    // whose first counter is 1, while memory holds 9; reading back 1 shows that nothing was
    // written before the failure.
    const struct
    {
        const char* name;
        int32_t entries;  // -1: no map at all
        const char* why;
    } rows[] = {
        {"no map", -1, "no level-select manager or item slots were found"},
        {"eleven entries", 11, "the map has more entries than the progress table holds"},
    };
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({NewChain("Rod", 1)[0]}, {Ref<GameObject>()});
        saves->firstCounter = 9;
        WriteSave(1, 2, LevelsOf({0}), NewTable(), LevelsOf({4}), 3);
        Ref<LevelSelectManager> map = row.entries >= 0 ? NewMap(row.entries, 1) : Ref<LevelSelectManager>();
        const size_t errorsBefore = Errors().size();
        progress->SaveProgress();
        EXPECT_EQ(savekit::SaveKit::Load<int32_t>(ProgressId("first")), 1) << "the earlier save stays";
        EXPECT_EQ(CountOf(Logged(3), "Progress saved"), 0u);
        ASSERT_EQ(Errors().size(), errorsBefore + 1);
        EXPECT_EQ(Errors().back(), std::string("The map progress could not be saved; the earlier save is kept: ") + row.why);
        if (map != nullptr)
        {
            EXPECT_TRUE(map->saveNotice->get_activeSelf()) << "the notice shows before the map is read";
            // Destroyed at once rather than at the end of the frame, so a row added after this one
            // cannot find this map.
            TolvaEngine::Object::DestroyImmediate(map->get_gameObject());
        }
        savekit::SaveKit::Delete(Str("progress.sav"));
    });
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
    // The list is emptied before the next frames because the replacement call reports a listed key
    // on every query. Left in place, it would make both following Updates save again.
    gProgressScreen.keysUp.clear();
    saves->Update();
    saves->Update();
    EXPECT_TRUE(SaveExists());
    EXPECT_EQ(CountOf(Logged(3), "Progress saved"), 1u) << "held afterwards saves nothing more";
    gProgressScreen.keysUp = {kProgressResetKey};
    saves->Update();
    EXPECT_FALSE(SaveExists());
}

// Waking finds the level manager on the HUD object, before Start has run; Start then loads the
// progress. Level 1 in an empty slot is one step from Rod1, hence Rod2.
TEST_F(ProgressTest, StartLoadsAndASecondSaveManagerGoes)
{
    std::vector<Ref<GameObject>> chain = NewChain("Rod", 2);
    // The file has to exist before the save manager starts, since that is when it is read.
    WriteSave(12, 13, LevelsOf({1}), NewTable(), LevelsOf({1}), 2);
    Ref<GameObject> hud = NewGameObject("HUD");
    Ref<Game::LevelManager> level = hud->AddComponent<Game::LevelManager>();
    // Its operations are called directly; the engine's start would want a whole level.
    level->set_enabled(false);
    // Needed first, because the load that the save manager's Start brings about is the progress
    // manager's work.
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

// Stage values go to nodes by position, for as many as both sides have. With {2} on three nodes
// the others keep their value, and with {4, 6} on one node the 6 has nowhere to go.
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
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewProgress();
        Ref<PersistentSaveManager> saves = NewSaves({}, {});
        Ref<LevelSelectManager> map = NewMap(3, row.nodes);
        saves->levelSelectObject = map->get_gameObject();
        // A starting value that no row saves, so a node still at 5 afterwards is one that was not
        // written.
        for (int32_t j = 0; j < row.nodes; ++j)
            (*map->stageNodes)[j]->entryIndex = 5;
        // Row 1 becomes {1, 0, 7}: flagged, inactive, value 7. Rows 0 and 2 become {0, 1, 0},
        // active with no flag. Mixing the columns up would therefore show in entry 1.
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
        EXPECT_TRUE(second->entryFlag);
        EXPECT_FALSE(second->get_gameObject()->get_activeSelf());
        EXPECT_EQ(second->entryValue, 7);
        EXPECT_TRUE((*map->entryList)[0]->get_gameObject()->get_activeSelf());
        EXPECT_FALSE((*map->entryList)[0]->entryFlag);
        EXPECT_EQ(map->savedCounter, 17);
        std::vector<int32_t> indexes;
        for (int32_t j = 0; j < row.nodes; ++j)
            indexes.push_back((*map->stageNodes)[j]->entryIndex);
        EXPECT_EQ(indexes, row.indexes);
    });
    EXPECT_TRUE(Errors().empty());
}

// Without the map or the loaded progress there is nothing to copy: it says so and the map
// keeps what it shows.
TEST_F(ProgressTest, ApplyingWithoutTheMapOrTheProgressSaysWhyAndChangesNothing)
{
    // The map object exists in both rows so that it can be checked for changes. "No map" means
    // only that `levelSelectObject` is left unset.
    const struct
    {
        const char* name;
        bool withMap, withProgress;
    } rows[] = {{"no map", false, true}, {"no progress manager", true, false}};
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        if (row.withProgress)
        {
            Ref<GameProgressManager> progress = NewProgress();
            // The values differ from the map's own 3 and 0, so a partial copy would be seen.
            progress->mapCounter = 17;
            progress->stageProgress = LevelsOf({4});
        }
        Ref<PersistentSaveManager> saves = NewSaves({}, {});
        Ref<LevelSelectManager> map = NewMap(1, 1);
        map->savedCounter = 3;
        if (row.withMap)
            saves->levelSelectObject = map->get_gameObject();
        const size_t errorsBefore = Errors().size();
        saves->ApplySavedProgress();
        ASSERT_EQ(Errors().size(), errorsBefore + 1);
        EXPECT_EQ(Errors().back(), "The saved progress cannot be shown: no level-select manager or progress manager");
        EXPECT_EQ(map->savedCounter, 3);
        EXPECT_EQ((*map->stageNodes)[0]->entryIndex, 0);
        // Removed before the next row builds its own object under the same name.
        TolvaEngine::Object::DestroyImmediate(map->get_gameObject());
    });
}

// Nothing in the game puts a load in place and moves the table to state 2: these drive the
// table there directly, as a step that starts a load would.
TEST_F(ProgressTest, TrackingALoadTable)
{
    // State 2 splits on a reported progress of 0.89. Below it, a negative delay counts up one per
    // frame; at 0 the first frame shows the screen and fills the bar to 1, and later frames leave
    // it alone. From 0.89 on, the bar takes the progress value unless it is already full. While
    // activation is allowed the activation snapshot is entered, and a finished load moves on to
    // state 3 without touching the bar.
    const struct
    {
        const char* name;
        float progress;         // what the load reports
        bool allowed;           // its scene activation
        bool finished;          // done once finished and allowed
        int32_t delayFrames;    // progressDelayFrames before the frame
        bool firstFrame;        // firstProgressFrame before the frame
        float fill;             // the progress image's fill before the frame
        int32_t state;          // after the frame
        int32_t delayAfter;
        bool firstAfter;
        float fillAfter;
        size_t shown;           // "Loading screen shown" lines
        bool activation;        // the activation snapshot entered
    } rows[] = {
        {"reading: the delay counts up first", 0.5f, false, false, -2, true, 0.25f, 2, -1, true, 0.25f, 0, false},
        {"reading: the first frame shows the screen and fills the bar", 0.5f, false, false, 0, true, 0.25f, 2, 0, false, 1.0f, 1, false},
        {"reading: later frames change nothing", 0.5f, false, false, 0, false, 0.25f, 2, 0, false, 0.25f, 0, false},
        {"read: the bar follows the progress", 0.95f, false, false, -3, true, 0.25f, 2, -3, true, 0.95f, 0, false},
        {"read: a full bar stays full", 0.95f, false, false, 0, false, 1.0f, 2, 0, false, 1.0f, 0, false},
        {"read at exactly 0.89: the bar follows", 0.89f, false, false, 0, true, 0.5f, 2, 0, true, 0.89f, 0, false},
        {"allowed to activate: the activation mix each frame", 0.95f, true, false, 0, false, 1.0f, 2, 0, false, 1.0f, 0, true},
        {"done: on to the unload", 0.95f, true, true, -1, true, 0.25f, 3, -1, true, 0.25f, 0, true},
        {"done while held: never, the load waits for activation", 0.95f, false, true, 0, false, 1.0f, 2, 0, false, 1.0f, 0, false},
    };
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewLoadingProgress(2, row.fill);
        // The load must be started before its record is set below, as back() is the most recently
        // started operation.
        progress->loadOperation = NewLoad();
        SceneLoads().back().progress = row.progress;
        SceneLoads().back().allowed = row.allowed;
        SceneLoads().back().finished = row.finished;
        progress->progressDelayFrames = row.delayFrames;
        progress->firstProgressFrame = row.firstFrame;
        // Cleared after the set-up so that only the transitions of the one Update under test are
        // compared.
        SnapshotTransitions().clear();
        // The log keeps growing over the rows, so the check uses the difference.
        const size_t shownBefore = CountOf(Logged(3), "Loading screen shown");
        progress->Update();
        EXPECT_EQ(progress->sceneState, row.state);
        EXPECT_EQ(progress->progressDelayFrames, row.delayAfter);
        EXPECT_EQ(progress->firstProgressFrame, row.firstAfter);
        EXPECT_FLOAT_EQ(progress->progressImage->get_fillAmount(), row.fillAfter);
        EXPECT_EQ(CountOf(Logged(3), "Loading screen shown") - shownBefore, row.shown);
        EXPECT_EQ(SnapshotTransitions(), row.activation ? std::vector<System::Object*>{progress->activationSnapshot.Get()} : std::vector<System::Object*>{});
        if (row.shown != 0)
        {
            EXPECT_EQ(Text(progress->loadingScreen->get_name()), "LoadingScreen") << "found by name and kept";
        }
        EXPECT_TRUE(Errors().empty());
        GameObject::Destroy(progress->get_gameObject());
        // The screen is found by name, so one left behind could be picked up by the next row.
        // EndFrame then carries out both destructions.
        GameObject::Destroy(GameObject::Find(Str("LoadingScreen")));
        EndFrame();
    });
}

// The state, the bar and `firstProgressFrame` must be unchanged after the exception, so the same
// step runs again on the next frame. With no loading screen this means that showing it comes
// before the flag is cleared and the bar is filled.
TEST_F(ProgressTest, TrackingALoadFailsAtWhatIsMissingTable)
{
    const struct
    {
        const char* name;
        bool load;         // a load in place
        bool screen;       // a loading screen in the scene
        bool activation;   // an activation snapshot set
        bool allowed;
        bool firstAfter;   // firstProgressFrame after the frame: a failed show is tried again
    } rows[] = {
        {"no load in place", false, true, true, false, true},
        {"no loading screen in the scene", true, false, true, false, true},
        {"no activation snapshot while allowed", true, true, false, true, true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        Ref<GameProgressManager> progress = NewLoadingProgress(2, 0.25f, row.screen);
        if (row.load)
        {
            progress->loadOperation = NewLoad();
            SceneLoads().back().allowed = row.allowed;
        }
        if (!row.activation)
            progress->activationSnapshot = nullptr;
        // Runs one frame and hands back the managed exception it raised, so that its class can be
        // compared.
        EXPECT_EQ(EngineTests::Catch([&] { progress->Update(); }).className, "System.NullReferenceException");
        EXPECT_EQ(progress->sceneState, 2);
        EXPECT_EQ(progress->firstProgressFrame, row.firstAfter);
        EXPECT_FLOAT_EQ(progress->progressImage->get_fillAmount(), 0.25f);
        GameObject::Destroy(progress->get_gameObject());
        if (row.screen)
            GameObject::Destroy(GameObject::Find(Str("LoadingScreen")));
        EndFrame();
    });
}

// From state 3 the table waits for the unload, adopts the requested scene in 4, collects in 5 and
// rests in 6. State 6 goes back to 0 only when the request differs from the current scene, and
// having no current scene counts as different.
TEST_F(ProgressTest, TheLaterStepsEachChooseTheNextStateTable)
{
    const struct
    {
        const char* name;
        int32_t state;
        const char* current;     // currentScene before the frame
        const char* requested;   // requestedScene before the frame
        bool unloadDone;         // the unload this frame starts reports done
        int32_t after;
        const char* currentAfter;
        size_t unloads;          // unloads started
        bool loadedMix;          // the loaded snapshot entered
    } rows[] = {
        {"3 starts the unload and waits for it", 3, nullptr, "Level1", false, 3, nullptr, 1, false},
        {"3 goes on to 4 once the unload is done", 3, nullptr, "Level1", true, 4, nullptr, 1, false},
        {"4 adopts the requested scene", 4, "Title", "Level1", false, 5, "Level1", 0, true},
        {"5 collects", 5, "Level1", "Level1", false, 6, "Level1", 0, false},
        {"6 rests while the request is the current scene", 6, "Level1", "Level1", false, 6, "Level1", 0, false},
        {"6 starts over on a request for another scene", 6, "Level1", "Map", false, 0, "Level1", 0, false},
        {"6 starts over on a request when no scene is adopted", 6, nullptr, "Map", false, 0, nullptr, 0, false},
    };
    TraceEachCase(rows, [&](const auto& row) {
        GameProgressManager::instance = nullptr;
        // The list builds up over the rows, and the size compared below is that of one row.
        gProgressScreen.unloads.clear();
        Ref<GameProgressManager> progress = NewLoadingProgress(row.state, 1.0f);
        progress->currentScene = row.current != nullptr ? Str(row.current) : Ref<System::String>();
        progress->requestedScene = Str(row.requested);
        SnapshotTransitions().clear();
        // The unload started by the coming Update gets its record at exactly this index, which is
        // how it is finished below.
        const size_t loadsBefore = SceneLoads().size();
        progress->Update();
        if (row.unloadDone && !gProgressScreen.unloads.empty())
        {
            SceneLoads().at(loadsBefore).finished = true;
            // The second frame must go on with the operation already held. If it started another,
            // the count would be 2 and the new one would not be done.
            progress->Update();
        }
        EXPECT_EQ(progress->sceneState, row.after);
        // A null string has no text to compare, so both sides turn it into "(none)".
        EXPECT_EQ(progress->currentScene == nullptr ? std::string("(none)") : Text(progress->currentScene),
                  row.currentAfter != nullptr ? row.currentAfter : "(none)");
        EXPECT_EQ(gProgressScreen.unloads.size(), row.unloads) << "one unload, however many frames";
        EXPECT_EQ(progress->unloadOperation != nullptr, row.state == 3 && !row.unloadDone) << "held until done, then dropped";
        EXPECT_EQ(SnapshotTransitions(), row.loadedMix ? std::vector<System::Object*>{progress->loadedSnapshot.Get()} : std::vector<System::Object*>{});
        EXPECT_TRUE(Errors().empty());
        GameObject::Destroy(progress->get_gameObject());
        EndFrame();
    });
}

// The two failures leave different states. State 4 sets the current scene and moves to 5 before it
// enters the snapshot, so both changes survive the exception. State 3 fails without moving on, and
// so stays at 3.
TEST_F(ProgressTest, AdoptingWithoutALoadedSnapshotOrUnloadingWithoutAnOperationFails)
{
    Ref<GameProgressManager> progress = NewLoadingProgress(4, 1.0f);
    progress->loadedSnapshot = nullptr;
    progress->requestedScene = Str("Map");
    EXPECT_EQ(EngineTests::Catch([&] { progress->Update(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Text(progress->currentScene), "Map");
    EXPECT_EQ(progress->sceneState, 5);

    progress->sceneState = 3;
    gProgressScreen.unloadGivesNone = true;
    EXPECT_EQ(EngineTests::Catch([&] { progress->Update(); }).className, "System.NullReferenceException") << "no unload to wait for";
    EXPECT_EQ(progress->sceneState, 3);
}

TEST_F(ProgressTest, ALoadRunsTheTableFromTwoBackToRestAtOne)
{
    Ref<GameProgressManager> progress = NewLoadingProgress(2, 0.0f);
    progress->requestedScene = Str("Level1");
    progress->progressDelayFrames = -1;
    progress->loadOperation = NewLoad();
    // Kept as an index because the unload adds a record of its own later, after which back() would
    // no longer be this load.
    const size_t load = SceneLoads().size() - 1;
    SceneLoads()[load].allowed = false;
    std::vector<int32_t> states;
    std::vector<float> fills;
    for (int frame = 0; frame < 12; ++frame)
    {
        // 0.9 is past the 0.89 limit, so the bar would now follow the progress; it stays at 1
        // because frame 1 has already filled it.
        if (frame == 2)
            SceneLoads()[load].progress = 0.9f;
        if (frame == 3)
            SceneLoads()[load].allowed = SceneLoads()[load].finished = true;
        // The record after the load's is the unload that frame 4 started. Finishing it before this
        // Update lets frame 5 move on from 3 to 4.
        if (frame == 5 && !gProgressScreen.unloads.empty())
            SceneLoads()[load + 1].finished = true;
        // Made before the Update, so the same frame already sees it and goes from 6 to 0.
        if (frame == 9)
            GameProgressManager::RequestScene(Str("Map"));
        progress->Update();
        states.push_back(progress->sceneState);
        fills.push_back(progress->progressImage->get_fillAmount());
    }
    // Frame 0 waits out the delay, 1 shows the screen, 2 keeps the full bar, 3 is done, 4 and 5
    // unload, 6 adopts, 7 collects, 8 rests, 9 sees the request, 10 collects, 11 rests at 1.
    EXPECT_EQ(states, (std::vector<int32_t>{2, 2, 2, 3, 3, 4, 5, 6, 6, 0, 1, 1}));
    EXPECT_EQ(fills[0], 0.0f);
    EXPECT_EQ(fills[1], 1.0f);
    EXPECT_EQ(fills[2], 1.0f);
    // The request for "Map" is recorded but not adopted: the table comes to rest at 1, where
    // nothing starts a load.
    EXPECT_EQ(Text(progress->currentScene), "Level1");
    EXPECT_EQ(Text(progress->requestedScene), "Map");
    EXPECT_EQ(gProgressScreen.unloads.size(), 1u);
    EXPECT_EQ(CountOf(Logged(3), "Loading screen shown"), 1u);
    // The activation snapshot appears once because frame 3 is the only frame in state 2 that sees
    // activation allowed; the loaded snapshot follows when frame 6 adopts the scene.
    EXPECT_EQ(SnapshotTransitions(), (std::vector<System::Object*>{progress->activationSnapshot.Get(), progress->loadedSnapshot.Get()}));
    EXPECT_TRUE(Errors().empty());
}
} // namespace GameTests
