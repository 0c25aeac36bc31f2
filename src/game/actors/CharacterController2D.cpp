/*
 * Moves a box by casting rays from just inside its edges and cutting the wanted displacement down
 * to what they allow. Move runs its passes in a fixed order: the slope going down, the horizontal
 * sweep, then the vertical sweep or the ground probe, each reading the delta the earlier ones
 * left. The passes share the ray origins, lastHit and collisionState, while the ray spacing is
 * worked out beforehand. The final delta is applied, and then the gathered hits are raised as
 * events. An optional companion object reports trigger contacts through ControllerTriggerRelay.
 */
#include "game/actors/CharacterController2D.h"

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Math.h"
#include "game/util/GameText.h"

namespace Game
{
using TolvaEngine::Color;
using TolvaEngine::Mathf;
using TolvaEngine::RaycastHit2D;
using TolvaEngine::Vector2;

namespace
{
// Sweeps end once a hit lies this much beyond the skin (or nearer).
constexpr float kSweepStopMargin = 0.001f;
// Below this upward speed a slope hit by the first horizontal ray is climbed.
constexpr float kRisingThreshold = 0.07f;
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

// ---- ControllerCollisionState ------------------------------------------------------------------
void ControllerCollisionState::reset()
{
    // landed is cleared too, so it holds only for the move in which the box came down.
    right = left = above = below = landed = descendingSlope = false;
    slopeAngle = 0.0f;
}

bool ControllerCollisionState::hasCollision() { return below || right || left || above; }

Ref<System::String> ControllerCollisionState::ToString()
{
    // The arguments must keep the order of the format's placeholders; landed is not among them.
    return System::String::Format(Text::kCollisionStateFormat, right, left, above, below, descendingSlope, slopeAngle);
}

// ---- CharacterController2D ---------------------------------------------------------------------
CharacterController2D::CharacterController2D()
{
    collisionState = cilnat::NewObject<ControllerCollisionState>();
    hitsThisMove = System::Collections::Generic::List<RaycastHit2D>::New(2);
    Ref<cilnat::Array<TolvaEngine::Keyframe>> keys = cilnat::Array<TolvaEngine::Keyframe>::New(3);
    (*keys)[0] = TolvaEngine::Keyframe(-90.0f, 1.5f);
    (*keys)[1] = TolvaEngine::Keyframe(0.0f, 1.0f);
    (*keys)[2] = TolvaEngine::Keyframe(90.0f, 0.0f);
    // Slope angle to speed factor: climbing uses positive angles and slows down to 0 at 90
    // degrees, descending uses negative ones and speeds up to 1.5 at -90. Level ground keeps the
    // speed at 1.
    slopeSpeedCurve = cilnat::NewObject<TolvaEngine::AnimationCurve>(keys);
}

void CharacterController2D::set_skinWidth(float value)
{
    // The spacing depends on the skin, so it is renewed here. That reads boxCollider and
    // ownTransform, which Awake fills in, so this setter belongs after Awake.
    _skinWidth = value;
    updateRaySpacing();
}

// Corrects the count in place. With one ray the spacing would be divided by zero, as it is shared
// out over count - 1 gaps.
void CharacterController2D::checkRayCount(int32_t& count, const char* field)
{
    if (count >= 2)
        return;
    TolvaEngine::Debug::LogError(System::String::Format("CharacterController2D.{0} is {1}; it needs at least 2 rays, so it is 2",
                                                        System::String::New(field), count));
    count = 2;
}

void CharacterController2D::Awake()
{
    // One-way layers become part of the collision mask here; the sweeps sideways and upward take
    // them out again, so they stop only downward movement.
    collisionLayers.m_Mask |= oneWayLayers.m_Mask;
    ownTransform = get_transform();
    boxCollider = GetComponent<TolvaEngine::BoxCollider2D>();
    checkRayCount(horizontalRayCount, "horizontalRayCount");
    checkRayCount(verticalRayCount, "verticalRayCount");
    if (useTriggerCompanion)
        buildTriggerCompanion();
    // Needs the corrected ray counts and the collider, so it comes after both.
    updateRaySpacing();
}

void CharacterController2D::OnDestroy()
{
    // The companion is a scene object of its own: it goes with its controller, which it
    // would otherwise go on calling.
    if (triggerCompanion != nullptr)
        TolvaEngine::Object::Destroy(triggerCompanion);
}

void CharacterController2D::updateRaySpacing()
{
    const Vector2 size = boxCollider->get_size();
    const Vector3 scale = ownTransform->get_localScale();
    // The rays span the side less a skin at each end: height 2, skin 0.02 and 5 rays give 1.96 / 4
    // = 0.49. A later change of box size or scale reaches the spacing only through another call,
    // while the origins are read afresh on each move.
    horizontalRaySpacing = (size.y * System::Math::Abs(scale.y) - 2.0f * _skinWidth) / float(horizontalRayCount - 1);
    verticalRaySpacing = (size.x * System::Math::Abs(scale.x) - 2.0f * _skinWidth) / float(verticalRayCount - 1);
}

void CharacterController2D::computeRayOrigins()
{
    const Vector2 size = boxCollider->get_size();
    const Vector2 offset = boxCollider->get_offset();
    const Vector3 scale = ownTransform->get_localScale();
    const Vector3 position = ownTransform->get_position();
    // Half sizes use the absolute scale so that left stays left on a mirrored box, while the
    // offset below keeps the sign: at scale x -1 an offset of 0.5 shifts the centre by -0.5.
    const Vector2 half = Vector2(size.x * System::Math::Abs(scale.x), size.y * System::Math::Abs(scale.y)) / 2.0f;
    const Vector3 centre(position.x + offset.x * scale.x, position.y + offset.y * scale.y, position.z);
    // The origins lie one skin inside the box, so a ray still starts outside a surface that the
    // box is touching. Three corners are enough, because the sweeps step rightward or upward from
    // them.
    topLeft = Vector3(centre.x - half.x + _skinWidth, centre.y + half.y - _skinWidth, centre.z);
    bottomRight = Vector3(centre.x + half.x - _skinWidth, centre.y - half.y + _skinWidth, centre.z);
    bottomLeft = Vector3(centre.x - half.x + _skinWidth, centre.y - half.y + _skinWidth, centre.z);
}

// Takes a displacement for this move, not a speed. On return collisionState describes this move
// alone, and velocity holds the resulting speed.
void CharacterController2D::Move(Vector3 delta)
{
    // Read before the reset wipes it: the slope, ground probe and landing steps all depend on the
    // previous move's state.
    const bool wasGrounded = collisionState->below;
    collisionState->reset();
    hitsThisMove->Clear();
    computeRayOrigins();
    // Comes before the sweeps because it rewrites both parts of delta, which the sweeps then check
    // against obstacles.
    if (delta.y < 0.0f && wasGrounded)
        followSlopeDown(delta);
    if (delta.x != 0.0f)
        sweepHorizontal(delta);
    // The horizontal result must be final by now, as the vertical rays start from where it takes
    // the box. With no vertical movement nothing would set below, so a box that was grounded
    // probes for its floor instead.
    if (delta.y != 0.0f)
        sweepVertical(delta);
    else if (wasGrounded && delta.x != 0.0f)
        probeGround(delta);

    if (moveByBodyVelocity)
    {
        Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
        // Dividing by the fixed step makes one physics step cover delta: 0.1 over 0.02 s is a
        // speed of 5.
        body->set_velocity(Vector2(delta.x, delta.y) / TolvaEngine::Time::get_fixedDeltaTime());
        const Vector2 moved = body->get_velocity();
        velocity = Vector3(moved.x, moved.y, 0.0f);
    }
    else
    {
        ownTransform->Translate(delta, TolvaEngine::Space::World);
        carryTriggerCompanion();
        const float frameTime = TolvaEngine::Time::get_deltaTime();
        // With a frame time of 0, as in a pause, the previous velocity is kept instead of dividing
        // by zero.
        if (frameTime > 0.0f)
            velocity = delta / frameTime;
    }
    if (!wasGrounded && collisionState->below)
        collisionState->landed = true;

    // A handler may move the controller again, which refills the list: index up to its
    // current count each time. One that destroys the controller ends the delivery.
    if (collidedEvent.HasHandlers())
        for (int32_t i = 0; i < hitsThisMove->Count() && Ref<TolvaEngine::Object>(this) != nullptr; ++i)
            collidedEvent.Raise((*hitsThisMove)[i]);
}

// Leaves its result in lastHit, which the next cast overwrites, so callers must use it before
// casting again. Returns true when the ray met a collider.
bool CharacterController2D::castRay(Vector3 origin, Vector2 direction, float length, int32_t mask, Color color)
{
    drawDebugRay(origin, Vector3(direction.x * length, direction.y * length, 0.0f), color);
    lastHit = TolvaEngine::Physics2D::Raycast(Vector2(origin.x, origin.y), direction, length, mask);
    return RaycastHit2D::op_Implicit(lastHit);
}

// Only a build that defines the symbol draws the rays; the game's build does.
void CharacterController2D::drawDebugRay([[maybe_unused]] Vector3 start, [[maybe_unused]] Vector3 direction,
                                         [[maybe_unused]] Color color)
{
#if defined(DEBUG_CC2D_RAYS)
    TolvaEngine::Debug::DrawRay(start, direction, color);
#endif
}

// Keeps a grounded box on a slope it walks down by replacing its fall with the distance to the
// slope. A single ray from the middle of the bottom edge finds the slope, with a length that grows
// with the box's half width.
void CharacterController2D::followSlopeDown(Vector3& delta)
{
    const float centreX = (bottomLeft.x + bottomRight.x) * 0.5f;
    const float length = slopeProbeFactor * (bottomRight.x - centreX);
    const Vector3 origin(centreX, bottomLeft.y, 0.0f);
    if (!castRay(origin, Vector2(0.0f, -1.0f), length, collisionLayers.m_Mask, Color::get_yellow()))
        return;
    const float angle = Vector2::Angle(lastHit.get_normal(), Vector2::get_up());
    if (angle == 0.0f)
        return;
    // The normal leans toward the downhill side, so differing signs mean that the move goes
    // uphill, which climbSlope handles.
    if (Mathf::Sign(lastHit.get_normal().x) != Mathf::Sign(delta.x))
        return;
    const float factor = slopeSpeedCurve->Evaluate(-angle);
    // Measured from the ray origin, one skin inside the box, so the skin is still included;
    // sweepVertical then finds the ground below the new x and takes it off.
    delta.y = lastHit.get_point().y - origin.y;
    // With the constructor's curve, a slope of 45 degrees is looked up at -45 and gives a factor
    // of 1.25.
    delta.x *= factor;
    collisionState->descendingSlope = true;
    collisionState->slopeAngle = angle;
}

void CharacterController2D::sweepHorizontal(Vector3& delta)
{
    const bool movingRight = delta.x > 0.0f;
    const Vector2 direction(movingRight ? 1.0f : -1.0f, 0.0f);
    const Vector3 start = movingRight ? bottomRight : bottomLeft;
    // The ray starts one skin inside, so the skin is added to reach the full distance beyond the
    // edge.
    float length = System::Math::Abs(delta.x) + _skinWidth;
    const int32_t mask = collisionLayers.m_Mask & ~oneWayLayers.m_Mask;
    for (int32_t i = 0; i < horizontalRayCount; ++i)
    {
        const Vector3 origin(start.x, start.y + float(i) * horizontalRaySpacing, start.z);
        if (!castRay(origin, direction, length, mask, Color::get_red()))
            continue;
        // Only the lowest ray can find a slope, since the feet meet it first. When climbSlope
        // takes the hit, the other rays are skipped and neither side flag is set.
        if (i == 0 && climbSlope(delta, movingRight, Vector2::Angle(lastHit.get_normal(), Vector2::get_up())))
        {
            hitsThisMove->Add(lastHit);
            return;
        }
        if (stopAtHit(lastHit.get_point().x - origin.x, movingRight, delta.x, collisionState->right, collisionState->left, length))
            return;
    }
}

// Cuts the move to end one skin short of the hit. Distance is signed: a hit 0.05 to the right with
// a skin of 0.02 leaves a move of 0.03, and one at -0.05 leaves -0.03. A hit nearer than the skin
// turns the move round and so pushes the box out. Returns true when no later ray could shorten the
// move by a useful amount.
bool CharacterController2D::stopAtHit(float distance, bool positive, float& move, bool& positiveSide, bool& negativeSide, float& length)
{
    if (positive)
    {
        move = distance - _skinWidth;
        positiveSide = true;
    }
    else
    {
        move = distance + _skinWidth;
        negativeSide = true;
    }
    hitsThisMove->Add(lastHit);
    // Later rays only look as far as this hit.
    length = System::Math::Abs(distance);
    return length < _skinWidth + kSweepStopMargin;
}

// Returns false for a wall, which the caller then handles as an ordinary stop, and true when the
// slope has settled the horizontal move. The angle is the one between the hit's normal and
// straight up.
bool CharacterController2D::climbSlope(Vector3& delta, bool movingRight, float angle)
{
    // Rounding lets a wall measured at 89.6 or 90.4 degrees still count as upright.
    if (Mathf::RoundToInt(angle) == 90)
        return false;
    if (!(angle < maxSlopeAngle))
    {
        TolvaEngine::Debug::Log(System::String::New(Text::kSlopeTooSteepText));
        delta.x = 0.0f;
        return true;
    }
    // A faster rise, such as a jump, keeps its own delta rather than being tied to the slope.
    if (delta.y < kRisingThreshold)
    {
        delta.x = slopeSpeedCurve->Evaluate(angle) * delta.x;
        delta.x += movingRight ? -_skinWidth : _skinWidth;
        // The height follows from the shortened x. Moving 0.2 right onto 45 degrees with the
        // constructor's curve and a skin of 0.02: 0.2 * 0.5 - 0.02 = 0.08, and tan 45 makes y 0.08
        // too.
        delta.y = System::Math::Abs(float(System::Math::Tan(double(angle * kDegreesToRadians))) * delta.x);
        // The vertical sweep now goes upward and cannot find the ground, so it is recorded here.
        collisionState->below = true;
    }
    return true;
}

void CharacterController2D::sweepVertical(Vector3& delta)
{
    const bool movingUp = delta.y > 0.0f;
    const Vector2 direction(0.0f, movingUp ? 1.0f : -1.0f);
    const Vector3 start = movingUp ? topLeft : bottomLeft;
    // Starts at the x already cleared by the horizontal sweep, so the box lands on what lies under
    // its new place, not its old one.
    const float startX = start.x + delta.x;
    float length = System::Math::Abs(delta.y) + _skinWidth;
    // Leaving out the one-way layers on the way up lets the box rise through such platforms and
    // still land on them coming down.
    const int32_t mask = movingUp ? collisionLayers.m_Mask & ~oneWayLayers.m_Mask : collisionLayers.m_Mask;
    for (int32_t i = 0; i < verticalRayCount; ++i)
    {
        const Vector3 origin(startX + float(i) * verticalRaySpacing, start.y, start.z);
        if (!castRay(origin, direction, length, mask, Color::get_red()))
            continue;
        if (stopAtHit(lastHit.get_point().y - origin.y, movingUp, delta.y, collisionState->above, collisionState->below, length))
            return;
    }
}

// Answers only whether there is still ground at the new x. It changes neither delta nor the hit
// list, and one ray that finds ground is enough.
void CharacterController2D::probeGround(const Vector3& delta)
{
    // The ground a grounded box stands on lies one skin below the ray origins; twice that
    // allows for rounding. Like the slope probe, its hit is no collision of the move.
    const float startX = bottomLeft.x + delta.x;
    for (int32_t i = 0; i < verticalRayCount; ++i)
    {
        const Vector3 origin(startX + float(i) * verticalRaySpacing, bottomLeft.y, bottomLeft.z);
        if (castRay(origin, Vector2(0.0f, -1.0f), 2.0f * _skinWidth, collisionLayers.m_Mask, Color::get_yellow()))
        {
            collisionState->below = true;
            return;
        }
    }
}

// Builds a separate object with a trigger box of the controller's size, scaled by
// triggerCompanionScale. It takes over the controller's layer but always gets the player tag.
// Awake must have set boxCollider and ownTransform before this runs.
void CharacterController2D::buildTriggerCompanion()
{
    Ref<TolvaEngine::GameObject> companion = cilnat::NewObject<TolvaEngine::GameObject>(System::String::New(Text::kTriggerCompanionName));
    companion->set_layer(get_gameObject()->get_layer());
    companion->set_tag(System::String::New(Text::kPlayerTag));
    Ref<TolvaEngine::Transform> companionTransform = companion->get_transform();
    companionTransform->set_position(ownTransform->get_position());
    companionTransform->set_localScale(ownTransform->get_localScale() * triggerCompanionScale);
    triggerCompanion = companion;

    // The relay needs its controller before physics can report a contact, as it forwards every
    // accepted one there.
    companion->AddComponent<ControllerTriggerRelay>()->controller = Ref<CharacterController2D>(this);
    Ref<TolvaEngine::Rigidbody2D> body = companion->AddComponent<TolvaEngine::Rigidbody2D>();
    body->set_mass(0.0f);
    body->set_gravityScale(0.0f);
    Ref<TolvaEngine::BoxCollider2D> box = companion->AddComponent<TolvaEngine::BoxCollider2D>();
    box->set_size(boxCollider->get_size());
    box->set_isTrigger(true);
    Ref<TolvaEngine::DistanceJoint2D> joint = companion->AddComponent<TolvaEngine::DistanceJoint2D>();
    joint->set_connectedBody(GetComponent<TolvaEngine::Rigidbody2D>());
    joint->set_distance(0.0f);
}

// A body moved through its transform has its joints built again, their distance measured anew,
// so the companion's joint alone would never pull it along: the move carries it.
void CharacterController2D::carryTriggerCompanion()
{
    if (triggerCompanion != nullptr)
        triggerCompanion->get_transform()->set_position(ownTransform->get_position());
}

void CharacterController2D::notifyTriggerEntered(Ref<TolvaEngine::Collider2D> other) { triggerEnteredEvent.Raise(other); }
void CharacterController2D::notifyTriggerStayed(Ref<TolvaEngine::Collider2D> other) { triggerStayedEvent.Raise(other); }
void CharacterController2D::notifyTriggerExited(Ref<TolvaEngine::Collider2D> other) { triggerExitedEvent.Raise(other); }

// ---- ControllerTriggerRelay --------------------------------------------------------------------
void ControllerTriggerRelay::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_isTrigger())
        controller->notifyTriggerEntered(other);
}

void ControllerTriggerRelay::OnTriggerStay2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_isTrigger())
        controller->notifyTriggerStayed(other);
}

void ControllerTriggerRelay::OnTriggerExit2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_isTrigger())
        controller->notifyTriggerExited(other);
}
} // namespace Game
