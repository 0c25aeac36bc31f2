#pragma once
// A short-lived blast: as it starts it leaves two effects where it stands, sounds, jumps once by
// whole units along its own right axis and destroys itself a moment later.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class StepBlast : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StepBlast, TolvaEngine::MonoBehaviour)
public:
    StepBlast() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, firstEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, secondEffectPrefab);
    // Seconds until DestroySelf.
    CIL_FIELD(public, float, lifeTime) = 0.3f;
    CIL_FIELD(public, int32_t, stepDistance) = 14;
    // Normally 1 or -1; 0 does not jump.
    CIL_FIELD(public, int32_t, stepDirection) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, fireClip);

    CIL_METHOD(public, void, Start, ()) { Fire(); }
    CIL_METHOD(public, void, Fire, ());
    // Reached by name.
    CIL_METHOD(public, void, DestroySelf, ());
};
} // namespace Game
