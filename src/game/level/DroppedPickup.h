#pragma once
// An item spawned into the level: launched upward, it lies there for its lifetime, blinks in
// the last quarter of it and vanishes at the end. Near the player it flies to the pickup
// target; touching the player pays its value to the game flow manager. It may hold contents
// that it releases as further pickups.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/PlayerController.h"

namespace Game
{
class DroppedPickup : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DroppedPickup, TolvaEngine::MonoBehaviour)
public:
    DroppedPickup() {}

    CIL_FIELD(public, float, launchSpeed) = 10.0f;
    // Paid on contact; exactly 10 plays the big collect state.
    CIL_FIELD(public, int32_t, value) = 0;
    CIL_FIELD(public, float, lifetime) = 8.0f;
    CIL_FIELD(public, cilnat::Ref<PlayerController>, player);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, contents);
    CIL_FIELD(public, int32_t, contentsCount) = 0;
    CIL_FIELD(public, float, flySpeed) = 10.0f;
    CIL_FIELD(public, float, attractRange) = 64.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_RUNTIME_FIELD(public, float, lifeLeft) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, attractTarget);
    CIL_RUNTIME_FIELD(public, bool, collected) = false;
    CIL_RUNTIME_FIELD(public, bool, attracted) = false;
    // Set once the blink of the last quarter has begun.
    CIL_RUNTIME_FIELD(public, bool, blinking) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // The player's trigger handling calls it.
    CIL_METHOD(public, void, Collect, ());
    // Reached by name.
    CIL_METHOD(public, void, Relaunch, ());
    CIL_METHOD(public, void, ReleaseContents, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PickupBlink, ());
    // Eases to the point over a second, then calls the arrival method.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PickupMoveTo, (float x, float y, float z));
};
} // namespace Game
