#pragma once
// A walking enemy that charges whenever the player is level with it (less than 8 up or down)
// and keeps at it for a while after the player leaves that band. The charge is the animator's:
// the walker plays its charge state, whose event boosts its speed threefold; the end of the
// charge restores the speed. It turns around where a probe in front of it meets a wall.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/transforms/Transform.h"

namespace Game
{
class ChargingWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ChargingWalker, TolvaEngine::MonoBehaviour)
public:
    ChargingWalker() {}

    // Units a second; a scale x of exactly 1 walks toward negative x, any other toward positive x.
    CIL_FIELD(public, float, speed) = 1.0f;
    // Seconds the charge goes on once the player has left the level band.
    CIL_FIELD(public, float, chargeDuration) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);
    // Taken from the HUD of its own health component at Start when the scene leaves it empty.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, player);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, alertSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, recoverSound);

    CIL_RUNTIME_FIELD(public, float, baseSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, chargeTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, charging) = false;
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, bool, halted) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    // Reached by name: animation events and messages (becoming visible and invisible fit
    // Activate and Deactivate).
    CIL_METHOD(public, void, BoostSpeed, ());
    CIL_METHOD(public, void, Halt, ()) { halted = true; }
    CIL_METHOD(public, void, Activate, ()) { active = true; }
    CIL_METHOD(public, void, Deactivate, ()) { active = false; }

private:
    void Watch(float frameTime);
    bool InState(const char* state);
};
} // namespace Game
