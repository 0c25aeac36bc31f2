#pragma once
// A floating bubble or spirit: it sways sideways on a sine from a random phase, so neighbours do
// not sway in step, and rises by a fixed step every frame until told to stop with a sound.
// Another operation destroys it.
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class DriftingRiser : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DriftingRiser, TolvaEngine::MonoBehaviour)
public:
    DriftingRiser() {}

    // The sideways step a frame is the sine of the phase divided by this.
    CIL_FIELD(public, float, swayDivisor) = 3.0f;
    // The sway runs only while this and the divisor are both not 0.
    CIL_FIELD(public, float, swayGate) = 3.0f;
    CIL_FIELD(public, bool, rising) = true;
    // Units up a frame, not scaled by the frame time.
    CIL_FIELD(public, float, riseStep) = 5.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, settleClip);

    // Radians.
    CIL_RUNTIME_FIELD(public, float, swayPhase) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name.
    CIL_METHOD(public, void, StopRising, ());
    CIL_METHOD(public, void, PopAndDestroy, ());
};
} // namespace Game
