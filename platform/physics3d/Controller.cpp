/*
 * Moves upright capsules through a scene by sweeping their shape and stopping short of what it
 * meets. A manager creates, lists and releases the controllers; each one keeps its position in
 * doubles and hands a float copy to its actor. A move works on a local position through up, side
 * and down sweeps while a MoveState gathers the contacts, and only then stores the position,
 * places the actor and calls the report. One filter serves all these sweeps and uses the manager's
 * list to tell other controllers from ordinary bodies.
 */
#include "physics3d/Controller.h"

#include <algorithm>
#include <cmath>

#include "physics3d/Physics.h"

namespace physics3d
{
namespace
{
constexpr int kMaxSlideSweeps = 8;
constexpr float kSmallestMotion = 1e-6f;
// The slope probe starts this far past the contact, horizontally away from the capsule's axis,
// and this far above it.
constexpr float kProbeAside = 0.01f;
constexpr float kProbeAbove = 0.1f;
// Below this a surface is met at so grazing an angle that the capsule stops where it is.
constexpr float kSmallestApproach = 0.05f;

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// How far along the way the capsule may go so that it stays the contact offset from the
// surface met, measured along the surface's normal.
float TravelBeforeContact(const SweepHit& hit, const Vec3& direction, float offset, float length)
{
    // This is 1 when the surface is met head on and near 0 when it is grazed. The floor keeps the
    // division below from pulling the capsule back by more than 20 offsets.
    const float approach = std::max(-(hit.normal.x * direction.x + hit.normal.y * direction.y + hit.normal.z * direction.z),
                                    kSmallestApproach);
    // With a hit at 1.0 and an offset of 0.1, a head-on approach allows 0.9, while one at 60
    // degrees from the normal (approach 0.5) allows only 0.8. A capsule already within the offset
    // gets 0, never a step backwards.
    return std::clamp(hit.distance - offset / approach, 0.0f, length);
}

float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

Vec3 Scale(const Vec3& v, float s)
{
    return Vec3{v.x * s, v.y * s, v.z * s};
}

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 ToFloat(const ExtendedVec3& v)
{
    return Vec3{float(v.x), float(v.y), float(v.z)};
}

// Adds in double precision so that small steps survive far from the origin: near 100000
// neighbouring floats lie about 0.008 apart, and a step of 0.001 would be lost.
void Advance(ExtendedVec3& position, const Vec3& direction, float distance)
{
    position.x += double(direction.x) * distance;
    position.y += double(direction.y) * distance;
    position.z += double(direction.z) * distance;
}

// The capsule stands along Y; the kit's capsule geometry lies along X.
Pose UprightPose()
{
    constexpr float kHalfSqrt2 = 0.70710677f;
    return Pose{Vec3{}, Quat{0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2}};
}
} // namespace

bool CapsuleControllerDesc::isValid() const
{
    // A NaN in one of the tested numbers fails its comparison and so the whole description. The
    // last test limits the step to the full capsule, caps included: radius 0.3 and height 1.2
    // allow 1.8.
    return scaleCoeff >= 0.0f && volumeGrowth >= 1.0f && density >= 0.0f && slopeLimit >= 0.0f &&
           stepOffset >= 0.0f && contactOffset > 0.0f && material != nullptr && radius > 0.0f && height > 0.0f &&
           stepOffset <= 2.0f * radius + height;
}

// ---- Manager ---------------------------------------------------------------------------------------
ControllerManager* ControllerManager::create(Scene& scene)
{
    return new ControllerManager(scene);
}

void ControllerManager::release()
{
    // Each release erases that controller from the list, so a plain walk over the list would be
    // left with invalid iterators.
    while (!m_Controllers.empty())
        m_Controllers.back()->release();
    delete this;
}

Controller* ControllerManager::createController(const CapsuleControllerDesc& desc)
{
    if (!desc.isValid() || Physics::get() == nullptr)
        return nullptr;
    auto* controller = new Controller(*this, desc);
    // A null shape is the constructor's only sign of failure. It leaves the actor outside the
    // scene, and release then takes the half-built controller off the list and frees the actor.
    if (controller->m_Shape == nullptr)
    {
        controller->release();
        return nullptr;
    }
    return controller;
}

Controller* ControllerManager::findController(const RigidActor* actor) const
{
    if (actor == nullptr || !actor->isDynamic())
        return nullptr;
    for (Controller* controller : m_Controllers)
        if (controller->m_Actor == actor)
            return controller;
    return nullptr;
}

// ---- Controller ------------------------------------------------------------------------------------
Controller::Controller(ControllerManager& manager, const CapsuleControllerDesc& desc)
    : m_Manager(manager)
    , m_Position(desc.position)
    , m_Radius(desc.radius)
    , m_Height(desc.height)
    , m_StepOffset(desc.stepOffset)
    , m_SlopeLimit(desc.slopeLimit)
    , m_ContactOffset(desc.contactOffset)
    , m_Report(desc.reportCallback)
{
    userData = desc.userData;
    m_Manager.m_Controllers.push_back(this);
    Physics& physics = *Physics::get();
    m_Actor = physics.createRigidDynamic(Pose{ToFloat(m_Position), Quat{}});
    m_Actor->setKinematic(true);
    m_Shape = physics.createShape(Geometry::Capsule(m_Radius, m_Height * 0.5f), *desc.material,
                                  kShapeSimulation | kShapeSceneQuery, UprightPose());
    if (m_Shape == nullptr)
        return;
    m_Shape->setContactOffset(m_ContactOffset);
    m_Actor->attachShape(*m_Shape);
    m_Manager.m_Scene.addActor(*m_Actor);
}

Controller::~Controller() = default;

void Controller::release()
{
    auto& list = m_Manager.m_Controllers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_Actor != nullptr)
        m_Actor->release();
    delete this;
}

// m_Position is the master and the actor holds a rounded copy, so code that changes m_Position has
// to call this afterwards.
void Controller::SyncActor()
{
    m_Actor->setGlobalPose(Pose{ToFloat(m_Position), Quat{}});
}

void Controller::setPosition(const ExtendedVec3& position)
{
    m_Position = position;
    SyncActor();
}

void Controller::UpdateShape()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(Geometry::Capsule(m_Radius, m_Height * 0.5f));
}

void Controller::setRadius(float radius)
{
    if (radius > 0.0f)
        m_Radius = radius;
    UpdateShape();
}

void Controller::setHeight(float height)
{
    if (height > 0.0f)
        m_Height = height;
    UpdateShape();
}

// The working data of one move. It borrows the controller's m_Met instead of owning a list, and
// self and filters must be set before the first sweep. Sweeps take it as their context pointer, so
// it has to outlive them.
struct Controller::MoveState
{
    Controller* self = nullptr;
    const ControllerFilters* filters = nullptr;
    int flags = 0;
    std::vector<Met>& met;
    explicit MoveState(std::vector<Met>& storage) : met(storage) { met.clear(); }

    bool Walkable(const Vec3& normal) const
    {
        // The normal's Y is the cosine of the slope: at a limit of 0.707 a 40 degree slope (0.766)
        // can be walked and a 50 degree one (0.643) can't. Even with a limit of 0, vertical walls
        // and ceilings don't pass.
        return self->m_SlopeLimit <= 0.0f ? normal.y > 0.0f : normal.y >= self->m_SlopeLimit;
    }

    bool Sweep(const ExtendedVec3& position, const Vec3& direction, float distance, SweepHit& hit)
    {
        return self->m_Manager.m_Scene.sweepCapsule(self->m_Radius, self->m_Height * 0.5f, ToFloat(position), direction,
                                                    distance, &SweepFilter, this, hit, self->m_Actor);
    }

    void Remember(const SweepHit& hit)
    {
        Controller* other = self->m_Manager.findController(hit.actor);
        for (const Met& earlier : met)
            if (other != nullptr ? earlier.other == other : earlier.hit.shape == hit.shape)
                return;
        met.push_back(Met{hit, other});
    }

    static bool SweepFilter(const Shape& shape, const RigidActor& actor, void* context)
    {
        const MoveState& state = *static_cast<const MoveState*>(context);
        const ControllerFilters& filters = *state.filters;
        if (&shape == state.self->m_Shape)
            return false;
        if ((filters.queryFlags & (actor.isDynamic() ? kQueryDynamic : kQueryStatic)) == 0)
            return false;
        // Controllers stand on dynamic actors, so without kQueryDynamic they have dropped out
        // above and the controller filter is not asked. With it they are settled here and don't
        // reach preFilter.
        if (Controller* other = state.self->m_Manager.findController(&actor))
            return other != state.self &&
                   (filters.controllerFilter == nullptr || filters.controllerFilter->filter(*state.self, *other));
        // When the flag, the callback or the data is missing, the shape is let in. kTouch and
        // kBlock both stop the capsule, as only kNone is told apart.
        if ((filters.queryFlags & kQueryPreFilter) != 0 && filters.filterCallback != nullptr &&
            filters.filterData != nullptr)
            return filters.filterCallback->preFilter(*filters.filterData, &shape, &actor) != QueryHitType::kNone;
        return true;
    }

    // The slope under a contact, read from the face the capsule rests on.
    Vec3 SurfaceNormal(const ExtendedVec3& position, const SweepHit& hit) const
    {
        // The horizontal way from the capsule's axis to the contact. At the edge of a step it
        // points over the step, so the ray finds the flat top where the contact's own normal may
        // slant.
        Vec3 aside = Sub(hit.position, ToFloat(position));
        aside.y = 0.0f;
        const float length = Length(aside);
        aside = length > kSmallestMotion ? Scale(aside, kProbeAside / length) : Vec3{};
        const Vec3 origin{hit.position.x + aside.x, hit.position.y + kProbeAbove, hit.position.z + aside.z};
        struct Only
        {
            const Shape* shape;
        } only{hit.shape};
        RaycastHit surface;
        auto onlyThisShape = [](const Shape& shape, const RigidActor&, void* context) {
            return &shape == static_cast<Only*>(context)->shape;
        };
        // The ray runs from 0.1 above the contact to 0.1 below it and sees only the shape that was
        // hit. If it misses, the contact's normal stands.
        if (self->m_Manager.m_Scene.raycastClosest(origin, Vec3{0.0f, -1.0f, 0.0f}, 2.0f * kProbeAbove, onlyThisShape,
                                                   &only, surface))
            return surface.normal;
        return hit.normal;
    }
};

bool Controller::SweepAndSlide(MoveState& state, ExtendedVec3& position, Vec3 motion, int maxIterations)
{
    const Vec3 original = motion;
    bool hitSomething = false;
    for (int i = 0; i < maxIterations; ++i)
    {
        const float length = Length(motion);
        if (length < kSmallestMotion)
            break;
        const Vec3 direction = Scale(motion, 1.0f / length);
        // Swept past the skin width, so a surface met at a slant is well inside the sweep
        // rather than just at its far end (where a floating-point cast may miss it); one
        // the full motion leaves more than the skin width away along its normal is not met.
        SweepHit hit;
        // With an offset of 0.1 and a motion of 1.0, a head-on surface at 1.15 would still be 0.15
        // away afterwards and is not met; one at 1.05 would be 0.05 away, so the capsule stops at
        // 0.95.
        if (!state.Sweep(position, direction, length + 2.0f * m_ContactOffset, hit) ||
            (hit.distance - length) * -Dot(hit.normal, direction) >= m_ContactOffset)
        {
            Advance(position, direction, length);
            break;
        }
        const float travel = TravelBeforeContact(hit, direction, m_ContactOffset, length);
        Advance(position, direction, travel);
        state.Remember(hit);
        hitSomething = true;
        Vec3 normal = hit.normal;
        if (!state.Walkable(normal))
        {
            // A wall: slide along it without climbing.
            normal.y = 0.0f;
            const float flat = Length(normal);
            // A ceiling facing straight down has no horizontal part to slide along, so the pass
            // ends here.
            if (flat < kSmallestMotion)
                break;
            normal = Scale(normal, 1.0f / flat);
        }
        // Already nearer than the skin width (a slide that grazed the surface, whose sweep
        // does not stop, crept closer): back out to it along the sliding normal, so that
        // repeated slides never work their way into the surface.
        const float gap = (hit.distance - travel) * -Dot(hit.normal, direction);
        // A head-on surface found at 0.04 with an offset of 0.1 gives no travel and a gap of 0.04,
        // so the capsule backs out by 0.06.
        if (gap < m_ContactOffset)
            Advance(position, normal, std::min(m_ContactOffset - std::max(gap, 0.0f), m_ContactOffset));
        const Vec3 rest = Scale(direction, length - travel);
        // Takes out the part that runs into the surface. On a walkable slope with normal (-0.6,
        // 0.8, 0), a rest of 1 along X becomes (0.64, 0.48, 0), so the capsule climbs.
        motion = Sub(rest, Scale(normal, Dot(rest, normal)));
        // In a corner the second wall can turn the motion against the request; stopping there
        // keeps the capsule from bouncing between the two.
        if (Dot(motion, original) <= 0.0f)
            break;
    }
    return hitSomething;
}

int Controller::move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters,
                     const void* obstacles)
{
    (void)obstacles;
    m_LastElapsed = elapsedTime;
    const float length = Length(displacement);
    // The negated test also refuses a NaN length. Returning here leaves the position, the actor
    // and the last contacts as they were and calls no report.
    if (!(length >= minDistance) || length < kSmallestMotion)
        return 0;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 side{displacement.x, 0.0f, displacement.z};
    const bool hasSide = Length(side) > kSmallestMotion;
    const float rise = std::max(displacement.y, 0.0f);
    const float fall = std::max(-displacement.y, 0.0f);

    MoveState state(m_Met);
    state.self = this;
    state.filters = &filters;
    ExtendedVec3 position;
    // The second attempt runs only when the first gives up its step. Both start over from
    // m_Position with flags and contacts cleared, so m_Position must not change before the loop
    // ends.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const bool step = attempt == 0 && hasSide && m_StepOffset > 0.0f;
        state.flags = 0;
        state.met.clear();
        position = m_Position;

        // Up: the upward motion and the step lift.
        const float lift = rise + (step ? m_StepOffset : 0.0f);
        float lifted = lift;
        if (lift > 0.0f)
        {
            SweepHit hit;
            if (state.Sweep(position, up, lift + m_ContactOffset, hit))
            {
                lifted = TravelBeforeContact(hit, up, m_ContactOffset, lift);
                state.Remember(hit);
                if (rise > 0.0f)
                    state.flags |= kCollisionUp;
            }
            Advance(position, up, lifted);
        }
        // Only the height really climbed is taken back. A free rise of 0.2 with a step of 0.5
        // lifts 0.7 and drops 0.5; a ceiling that cuts a pure step lift to 0.3 leaves 0.3 to drop.
        const float stepDone = step ? std::min(lifted, m_StepOffset) : 0.0f;

        // Side: collide and slide.
        if (hasSide && SweepAndSlide(state, position, side, kMaxSlideSweeps))
            state.flags |= kCollisionSides;

        // Down: back by the step lift and the downward motion.
        const float drop = stepDone + fall;
        // After a step lift there is a drop even when no fall was asked for, which is how a level
        // walk finds the floor and reports it.
        if (drop > 0.0f)
        {
            const Vec3 down{0.0f, -1.0f, 0.0f};
            SweepHit hit;
            if (state.Sweep(position, down, drop + m_ContactOffset, hit))
            {
                Advance(position, down, TravelBeforeContact(hit, down, m_ContactOffset, drop));
                // The contact's normal speaks for a walkable surface; a steep one may be the
                // edge of a step, whose face is probed.
                if (state.Walkable(hit.normal) || state.Walkable(state.SurfaceNormal(position, hit)))
                {
                    state.flags |= kCollisionDown;
                }
                else if (step && position.y > m_Position.y + 1e-4)
                {
                    continue; // a steep landing after the lift raised the capsule: no step
                }
                else
                {
                    state.flags |= kCollisionSides;
                }
                state.Remember(hit);
            }
            else
            {
                Advance(position, down, drop);
            }
        }
        break;
    }

    m_Position = position;
    SyncActor();
    // The callbacks see the controller at its new position. They must not move or release it,
    // because the loop is still walking m_Met.
    if (m_Report != nullptr)
    {
        const Vec3 direction = Scale(displacement, 1.0f / length);
        for (const Met& met : state.met)
        {
            ControllerHit base;
            base.controller = this;
            base.worldPos = ExtendedVec3{met.hit.position.x, met.hit.position.y, met.hit.position.z};
            base.worldNormal = met.hit.normal;
            base.dir = direction;
            base.length = length;
            if (met.other != nullptr)
            {
                ControllersHit hit;
                static_cast<ControllerHit&>(hit) = base;
                hit.other = met.other;
                m_Report->onControllerHit(hit);
            }
            else
            {
                ControllerShapeHit hit;
                static_cast<ControllerHit&>(hit) = base;
                hit.shape = met.hit.shape;
                hit.actor = met.hit.actor;
                hit.triangleIndex = met.hit.faceIndex;
                m_Report->onShapeHit(hit);
            }
        }
    }
    return state.flags;
}
} // namespace physics3d
