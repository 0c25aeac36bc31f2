#pragma once
// The item slots and counters kept across scene loads, the way to the level HUD, and the keys
// that save (H) and forget (J) the progress; it closes the level-select map and gives it the
// loaded progress, and brings the hub back after an item's activity.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Array.h"

namespace Game
{
class LevelManager;

class PersistentSaveManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PersistentSaveManager, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    PersistentSaveManager() {}

    // The first manager that woke.
    CIL_STATIC_FIELD(public, cilnat::Ref<PersistentSaveManager>, instance);

    CIL_FIELD(public, int32_t, firstCounter) = 0;
    // The item held in each slot, or none.
    CIL_FIELD(public, cilnat::Ref<Objects>, itemSlots);
    CIL_FIELD(public, int32_t, secondCounter) = 0;
    // The level-1 item of each slot.
    CIL_FIELD(public, cilnat::Ref<Objects>, baseItems);
    // Taken from the HUD when not set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelSelectObject);
    CIL_FIELD(public, cilnat::Ref<LevelManager>, hud);
    // The object of the item's activity in play, hidden on the way back to the hub, and the
    // hub's own object, taken from the hub screen the first time.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, activityObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hubObject);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    // Hides the map's cover, shows the map the first time (taken from the HUD) and refreshes it.
    CIL_METHOD(public, void, OpenLevelSelect, ());
    CIL_METHOD(public, void, CloseLevelSelect, ());
    // Copies the loaded progress into the map's entries and stage nodes.
    CIL_METHOD(public, void, ApplySavedProgress, ());
    // Closes the activity and shows the hub again, which takes the item back.
    CIL_METHOD(public, void, ReturnToHub, ());
};
} // namespace Game
