/*
 * Both characters start each step from the controller's velocity, adjust it for steering, jumping
 * and gravity, and hand the resulting displacement back through Move. KeyboardCharacter does all
 * of this in Update. ArrowKeyController samples the keys in Update and moves in FixedUpdate, with
 * the input flags carrying the keys from one to the other. A dash takes over the movement until
 * its timer runs out, with gravity switched off meanwhile.
 */
#include "game/demos/KeyboardCharacter.h"

#include <cmath>

#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Input;
using TolvaEngine::KeyCode;
using TolvaEngine::Vector3;

namespace
{
// Gravity a dash leaves behind, whatever it was before.
constexpr float kDemoRestoredGravity = -25.0f;

void PlayDemoState(const Ref<TolvaEngine::Animator>& animator, const char* state)
{
    PlayNamedState(animator, state);
}
} // namespace

void DemoCharacter::TouchBegan(Ref<TolvaEngine::Collider2D> other)
{
    TolvaEngine::Debug::Log(Named(Text::kDemoEnterPrefix) + other->get_gameObject()->get_name());
}

void DemoCharacter::TouchEnded(Ref<TolvaEngine::Collider2D> other)
{
    TolvaEngine::Debug::Log(Named(Text::kDemoExitPrefix) + other->get_gameObject()->get_name());
}

void DemoCharacter::TakeParts()
{
    animator = GetComponent<TolvaEngine::Animator>();
    controller = GetComponent<CharacterController2D>();
    // The controller has to sit on the same object, as it is used at once. Each call adds the
    // handlers again, so a second call would log every contact twice.
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New(this, &DemoCharacter::ControllerHit));
    controller->triggerEnteredEvent.Add(CharacterController2D::TriggerHandler::New(this, &DemoCharacter::TouchBegan));
    controller->triggerExitedEvent.Add(CharacterController2D::TriggerHandler::New(this, &DemoCharacter::TouchEnded));
}

int32_t DemoCharacter::Steer(bool right, bool left)
{
    if (!right && !left)
        return 0;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 scale = transform->get_localScale();
    // Negating x turns the character and keeps its size: a scale of -2 becomes 2 on a move to the
    // right. A scale of 0 is left alone.
    if ((right && scale.x < 0.0f) || (!right && scale.x > 0.0f))
        transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
    return right ? 1 : -1;
}

void KeyboardCharacter::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    const bool grounded = controller->get_isGrounded();
    velocity = controller->velocity;
    if (grounded)
        velocity.y = 0.0f;
    const int32_t steer = Steer(Input::GetKey(KeyCode::RightArrow), Input::GetKey(KeyCode::LeftArrow));
    moveInput = float(steer);
    if (grounded)
        PlayDemoState(animator, steer != 0 ? Text::kDemoRunState : Text::kDemoIdleState);
    if (grounded && Input::GetKeyDown(KeyCode::UpArrow))
    {
        // The take-off speed that gravity uses up at jumpHeight: with the defaults, the root of 2
        // * 3 * 25 = 150, about 12.2 units a second. Gravity must not be positive, or the root is
        // not a number.
        velocity.y = std::sqrt(2.0f * jumpHeight * -gravity);
        PlayDemoState(animator, Text::kDemoJumpState);
    }
    // Closes a share of the gap to the wanted speed: from rest on the ground with a dt of 0.02 the
    // share is 0.4, so the speed goes from 0 to 3.2 of 8. In the air the share is smaller and
    // steering is weaker.
    velocity.x = TolvaEngine::Mathf::Lerp(velocity.x, moveInput * runSpeed, dt * (grounded ? groundDamping : airDamping));
    velocity.y += gravity * dt;
    controller->Move(velocity * dt);
}

void ArrowKeyController::Update()
{
    // A key press is reported for one frame only, and no fixed step may fall in that frame, so it
    // is latched until FixedUpdate has seen it. The held keys need no latch.
    jumpPressed = jumpPressed || Input::GetKeyDown(KeyCode::UpArrow);
    rightHeld = Input::GetKey(KeyCode::RightArrow);
    leftHeld = Input::GetKey(KeyCode::LeftArrow);
    dashHeld = Input::GetKey(KeyCode::Space);
}

void ArrowKeyController::FixedUpdate()
{
    const float t = TolvaEngine::Time::get_fixedDeltaTime();
    velocity = controller->velocity;
    if (dashHeld)
    {
        dashing = true;
        PlayDemoState(animator, Text::kDemoDashState);
    }
    if (dashing)
    {
        gravity = 0.0f;
        velocity.y = 0.0f;
        moveInput = 1.0f;
        // The facing gives the dash its direction. Steer still runs below during a dash, so
        // turning reverses the dash from the next step.
        velocity.x = get_transform()->get_localScale().x > 0.0f ? dashSpeed : -dashSpeed;
        controller->Move(velocity * t);
        dashTimer += TolvaEngine::Time::get_deltaTime();
        if (dashTimer >= dashDuration)
        {
            dashTimer = 0.0f;
            dashing = false;
            gravity = kDemoRestoredGravity;
        }
    }
    const bool grounded = controller->get_isGrounded();
    if (grounded)
        velocity.y = 0.0f;
    const int32_t steer = Steer(rightHeld, leftHeld);
    if (steer != 0)
        moveInput = float(steer);
    else if (!dashing)
        moveInput = 0.0f;
    if (grounded)
        PlayDemoState(animator, steer != 0 ? Text::kDemoRunState : Text::kDemoIdleState);
    if (grounded && jumpPressed)
    {
        velocity.y = std::sqrt(gravity * jumpHeight * -2.0f);
        PlayDemoState(animator, Text::kDemoJumpState);
    }
    if (!dashing)
    {
        const float damping = grounded ? groundDamping : airDamping;
        velocity.x = TolvaEngine::Mathf::Lerp(velocity.x, moveInput * runSpeed, damping * t);
        velocity.y += gravity * t;
        controller->Move(velocity * t);
    }
    // Dropped even when no jump came of it: a press made in the air does not wait for the landing.
    jumpPressed = false;
}
} // namespace Game
