#pragma once
// An enemy that hops toward its target at a steady interval and, when allowed, spawns children
// of its own kind that leave it with a higher hop; a parent counts at most two live children
// that may still spawn. Between hops it may taunt. It acts only while seen and alive.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class HoppingSpawner : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HoppingSpawner, TolvaEngine::MonoBehaviour)
public:
    HoppingSpawner() {}

    // Seconds on the ground between hops; the first wait is drawn at random.
    CIL_FIELD(public, float, jumpInterval) = 2.0f;
    CIL_FIELD(public, float, jumpSpeed) = 40.0f;
    // Looked up by the player tag at Start when the scene leaves it empty.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    CIL_FIELD(public, bool, spawnsChildren) = false;
    CIL_FIELD(public, float, spawnInterval) = 0.0f;
    // Carries a HoppingSpawner of its own.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, childPrefab);
    CIL_FIELD(public, bool, tauntEnabled) = false;
    CIL_FIELD(public, float, tauntInterval) = 0.0f;
    // While either is set the enemy does nothing at all.
    CIL_FIELD(public, bool, holdSpawning) = false;
    CIL_FIELD(public, bool, holdTaunting) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, jumpEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, jumpSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, spawnSound);

    CIL_RUNTIME_FIELD(public, float, jumpTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, spawnTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, tauntTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, airborne) = false;
    // Live children counted by this parent.
    CIL_RUNTIME_FIELD(public, int32_t, childCount) = 0;
    // The spawning enemy, on a child.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, parent);
    CIL_RUNTIME_FIELD(public, bool, dead) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }

    // A hop toward the target with the vertical speed.
    CIL_METHOD(public, void, Jump, (float verticalSpeed));

    // Reached by name: animation events and the health component's defeat message.
    CIL_METHOD(public, void, SpawnChild, ());
    CIL_METHOD(public, void, ResetSpawnTimer, ()) { spawnTimer = 0.0f; }
    CIL_METHOD(public, void, Flip, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, Die, ());
    // The health component's defeat message: a beaten hopper stops, and its parent may spawn again.
    CIL_METHOD(public, void, OnDefeated, ()) { Die(); }
    CIL_METHOD(public, void, FindTargetThroughHud, ());

private:
    void BeginSpawn();
};
} // namespace Game
