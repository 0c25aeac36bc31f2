#pragma once
// A lever the cart pulls: a sound, the lever's and the gate's states, an object thrown into the
// air with a new sprite, and a second sound a while later.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Sprite.h"

namespace Game
{
class LeverLauncher : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LeverLauncher, TolvaEngine::MonoBehaviour)
public:
    LeverLauncher() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, leverObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, gateObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, pullSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, delayedSound);
    // Counted down from the pull and not restored: a later pull sounds on its next frame.
    CIL_FIELD(public, float, soundDelay) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, launched);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, launchedSprite);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, leverAnimator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, gateAnimator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, launchedBody);
    CIL_RUNTIME_FIELD(public, bool, armed) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, Pull, ());
};
} // namespace Game
