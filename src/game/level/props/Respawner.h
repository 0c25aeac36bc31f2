#pragma once
// Brings an actor back a while after it is finished, unless something blocks the spot.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class Respawner : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Respawner, TolvaEngine::MonoBehaviour)
public:
    Respawner() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, prefab);
    // The watched actor: from the scene, then each copy made.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, current);
    CIL_FIELD(public, float, timer) = 0.0f;
    CIL_FIELD(public, float, delay) = 0.0f;
    CIL_FIELD(public, bool, waiting) = false;
    CIL_FIELD(public, bool, blocked) = false;

    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, Block, ()) { blocked = true; }
    CIL_METHOD(public, void, Unblock, ()) { blocked = false; }
};
} // namespace Game
