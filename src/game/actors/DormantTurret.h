#pragma once
// Two small enemies that lean on the Damageable on their own object. The turret sleeps until
// its rest has run out, plays its wake animation, whose event wakes it into a hittable enemy
// that fires volleys from its muzzle; its death makes it rest again. The ball is launched
// diagonally and answers each bounce with a sound and a floor or side bounce state.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/transforms/Transform.h"
#include "game/actors/Damageable.h"

namespace Game
{
class DormantTurret : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DormantTurret, TolvaEngine::MonoBehaviour)
public:
    DormantTurret() {}

    // Fired at the muzzle with the turret's rotation.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, muzzle);
    CIL_FIELD(public, float, shotInterval) = 0.5f;
    CIL_FIELD(public, int32_t, shotsPerVolley) = 3;
    // After a volley's last shot.
    CIL_FIELD(public, float, volleyPause) = 3.0f;
    // Before the turret wakes again.
    CIL_FIELD(public, float, restInterval) = 10.0f;
    // Enabled when the turret wakes.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, wakeCollider);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, shotSound);

    // Firing; a respawning Damageable clears it at its death.
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, int32_t, shotCount) = 0;
    CIL_RUNTIME_FIELD(public, float, shotTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, restTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ());
    // Reached by animation events.
    CIL_METHOD(public, void, Wake, ());
    CIL_METHOD(public, void, ResetRest, ());
    CIL_METHOD(public, void, TryWake, ());

private:
    void PlayWakeState();
};

class BouncingBall : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BouncingBall, TolvaEngine::MonoBehaviour)
public:
    BouncingBall() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceSound);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, damageable);

    CIL_METHOD(public, void, Start, ());
    // A collision that comes without contacts tells no side and is ignored.
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
};
} // namespace Game
