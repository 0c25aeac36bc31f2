#pragma once
// A charge in the level that the player's shots set off while it is armed: it sounds, plays its
// blast, leaves two effects and drops out of the physics.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class ExplosiveObject : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ExplosiveObject, TolvaEngine::MonoBehaviour)
public:
    ExplosiveObject() {}

    CIL_FIELD(public, bool, armed) = true;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, blastSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, firstEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, secondEffect);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, SetOff, ());
};
} // namespace Game
