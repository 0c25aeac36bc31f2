#pragma once
// The game's display set-up, its scene state table, and the map's and items' progress in
// "progress.sav": loaded whole or not at all, saved in one commit, deleted on request.
#include "api/components/MonoBehaviour.h"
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

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnDestroy, ());

    // A request for another scene than the current one replaces the last request.
    CIL_STATIC_METHOD(public, void, RequestScene, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, void, LoadProgress, ());
    CIL_METHOD(public, void, SaveProgress, ());
    CIL_METHOD(public, void, ResetProgress, ());

    CIL_METHOD(public, void, CollectBeforeLoad, ());
    // Rests here: nothing in the game starts a scene load through the table.
    CIL_METHOD(public, void, AwaitLoad, ());
};
} // namespace Game
