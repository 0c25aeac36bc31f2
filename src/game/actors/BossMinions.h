#pragma once
// The two minion kinds the side-entry boss summons. Each counts itself in the boss's count of
// its kind while it lives, which is how the boss limits them.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "game/actors/SideEntryBoss.h"

namespace Game
{
// Walks straight at a signed speed (positive toward negative x); its animations turn it toward
// the player, make it an enemy and play its cues. A scale x of 1 faces positive x.
class MinionWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MinionWalker, TolvaEngine::MonoBehaviour)
public:
    MinionWalker() {}

    // Found by the boss object's name when not set.
    CIL_FIELD(public, cilnat::Ref<SideEntryBoss>, bossCounter);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    // Set in the prefab only: the minion stands, yet still answers its animations.
    CIL_FIELD(public, bool, stopped) = false;
    CIL_FIELD(public, float, speed) = 0.0f;
    // Played only on screen.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, reactionClip);

    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ());
    // Reached by animation events.
    CIL_METHOD(public, void, FacePlayer, ());
    CIL_METHOD(public, void, FlipFacing, ());
    CIL_METHOD(public, void, BecomeEnemy, ());
    CIL_METHOD(public, void, PlayCueA, ());
    CIL_METHOD(public, void, PlayCueB, ());
    CIL_METHOD(public, void, PlayReaction, ());
};

// Walks the way it faces (a scale x of 1 faces positive x), hops whenever it lands on ground
// below its centre and turns at walls; Stop freezes it and uncounts it.
class HoppingMinion : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HoppingMinion, TolvaEngine::MonoBehaviour)
public:
    HoppingMinion() {}

    CIL_FIELD(public, float, jumpForce) = 50.0f;
    CIL_FIELD(public, float, walkSpeed) = 10.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hopSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hopEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    // Found by the boss object's name when not set.
    CIL_FIELD(public, cilnat::Ref<SideEntryBoss>, bossCounter);

    CIL_RUNTIME_FIELD(public, bool, stopped) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Reached by name (the death message fits); a second call uncounts again.
    CIL_METHOD(public, void, Stop, ());
};
} // namespace Game
