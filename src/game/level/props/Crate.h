#pragma once
// The breakable crate: breaks when a destroying object or the player runs into it, or when the
// actor it watches has taken all it can; animation events make it drop an object from above
// and burst into pieces.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "game/actors/ActorLife.h"

namespace Game
{
class Crate : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Crate, TolvaEngine::MonoBehaviour)
public:
    Crate() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawned);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);
    CIL_FIELD(public, bool, hasSpawned) = false;
    CIL_FIELD(public, bool, breakable) = true;
    CIL_FIELD(public, cilnat::Ref<ActorLife>, life);
    // Plays the start state at start and lets the bounce tag break the crate.
    CIL_FIELD(public, bool, animatedStart) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, breakClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    // Held back for a moment after an animated start.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, delayedBehaviour);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> c));
    CIL_METHOD(public, void, Break, ());
    CIL_METHOD(public, void, CheckLife, ());
    CIL_METHOD(public, void, SpawnAbove, ());
    CIL_METHOD(public, void, ReleaseSpawned, ());
    CIL_METHOD(public, void, Burst, ());
    CIL_METHOD(public, void, RestoreBehaviour, ());
    CIL_METHOD(public, void, EnableAnimator, ());
    // Called by animation events that need a receiver and nothing else.
    CIL_METHOD(public, void, Idle, ()) {}
};
} // namespace Game
