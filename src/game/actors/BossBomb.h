#pragma once
// The bomb minion the stomp boss summons in pairs. Thrown up and to the left at its start, it
// bounces about with its animator showing its fall and its sprite facing where it travels, and
// leaves a puff at every contact. When it bursts it stops, loses its two parts 0.1 s apart and
// tells the boss that one bomb fewer is alive.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class BossBomb : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BossBomb, TolvaEngine::MonoBehaviour)
public:
    BossBomb() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, float, launchForce) = 10.0f;
    // The upward part of the launch direction; the sideways part is -1.
    CIL_FIELD(public, int32_t, launchLift) = 1;
    // The puff at contacts and at each burst step.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstEffect);
    // Removed by the burst, first A, then B.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, partA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, partB);
    // Played when the bomb touches ground.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Reached by an animation event, or by the defeat message of the bomb's Damageable.
    CIL_METHOD(public, void, Burst, ());
    CIL_METHOD(public, void, OnDefeated, ()) { Burst(); }
    // Started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, BurstSequence, ());

private:
    // A puff where the part is, then the part goes; false when the bomb went.
    bool RemovePart(const cilnat::Ref<TolvaEngine::Transform>& part);
};
} // namespace Game
