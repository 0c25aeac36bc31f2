#pragma once
// A falling block or rock whose animator follows its vertical speed. Landing on ground below it
// breaks it: the break state, a sound while on screen, a break effect and two debris pieces, the
// second mirrored. An animation event then freezes its body.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class BreakingFaller : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BreakingFaller, TolvaEngine::MonoBehaviour)
public:
    BreakingFaller() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, breakClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, breakEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefab);
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;

    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { onScreen = false; }
    // Reached by name.
    CIL_METHOD(public, void, Freeze, ());
};
} // namespace Game
