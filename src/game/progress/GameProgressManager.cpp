/*
 * Runs a table of scene steps, one per frame, and moves map and item progress between the live
 * managers and a save file. Start builds the table, Update invokes the step that sceneState
 * selects, and a step moves the machine on by writing sceneState. Loading gathers the records in a
 * temporary struct before it touches live state; saving first copies the live map and item slots
 * into this manager's arrays, then writes those. Exceptions from the save file are caught and
 * logged, so they end the operation without reaching the caller.
 */
#include "game/progress/GameProgressManager.h"

#include <string>

#include "api/assets/Resources.h"
#include "api/components/Camera.h"
#include "api/logging/Debug.h"
#include "api/objects/GameObject.h"
#include "api/objects/Object.h"
#include "api/platform/Screen.h"
#include "api/runtime/Application.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Console.h"
#include "game/level/LoadingScreen.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/progress/StageNode.h"
#include "game/progress/UpgradeItem.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/RaisedMessage.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace Game
{
using cilnat::Ref;
using savekit::SaveKit;
using savekit::SaveKitReader;
using savekit::SaveKitWriter;
using System::String;
using TolvaEngine::GameObject;

namespace
{
constexpr int32_t kWindowWidth = 960;
constexpr int32_t kWindowHeight = 640;
constexpr int32_t kProgressFrameRate = 60;
// The saved table's shape. A file with other dimensions is refused on load, so changing either
// number makes existing saves unreadable.
constexpr int32_t kTableRows = 10;
constexpr int32_t kTableColumns = 3;
// Start assigns indices 0 to 6 by hand; this count and those assignments must change together.
constexpr int32_t kStateSteps = 7;
// Below this the load is still reading; from it on it waits to activate its scene.
constexpr float kLoadReadProgress = 0.89f;
constexpr float kSnapshotSeconds = 0.1f;

bool SameName(const Ref<GameObject>& object, const char* name)
{
    return String::CilEquals(object->get_name().Get(), String::New(name).Get());
}

// Ordinal equality; none equals only none.
bool SameText(const Ref<String>& a, const Ref<String>& b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return String::CilEquals(a.Get(), b.Get());
}

void LogNumber(int32_t value) { TolvaEngine::Debug::Log(String::New(std::to_string(value))); }

void LogFailure(const char* prefix, const cilnat::CilnatExceptionWrapper& raised)
{
    TolvaEngine::Debug::LogError(String::New(std::string(prefix) + RaisedMessage(raised)));
}

// A check that throws counts as no file: the error is logged, and loading or resetting then takes
// its ordinary path for a missing save.
bool ProgressFileExists()
{
    try
    {
        return SaveKit::Exists(Named(Text::kMapProgressFile));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogFailure(Text::kMapProgressUnreadablePrefix, raised);
        return false;
    }
}

bool ReadAll(MapProgressRecords& read)
{
    Ref<SaveKitReader> reader;
    try
    {
        // Only opening the file is guarded here. Once the reader exists, ReadMapProgressFrom owns
        // it, catches its read errors and disposes it, so it must not be used after that call.
        reader = SaveKitReader::Create(SaveKit::SettingsFor(Named(Text::kMapProgressFile)));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogFailure(Text::kMapProgressUnreadablePrefix, raised);
        return false;
    }
    return ReadMapProgressFrom(reader, read);
}

// The slot's item after a load: level 0 keeps a starter item and empties a slot holding any
// other; otherwise the base item raised level times.
Ref<GameObject> LoadedItem(Ref<GameObject> held, Ref<GameObject> base, int32_t level)
{
    if (level == 0 && held != nullptr)
        return SameName(held, Text::kStarterItemName) ? held : Ref<GameObject>();
    // Level 2 follows nextLevelItem twice from the base. A chain that ends sooner, or an item on
    // the way without an UpgradeItem, gives none and so empties the slot. With level 0 and an
    // empty slot no step runs and the base itself is returned.
    Ref<GameObject> item = base;
    for (int32_t step = 0; step < level && item != nullptr; ++step)
    {
        LogNumber(level);
        Ref<UpgradeItem> upgrade = item->GetComponent<UpgradeItem>();
        item = upgrade != nullptr ? upgrade->nextLevelItem : Ref<GameObject>();
    }
    return item;
}

// The values, followed by zeros up to the length; the values themselves when long enough.
Ref<GameProgressManager::Levels> ZeroExtended(const Ref<GameProgressManager::Levels>& values, int32_t length)
{
    // The same array comes back here, not a copy, so the caller's later writes land in it.
    // Otherwise {3, 1} with length 4 becomes a new {3, 1, 0, 0}.
    if (values != nullptr && values->Length() >= length)
        return values;
    Ref<GameProgressManager::Levels> extended = GameProgressManager::Levels::New(length);
    for (int32_t k = 0; values != nullptr && k < values->Length(); ++k)
        (*extended)[k] = (*values)[k];
    return extended;
}
} // namespace

bool ReadMapProgressFrom(Ref<SaveKitReader> reader, MapProgressRecords& out)
{
    // Records collect in a local struct because any read below can throw after earlier ones have
    // succeeded; copying to the caller at the end prevents a mix of old and new values.
    MapProgressRecords read;
    try
    {
        read.first = reader->Read<int32_t>(Named(Text::kFirstCounterTag));
        read.second = reader->Read<int32_t>(Named(Text::kSecondCounterTag));
        read.map = reader->Read<int32_t>(Named(Text::kMapCounterTag));
        read.table = reader->Read2DArray<int32_t>(Named(Text::kProgressTableTag));
        // The one optional record: without its tag the array stays none, and LoadProgress keeps
        // the stage entries it already has. A missing tag elsewhere must not be treated this way,
        // since the other records are needed.
        if (reader->TagExists(Named(Text::kStageProgressTag)))
            read.stages = reader->ReadArray<int32_t>(Named(Text::kStageProgressTag));
        read.items = reader->ReadArray<int32_t>(Named(Text::kItemLevelsTag));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        reader->Dispose();
        LogFailure(Text::kMapProgressUnreadablePrefix, raised);
        return false;
    }
    reader->Dispose();
    // The table's size is checked because SaveProgress later writes into it by fixed row and
    // column. The item list may have any length, as LoadProgress limits its loop to the slots that
    // exist.
    if (read.table == nullptr || read.items == nullptr || read.table->GetLength(0) != kTableRows || read.table->GetLength(1) != kTableColumns)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kMapProgressUnreadablePrefix) + Text::kBadProgressTableText));
        return false;
    }
    out = read;
    return true;
}

void GameProgressManager::Awake()
{
    if (instance == nullptr)
    {
        TolvaEngine::Debug::Log(Named(Text::kProgressManagerReadyText));
        instance = this;
    }
    else if (instance != Ref<GameProgressManager>(this))
        TolvaEngine::Object::Destroy(get_gameObject());
    // Gives a save made before any load a table to fill; a successful load replaces it with the
    // file's.
    progressTable = Table::New({kTableRows, kTableColumns});
}

void GameProgressManager::Start()
{
    TolvaEngine::Screen::SetResolution(kWindowWidth, kWindowHeight, false, 0);
    TolvaEngine::Application::set_targetFrameRate(kProgressFrameRate);
    // The positions are the values of sceneState, so reordering the entries means changing the
    // numbers the steps write.
    stateSteps = Steps::New(kStateSteps);
    (*stateSteps)[0] = SceneStateStep::New(this, &GameProgressManager::CollectBeforeLoad);
    (*stateSteps)[1] = SceneStateStep::New(this, &GameProgressManager::AwaitLoad);
    (*stateSteps)[2] = SceneStateStep::New(this, &GameProgressManager::TrackLoad);
    (*stateSteps)[3] = SceneStateStep::New(this, &GameProgressManager::UnloadUnused);
    (*stateSteps)[4] = SceneStateStep::New(this, &GameProgressManager::AdoptScene);
    (*stateSteps)[5] = SceneStateStep::New(this, &GameProgressManager::CollectAfterLoad);
    (*stateSteps)[6] = SceneStateStep::New(this, &GameProgressManager::WatchRequest);
    requestedScene = Named(Text::kTitleScene);
    sceneState = 0;
    Ref<TolvaEngine::Camera> camera = GetComponent<TolvaEngine::Camera>();
    // The camera is optional. Half the pixel height as orthographic size makes one world unit
    // cover one pixel: a height of 640 gives 320.
    if (camera != nullptr)
        camera->set_orthographicSize(float(TolvaEngine::Screen::get_height() / 2));
}

void GameProgressManager::Update()
{
    // A dropped table or a state outside it makes the frame do nothing. A step's new state is
    // first read on the next Update, so two steps never share one call.
    if (stateSteps == nullptr || sceneState < 0 || sceneState >= stateSteps->Length())
        return;
    Ref<SceneStateStep> step = (*stateSteps)[sceneState];
    if (step != nullptr)
        step->Invoke();
}

void GameProgressManager::OnDestroy() { ClearStateSteps(); }

// The delegates are bound to this manager, which in turn holds the table; emptying the slots
// breaks that circle of references. A second call returns at once, and Update then finds no table.
void GameProgressManager::ClearStateSteps()
{
    if (stateSteps == nullptr)
        return;
    for (int32_t i = 0; i < stateSteps->Length(); ++i)
        (*stateSteps)[i] = nullptr;
    stateSteps = nullptr;
}

void GameProgressManager::CollectBeforeLoad()
{
    System::GC::Collect();
    sceneState = 1;
}

void GameProgressManager::AwaitLoad() {}

void GameProgressManager::TrackLoad()
{
    Ref<TolvaEngine::AsyncOperation> load = loadOperation;
    if (load->get_allowSceneActivation())
        activationSnapshot->TransitionTo(kSnapshotSeconds);
    // Completion is tested before progress, because a finished load also has progress past the
    // threshold and would otherwise return below without ever reaching state 3.
    if (load->get_isDone())
    {
        sceneState = 3;
        return;
    }
    const float progress = load->get_progress();
    if (progress >= kLoadReadProgress)
    {
        // The loading screen's first frame filled the bar: it stays full.
        if (progressImage->get_fillAmount() != 1.0f)
            progressImage->set_fillAmount(progress);
        return;
    }
    // A start value of -2 skips two frames, going to -1 and then 0; the third may show the loading
    // screen. Frames that returned above are not counted.
    if (progressDelayFrames < 0)
    {
        ++progressDelayFrames;
        return;
    }
    if (!firstProgressFrame)
        return;
    if (loadingScreen == nullptr)
        loadingScreen = GameObject::Find(Named(Text::kLoadingScreenObjectName));
    loadingScreen->GetComponent<LoadingScreen>()->ShowLoadingScreen();
    // The screen's scripts may have destroyed this manager.
    GAME_RETURN_IF_GONE();
    progressImage->set_fillAmount(1.0f);
    firstProgressFrame = false;
}

void GameProgressManager::UnloadUnused()
{
    // Spread over several frames: the first call starts the unload, later ones poll it. Clearing
    // the operation when it is done lets the next pass through this state start a fresh one.
    if (unloadOperation == nullptr)
        unloadOperation = TolvaEngine::Resources::UnloadUnusedAssets();
    if (!unloadOperation->get_isDone())
        return;
    unloadOperation = nullptr;
    sceneState = 4;
}

void GameProgressManager::AdoptScene()
{
    // Making both names equal keeps WatchRequest idle until RequestScene stores a different one.
    currentScene = requestedScene;
    sceneState = 5;
    loadedSnapshot->TransitionTo(kSnapshotSeconds);
}

void GameProgressManager::CollectAfterLoad()
{
    System::GC::Collect();
    sceneState = 6;
}

void GameProgressManager::WatchRequest()
{
    if (!SameText(requestedScene, currentScene))
        sceneState = 0;
}

// Only records the name; the scene does not change here. Asking for the current scene is ignored,
// which also means it does not cancel a different request still pending.
void GameProgressManager::RequestScene(Ref<String> name)
{
    if (instance == nullptr)
        return;
    if (!SameText(instance->currentScene, name))
        instance->requestedScene = name;
}

void GameProgressManager::LoadProgress()
{
    // No save is a normal start, not an error: the usual message is logged and the values in
    // memory stay as they are.
    if (!ProgressFileExists())
    {
        TolvaEngine::Debug::Log(Named(Text::kProgressLoadedText));
        return;
    }
    // Checked before the file is read, since the counters and item slots live in that manager and
    // could not be applied without it.
    Ref<PersistentSaveManager> saves = PersistentSaveManager::instance;
    if (saves == nullptr)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kMapProgressUnreadablePrefix) + Text::kNoSaveManagerText));
        return;
    }
    MapProgressRecords read;
    if (!ReadAll(read))
        return;
    // The reads and checks that can refuse the load are behind this point, so the values below are
    // applied together.
    saves->firstCounter = read.first;
    saves->secondCounter = read.second;
    mapCounter = read.map;
    progressTable = read.table;
    if (read.stages != nullptr)
        stageProgress = read.stages;
    itemLevels = read.items;
    const int32_t slots = saves->itemSlots != nullptr ? saves->itemSlots->Length() : 0;
    const int32_t bases = saves->baseItems != nullptr ? saves->baseItems->Length() : 0;
    // Stops at the shorter list: five saved levels and three slots handle slots 0 to 2. A slot
    // beyond the base items gets no base, so it ends empty unless it holds a starter item at level
    // 0.
    for (int32_t i = 0; i < itemLevels->Length() && i < slots; ++i)
    {
        const int32_t level = (*itemLevels)[i];
        LogNumber(level);
        Ref<GameObject> base = i < bases ? (*saves->baseItems)[i] : Ref<GameObject>();
        (*saves->itemSlots)[i] = LoadedItem((*saves->itemSlots)[i], base, level);
    }
    TolvaEngine::Debug::Log(Named(Text::kProgressLoadedText));
}

void GameProgressManager::SaveProgress()
{
    Ref<PersistentSaveManager> saves = PersistentSaveManager::instance;
    if (levelSelect == nullptr)
    {
        // The save manager's own reference is tried first and the search by name is the fallback.
        // The component found is kept for later saves.
        Ref<GameObject> holder = saves != nullptr ? saves->levelSelectObject : Ref<GameObject>();
        if (holder == nullptr || holder->GetComponent<LevelSelectManager>() == nullptr)
            holder = GameObject::Find(Named(Text::kLevelSelectObjectName));
        levelSelect = holder != nullptr ? holder->GetComponent<LevelSelectManager>() : Ref<LevelSelectManager>();
    }
    if (saves == nullptr || levelSelect == nullptr)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kMapProgressUnwrittenPrefix) + Text::kNoLevelSelectText));
        return;
    }
    Ref<LevelSelectManager> map = levelSelect;
    map->ShowSaveNotice();
    // Scripts the notice reached may have destroyed the map or the slots' holder.
    if (map == nullptr || PersistentSaveManager::instance == nullptr)
        return;
    Ref<LevelSelectManager::Entries> entries = map->entryList;
    const int32_t rows = entries != nullptr ? entries->Length() : 0;
    // Too many entries refuse the whole save, because the table has no row for them and dropping
    // some would lose progress silently.
    if (rows > kTableRows)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kMapProgressUnwrittenPrefix) + Text::kTooManyEntriesText));
        return;
    }
    // With seven entries, rows 0 to 6 are rewritten and rows 7 to 9 keep what the table held
    // before. A missing entry within the list is stored as zeros.
    for (int32_t i = 0; i < rows; ++i)
    {
        Ref<LevelEntry> entry = (*entries)[i];
        (*progressTable)(i, 0) = entry != nullptr && entry->entryFlag ? 1 : 0;
        (*progressTable)(i, 1) = entry != nullptr && entry->get_isActiveAndEnabled() ? 1 : 0;
        (*progressTable)(i, 2) = entry != nullptr ? entry->entryValue : 0;
    }
    // A first save has nothing loaded (scene data gives empty lists): the levels and the stage
    // entries start at zero.
    Ref<PersistentSaveManager::Objects> slots = saves->itemSlots;
    const int32_t slotCount = slots != nullptr ? slots->Length() : 0;
    itemLevels = ZeroExtended(itemLevels, slotCount);
    // The nodes' entries as the map shows them now, like the table and the counter: a stage
    // cleared since the load is saved, not the loaded value. Entries past the map's nodes stay.
    Ref<LevelSelectManager::Nodes> nodes = map->stageNodes;
    const int32_t nodeCount = nodes != nullptr ? nodes->Length() : 0;
    stageProgress = ZeroExtended(stageProgress, nodeCount);
    for (int32_t j = 0; j < nodeCount; ++j)
        if ((*nodes)[j] != nullptr)
            (*stageProgress)[j] = (*nodes)[j]->entryIndex;
    // An item at level 3 is stored as 2, which LoadedItem turns back into two steps from the base.
    // An empty slot stores 0, and an item without an UpgradeItem leaves the earlier number in
    // place.
    for (int32_t k = 0; k < slotCount; ++k)
    {
        Ref<GameObject> item = (*slots)[k];
        if (item == nullptr)
            (*itemLevels)[k] = 0;
        else if (Ref<UpgradeItem> upgrade = item->GetComponent<UpgradeItem>(); upgrade != nullptr)
            (*itemLevels)[k] = upgrade->level - 1;
        LogNumber((*itemLevels)[k]);
    }
    try
    {
        // The tags must match those ReadMapProgressFrom uses. All six records go through a single
        // Writing call, so the file is not updated record by record.
        SaveKit::Writing(SaveKit::SettingsFor(Named(Text::kMapProgressFile)), false, [&](Ref<SaveKitWriter> writer) {
            writer->Write(saves->firstCounter, Named(Text::kFirstCounterTag));
            writer->Write(saves->secondCounter, Named(Text::kSecondCounterTag));
            writer->Write(itemLevels, Named(Text::kItemLevelsTag));
            writer->Write(progressTable, Named(Text::kProgressTableTag));
            writer->Write(stageProgress, Named(Text::kStageProgressTag));
            writer->Write(map->savedCounter, Named(Text::kMapCounterTag));
        });
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogFailure(Text::kMapProgressUnwrittenPrefix, raised);
        return;
    }
    TolvaEngine::Debug::Log(Named(Text::kProgressSavedText));
    // Reached only after the write succeeded; a write that threw has returned above, so the
    // completion message does not appear for it.
    map->StartCoroutine(map->SaveCompleteRoutine());
}

// Deletes the file alone. Counters, table, levels and item slots in memory keep their values, so a
// later SaveProgress writes them out again.
void GameProgressManager::ResetProgress()
{
    if (!ProgressFileExists())
        return;
    try
    {
        SaveKit::Delete(Named(Text::kMapProgressFile));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogFailure(Text::kMapProgressUndeletedPrefix, raised);
    }
}
} // namespace Game
