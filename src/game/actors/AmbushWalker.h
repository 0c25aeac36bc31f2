#pragma once
// A ground enemy that may start in hiding, watching left and right at its own height: when the
// player comes within reach it turns toward the player, sheds its cover away from the player,
// shows an alert, sounds and takes the enemy tag. Walking, it gains speed every frame up to its
// top speed and turns back at ground or platforms in front of it. It can wait for its first
// touch of the ground, and hop once when it starts to walk.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class AmbushWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AmbushWalker, TolvaEngine::MonoBehaviour)
public:
    AmbushWalker() {}

    CIL_FIELD(public, bool, hiding) = false;
    // Hop once when walking begins.
    CIL_FIELD(public, bool, hopPending) = false;
    // Neither walk nor watch until the first touch of the ground.
    CIL_FIELD(public, bool, waitForGround) = false;
    // Carries a Rigidbody2D.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, coverPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, alertPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, wakeSound);
    CIL_FIELD(public, float, maxSpeed) = 0.0f;
    // Added to the speed once a frame while it is below the top speed.
    CIL_FIELD(public, float, acceleration) = 1.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_RUNTIME_FIELD(public, float, speed) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    // The shed cover.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, cover);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Reached by name: the health component's defeat message stops a dying walker.
    CIL_METHOD(public, void, Halt, ());
    CIL_METHOD(public, void, OnDefeated, ()) { Halt(); }
    CIL_METHOD(public, void, Flip, ());

private:
    void Walk();
    void Watch();
    // Wakes facing negative x (toward a player on the left) or positive x.
    void Wake(bool towardLeft);
};
} // namespace Game
