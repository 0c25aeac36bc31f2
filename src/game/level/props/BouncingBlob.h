#pragma once
// A blob that bounces off what carries the bounce tag a few times and dies at the last bounce
// or when a destroying object touches it.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class BouncingBlob : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BouncingBlob, TolvaEngine::MonoBehaviour)
public:
    BouncingBlob() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, deathPrefab);
    CIL_FIELD(public, int32_t, hitsLeft) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, hitBehaviour);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Activate, ());
    CIL_METHOD(public, void, ResetHits, ());
    CIL_METHOD(public, void, Remove, ());
    CIL_METHOD(public, void, Die, ());
    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
};
} // namespace Game
