/*
 * Keeps a manager alive across scene loads and uses it to carry progress from GameProgressManager
 * to the level-select map. OpenLevelSelect fills levelSelectObject from the HUD, and
 * CloseLevelSelect and ApplySavedProgress then work on that same object. The first opening
 * therefore needs hud to be set, which Awake and Start both attempt.
 */
#include "game/progress/PersistentSaveManager.h"

#include <algorithm>
#include <string>

#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/objects/Object.h"
#include "game/flow/LevelManager.h"
#include "game/hub/HubController.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelSelectManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;

namespace
{
constexpr TolvaEngine::KeyCode kSaveKey = TolvaEngine::KeyCode::H;
constexpr TolvaEngine::KeyCode kResetKey = TolvaEngine::KeyCode::J;

// Gives null both when the object is absent and when it has no LevelManager; the callers then keep
// the hud they already had.
Ref<LevelManager> FoundHud()
{
    Ref<GameObject> found = GameObject::Find(Named(Text::kHudObjectName));
    return found != nullptr ? found->GetComponent<LevelManager>() : Ref<LevelManager>();
}
} // namespace

void PersistentSaveManager::Awake()
{
    // Destroy takes effect only at the end of the frame, so a second manager still runs the lines
    // below before it goes.
    if (instance == nullptr)
        instance = this;
    else if (instance != Ref<PersistentSaveManager>(this))
        TolvaEngine::Object::Destroy(get_gameObject());
    TolvaEngine::Object::DontDestroyOnLoad(get_gameObject());
    if (Ref<LevelManager> found = FoundHud(); found != nullptr)
        hud = found;
}

void PersistentSaveManager::Start()
{
    Ref<GameProgressManager> progress = GameProgressManager::instance;
    if (progress == nullptr)
        return;
    progress->LoadProgress();
    // The HUD may not have existed yet when Awake looked for it, so it is looked up once more.
    if (Ref<LevelManager> found = FoundHud(); found != nullptr)
        hud = found;
}

void PersistentSaveManager::Update()
{
    // GetKeyUp is true only in the frame of the release, so holding a key down saves or resets
    // once, not every frame.
    if (TolvaEngine::Input::GetKeyUp(kSaveKey) && GameProgressManager::instance != nullptr)
        GameProgressManager::instance->SaveProgress();
    if (TolvaEngine::Input::GetKeyUp(kResetKey) && GameProgressManager::instance != nullptr)
        GameProgressManager::instance->ResetProgress();
}

void PersistentSaveManager::OpenLevelSelect()
{
    GameObject::Find(Named(Text::kMapCoverObjectName))->SetActive(false);
    // SetActive runs other scripts at once, and they could destroy this manager, so that is
    // checked before its fields are used again.
    GAME_RETURN_IF_GONE();
    if (levelSelectObject == nullptr)
    {
        if (hud->levelSelectScreen != nullptr)
            levelSelectObject = hud->levelSelectScreen;
        TolvaEngine::Debug::Log(levelSelectObject);
        levelSelectObject->SetActive(true);
        GAME_RETURN_IF_GONE();
    }
    levelSelectObject->GetComponent<LevelSelectManager>()->RefreshMap();
}

void PersistentSaveManager::CloseLevelSelect()
{
    if (levelSelectObject != nullptr)
        levelSelectObject->SetActive(false);
}

void PersistentSaveManager::ApplySavedProgress()
{
    Ref<GameProgressManager> progress = GameProgressManager::instance;
    Ref<LevelSelectManager> manager = levelSelectObject != nullptr ? levelSelectObject->GetComponent<LevelSelectManager>() : Ref<LevelSelectManager>();
    // With either side missing nothing is copied, so the map keeps the state it had.
    if (progress == nullptr || manager == nullptr)
    {
        TolvaEngine::Debug::LogError(Named(Text::kNoProgressToApplyText));
        return;
    }
    manager->savedCounter = progress->mapCounter;
    Ref<LevelSelectManager::Entries> entries = manager->entryList;
    Ref<GameProgressManager::Table> table = progress->progressTable;
    const int32_t rows = entries == nullptr || table == nullptr ? 0 : std::min(entries->Length(), table->GetLength(0));
    for (int32_t i = 0; i < rows; ++i)
    {
        Ref<LevelEntry> entry = (*entries)[i];
        if (entry == nullptr)
            continue;
        // Row i holds the flag, the active state and the value in columns 0, 1 and 2: a row of 1,
        // 0, 7 sets the flag, hides the object and stores 7. Any number but 1 in the first two
        // columns counts as off.
        entry->entryFlag = (*table)(i, 0) == 1;
        // Activation runs the entry's own scripts, which may destroy it.
        entry->get_gameObject()->SetActive((*table)(i, 1) == 1);
        if (entry != nullptr)
            entry->entryValue = (*table)(i, 2);
    }
    // A save from a smaller map leaves the later nodes as they are; extra entries are ignored.
    Ref<LevelSelectManager::Nodes> nodes = manager->stageNodes;
    Ref<GameProgressManager::Levels> stages = progress->stageProgress;
    // The shorter length wins: with 5 nodes and 3 saved stages, only nodes 0 to 2 are set. A
    // missing array on either side gives 0.
    const int32_t count = nodes == nullptr || stages == nullptr ? 0 : std::min(nodes->Length(), stages->Length());
    for (int32_t j = 0; j < count; ++j)
        if ((*nodes)[j] != nullptr)
            (*nodes)[j]->entryIndex = (*stages)[j];
}
void PersistentSaveManager::ReturnToHub()
{
    if (activityObject != nullptr)
        activityObject->SetActive(false);
    GAME_RETURN_IF_GONE();
    if (hubObject == nullptr)
        hubObject = GameObject::Find(Named(Text::kHubObjectName));
    // The hub is activated before OnReturnToHub is called, so the scripts that its activation
    // wakes have run by then.
    hubObject->SetActive(true);
    GAME_RETURN_IF_GONE();
    hubObject->GetComponent<HubController>()->OnReturnToHub();
}
} // namespace Game
