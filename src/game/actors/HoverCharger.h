#pragma once
// A flying enemy that hovers, wobbling if it likes, until the player comes within 64
// horizontally; from then on it winds up (showing a warning for the last fifth of the wind-up),
// charges in a straight line at a point 6 above the player, stops and winds up again. It trails
// tinted afterimages, and acts only while on screen, with a second's grace after it leaves.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class HoverCharger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HoverCharger, TolvaEngine::MonoBehaviour)
public:
    HoverCharger() {}

    // The player; looked up by its tag at Start when the scene leaves it empty.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    CIL_FIELD(public, float, chargeSpeed) = 0.0f;
    // The meter's value at which the charge starts; the meter fills by 3 a second.
    CIL_FIELD(public, float, chargeThreshold) = 0.0f;
    // Carries a SpriteRenderer.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, afterimagePrefab);
    CIL_FIELD(public, bool, wobble) = false;
    // Divides the wobble's steps.
    CIL_FIELD(public, float, wobbleDivisor) = 3.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, chargeSound);
    // Starts hovering, waiting for the player.
    CIL_FIELD(public, bool, hovering) = false;

    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, chargeDirection);
    CIL_RUNTIME_FIELD(public, bool, charging) = false;
    CIL_RUNTIME_FIELD(public, float, meter) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, wobbleAngle) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, bool, deactivationPending) = false;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ());

    // Reached by name: its own delayed calls, animation events and messages.
    CIL_METHOD(public, void, SpawnAfterimage, ());
    CIL_METHOD(public, void, FinishDeactivation, ());
    CIL_METHOD(public, void, FindTarget, ());
    CIL_METHOD(public, void, WakeFromHover, ());
    CIL_METHOD(public, void, ForceAlert, ());
    CIL_METHOD(public, void, Stop, ()) { stopped = true; }

private:
    void Hover(float frameTime);
    void Charge(float frameTime);
    void WindUp(float frameTime);
    void FaceTarget();
};
} // namespace Game
