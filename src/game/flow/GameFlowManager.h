#pragma once
// The game's persistent state and scene flow: coins, the points of the current level, the
// progress level, the weapons owned with their upgrade levels, the level completion table, the
// hub's area flags and the stage reached. It survives every scene load, keeps the progress in
// "game.sav", starts a game or a new one, loads scenes with their activation held until the
// hub's transition allows it, and prepares the hub's items and gates.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include <vector>

#include "api/scenes/Scene.h"
#include "api/scenes/SceneCallbacks.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Text.h"

namespace TolvaEngine
{
class AsyncOperation;
}

namespace Game
{
class HubController;
class LevelManager;

class GameFlowManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GameFlowManager, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;
    using ObjectList = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::GameObject>>;
    using Completion = System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, bool>;

    // The weapon sets with three empty entries each, weaponLevels of five zeros and the
    // completion table with its 22 keys, all false.
    GameFlowManager();

    // The manager whose Awake ran last.
    CIL_STATIC_FIELD(public, cilnat::Ref<GameFlowManager>, Instance);

    CIL_FIELD(public, TolvaEngine::SceneManagement::Scene, currentScene);
    CIL_FIELD(public, bool, inHubScene) = false;
    CIL_FIELD(public, bool, hasSave) = false;
    // Completions so far, repeats included.
    CIL_FIELD(public, int32_t, progressLevel) = 0;
    CIL_FIELD(public, int32_t, points) = 0;
    CIL_FIELD(public, int32_t, coins) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, coinText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelManagerObject);
    CIL_FIELD(public, cilnat::Ref<LevelManager>, levelManager);
    // One entry per weapon set owned: the owned upgrade of that set.
    CIL_FIELD(public, cilnat::Ref<ObjectList>, weapons);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, selectedWeapon);
    // Per set the chain of upgrades, entry 0 first; set 0 holds the start weapons.
    CIL_FIELD(public, cilnat::Ref<Objects>, weaponSet0);
    CIL_FIELD(public, cilnat::Ref<Objects>, weaponSet1);
    CIL_FIELD(public, cilnat::Ref<Objects>, weaponSet2);
    CIL_FIELD(public, cilnat::Ref<Objects>, weaponSet3);
    CIL_FIELD(public, cilnat::Ref<Objects>, weaponSet4);
    // Per set the index of the weapon owned; 4 means the set is not owned.
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<int32_t>>, weaponLevels);
    CIL_FIELD(public, bool, specialBought) = false;
    CIL_FIELD(public, cilnat::Ref<HubController>, hub);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<int32_t>>, savedCounts);
    CIL_FIELD(public, int32_t, groupIndex) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AsyncOperation>, sceneLoad);
    CIL_FIELD(public, int32_t, reachedStage) = 1;
    CIL_FIELD(public, int32_t, storedValue) = 0;
    CIL_FIELD(public, cilnat::Ref<ObjectList>, hubItems);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<bool>>, areaUnlocked);
    CIL_FIELD(public, cilnat::Ref<Completion>, levelCompleted);
    // Where this run kept aside a save that did not read whole, until the player is told;
    // null when it kept none.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<System::String>, keptSavePath);
    // The save kit could not start (its resource in the game's data is missing or damaged):
    // no progress can be read or written, and a stored save is the player's, left untouched.
    CIL_RUNTIME_FIELD(public, bool, dataDamaged);
    // The progress in memory is the stored one: LoadProgress read it. A manager that woke over a
    // save and never read it holds a fresh progress that must not replace the player's.
    CIL_RUNTIME_FIELD(public, bool, savedProgressRead);
    // The scene the last load of the hub left (a level, the closing scene), for the hub's return
    // step; null after a start from the title.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<System::String>, returningFrom);
    // What Start subscribed to the scene loads, taken back when the manager goes.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TolvaEngine::SceneManagement::SceneLoadedCallback>, sceneHandler);

    CIL_METHOD(public, void, Awake, ());
    // Subscribes NoteHubScene and RefreshSceneHud to the scene loads from now on, and runs
    // both for the scene it starts in.
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(private, void, OnSceneLoaded, (TolvaEngine::SceneManagement::Scene scene, TolvaEngine::SceneManagement::LoadSceneMode mode));
    CIL_METHOD(public, void, NoteHubScene, ());
    CIL_METHOD(public, void, RefreshSceneHud, ());

    // The play button: the hub with the saved progress, or the first-play scene, also when the
    // save did not read. With the game's data damaged it only tells the player so.
    CIL_METHOD(public, void, Play, ());
    // Reads every record first and changes nothing when one does not read; such a save is kept
    // aside, the run goes on as a fresh install's (the start weapon given when none is owned)
    // and hasSave is cleared.
    CIL_METHOD(public, void, LoadProgress, ());
    // Shows the hub's saving popup, writes the nine records in one commit and confirms.
    CIL_METHOD(public, void, SaveProgress, ());
    // Writes the progress away from the hub (a level just won), with the hub's group index as
    // last saved, so that quitting before the hub costs nothing won. Skipped, with the stored
    // save left as it is, by a manager that woke over a save it never read.
    CIL_METHOD(public, void, KeepWonProgress, ());
    // Deletes the save, forgets the progress in memory and loads the new-game scene.
    CIL_METHOD(public, void, NewGame, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, LoadSceneRoutine, (cilnat::Ref<System::String> sceneName));
    CIL_METHOD(public, void, AllowSceneActivation, ());
    // In a scene without a level manager of its own (the closing scene) only the completion is
    // recorded.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, CompleteLevel, ());
    // Started by name with the amount boxed; runs at once.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, AddCoins, (int32_t amount));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ResetPoints, ());
    CIL_METHOD(public, bool, IsLevelCompleted, (cilnat::Ref<System::String> levelName));
    // The levels of the completion table won so far, each once however often it was won.
    int32_t WonLevels();
    CIL_METHOD(public, void, SetUpHub, ());
    // Sets 1 to 4 at their first upgrade; a set already owned and any other value do nothing.
    CIL_METHOD(public, void, UnlockWeaponSet, (int32_t set));
    // The kept save's path for the one notice that tells the player; null afterwards.
    CIL_METHOD(public, cilnat::Ref<System::String>, TakeKeptSavePath, ());

    // A weapon of the set is in the weapon list.
    bool OwnsWeaponSet(int32_t set);
    static int32_t SetIndexOf(const cilnat::Ref<TolvaEngine::GameObject>& weapon);
    // Weapon set 0 to 4; null for any other index.
    cilnat::Ref<Objects> WeaponSet(int32_t set);
    // The stage rule over the five flags; the load's cap leaves out the last two steps.
    static int32_t StageOf(bool gateTwo, bool gateThree, bool gateFour, bool stageFive, bool closing);

private:
    // The constructor's and Awake's no-save state.
    void ResetProgress();
    void GiveStartWeapon();
    // The owned weapons' levels and the progress in memory in one commit; false (logged) when
    // nothing could be written.
    bool WriteProgressInMemory(int32_t hubGroupIndex);
    void KeepUnreadableSave();
    // The title's line says the game's data is damaged and the save is kept as it is.
    void TellDataDamaged();
    bool CompletedNow(const char* levelName);
    // False, logged, when a saved level names no weapon of its set.
    bool OwnsOnlyKnownWeapons(cilnat::Ref<cilnat::Array<int32_t>> levels);
    // False, logged, when a saved completion table does not hold exactly the game's levels.
    bool NamesEveryLevel(cilnat::Ref<Completion> completion);
    // The items of the stage's levels not won yet are shown, the others hidden; with all of
    // them won the stage's gate opens.
    void ShowItemsOfStage(const std::vector<const char*>& levels);
    // Animator, selection and icon on; the stage's own opening also unlocks the gate's rack.
    void OpenGate(int32_t gate, bool unlockRack);
};
} // namespace Game
