#pragma once
// Small keyboard-driven characters on the 2D character controller: the arrow keys run and
// jump, the arrow-key controller also dashes with the space bar; both log their trigger
// contacts.
#include "api/animation/Animator.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/physics2d/Physics2D.h"
#include "game/actors/CharacterController2D.h"

namespace Game
{
// What both characters share: the movement settings and state, and the logging of their
// controller's events.
class DemoCharacter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DemoCharacter, TolvaEngine::MonoBehaviour)
public:
    DemoCharacter() {}

    CIL_FIELD(public, float, gravity) = -25.0f;
    CIL_FIELD(public, float, runSpeed) = 8.0f;
    CIL_FIELD(public, float, groundDamping) = 20.0f;
    CIL_FIELD(public, float, airDamping) = 5.0f;
    CIL_FIELD(public, float, jumpHeight) = 3.0f;
    CIL_FIELD(public, float, moveInput) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<CharacterController2D>, controller);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, TolvaEngine::Vector3, velocity);


    CIL_METHOD(public, void, ControllerHit, (TolvaEngine::RaycastHit2D hit)) { (void)hit; }
    CIL_METHOD(public, void, TouchBegan, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, TouchEnded, (cilnat::Ref<TolvaEngine::Collider2D> other));

protected:
    // Takes the animator and the controller of the own object and listens to the controller.
    void TakeParts();
    // Faces the way of the move and gives it: 1 right, -1 left, 0 neither (right wins).
    int32_t Steer(bool right, bool left);
};

class KeyboardCharacter : public DemoCharacter
{
    CIL_CLASS(KeyboardCharacter, DemoCharacter)
public:
    KeyboardCharacter() {}


    CIL_METHOD(public, void, Awake, ()) { TakeParts(); }
    CIL_METHOD(public, void, Update, ());
};

class ArrowKeyController : public DemoCharacter
{
    CIL_CLASS(ArrowKeyController, DemoCharacter)
public:
    ArrowKeyController() {}

    CIL_FIELD(public, bool, rightHeld) = false;
    CIL_FIELD(public, bool, leftHeld) = false;
    CIL_FIELD(public, bool, jumpPressed) = false;
    CIL_FIELD(public, bool, dashHeld) = false;
    CIL_FIELD(public, bool, dashing) = false;
    CIL_FIELD(public, float, dashTimer) = 0.0f;
    CIL_FIELD(public, float, dashDuration) = 0.5f;
    CIL_FIELD(public, float, dashSpeed) = 6.0f;

    CIL_METHOD(public, void, Awake, ()) { TakeParts(); }
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, FixedUpdate, ());
};
} // namespace Game
