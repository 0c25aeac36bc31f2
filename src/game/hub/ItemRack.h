#pragma once
// A stand of the hub's showcase: the items it holds, which one is shown and picked, and
// whether it is locked or ready.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class ItemRack : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ItemRack, TolvaEngine::MonoBehaviour)
public:
    ItemRack() {}

    CIL_FIELD(public, int32_t, shownIndex) = 0;
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, items);
    CIL_FIELD(public, bool, locked) = true;
    CIL_FIELD(public, int32_t, selectedIndex) = 0;
    CIL_FIELD(public, int32_t, requiredLevel) = 0;
    CIL_FIELD(public, bool, ready) = false;
    CIL_FIELD(public, cilnat::Ref<ItemRack>, linkedRack);

    // Invoked by name once the rack's item has come back to the hub.
    CIL_METHOD(public, void, Reveal, ());
};
} // namespace Game
