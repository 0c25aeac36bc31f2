#pragma once
// A hazard that hangs above the player with a heavy block under it. While on screen it may wait
// for the player to come underneath, then glides after the player for a while; its animation
// drops the block, which lands with a camera shake and dust, is sent back up by reversed gravity
// and put back in place. The animation's events reach the trap's steps by name.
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
class CrusherTrap;

// The trap's block, a child of the trap with a body of its own.
class CrusherBlock : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CrusherBlock, TolvaEngine::MonoBehaviour)
public:
    CrusherBlock() {}

    CIL_RUNTIME_FIELD(public, cilnat::Ref<CrusherTrap>, trap);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    // Where the block hangs: its height at Start.
    CIL_RUNTIME_FIELD(public, float, startHeight) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Called by the trap.
    CIL_METHOD(public, void, Drop, ());
    CIL_METHOD(public, void, FlipGravity, ());
};

class CrusherTrap : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CrusherTrap, TolvaEngine::MonoBehaviour)
public:
    CrusherTrap() {}

    // Wait until the target is within 8 units to either side, then play the trigger state.
    CIL_FIELD(public, bool, waitForTarget) = false;
    // Carries the CrusherBlock.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, block);
    // Seconds of following before the rise state.
    CIL_FIELD(public, float, riseDelay) = 0.0f;
    // What the trap follows; Start takes the player when it is not set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dustPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, impactSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, resetSound);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<CrusherBlock>, blockPart);
    CIL_RUNTIME_FIELD(public, float, followTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, rising) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    // The mirrored puff of the last impact.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dustInstance);
    // The block is put back once per trap; later rises are left alone.
    CIL_RUNTIME_FIELD(public, bool, blockReset) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // Animation events.
    CIL_METHOD(public, void, DropBlock, ());
    CIL_METHOD(public, void, ReverseBlock, ());
    CIL_METHOD(public, void, ResumeFollow, ());
    CIL_METHOD(public, void, StopWaiting, ()) { waitForTarget = false; }
    CIL_METHOD(public, void, PlayIfVisible, ());
    // The block has landed on the ground.
    CIL_METHOD(public, void, Impact, ());

private:
};
} // namespace Game
