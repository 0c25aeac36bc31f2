#pragma once
// A stationary enemy that, while active and alive, plays its attack state every interval; the
// state's event fires a volley of up to three projectiles from beside it, on the side it
// faces, with a sound.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class VolleyShooter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(VolleyShooter, TolvaEngine::MonoBehaviour)
public:
    VolleyShooter() {}

    // Always fired; the other two when set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectileA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectileB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectileC);
    CIL_FIELD(public, float, attackInterval) = 0.0f;
    // The name of the state played for an attack.
    CIL_FIELD(public, cilnat::Ref<System::String>, attackState);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, volleySound);

    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, dead) = false;
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());

    // Reached by name: the attack state's event, the health component's death message and the
    // visibility messages fit them.
    CIL_METHOD(public, void, Fire, ());
    CIL_METHOD(public, void, MarkDead, ()) { dead = true; }
    CIL_METHOD(public, void, Activate, ()) { active = true; }
    CIL_METHOD(public, void, Deactivate, ()) { active = false; }
};
} // namespace Game
