#pragma once
// An object thrown upward by a random impulse as it starts, which then sways from side to side
// and sinks on two sine waves, switching its animator between two states every half sway.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class SwayingFloater : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SwayingFloater, TolvaEngine::MonoBehaviour)
public:
    SwayingFloater() {}

    CIL_FIELD(public, float, swayDivisor) = 3.0f;
    CIL_FIELD(public, float, sinkDivisor) = 3.0f;
    // Mean and spread of the upward launch impulse.
    CIL_FIELD(public, float, launchImpulse) = 0.0f;
    CIL_FIELD(public, float, launchSpread) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, launchBody);

    // Radians of the sway and sink waves.
    CIL_RUNTIME_FIELD(public, float, phaseX) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, phaseY) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, swayStep) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, sinkStep) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, firstHalf) = true;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    // Reached by animation events and messages.
    CIL_METHOD(public, void, Restart, ());
    CIL_METHOD(public, void, Vanish, ());
};
} // namespace Game
