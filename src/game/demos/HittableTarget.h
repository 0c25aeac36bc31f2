#pragma once
// Something the player knocks away by touching it: one hit pushes it off the hitter's side,
// scatters effects and plays the hit; its animation events vary the idle, sound the hit and
// take it out of the scene once the hit has played.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class HittableTarget : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HittableTarget, TolvaEngine::MonoBehaviour)
public:
    HittableTarget() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, int32_t, idleIndex) = 0;
    CIL_FIELD(public, int32_t, lastIdleIndex) = 0;
    CIL_FIELD(public, int32_t, repeatCount) = 0;
    CIL_FIELD(public, bool, hittable) = true;
    CIL_FIELD(public, float, knockForce) = 20.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);
    CIL_FIELD(public, bool, soundOn) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hitClip);

    // Sent by the player with its x position.
    CIL_METHOD(public, void, OnHit, (float hitterX));
    CIL_METHOD(public, void, PickIdle, ());
    CIL_METHOD(public, void, SoundOn, ()) { soundOn = true; }
    CIL_METHOD(public, void, SoundOff, ());
    CIL_METHOD(public, void, PlayHitSound, ());
    CIL_METHOD(public, void, SpawnBurst, ());

private:
    // Makes a copy of the prefab where the target is; false once the target is gone.
    bool Scatter(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
};
} // namespace Game
