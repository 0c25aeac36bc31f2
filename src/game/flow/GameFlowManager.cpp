#include "game/flow/GameFlowManager.h"

#include <iterator>
#include <string>
#include <vector>

#include "api/async/AsyncOperation.h"
#include "api/logging/Debug.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/runtime/Application.h"
#include "api/scenes/SceneManager.h"
#include "cilnat/Coroutine.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ProgressSave.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemRack.h"
#include "game/hub/UnlockableArea.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::GameObject;
using TolvaEngine::SceneManagement::LoadSceneMode;
using TolvaEngine::SceneManagement::Scene;
using TolvaEngine::SceneManagement::SceneManager;

namespace
{
constexpr int32_t kFlowTargetFrameRate = 60;
constexpr int32_t kFlowWeaponSets = 5;
constexpr int32_t kFlowSetEntries = 3;
constexpr int32_t kFlowNotOwned = 4;
constexpr int32_t kFlowGates = 5;
// One area per stage from two to five.
constexpr int32_t kFlowAreas = 4;
// Per stage from 1 to 4 the levels the hub shows before the stage's boss, as the level table
// (tools/game/levels.json) places them; the last stage's is the stage-five level alone.
const std::vector<const char*> kStageLevels[] = {
    {"Level1", "Level2", "Level3", "Level4"}, {"Level5", "Level6"}, {"Level7", "Level8"}, {Text::kStageFiveLevel}};

bool SameText(const Ref<String>& a, const char* b)
{
    return a != nullptr && String::CilEquals(a.Get(), String::New(b).Get());
}

Ref<String> OrdinaryLevel(int n) { return Named((std::string(Text::kLevelScenePrefix) + std::to_string(n)).c_str()); }

// The completion table's keys in their order: the ordinary levels, the stage-five level, the
// three gate levels and the closing scene.
std::vector<Ref<String>> CompletionKeys()
{
    std::vector<Ref<String>> keys;
    for (int n = 1; n <= Text::kOrdinaryLevelCount; ++n)
        keys.push_back(OrdinaryLevel(n));
    for (const char* level : {Text::kStageFiveLevel, Text::kGateFourLevel, Text::kGateThreeLevel, Text::kGateTwoLevel, Text::kClosingScene})
        keys.push_back(Named(level));
    return keys;
}

Ref<GameObject> Gate(const char* prefix, int32_t gate) { return GameObject::Find(Named((std::string(prefix) + std::to_string(gate)).c_str())); }

Ref<TolvaEngine::Collider2D> SelectionOf(const Ref<GameObject>& object) { return object->GetComponent<TolvaEngine::Collider2D>(); }

// The item's renderer and selection behaviour on or off.
void ShowPickable(const Ref<GameObject>& object, bool shown)
{
    object->GetComponent<TolvaEngine::Renderer>()->set_enabled(shown);
    SelectionOf(object)->set_enabled(shown);
}

void LogLine(const std::string& text) { TolvaEngine::Debug::Log(String::New(text)); }
} // namespace

GameFlowManager::GameFlowManager()
{
    weaponSet0 = Objects::New(kFlowSetEntries);
    weaponSet1 = Objects::New(kFlowSetEntries);
    weaponSet2 = Objects::New(kFlowSetEntries);
    weaponSet3 = Objects::New(kFlowSetEntries);
    weaponSet4 = Objects::New(kFlowSetEntries);
    weapons = ObjectList::New();
    hubItems = ObjectList::New();
    savedCounts = cilnat::Array<int32_t>::New(0);
    areaUnlocked = cilnat::Array<bool>::New(kFlowAreas);
    ResetProgress();
}

void GameFlowManager::ResetProgress()
{
    weaponLevels = cilnat::Array<int32_t>::New(kFlowWeaponSets);
    levelCompleted = Completion::New();
    for (const Ref<String>& level : CompletionKeys())
        levelCompleted->Add(level, false);
    for (int32_t i = 0; i < areaUnlocked->Length(); ++i)
        (*areaUnlocked)[i] = false;
    progressLevel = 0;
    points = 0;
    coins = 0;
    specialBought = false;
    groupIndex = 0;
    storedValue = 0;
    reachedStage = 1;
    selectedWeapon = nullptr;
    weapons->Clear();
}

void GameFlowManager::GiveStartWeapon()
{
    for (int32_t set = 0; set < kFlowWeaponSets; ++set)
        (*weaponLevels)[set] = set == 0 ? 0 : kFlowNotOwned;
    selectedWeapon = (*weaponSet0)[(*weaponLevels)[0]];
    weapons->Add(selectedWeapon);
}

void GameFlowManager::Awake()
{
    TolvaEngine::Application::set_targetFrameRate(kFlowTargetFrameRate);
    TolvaEngine::Object::DontDestroyOnLoad(get_gameObject());
    weapons->Clear();
    Instance = this;
    dataDamaged = !ProgressStorageStarts();
    hasSave = !dataDamaged && ProgressExists();
    if (hasSave)
        return;
    GiveStartWeapon();
}

void GameFlowManager::Start()
{
    Ref<TolvaEngine::SceneManagement::SceneLoadedCallback> handler =
        TolvaEngine::SceneManagement::SceneLoadedCallback::New(this, &GameFlowManager::OnSceneLoaded);
    sceneHandler = handler;
    SceneManager::sceneLoaded = Ref<TolvaEngine::SceneManagement::SceneLoadedCallback>::FromObject(
        System::Delegate::Combine(SceneManager::sceneLoaded.Get(), handler).Object());
    // The scene this manager starts in has loaded before it subscribed: a manager the player
    // makes in a level needs that level's HUD before its first coin or its goal.
    currentScene = SceneManager::GetActiveScene();
    NoteHubScene();
    RefreshSceneHud();
    if (dataDamaged)
        TellDataDamaged();
}

void GameFlowManager::OnDestroy()
{
    if (sceneHandler == nullptr)
        return;
    SceneManager::sceneLoaded = Ref<TolvaEngine::SceneManagement::SceneLoadedCallback>::FromObject(
        System::Delegate::Remove(SceneManager::sceneLoaded.Get(), sceneHandler.Get()).Object());
    sceneHandler = nullptr;
}

void GameFlowManager::OnSceneLoaded(Scene, LoadSceneMode)
{
    // A manager destroyed since it subscribed has nothing to refresh.
    GAME_RETURN_IF_GONE();
    currentScene = SceneManager::GetActiveScene();
    NoteHubScene();
    RefreshSceneHud();
}

void GameFlowManager::NoteHubScene() { inHubScene = SameText(currentScene.get_name(), Text::kHubScene); }

void GameFlowManager::RefreshSceneHud()
{
    currentScene = SceneManager::GetActiveScene();
    Ref<String> name = currentScene.get_name();
    if (SameText(name, Text::kHubScene) || SameText(name, Text::kNewGameScene) || SameText(name, Text::kClosingScene))
        return;
    // Screens without a level's HUD (the title, the first-play card) have nothing to refresh.
    Ref<GameObject> coinDisplay = GameObject::Find(Named(Text::kCoinDisplayName));
    Ref<GameObject> hud = GameObject::Find(Named(Text::kLevelManagerName));
    if (coinDisplay == nullptr || hud == nullptr)
        return;
    coinText = coinDisplay->GetComponent<TolvaEngine::UI::Text>();
    levelManagerObject = hud;
    levelManager = levelManagerObject->GetComponent<LevelManager>();
    coinText->set_text(Named(std::to_string(coins).c_str()));
}

void GameFlowManager::Play()
{
    // Neither the saved progress nor a fresh one could be kept: no game starts.
    if (dataDamaged)
    {
        TellDataDamaged();
        return;
    }
    if (hasSave)
        LoadProgress();
    // A save that did not read was kept aside: the run starts as a fresh install's does.
    SceneManager::LoadSceneAsync(Named(hasSave ? Text::kHubScene : Text::kFirstPlayScene));
}

void GameFlowManager::LoadProgress()
{
    bool unreadable = false;
    if (ProgressExists())
    {
        ProgressRecords records;
        if (ReadProgress(records) && OwnsOnlyKnownWeapons(records.weaponLevels) && NamesEveryLevel(records.completion))
        {
            coins = records.coins;
            progressLevel = records.progressLevel;
            groupIndex = records.groupIndex;
            storedValue = records.storedValue;
            specialBought = records.specialBought;
            areaUnlocked = records.areas;
            levelCompleted = records.completion;
            weaponLevels = records.weaponLevels;
            savedProgressRead = true;
            // Rebuilt from the levels alone: a second load must not own every set twice.
            weapons->Clear();
            for (int32_t set = 0; set < kFlowWeaponSets; ++set)
                if ((*weaponLevels)[set] <= kFlowNotOwned - 1)
                {
                    Ref<GameObject> owned = (*WeaponSet(set))[(*weaponLevels)[set]];
                    // The player had it before the game was started again: the pause panel's
                    // "New" marks only what this play gives until it is first chosen.
                    owned->GetComponent<WeaponShot>()->isNew = false;
                    weapons->Add(owned);
                }
        }
        else
        {
            unreadable = true;
            KeepUnreadableSave();
        }
    }
    if (selectedWeapon == nullptr)
        selectedWeapon = (*weapons)[0];
    reachedStage = StageOf(CompletedNow(Text::kGateTwoLevel), CompletedNow(Text::kGateThreeLevel), CompletedNow(Text::kGateFourLevel), false, false);
    if (!unreadable)
        LogLine(Text::kProgressLoadedText);
}

void GameFlowManager::KeepUnreadableSave()
{
    // Left in place, the hub's next save would write this run's progress over the only copy of
    // the player's; kept aside, the first-play card says where it went.
    keptSavePath = KeepProgressAside();
    hasSave = false;
    // A manager that woke over a save owns nothing until it loads: it starts as a fresh install.
    if (weapons->Count() == 0)
        GiveStartWeapon();
}

void GameFlowManager::TellDataDamaged()
{
    Ref<GameObject> line = GameObject::Find(Named(Text::kTitleLineName));
    Ref<TolvaEngine::UI::Text> text = line != nullptr ? line->GetComponent<TolvaEngine::UI::Text>() : nullptr;
    if (text != nullptr)
        text->set_text(Named(Text::kDataDamagedNotice));
}

void GameFlowManager::SaveProgress()
{
    if (hub == nullptr)
        hub = GameObject::Find(Named(Text::kHubObjectName))->GetComponent<HubController>();
    Ref<HubController> savingHub = hub;
    savingHub->ShowSavingPopup();
    GAME_RETURN_IF_GONE();
    Ref<cilnat::Array<Ref<UnlockableArea>>> areas = savingHub->areas;
    for (int32_t i = 0; areas != nullptr && i < areas->Length(); ++i)
        (*areaUnlocked)[i] = (*areas)[i]->unlocked;
    if (!WriteProgressInMemory(savingHub->groupIndex))
        return;
    LogLine(Text::kProgressSavedText);
    savingHub->StartCoroutine(Named(Text::kPlaySavedSequenceMethod));
}

void GameFlowManager::KeepWonProgress()
{
    if (dataDamaged || (hasSave && !savedProgressRead))
        return;
    if (WriteProgressInMemory(groupIndex))
        LogLine(Text::kProgressSavedText);
}

bool GameFlowManager::WriteProgressInMemory(int32_t hubGroupIndex)
{
    for (int32_t i = 0; i < weapons->Count(); ++i)
    {
        Ref<WeaponShot> weapon = (*weapons)[i]->GetComponent<WeaponShot>();
        (*weaponLevels)[weapon->setIndex] = weapon->level - 1;
    }
    ProgressRecords records;
    records.areas = areaUnlocked;
    records.weaponLevels = weaponLevels;
    records.completion = levelCompleted;
    records.coins = coins;
    records.progressLevel = progressLevel;
    records.counts = savedCounts;
    records.storedValue = storedValue;
    records.groupIndex = hubGroupIndex;
    records.specialBought = specialBought;
    if (!WriteProgress(records))
        return false;
    // What a save away from the hub writes for the hub's group.
    groupIndex = hubGroupIndex;
    return true;
}

void GameFlowManager::NewGame()
{
    if (ProgressExists())
        DeleteProgress();
    hasSave = false;
    // The old run's progress would otherwise go into the new game's first save at the hub.
    ResetProgress();
    GiveStartWeapon();
    SceneManager::LoadScene(Named(Text::kNewGameScene));
}

void GameFlowManager::UnlockWeaponSet(int32_t set)
{
    if (set < 1 || set > kFlowWeaponSets - 1)
        return;
    // Every goal gives its set: a set in hand stays as it is, its upgrade kept, so that winning
    // level after level cannot grow the list past the shop's and the pause panel's slots.
    if (OwnsWeaponSet(set))
        return;
    (*weaponLevels)[set] = 0;
    // The list keeps set order, the order a reload rebuilds it in, so "Your weapons", the pause
    // panel's slots and the weapon keys show the sets the same way before and after a reload.
    int32_t at = 0;
    while (at < weapons->Count() && SetIndexOf((*weapons)[at]) < set)
        ++at;
    weapons->Insert(at, (*WeaponSet(set))[0]);
}

int32_t GameFlowManager::SetIndexOf(const Ref<GameObject>& weapon)
{
    return weapon == nullptr ? -1 : weapon->GetComponent<WeaponShot>()->setIndex;
}

bool GameFlowManager::OwnsWeaponSet(int32_t set)
{
    for (int32_t i = 0; i < weapons->Count(); ++i)
        if (SetIndexOf((*weapons)[i]) == set)
            return true;
    return false;
}

Ref<String> GameFlowManager::TakeKeptSavePath()
{
    Ref<String> kept = keptSavePath;
    keptSavePath = nullptr;
    return kept;
}

bool GameFlowManager::IsLevelCompleted(Ref<String> levelName)
{
    bool completed = false;
    return levelName != nullptr && levelCompleted->TryGetValue(levelName, completed) && completed;
}

int32_t GameFlowManager::WonLevels()
{
    int32_t won = 0;
    for (auto entry : *levelCompleted)
        won += entry.Value ? 1 : 0;
    return won;
}

bool GameFlowManager::OwnsOnlyKnownWeapons(Ref<cilnat::Array<int32_t>> levels)
{
    for (int32_t set = 0; set < kFlowWeaponSets; ++set)
    {
        const int32_t level = (*levels)[set];
        Ref<Objects> chain = WeaponSet(set);
        if (level < kFlowNotOwned && (chain == nullptr || level >= chain->Length()))
        {
            TolvaEngine::Debug::LogError(String::New(std::string(Text::kProgressUnreadablePrefix) + Text::kUnknownWeaponText));
            return false;
        }
    }
    return true;
}

bool GameFlowManager::NamesEveryLevel(Ref<Completion> completion)
{
    // A table that lost a level or gained another read damaged bytes: the lost level could
    // never be recorded as done again.
    const std::vector<Ref<String>> keys = CompletionKeys();
    bool every = completion->Count() == int32_t(keys.size());
    for (const Ref<String>& key : keys)
        every = every && completion->ContainsKey(key);
    if (!every)
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kProgressUnreadablePrefix) + Text::kUnknownLevelsText));
    return every;
}

bool GameFlowManager::CompletedNow(const char* levelName) { return IsLevelCompleted(Named(levelName)); }

int32_t GameFlowManager::StageOf(bool gateTwo, bool gateThree, bool gateFour, bool stageFive, bool closing)
{
    if (closing)
        return 6;
    if (stageFive)
        return 5;
    if (gateFour)
        return 4;
    if (gateThree)
        return 3;
    return gateTwo ? 2 : 1;
}

Ref<GameFlowManager::Objects> GameFlowManager::WeaponSet(int32_t set)
{
    switch (set)
    {
    case 0: return weaponSet0;
    case 1: return weaponSet1;
    case 2: return weaponSet2;
    case 3: return weaponSet3;
    case 4: return weaponSet4;
    default: return nullptr;
    }
}

Ref<System::Collections::IEnumerator> GameFlowManager::LoadSceneRoutine(Ref<String> sceneName)
{
    StartCoroutine(Named(Text::kResetPointsMethod));
    const bool gateTwo = CompletedNow(Text::kGateTwoLevel);
    const bool gateThree = CompletedNow(Text::kGateThreeLevel);
    const bool gateFour = CompletedNow(Text::kGateFourLevel);
    const bool stageFive = CompletedNow(Text::kStageFiveLevel);
    const bool closing = CompletedNow(Text::kClosingScene);
    sceneLoad = SceneManager::LoadSceneAsync(sceneName);
    if (SameText(sceneName, Text::kHubScene))
    {
        returningFrom = currentScene.get_name();
        reachedStage = StageOf(gateTwo, gateThree, gateFour, stageFive, closing);
        co_return;
    }
    Ref<TolvaEngine::AsyncOperation> load = sceneLoad;
    load->set_allowSceneActivation(false);
    while (true)
    {
        if (load->get_isDone())
        {
            reachedStage = StageOf(gateTwo, gateThree, gateFour, stageFive, closing);
            co_return;
        }
        LogLine(Text::kSceneHeldText);
        LogLine(std::string(Text::kSceneProgressPrefix) + std::to_string(load->get_progress()));
        // Loads started away from the hub wait for their transition all the same.
        if (hub != nullptr)
            hub->PlayGuideIdle();
        co_yield nullptr;
    }
}

void GameFlowManager::AllowSceneActivation()
{
    if (sceneLoad != nullptr)
        sceneLoad->set_allowSceneActivation(true);
}

Ref<System::Collections::IEnumerator> GameFlowManager::CompleteLevel()
{
    ++progressLevel;
    Ref<String> scene = currentScene.get_name();
    if (scene != nullptr && levelCompleted->ContainsKey(scene))
        levelCompleted->Set(scene, true);
    // The win is kept now: the hub's save comes only after the results panel.
    KeepWonProgress();
    // The closing scene has no level to finish: the manager kept is the last level's, gone.
    if (levelManager != nullptr)
        levelManager->get_gameObject()->SendMessage(Named(Text::kFinishLevelMethod), TolvaEngine::SendMessageOptions::DontRequireReceiver);
    for (auto entry : *levelCompleted)
        LogLine(entry.Key->ToUtf8() + Text::kCompletionSeparator + (entry.Value ? "True" : "False"));
    co_return;
}

Ref<System::Collections::IEnumerator> GameFlowManager::AddCoins(int32_t amount)
{
    points += amount;
    coins += amount;
    coinText->set_text(Named(std::to_string(coins).c_str()));
    co_return;
}

Ref<System::Collections::IEnumerator> GameFlowManager::ResetPoints()
{
    points = 0;
    co_return;
}

void GameFlowManager::SetUpHub()
{
    hubItems = ObjectList::New();
    Ref<cilnat::Array<Ref<GameObject>>> tagged = GameObject::FindGameObjectsWithTag(Named(Text::kHubItemTag));
    for (int32_t i = 0; i < tagged->Length(); ++i)
        hubItems->Add((*tagged)[i]);
    for (int32_t gate = 1; gate <= kFlowGates; ++gate)
    {
        Ref<GameObject> icon = Gate(Text::kGateIconPrefix, gate);
        Ref<GameObject> gateObject = Gate(Text::kGateObjectPrefix, gate);
        SelectionOf(gateObject)->set_enabled(false);
        icon->GetComponent<TolvaEngine::Renderer>()->set_enabled(false);
    }
    if (reachedStage >= 1 && reachedStage <= int32_t(std::size(kStageLevels)))
        ShowItemsOfStage(kStageLevels[reachedStage - 1]);
    if (reachedStage == 5)
    {
        const bool done = CompletedNow(Text::kStageFiveLevel);
        for (int32_t i = 0; i < hubItems->Count(); ++i)
        {
            Ref<GameObject> item = (*hubItems)[i];
            Ref<HubItem> hubItem = item->GetComponent<HubItem>();
            if (hubItem == nullptr)
                continue;
            ShowPickable(item, false);
            if (!done && SameText(hubItem->levelName, Text::kStageFiveLevel))
                ShowPickable(Gate(Text::kGateObjectPrefix, 4), true);
        }
        if (done)
            OpenGate(5, true);
    }
    if (reachedStage >= 6)
    {
        for (int32_t i = 0; i < hubItems->Count(); ++i)
            if ((*hubItems)[i]->GetComponent<HubItem>() != nullptr)
                ShowPickable((*hubItems)[i], true);
        for (int32_t gate = 1; gate <= 4; ++gate)
            OpenGate(gate, false);
    }
}

void GameFlowManager::ShowItemsOfStage(const std::vector<const char*>& levels)
{
    std::vector<std::pair<Ref<String>, bool>> set;
    for (const char* level : levels)
        set.emplace_back(Named(level), CompletedNow(level));
    for (int32_t i = 0; i < hubItems->Count(); ++i)
    {
        Ref<GameObject> item = (*hubItems)[i];
        Ref<HubItem> hubItem = item->GetComponent<HubItem>();
        if (hubItem == nullptr)
            continue;
        ShowPickable(item, false);
        for (const auto& [name, completed] : set)
            if (!completed && hubItem->levelName != nullptr && String::CilEquals(name.Get(), hubItem->levelName.Get()))
                ShowPickable(item, true);
    }
    bool all = true;
    for (const auto& entry : set)
        all = all && entry.second;
    if (all)
        OpenGate(reachedStage, true);
}

void GameFlowManager::OpenGate(int32_t gate, bool unlockRack)
{
    Ref<GameObject> gateObject = Gate(Text::kGateObjectPrefix, gate);
    gateObject->GetComponent<TolvaEngine::Animator>()->set_enabled(true);
    SelectionOf(gateObject)->set_enabled(true);
    if (unlockRack)
        gateObject->GetComponent<ItemRack>()->locked = false;
    Gate(Text::kGateIconPrefix, gate)->GetComponent<TolvaEngine::Renderer>()->set_enabled(true);
}
} // namespace Game
