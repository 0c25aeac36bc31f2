#pragma once
// Sends a twisting double stream of projectiles: every interval two of them, its children, one
// in front of its plane and one behind, glide and drift at opposite speeds taken from sine
// waves of a running angle, so that the two streams wind around each other. The front one is
// shaded light and the back one dark.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class HelixEmitter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HelixEmitter, TolvaEngine::MonoBehaviour)
public:
    HelixEmitter() {}

    // Carries a Projectile and a SpriteRenderer.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    // Seconds between pairs.
    CIL_FIELD(public, float, interval) = 0.2f;
    // The glide speed swings between minus and plus this.
    CIL_FIELD(public, float, speedAmplitude) = 50.0f;
    // The drift wave's phase against the speed wave.
    CIL_FIELD(public, float, phaseOffset) = 0.0f;
    // Radians a second the angle gains at each pair.
    CIL_FIELD(public, float, angularSpeed) = 20.0f;
    // Switched on and off with the emitter.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, companion);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_RUNTIME_FIELD(public, float, timer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, angle) = 0.0f;

    CIL_METHOD(public, void, OnEnable, ());
    CIL_METHOD(public, void, OnDisable, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name.
    CIL_METHOD(public, void, StopEmitter, ()) { set_enabled(false); }

private:
    // A pair member at depth z as the emitter's child; null once the spawn removed the emitter.
    cilnat::Ref<TolvaEngine::GameObject> SpawnChild(float z);
};
} // namespace Game
