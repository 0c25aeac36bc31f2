#pragma once
// A floating creature that rises with a sideways sway, stops after a time limit, and when
// tapped flies off upward, faster and faster; once it has flown out of view the level ends.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class LevelExitFloater : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelExitFloater, TolvaEngine::MonoBehaviour)
public:
    LevelExitFloater() {}

    static constexpr int32_t kDrifting = 0;
    static constexpr int32_t kTimedOut = 1;
    static constexpr int32_t kFlyingAway = 2;

    // Divides the per-frame sway step.
    CIL_FIELD(public, float, swayDivisor) = 3.0f;
    // Units up a frame while drifting, not scaled by the frame time; the flying-off step later.
    CIL_FIELD(public, float, riseSpeed) = 10.0f;
    // Seconds of drifting.
    CIL_FIELD(public, float, timeLimit) = 5.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, tapSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, timeoutSound);

    CIL_RUNTIME_FIELD(public, int32_t, floatState) = kDrifting;
    CIL_RUNTIME_FIELD(public, float, swayAngle) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, floatTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnMouseDown, ()) { FlyAway(); }
    CIL_METHOD(public, void, FlyAway, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ());
    // Reached by name from its animation.
    CIL_METHOD(public, void, PlayIfVisible, ());

private:
    void PlaySound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
