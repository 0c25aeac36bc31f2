#pragma once
// The game's display set-up, its scene state table, and the map's and items' progress in
// "progress.sav": loaded whole or not at all, saved in one commit, deleted on request.
#include "api/async/AsyncOperation.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioMixer.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/System/String.h"
#include "ui/core/Image.h"

namespace savekit
{
class SaveKitReader;
}

namespace Game
{
class LevelSelectManager;

// Everything a progress load reads, applied only once all of it has been read.
struct MapProgressRecords
{
    int32_t first = 0;
    int32_t second = 0;
    int32_t map = 0;
    cilnat::Ref<cilnat::MultiArray<int32_t, 2>> table;
    // None when the save has no stage entry.
    cilnat::Ref<cilnat::Array<int32_t>> stages;
    cilnat::Ref<cilnat::Array<int32_t>> items;
};

// The six records from a reader of any storage, which it disposes. False, with the error logged
// and `out` unchanged, when a record does not read or the table is not 10 by 3.
bool ReadMapProgressFrom(cilnat::Ref<savekit::SaveKitReader> reader, MapProgressRecords& out);

class GameProgressManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GameProgressManager, TolvaEngine::MonoBehaviour)
public:
    using Table = cilnat::MultiArray<int32_t, 2>;
    using Levels = cilnat::Array<int32_t>;
    class SceneStateStep : public cilnat::TypedDelegate<SceneStateStep, void>
    {
        CIL_NAMED_DELEGATE(SceneStateStep, void)
    };
    using Steps = cilnat::Array<cilnat::Ref<SceneStateStep>>;

    GameProgressManager() {}

    // The first manager that woke.
    CIL_STATIC_FIELD(public, cilnat::Ref<GameProgressManager>, instance);

    CIL_FIELD(public, cilnat::Ref<System::String>, currentScene);
    CIL_FIELD(public, cilnat::Ref<System::String>, requestedScene);
    CIL_FIELD(public, int32_t, sceneState) = 0;
    CIL_FIELD(public, cilnat::Ref<Steps>, stateSteps);
    // Per map entry: its flag, whether it is active and enabled, its value.
    CIL_FIELD(public, cilnat::Ref<Table>, progressTable);
    // Per item slot: the upgrades above its base item.
    CIL_FIELD(public, cilnat::Ref<Levels>, itemLevels);
    // Per stage node: its chosen entry.
    CIL_FIELD(public, cilnat::Ref<Levels>, stageProgress);
    CIL_FIELD(public, int32_t, mapCounter) = 0;
    CIL_FIELD(public, cilnat::Ref<LevelSelectManager>, levelSelect);
    // The load's progress bar; the loading screen fades it out when it shows.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, progressImage);
    // Frames of a load to wait (counted up from a negative value) before the loading screen shows.
    CIL_FIELD(public, int32_t, progressDelayFrames) = 0;
    // Entered while the load may activate its scene, and once the scene is adopted.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, activationSnapshot);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, loadedSnapshot);
    // The scene load that states 2 to 6 follow, and the unload of unused assets after it.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AsyncOperation>, loadOperation);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AsyncOperation>, unloadOperation);
    // Set until the first frame of a load that shows the loading screen.
    CIL_RUNTIME_FIELD(public, bool, firstProgressFrame) = true;
    // The loading screen's object, found by name once.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, loadingScreen);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnDestroy, ());
    // Empties the state table and drops it.
    CIL_METHOD(public, void, ClearStateSteps, ());

    // A request for another scene than the current one replaces the last request.
    CIL_STATIC_METHOD(public, void, RequestScene, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, void, LoadProgress, ());
    // The counters, the slots' levels and the map as it shows now (its entries, its stage
    // nodes' entries and its counter), written in one commit.
    CIL_METHOD(public, void, SaveProgress, ());
    CIL_METHOD(public, void, ResetProgress, ());

    // The state table. 0 collects and moves to 1, where the machine rests: no operation of the
    // game puts a load in `loadOperation` and moves it to 2. What follows 2 is there for such a
    // load all the same, each step choosing the next state: 2 follows the load (the loading
    // screen, the progress bar) until it is done, 3 unloads the assets left unused, 4 adopts the
    // requested scene, 5 collects, and 6 watches for a request of another scene, which starts
    // over at 0.
    CIL_METHOD(public, void, CollectBeforeLoad, ());
    CIL_METHOD(public, void, AwaitLoad, ());
    CIL_METHOD(public, void, TrackLoad, ());
    CIL_METHOD(public, void, UnloadUnused, ());
    CIL_METHOD(public, void, AdoptScene, ());
    CIL_METHOD(public, void, CollectAfterLoad, ());
    CIL_METHOD(public, void, WatchRequest, ());
};
} // namespace Game
