#pragma once
// The player's mover: it sweeps rays from inside its box collider toward where a move would
// take it, shortens the move at the nearest hit, climbs and descends slopes below a limit
// angle, passes upward and sideways through one-way platforms and records the sides it
// touched. An optional companion object with a trigger box relays the triggers the
// character overlaps to the controller's events.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/curves/AnimationCurve.h"
#include "api/math/Color.h"
#include "api/physics2d/Physics2D.h"
#include "cilnat/Event.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Delegate.h"
#include "game/actors/ControllerCollisionState.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

class CharacterController2D : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CharacterController2D, TolvaEngine::MonoBehaviour)
public:
    using HitHandler = System::Action<TolvaEngine::RaycastHit2D>;
    using TriggerHandler = System::Action<Ref<TolvaEngine::Collider2D>>;

    CharacterController2D();

    // Settings.
    // Move drives the body's velocity instead of translating the transform.
    CIL_FIELD(public, bool, moveByBodyVelocity) = false;
    CIL_FIELD(private, float, _skinWidth, TolvaEngine::SerializeField) = 0.02f;
    CIL_FIELD(public, TolvaEngine::LayerMask, collisionLayers);
    // Ignored by horizontal rays and rays cast upward.
    CIL_FIELD(public, TolvaEngine::LayerMask, oneWayLayers);
    // The steepest slope that can be climbed, in degrees (strictly below it).
    CIL_FIELD(public, float, maxSlopeAngle) = 30.0f;
    // Factor on the horizontal move by slope angle (the angle when climbing, its negation when
    // descending).
    CIL_FIELD(public, Ref<TolvaEngine::AnimationCurve>, slopeSpeedCurve);
    CIL_FIELD(public, int32_t, horizontalRayCount) = 8;
    CIL_FIELD(public, int32_t, verticalRayCount) = 4;
    // Length factor of the downward slope probe: the tangent of 75 degrees.
    CIL_FIELD(public, float, slopeProbeFactor) = 3.7320504f;
    CIL_FIELD(public, bool, useTriggerCompanion) = false;
    CIL_FIELD(public, float, triggerCompanionScale) = 0.95f;

    // State other scripts read.
    // Displacement per second of the last move.
    CIL_RUNTIME_FIELD(public, Vector3, velocity);
    CIL_RUNTIME_FIELD(public, Ref<ControllerCollisionState>, collisionState);

    CIL_FIELD(public, cilnat::Event<HitHandler>, collidedEvent);
    CIL_FIELD(public, cilnat::Event<TriggerHandler>, triggerEnteredEvent);
    CIL_FIELD(public, cilnat::Event<TriggerHandler>, triggerStayedEvent);
    CIL_FIELD(public, cilnat::Event<TriggerHandler>, triggerExitedEvent);

    CIL_METHOD(public, bool, get_isGrounded, ()) { return collisionState->below; }
    CIL_METHOD(public, float, get_skinWidth, ()) { return _skinWidth; }
    CIL_METHOD(public, void, set_skinWidth, (float value));
    CIL_PROPERTY(isGrounded, get_isGrounded, );
    CIL_PROPERTY(skinWidth, get_skinWidth, set_skinWidth);

    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(private, void, OnDestroy, ());
    // The only way to move.
    CIL_METHOD(public, void, Move, (Vector3 delta));

    // Called by the trigger relay.
    CIL_METHOD(public, void, notifyTriggerEntered, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, notifyTriggerStayed, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, notifyTriggerExited, (Ref<TolvaEngine::Collider2D> other));

    // Read by tests and the trace: the spacing of the two sweeps and the companion object.
    float HorizontalRaySpacing() const { return horizontalRaySpacing; }
    float VerticalRaySpacing() const { return verticalRaySpacing; }
    Ref<TolvaEngine::GameObject> TriggerCompanion() const { return triggerCompanion; }

private:
    CIL_METHOD(private, void, updateRaySpacing, ());
    void computeRayOrigins();
    void followSlopeDown(Vector3& delta);
    void sweepHorizontal(Vector3& delta);
    bool climbSlope(Vector3& delta, bool movingRight, float angle);
    // A sweep's hit at `distance` along its axis: the move along the axis ends the skin short
    // of it, the side's flag is set, the hit recorded and later rays shortened to it. True when
    // the hit is too near for later rays to find anything nearer.
    bool stopAtHit(float distance, bool positive, float& move, bool& positiveSide, bool& negativeSide, float& length);
    void sweepVertical(Vector3& delta);
    // A level move of a grounded box: whether ground is still under the box where the move
    // takes it, without changing the move, so a dash along the ground keeps it grounded.
    void probeGround(const Vector3& delta);
    void buildTriggerCompanion();
    void carryTriggerCompanion();
    // Casts one ray into lastHit and draws it.
    bool castRay(Vector3 origin, TolvaEngine::Vector2 direction, float length, int32_t mask, TolvaEngine::Color color);
    void drawDebugRay(Vector3 start, Vector3 direction, TolvaEngine::Color color);
    // Ray counts below 2 leave no spacing (count 1 divides by zero, 0 casts nothing).
    void checkRayCount(int32_t& count, const char* field);

    CIL_FIELD(private, Ref<TolvaEngine::Transform>, ownTransform);
    CIL_FIELD(private, Ref<TolvaEngine::BoxCollider2D>, boxCollider);
    CIL_FIELD(private, Ref<TolvaEngine::GameObject>, triggerCompanion);
    CIL_FIELD(private, Vector3, topLeft);
    CIL_FIELD(private, Vector3, bottomRight);
    CIL_FIELD(private, Vector3, bottomLeft);
    CIL_FIELD(private, float, horizontalRaySpacing) = 0.0f;
    CIL_FIELD(private, float, verticalRaySpacing) = 0.0f;
    CIL_FIELD(private, TolvaEngine::RaycastHit2D, lastHit);
    CIL_FIELD(private, Ref<System::Collections::Generic::List<TolvaEngine::RaycastHit2D>>, hitsThisMove);
};

// The component of the trigger companion: hands the triggers it overlaps to its controller.
class ControllerTriggerRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ControllerTriggerRelay, TolvaEngine::MonoBehaviour)
public:
    ControllerTriggerRelay() {}
    CIL_FIELD(public, Ref<CharacterController2D>, controller);

    // Another collider that is a trigger goes to the matching notify operation; others are
    // ignored.
    CIL_METHOD(public, void, OnTriggerEnter2D, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, OnTriggerStay2D, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, OnTriggerExit2D, (Ref<TolvaEngine::Collider2D> other));
};
} // namespace Game
