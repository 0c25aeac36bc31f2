#pragma once
// Sits on an object that enters the level falling. Its first ground contact leaves a landing
// effect, plays the landing state, stops the body and switches on what makes the object act:
// its ambush walker when it has one, else its health. Animation events re-arm the landing, make
// the object hittable and play three sounds.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"

namespace Game
{
class Damageable;

class LandingActivator : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LandingActivator, TolvaEngine::MonoBehaviour)
public:
    LandingActivator() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, landEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<System::String>, landStateName);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, firstSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, secondSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, thirdSound);

    CIL_RUNTIME_FIELD(public, bool, landed) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, wakeBehaviour);
    // Looked up only when there is no wake behaviour.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, fallbackBehaviour);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Reached by name: the next ground contact lands again.
    CIL_METHOD(public, void, ArmLanding, ()) { landed = false; }
    CIL_METHOD(public, void, RearmLanding, ()) { landed = false; }
    CIL_METHOD(public, void, MakeHittable, ());
    CIL_METHOD(public, void, PlayFirstSound, ()) { PlaySound(firstSound); }
    CIL_METHOD(public, void, PlaySecondSound, ()) { PlaySound(secondSound); }
    CIL_METHOD(public, void, PlayThirdSound, ()) { PlaySound(thirdSound); }

private:
    void PlaySound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
