#pragma once
// An enemy that first walks to the x of a target. With a drop prefab it then paces between
// walls and drops the prefab at intervals; without one it keeps following the target's x and
// attacks at intervals.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class TargetPacer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TargetPacer, TolvaEngine::MonoBehaviour)
public:
    TargetPacer() {}

    // Units per second, following and pacing.
    CIL_FIELD(public, float, speed) = 0.0f;
    // Seconds between drops while pacing, or between attacks while following.
    CIL_FIELD(public, float, dropInterval) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    // Ground and platform colliders at this point turn the pacer.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, chaseTarget);
    CIL_FIELD(public, bool, ignoreTarget) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_RUNTIME_FIELD(public, float, dropTimer) = 0.0f;

    CIL_METHOD(public, void, Update, ());

    // Reached by animation events.
    CIL_METHOD(public, void, PlayClip, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, ShakeCamera, ());

private:
    void Follow(float frameTime);
    void Pace(float frameTime);
};
} // namespace Game
