#pragma once
// The bounce pad. The player controller drives it: it presses while the player stands on it,
// releases when the player steps off, and bounces the player by its height. Once it has
// bounced it no longer plays its release.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class SpringPad : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpringPad, TolvaEngine::MonoBehaviour)
public:
    SpringPad() {}

    // The player controller turns it into the speed of the bounce.
    CIL_FIELD(public, float, bounceHeight) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceSound);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    // Set by the first bounce, for good.
    CIL_RUNTIME_FIELD(public, bool, used) = false;

    CIL_METHOD(public, void, Awake, ());
    // With the player's own collider.
    CIL_METHOD(public, void, PlayerEntered, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, PlayerLeft, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, Bounce, ());

private:
};
} // namespace Game
