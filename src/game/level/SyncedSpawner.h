#pragma once
// Level emitters that fire in step, and a switch for a group of objects. A leading emitter
// spawns a tinted copy of its prefab at its own position and at each linked emitter's every
// interval while switched on (or always); the linked emitters it silences for good. The group
// toggle switches a list of objects off or on in one call.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"

namespace Game
{
class SyncedSpawner : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SyncedSpawner, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    SyncedSpawner() {}

    // Seconds between volleys.
    CIL_FIELD(public, float, interval) = 0.0f;
    // Since the last volley; kept while switched off.
    CIL_FIELD(public, float, timer) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, prefab);
    CIL_FIELD(public, TolvaEngine::Color, tint);
    CIL_FIELD(public, bool, alwaysActive) = false;
    CIL_FIELD(public, bool, emitting) = false;
    // Driven by a leader: never fires by itself.
    CIL_FIELD(public, bool, follower) = false;
    CIL_FIELD(public, cilnat::Ref<Objects>, linkedEmitters);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name.
    CIL_METHOD(public, void, StartEmitting, ()) { emitting = true; }
    CIL_METHOD(public, void, StopEmitting, ()) { emitting = false; }

private:
    // False once this emitter is gone.
    bool SpawnAt(const cilnat::Ref<TolvaEngine::GameObject>& at);
};

class GroupToggle : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GroupToggle, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    GroupToggle() {}

    CIL_FIELD(public, cilnat::Ref<Objects>, objects);

    // Reached by name; each stops at an absent element.
    CIL_METHOD(public, void, DeactivateAll, ()) { SetAllActive(false); }
    CIL_METHOD(public, void, ActivateAll, ()) { SetAllActive(true); }

private:
    void SetAllActive(bool active);
};
} // namespace Game
