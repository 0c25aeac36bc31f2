#pragma once
// An enemy that watches a box around itself (60 to each side, its reach up and down) and,
// with the player inside, winds up; the wind-up's event starts the charge toward a point 10
// above the player. It flies straight at its charge speed, and once within 10 of the point
// horizontally stops and drifts on at half speed. It acts only while active; leaving the view
// in a charge or drift hides it.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class DashCharger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DashCharger, TolvaEngine::MonoBehaviour)
public:
    DashCharger() {}

    CIL_FIELD(public, float, chargeSpeed) = 0.0f;
    // The watch box reaches this far above and below the charger.
    CIL_FIELD(public, float, verticalReach) = 64.0f;
    // Spawned three times by Burst.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, alertSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, chargeSound);

    // The player.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, bool, dead) = false;
    CIL_RUNTIME_FIELD(public, bool, charging) = false;
    // Drifting on after the charge, for good.
    CIL_RUNTIME_FIELD(public, bool, recovering) = false;
    // 10 above the player when the charge was aimed.
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector2, chargePoint);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector2, chargeDirection);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());

    // Reached by name: animation events and messages (becoming visible and invisible fit
    // Activate and Deactivate, the health component's death message MarkDead).
    CIL_METHOD(public, void, StartCharge, ());
    CIL_METHOD(public, void, Activate, ());
    CIL_METHOD(public, void, Deactivate, ());
    CIL_METHOD(public, void, MarkDead, ()) { dead = true; }
    // Its watch clip's event activates it; leaving the view and the defeat reach these.
    CIL_METHOD(public, void, OnBecameInvisible, ()) { Deactivate(); }
    CIL_METHOD(public, void, OnDefeated, ()) { MarkDead(); }
    CIL_METHOD(public, void, Burst, ());
    CIL_METHOD(public, void, PlayAlertSound, ());

private:
    void Aim();
};
} // namespace Game
