#pragma once
// One-shot set-up changes reached by the scene's events: a hand-over from one behaviour to
// another, an object made non-solid with a new look, and a falling animated object that lands
// still on the ground with an effect (once per ground contact).
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/rendering/Material.h"
#include "api/rendering/Sprite.h"

namespace Game
{
class BehaviourSwap : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BehaviourSwap, TolvaEngine::MonoBehaviour)
public:
    BehaviourSwap() {}
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, behaviourToDisable);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, behaviourToEnable);
    // Disables first, so one behaviour in both settings ends enabled.
    CIL_METHOD(public, void, Swap, ());
};

class ColliderOffReskin : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ColliderOffReskin, TolvaEngine::MonoBehaviour)
public:
    ColliderOffReskin() {}
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Material>, replacementMaterial);
    CIL_METHOD(public, void, Apply, ());
};

class LandingFreeze : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LandingFreeze, TolvaEngine::MonoBehaviour)
public:
    LandingFreeze() {}
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, landedSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, landingEffect);
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
};
} // namespace Game
