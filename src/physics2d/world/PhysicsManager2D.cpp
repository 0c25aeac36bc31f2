/*
 * Owns the Box2D world and keeps it in step with the Transforms. Two player loop steps drive it:
 * the first simulates, the second places interpolated bodies between steps. Simulate pushes
 * changed Transforms into Box2D, steps the world, writes the body poses back parents first, then
 * runs effectors, joint breaking and contact callbacks. The change systems registered with the
 * world report which Transforms moved, and the manager clears its own writes from them so that
 * they aren't taken for moves from outside. Those system IDs, the depth lists and the
 * interpolation list are shared by nearly all of these paths.
 */
#include "physics2d/world/PhysicsManager2D.h"

#include <algorithm>
#include <cmath>

#include "box2d/b2_body.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_world.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/base/ObjectModel.h"
#include "box2d/b2_joint.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/type/TypeManager.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/particles/ParticleCollisions2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/time/TimeManager.h"

class Joint2D;

namespace
{
constexpr int kFixedPhysics2DSlot = 46;
constexpr int kAfterFixedPhysics2DSlot = 53;
// Distance on x or y, in world units, that a Transform must exceed before SyncTransforms treats an
// interpolated body as moved.
constexpr float kInterpolationMoveThreshold = 0.0001f;

// Null before CreatePhysicsManager2D has run; the loop steps and the contact filter test it
// because they are reached without an instance.
PhysicsManager2D* gManager = nullptr;
Collision2DFactory gCollisionFactory = nullptr;

// The colliders of a GameObject that are enabled and registered with the module.
template<class F>
void ForEachEnabledCollider(GameObject& go, F&& f)
{
    // The component count is read again on each pass, so the callback must not add or remove
    // components. Callers whose work could do that collect instance IDs first.
    for (int c = 0; c < go.GetComponentCount(); ++c)
    {
        Tolva::Component& component = go.GetComponentAtIndex(c);
        if (component.Is<Collider2D>() && static_cast<Collider2D&>(component).GetEnabled())
            f(static_cast<Collider2D&>(component));
    }
}

// Compares element by element with an absolute tolerance of 0.00001, so rounding noise in a
// recomputed matrix doesn't count as a change.
bool MatricesDiffer(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f)
            return true;
    return false;
}

double CurrentTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

Transform* TransformAt(const TransformAccess& access) { return access.hierarchy->transforms[access.index]; }

Rigidbody2D* BodyOf(const Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
}

// Counts the ancestors: 0 for a root or a null Transform, 1 for its child. Everything deeper than
// the last depth list shares that list, so the result is always a valid index into m_DepthLists.
int HierarchyDepth(const Transform* transform)
{
    int depth = 0;
    for (const Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        ++depth;
    return std::min(depth, PhysicsManager2D::kDepthListCount - 1);
}

// Turns a rotation about the world z axis by an angle, keeping its x and y tilt.
Quaternionf TurnAboutZ(const Quaternionf& rotation, float angle)
{
    // A quaternion holds the half angle: a turn of 1 radian gives z = sin(0.5) and w = cos(0.5).
    // Multiplying from the left turns about the world axis; from the right it would turn about the
    // object's own tilted axis.
    const Quaternionf turn(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
    return turn * rotation;
}

// While the game world isn't running nothing is simulated, but changed Transforms still reach the
// bodies, so the Box2D world keeps matching the scene.
void FixedPhysics2DStep()
{
    if (gManager == nullptr)
        return;
    if (IsPlayerLoopWorldRunning())
        gManager->FixedUpdate();
    else
        gManager->SyncTransforms();
}

void AfterFixedPhysics2DStep()
{
    if (gManager != nullptr && IsPlayerLoopWorldRunning())
        gManager->Interpolate();
}

void NoModuleWork() {}
} // namespace

PhysicsManager2D* GetPhysicsManager2D() { return gManager; }

void SetCollision2DFactory(Collision2DFactory factory) { gCollisionFactory = factory; }

// The argument is untyped and must point to a ContactRecord2D. Without a factory there is nothing
// to build the managed object with, and the result is null.
MonoObject* PhysicsManager2D::CreateCollision2D(const void* recordCopy)
{
    if (recordCopy == nullptr || gCollisionFactory == nullptr)
        return nullptr;
    return gCollisionFactory(PhysicsContacts2D::MakeCollision2D(*static_cast<const ContactRecord2D*>(recordCopy)));
}

void CreatePhysicsManager2D()
{
    // A second call keeps the existing manager and its world.
    if (gManager != nullptr)
        return;
    gManager = TOLVA_NEW(PhysicsManager2D, kMemPhysics2D)();
    SetIPhysics2D(gManager);
}

void DestroyPhysicsManager2D()
{
    if (gManager == nullptr)
        return;
    // The interface pointer is cleared only if it still names this manager, so another
    // implementation set in the meantime stays in place.
    if (GetIPhysics2D() == gManager)
        SetIPhysics2D(nullptr);
    // The destructor calls DestroyWorld again; by then the system IDs are -1 and the world is
    // null, so that second call finds nothing left to tear down.
    gManager->DestroyWorld();
    TOLVA_DELETE(gManager, kMemPhysics2D);
}

namespace
{
// The module starts after the classes were initialised: the world the settings class
// would have made at its initialisation is made here.
void StartPhysics2DModule()
{
    CreatePhysicsManager2D();
    if (IsObjectModelInitialized() && FindTypeByName("Physics2DSettings") != nullptr)
        gManager->InitializeWorld();
}
} // namespace

void RegisterPhysics2DModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &NoModuleWork, &StartPhysics2DModule, &DestroyPhysicsManager2D);
}

// Makes no world; that waits for CreateWorld. A system ID of -1 means not registered, and the code
// tests for it before using an ID.
PhysicsManager2D::PhysicsManager2D()
    : m_World(nullptr)
    , m_GroundBody(nullptr)
    , m_ContactFilter(nullptr)
    , m_ContactListener(nullptr)
    , m_LastStepTime(0.0)
    , m_LastStepDelta(0.0f)
    , m_RebuildInterpolationList(true)
    , m_InStep(false)
    , m_DestroyingWorld(false)
    , m_BodyPositionSystem(-1)
    , m_BodyRotationSystem(-1)
    , m_BodyScaleSystem(-1)
    , m_BodyAnimatedSystem(-1)
    , m_ColliderSystem(-1)
    , m_BodyReparentSystem(-1)
    , m_ColliderReparentSystem(-1)
    , m_ColliderCounts(kMemPhysics2D)
{
}

PhysicsManager2D::~PhysicsManager2D() { DestroyWorld(); }

// Box2D asks this for a pair of fixtures before it creates a contact. The decision belongs to the
// contacts object; without a manager nothing collides.
bool PhysicsManager2D::WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    return gManager != nullptr && gManager->GetContacts().ShouldCollide(fixtureA, fixtureB);
}

// ---------------------------------------------------------------------------------------
void PhysicsManager2D::InitializeWorld()
{
    // Gravity is zero until the settings hand over theirs through SetGravity. Both loop steps are
    // installed here, so they run only once a world has been set up.
    CreateWorld(Vector2f(0.0f, 0.0f));
    GetPlayerLoopSlots().steps[kFixedPhysics2DSlot] = &FixedPhysics2DStep;
    GetPlayerLoopSlots().steps[kAfterFixedPhysics2DSlot] = &AfterFixedPhysics2DStep;
}

void PhysicsManager2D::CreateWorld(const Vector2f& gravity)
{
    // An existing world is kept, along with its gravity; a caller that wants a new one has to call
    // DestroyWorld first.
    if (m_World != nullptr)
        return;
    m_World = TOLVA_NEW(b2World, kMemPhysics2D)(b2Vec2(gravity.x, gravity.y));
    m_ContactListener = TOLVA_NEW(WorldContactListener2D, kMemPhysics2D)(*this);
    // Box2D stores only the pointers to the listener and the filter, so this class owns both and
    // DestroyWorld has to delete them.
    m_World->SetContactListener(m_ContactListener);
    m_ContactFilter = TOLVA_NEW(WorldContactFilter2D, kMemPhysics2D)();
    m_World->SetContactFilter(m_ContactFilter);
    b2BodyDef ground;
    // A default body definition gives a static body at the origin. It is the one body the manager
    // itself adds, and IsWorldEmpty leaves it out of its count.
    m_GroundBody = m_World->CreateBody(&ground);
    m_RebuildInterpolationList = true;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        // Position, rotation, scale and animation marks get a system each because SyncTransforms
        // reacts differently to each kind. Colliders need a single system: any of the three
        // changes leads to the same comparison.
        m_BodyPositionSystem = dispatch->RegisterSystem(1u << kInterestPosition);
        m_BodyRotationSystem = dispatch->RegisterSystem(1u << kInterestRotation);
        m_BodyScaleSystem = dispatch->RegisterSystem(1u << kInterestScale);
        m_BodyAnimatedSystem = dispatch->RegisterSystem(1u << kInterestAnimationMark);
        m_ColliderSystem = dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale));
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
    {
        // Reparenting is reported by a separate dispatcher through callbacks, not gathered and
        // polled like the movement changes.
        m_BodyReparentSystem = hierarchy->RegisterSystem(kHierarchyReparented, &PhysicsManager2D::OnRigidbodyReparented);
        m_ColliderReparentSystem = hierarchy->RegisterSystem(kHierarchyReparented, &PhysicsManager2D::OnColliderReparented);
    }
}

void PhysicsManager2D::DestroyWorld()
{
    // The systems are unregistered even when there is no world. A dispatcher that is already gone
    // is skipped, and the IDs are set to -1 below either way.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int32_t* system : {&m_BodyPositionSystem, &m_BodyRotationSystem, &m_BodyScaleSystem, &m_BodyAnimatedSystem, &m_ColliderSystem})
            if (*system >= 0)
                dispatch->UnregisterSystem(*system);
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        for (int32_t* system : {&m_BodyReparentSystem, &m_ColliderReparentSystem})
            if (*system >= 0)
                hierarchy->UnregisterSystem(*system);
    m_BodyPositionSystem = m_BodyRotationSystem = m_BodyScaleSystem = m_BodyAnimatedSystem = m_ColliderSystem = -1;
    m_BodyReparentSystem = m_ColliderReparentSystem = -1;
    // The Transforms' interest went with the systems: the counts start again.
    for (IntHashSet::Entry* entry = m_ColliderCounts.End() - m_ColliderCounts.GetSlotCount(); entry != m_ColliderCounts.End(); ++entry)
        m_ColliderCounts.Erase(entry);
    if (m_World == nullptr)
        return;
    // Colliders lose their fixtures with the world (none is built again while it goes);
    // their records and ignored pairs go too.
    m_DestroyingWorld = true;
    for (b2Body* b = m_World->GetBodyList(); b != nullptr; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
            if (Collider2D* collider = reinterpret_cast<Collider2D*>(f->GetUserData().pointer))
            {
                // The fixtures are freed together with the world, so each collider has to drop its
                // pointers while the lists can still be walked. A collider with several fixtures
                // is visited once for each of them.
                collider->ForgetFixtures();
                if (Effector2D* effector = collider->GetCachedEffector())
                    effector->ClearContacts();
            }
    // The world must let go of both objects before they are deleted, since destroying the bodies
    // below also destroys contacts, and Box2D would report their end to a listener that no longer
    // exists.
    m_World->SetContactListener(nullptr);
    m_World->SetContactFilter(nullptr);
    TOLVA_DELETE(m_ContactListener, kMemPhysics2D);
    TOLVA_DELETE(m_ContactFilter, kMemPhysics2D);
    m_Contacts.Clear();
    // Bodies still holding Box2D bodies lose them with the world.
    for (IntrusiveList<Rigidbody2D>& list : m_DepthLists)
        while (!list.empty())
        {
            // The first entry is taken each time and unlinked at the end of the pass; without the
            // unlinking the loop wouldn't finish.
            Rigidbody2D& body = *list.begin()->owner;
            body.DestroyBody(2);
            body.GetDepthLink().RemoveFromList();
        }
    m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    TOLVA_DELETE(m_World, kMemPhysics2D);
    // Cleared a second time so that nothing recorded while the bodies were going outlives the
    // world.
    m_Contacts.Clear();
    m_DestroyingWorld = false;
}

bool PhysicsManager2D::IsWorldEmpty() const
{
    if (m_World == nullptr)
        return true;
    // One body is the ground body, so a count of 1 still means empty. The ground body may itself
    // carry fixtures or joints, and then the world is in use although the count is 1.
    return m_World->GetBodyCount() <= 1 && m_GroundBody->GetFixtureList() == nullptr && m_GroundBody->GetJointList() == nullptr;
}

void PhysicsManager2D::RecreateWorldIfEmpty()
{
    if (!IsWorldEmpty())
        return;
    DestroyWorld();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without loaded settings the new world gets a gravity of -9.81 along y. CreateWorld makes a
    // world here because DestroyWorld has just set the pointer to null.
    CreateWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

void PhysicsManager2D::SetGravity(float x, float y)
{
    if (m_World == nullptr)
        return;
    m_World->SetGravity(b2Vec2(x, y));
    // With zero gravity there is no new pull to respond to, so sleeping bodies are left asleep.
    if (x == 0.0f && y == 0.0f)
        return;
    // Box2D doesn't integrate sleeping bodies, so they would hang in place under the new gravity
    // until something touched them. Static and kinematic bodies, and those with a gravity scale of
    // 0, don't feel gravity and aren't woken.
    for (b2Body* b = m_World->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && b->GetGravityScale() != 0.0f)
            WakeBox2DBody(*b);
}

void PhysicsManager2D::DestroyAllContacts()
{
    if (m_World == nullptr || IsPlayerLoopWorldRunning())
        return;
    // Each touching contact reports its end through the listener as it goes.
    b2ContactManager& contacts = const_cast<b2ContactManager&>(m_World->GetContactManager());
    // Destroy unlinks the contact from the world's list, so the head is read anew on each pass
    // until the list is empty.
    while (b2Contact* contact = m_World->GetContactList())
        contacts.Destroy(contact);
}

// ---------------------------------------------------------------------------------------
Vector2f PhysicsManager2D::GetRigidbodyVelocity(const Tolva::Component& body) const
{
    // A component that isn't a Rigidbody2D counts as standing still; IsRigidbodyKinematic below
    // likewise answers false for it.
    return body.Is<Rigidbody2D>() ? static_cast<const Rigidbody2D&>(body).GetVelocity() : Vector2f(0.0f, 0.0f);
}

bool PhysicsManager2D::IsRigidbodyKinematic(const Tolva::Component& body) const
{
    return body.Is<Rigidbody2D>() && static_cast<const Rigidbody2D&>(body).GetBodyType() == Rigidbody2D::kKinematic;
}

void PhysicsManager2D::AutoSyncTransforms()
{
    // Does nothing unless the setting is on. Changes then wait for the next Simulate, Interpolate
    // or direct call of SyncTransforms.
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(value);
}

bool PhysicsManager2D::GetAutoSyncTransforms() const
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetAutoSyncTransforms();
}

bool PhysicsManager2D::GetRayIntersectionIntoBuffer(const Vector3f& origin, const Vector3f& direction,
                                                    int32_t layerMask, void* hitBuffer, float distance)
{
    if (hitBuffer == nullptr)
        return false;
    // The buffer comes in untyped and must be a RaycastHit2D; a null buffer has already returned
    // false without running the query.
    return m_Query.GetRayIntersectionIntoBuffer(origin, direction, layerMask, *static_cast<RaycastHit2D*>(hitBuffer),
                                                distance);
}

GameObject* PhysicsManager2D::GetHitGameObject(const void* hit)
{
    return hit != nullptr ? PhysicsQuery2D::GetHitGameObject(*static_cast<const RaycastHit2D*>(hit)) : nullptr;
}

void PhysicsManager2D::FindParticleCollisions(const float* stepInformation, const ParticlePacketList& batches,
                                              int32_t particleCount, const ParticleCollisionParameters& parameters,
                                              dynamic_array<ParticleCollisionRecord>& collisions,
                                              dynamic_array<ParticleForceRecord>& forces)
{
    ParticleCollisions2D::FindParticleCollisions(*this, stepInformation, batches, particleCount, parameters, collisions,
                                                 forces);
}

void PhysicsManager2D::ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces)
{
    ParticleCollisions2D::ApplyParticleForces(forces);
}

void PhysicsManager2D::FindParticlesInColliders(const ParticlePacketList& batches, Tolva::Component* const* colliders,
                                                int32_t count)
{
    ParticleCollisions2D::FindParticlesInColliders(*this, batches, colliders, count);
}

// ---------------------------------------------------------------------------------------
void PhysicsManager2D::AddRigidbody(Rigidbody2D& body)
{
    // The list is picked from the depth the Transform has now. Simulate walks the lists from
    // shallow to deep, which is how a parent's pose gets written before its children's.
    m_DepthLists[HierarchyDepth(body.QueryTransform())].PushFront(body.GetDepthLink());
    m_RebuildInterpolationList = true;
}

void PhysicsManager2D::RemoveRigidbody(Rigidbody2D& body)
{
    body.GetDepthLink().RemoveFromList();
    // The pose record has its own link in the interpolation list. Left there, it would have
    // Interpolate follow a pointer to a removed body.
    body.GetPoseRecord().link.RemoveFromList();
    m_RebuildInterpolationList = true;
}

// Turns all four body systems and the reparent system on or off for one Transform. IDs of -1 are
// passed over, so the call does nothing harmful while no world exists.
void PhysicsManager2D::SetBodyTransformInterest(Transform& transform, bool interested)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int32_t system : {m_BodyPositionSystem, m_BodyRotationSystem, m_BodyScaleSystem, m_BodyAnimatedSystem})
            if (system >= 0)
                dispatch->SetSystemInterested(access.hierarchy, access.index, system, interested);
    if (m_BodyReparentSystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index, m_BodyReparentSystem, interested);
}

void PhysicsManager2D::RegisterRigidbodyTransform(Rigidbody2D& body)
{
    if (Transform* transform = body.QueryTransform())
        SetBodyTransformInterest(*transform, true);
}

void PhysicsManager2D::UnregisterRigidbodyTransform(Rigidbody2D& body)
{
    if (Transform* transform = body.QueryTransform())
        SetBodyTransformInterest(*transform, false);
}

void PhysicsManager2D::SetColliderTransformInterest(Transform& transform, bool interested)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        if (m_ColliderSystem >= 0)
            dispatch->SetSystemInterested(access.hierarchy, access.index, m_ColliderSystem, interested);
    if (m_ColliderReparentSystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index, m_ColliderReparentSystem, interested);
}

void PhysicsManager2D::RegisterColliderTransform(Collider2D& collider)
{
    Transform* transform = collider.QueryTransform();
    if (transform == nullptr)
        return;
    // Interest belongs to the Transform, which all colliders of a GameObject share, so they are
    // counted per GameObject. With two colliders the count goes 1, 2 and on removal 1, 0: the
    // first insert switches interest on, the second only raises the count.
    const IntHashSet::InsertResult added = m_ColliderCounts.Insert(collider.GetGameObjectPtr()->GetInstanceID(), 1);
    if (added.inserted)
        SetColliderTransformInterest(*transform, true);
    else
        ++added.entry->value;
}

void PhysicsManager2D::UnregisterColliderTransform(Collider2D& collider)
{
    Transform* transform = collider.QueryTransform();
    if (transform == nullptr)
        return;
    IntHashSet::Entry* entry = m_ColliderCounts.Find(collider.GetGameObjectPtr()->GetInstanceID());
    // DestroyWorld empties the counts, so a collider that unregisters after it has no entry and
    // nothing to undo.
    if (entry == m_ColliderCounts.End())
        return;
    // Interest goes only with the last collider; dropping it earlier would stop change reports for
    // the ones that remain.
    if (--entry->value <= 0)
    {
        m_ColliderCounts.Erase(entry);
        SetColliderTransformInterest(*transform, false);
    }
}

void PhysicsManager2D::OnColliderReparented(const TransformAccess* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (GameObject* go = TransformAt(entries[i])->GetGameObjectPtr())
        {
            // Collect first: a rebuild may change the component list's users.
            dynamic_array<int32_t> ids(kMemTempAlloc);
            ForEachEnabledCollider(*go, [&](Collider2D& collider) {
                if (collider.IsAddedToManager())
                    ids.push_back(collider.GetInstanceID());
            });
            // Each ID is looked up again, so a collider that went away during an earlier rebuild
            // is skipped rather than reached through a stale pointer.
            for (int32_t id : ids)
                if (Object* o = InstanceIDToLoadedObject(id))
                    static_cast<Collider2D*>(o)->ReevaluateBody();
        }
}

void PhysicsManager2D::OnRigidbodyReparented(const TransformAccess* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* go = TransformAt(entries[i])->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Tolva::Component& component = go->GetComponentAtIndex(c);
            // A new parent in the hierarchy can mean a different parent body, so each Rigidbody2D
            // on the moved GameObject searches for its own again.
            if (component.Is<Rigidbody2D>())
                static_cast<Rigidbody2D&>(component).FindParentBody(nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------
void PhysicsManager2D::FixedUpdate()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // With automatic simulation off the loop leaves the world alone, and it advances only through
    // direct calls of Simulate.
    if (settings == nullptr || !settings->GetAutoSimulation())
        return;
    TimeManager* time = GetTimeManager();
    Simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
}

bool PhysicsManager2D::Simulate(float timeStep)
{
    // Tested first, so an empty world reports success whatever the time step, even a negative one.
    if (IsWorldEmpty())
        return true;
    if (timeStep < 0.0f)
    {
        WarningString("Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.");
        return false;
    }
    // Contact, effector and joint messages are sent while m_InStep is set. A receiver that calls
    // Simulate ends up here instead of stepping the world inside a step.
    if (m_InStep)
    {
        WarningString("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause many side effects therefore the simulation was not run.");
        return false;
    }
    m_InStep = true;
    // Transforms changed since the last step have to reach the bodies before Box2D moves them;
    // otherwise the write-back below would overwrite those changes.
    SyncTransforms();
    // Interpolate measures from this moment and divides by this step length.
    m_LastStepTime = CurrentTime();
    m_LastStepDelta = timeStep;

    for (IntrusiveList<Rigidbody2DPoseRecord>::Node* n = m_InterpolationList.begin(); n != m_InterpolationList.end(); n = n->next)
    {
        Rigidbody2DPoseRecord& record = *n->owner;
        if (!record.body->GetSimulated())
            continue;
        // A body that no longer interpolates may stay on the list until the next rebuild; marking
        // its record invalid keeps Interpolate from using an old pose.
        if (record.body->GetInterpolate() != Rigidbody2D::kInterpolateNone)
            record.BeginStep();
        else
            record.valid = false;
    }

    const Physics2DSettings* settings = GetPhysics2DSettings();
    m_World->Step(timeStep, settings != nullptr ? settings->GetVelocityIterations() : 8,
                  settings != nullptr ? settings->GetPositionIterations() : 3);

    // Bodies joining or leaving only set the flag. The list is emptied here and filled again in
    // the pass over all bodies below, so it follows the same order from parents to children.
    const bool rebuild = m_RebuildInterpolationList;
    if (rebuild)
        while (!m_InterpolationList.empty())
            m_InterpolationList.begin()->RemoveFromList();
    // Setting a parent's Transform drags its children along. Going from shallow to deep lets each
    // child's own pose be written after that and so be the one that stands.
    for (int depth = 0; depth < kDepthListCount; ++depth)
        for (IntrusiveList<Rigidbody2D>::Node* n = m_DepthLists[depth].begin(); n != m_DepthLists[depth].end(); n = n->next)
        {
            Rigidbody2D& body = *n->owner;
            if (body.GetSimulated())
                WriteBackBody(body, depth);
            // Runs for bodies that aren't simulated too, unlike the write-back.
            body.GetPoseRecord().ApplyPendingAngularVelocity();
            if (rebuild && body.GetInterpolate() != Rigidbody2D::kInterpolateNone)
                m_InterpolationList.PushBack(body.GetPoseRecord().link);
        }
    m_RebuildInterpolationList = false;
    // The write-back has marked the Transforms as changed. Without this the next SyncTransforms
    // would take the poses for outside moves and teleport every moved body. It comes before the
    // effectors and callbacks, so moves made by those are kept for the next sync.
    ClearTransformChanges();
    for (IntrusiveList<SteppedEffector2D>::Node* n = m_Effectors.begin(); n != m_Effectors.end();)
    {
        SteppedEffector2D& effector = *n->owner;
        // The next node is read before the effector runs, so the effector may take itself off the
        // list.
        n = n->next;
        if (effector.HasTrackedContacts())
            effector.StepEffector(timeStep);
    }
    BreakJoints(timeStep);
    // Callbacks come last, when all Transforms already show the result of this step. m_InStep is
    // cleared only after them.
    m_Contacts.UpdateContactCallbacks(nullptr, IsGameWorldRunning());
    m_InStep = false;
    return true;
}

void PhysicsManager2D::AddEffector(SteppedEffector2D& effector) { m_Effectors.PushFront(effector.GetEffectorLink()); }
void PhysicsManager2D::RemoveEffector(SteppedEffector2D& effector) { effector.GetEffectorLink().RemoveFromList(); }
void PhysicsManager2D::AddBreakableJoint(BreakableJoint2D& joint)
{
    // Unlinking first means that adding a joint twice moves it to the front instead of linking the
    // same node a second time.
    joint.GetBreakableLink().RemoveFromList();
    m_BreakableJoints.PushFront(joint.GetBreakableLink());
}
void PhysicsManager2D::RemoveBreakableJoint(BreakableJoint2D& joint) { joint.GetBreakableLink().RemoveFromList(); }

void PhysicsManager2D::BreakJoints(float timeStep)
{
    // Below this step the reactions are not meaningful: nothing breaks.
    const bool measurable = timeStep >= 0.0001f;
    for (IntrusiveList<BreakableJoint2D>::Node* n = m_BreakableJoints.begin(); n != m_BreakableJoints.end();)
    {
        BreakableJoint2D& joint = *n->owner;
        n = n->next;
        // Too short a step leaves this null and the reactions below at zero, which also avoids
        // dividing by a step of 0.
        b2Joint* box2DJoint = measurable ? joint.GetBox2DJoint() : nullptr;
        bool breaks = false;
        if (joint.GetBreakForce() != BreakableJoint2D::kUnbreakable)
        {
            // Box2D keeps impulses and turns them into a force with the inverse step. An impulse
            // of 3 over a step of 0.02 is 3 * 50 = 150, which breaks a joint with a limit of 100
            // but not one with a limit of 150, since the test is strict.
            const b2Vec2 force = box2DJoint != nullptr ? box2DJoint->GetReactionForce(1.0f / timeStep) : b2Vec2(0.0f, 0.0f);
            breaks = force.Length() > joint.GetBreakForce();
        }
        // The torque is looked at only if the force hasn't already broken the joint, so one joint
        // breaks once.
        if (!breaks && joint.GetBreakTorque() != BreakableJoint2D::kUnbreakable)
        {
            const float torque = box2DJoint != nullptr ? box2DJoint->GetReactionTorque(1.0f / timeStep) : 0.0f;
            breaks = torque > joint.GetBreakTorque();
        }
        if (!breaks)
            continue;
        Tolva::Component& component = joint.GetJointComponent();
        // The ID is taken before the message goes out; afterwards the reference alone couldn't
        // show whether the component still exists.
        const int32_t id = component.GetInstanceID();
        if (GameObject* go = component.GetGameObjectPtr())
        {
            // Immediate destruction is barred while the receivers run, and the scope object puts
            // the earlier restrictions back when the block ends.
            RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
            MessageData data;
            data.SetObject(TypeOf<Joint2D>(), &component);
            go->SendMessageAny(kOnJointBreak2D, data);
        }
        // The receiver may have destroyed it, or taken it off its GameObject.
        if (IsObjectAlive(id, &component) && component.GetGameObjectPtr() != nullptr)
            DestroyObjectChecked(&component);
    }
}

void PhysicsManager2D::WriteBackBody(Rigidbody2D& body, int depth)
{
    b2Body* b = body.GetBody();
    Rigidbody2D* parent = body.GetParentBody();
    // A sleeping body without a parent body hasn't moved, so its Transform is left alone. A static
    // body below another Transform is still written, because a moving ancestor may have dragged
    // its Transform away from the body. Bodies with a parent body are never skipped here, for the
    // same reason.
    if (parent == nullptr && b != nullptr && !b->IsAwake() && !(body.GetBodyType() == Rigidbody2D::kStatic && depth >= 1))
        return;
    if (b == nullptr)
        return;
    Transform* transform = body.QueryTransform();
    if (transform == nullptr)
        return;
    Rigidbody2DPoseRecord& record = body.GetPoseRecord();
    // Here the direction is reversed: a kinematic body under an awake parent follows its
    // Transform, which the parent's write-back has already carried along. The body takes that pose
    // and is woken, and the Transform isn't written.
    if (body.GetBodyType() == Rigidbody2D::kKinematic && parent != nullptr && !parent->IsSleeping())
    {
        const Vector3f position = transform->GetPosition();
        const Quaternionf rotation = transform->GetRotation();
        b->SetTransform(b2Vec2(position.x, position.y), AngleFromRotation2D(rotation.z, rotation.w));
        WakeBox2DBody(*b);
        record.current.position = record.lastSynced.position = position;
        record.current.rotation = record.lastSynced.rotation = rotation;
        return;
    }
    b2Vec2 p = b->GetPosition();
    float angle = b->GetAngle();
    // A NaN or infinite pose must not get into the Transform, from where it would spread to the
    // children. The body is reset and its pose read again.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(angle))
    {
        body.ResetInvalidPose();
        p = b->GetPosition();
        angle = b->GetAngle();
    }
    const Vector3f oldPosition = transform->GetPosition();
    const Quaternionf oldRotation = transform->GetRotation();
    const float oldAngle = AngleFromRotation2D(oldRotation.z, oldRotation.w);
    // Box2D knows only x and y, so the Transform keeps its own z.
    const Vector3f position(p.x, p.y, oldPosition.z);
    // Only the difference in angle is applied: with the Transform at 0.5 radians and the body at
    // 0.7, it turns by 0.2. Setting the angle outright would lose any tilt about x and y.
    const Quaternionf rotation = TurnAboutZ(oldRotation, angle - oldAngle);
    transform->SetPositionAndRotation(position, rotation);
    // current is the pose Interpolate blends towards; lastSynced is what SyncTransforms measures
    // later moves against.
    record.current.position = record.lastSynced.position = position;
    record.current.rotation = record.lastSynced.rotation = rotation;
}

void PhysicsManager2D::ClearTransformChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr)
        return;
    // Fetching a system's changes clears them; the fetched lists are simply overwritten. Every
    // system needs its own call, the collider system included.
    for (int32_t system : {m_BodyPositionSystem, m_BodyRotationSystem, m_BodyScaleSystem, m_BodyAnimatedSystem, m_ColliderSystem})
        if (system >= 0)
            dispatch->GetAndClearChangedTransforms(system, m_ChangedScratch);
}

void PhysicsManager2D::SyncTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // A position system of -1 means the world was created without a dispatcher, so there are no
    // body changes to ask for.
    if (dispatch == nullptr || m_World == nullptr || m_BodyPositionSystem < 0)
        return;
    // One bit per system ID. The returned mask for each Transform is tested against these bits to
    // tell what kind of change it had.
    const uint64_t positionBit = uint64_t(1) << m_BodyPositionSystem;
    const uint64_t rotationBit = uint64_t(1) << m_BodyRotationSystem;
    const uint64_t scaleBit = uint64_t(1) << m_BodyScaleSystem;
    const uint64_t animatedBit = m_BodyAnimatedSystem >= 0 ? uint64_t(1) << m_BodyAnimatedSystem : 0;
    const uint32_t count =
        dispatch->GetChangedTransformsForSystemMask(positionBit | rotationBit | scaleBit | animatedBit, m_ChangedScratch, m_MaskScratch);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(m_ChangedScratch[i]);
        const uint64_t marks = m_MaskScratch[i];
        Rigidbody2D* body = transform != nullptr ? BodyOf(*transform) : nullptr;
        b2Body* b = body != nullptr ? body->GetBody() : nullptr;
        if (b == nullptr)
            continue;
        Rigidbody2DPoseRecord& record = body->GetPoseRecord();
        // An animation mark on a static body is ignored, so its attached joints are rebuilt as for
        // an ordinary change.
        const bool animated = (marks & animatedBit) != 0 && b->GetType() != b2_staticBody;
        const bool positionMark = (marks & positionBit) != 0;
        const bool rotationMark = (marks & rotationBit) != 0;
        const bool scaleMark = (marks & scaleBit) != 0;
        bool moved = false;
        bool teleported = false;
        if (positionMark || rotationMark)
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            if (positionMark)
            {
                moved = true;
                // Interpolation moves the Transform between steps without moving the body, so a
                // position mark alone proves little. Only a distance from lastSynced above the
                // threshold on x or y counts: 0.00005 doesn't, 0.001 does.
                if (record.valid && body->GetInterpolate() == Rigidbody2D::kInterpolate)
                    moved = std::fabs(position.x - record.lastSynced.position.x) > kInterpolationMoveThreshold ||
                            std::fabs(position.y - record.lastSynced.position.y) > kInterpolationMoveThreshold;
            }
            // Must come after the comparison above, which still needs the old values.
            record.lastSynced.position = position;
            record.lastSynced.rotation = rotation;
            // Starts from the body's own pose and replaces only what was marked, so a pure
            // rotation leaves the body's position as it is and a pure move leaves its angle.
            b2Vec2 target = b->GetPosition();
            float angle = b->GetAngle();
            if (positionMark)
                target.Set(position.x, position.y);
            if (rotationMark)
                angle = AngleFromRotation2D(rotation.z, rotation.w);
            if (rotationMark || moved)
            {
                b->SetTransform(target, angle);
                body->RefreshColliders();
                // SetTransform doesn't wake a sleeping body in Box2D, and one moved off its
                // support would otherwise stay hanging there.
                WakeBox2DBody(*b);
                body->UpdateConstraints(false);
                teleported = true;
            }
        }
        // The animation's own writes leave the poses and the joints as they are.
        if (animated)
            continue;
        if (teleported)
            record.Reset(true);
        if (rotationMark)
            record.ApplyPendingAngularVelocity();
        // A scale change moves the joints' anchors too; joints are built again from the Transform.
        if (positionMark || rotationMark || scaleMark)
            body->RecreateAttachedJoints();
    }
    // Reached even when no body changed, since colliders have a system of their own.
    SyncColliderTransforms(*dispatch);
}

void PhysicsManager2D::SyncColliderTransforms(TransformChangeDispatch& dispatch)
{
    if (m_ColliderSystem < 0)
        return;
    // Reuses the scratch list of the body pass, which is why this may run only after that loop has
    // finished.
    dispatch.GetAndClearChangedTransforms(m_ColliderSystem, m_ChangedScratch);
    if (m_ChangedScratch.empty())
        return;
    // Rebuilding a collider can affect the lists being walked, so the IDs are gathered first and
    // each is looked up again before use.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const TransformAccess& access : m_ChangedScratch)
        if (Transform* transform = TransformAt(access))
            if (GameObject* go = transform->GetGameObjectPtr())
                ForEachEnabledCollider(*go, [&](Collider2D& collider) { ids.push_back(collider.GetInstanceID()); });
    for (int32_t id : ids)
    {
        Collider2D* collider = static_cast<Collider2D*>(InstanceIDToLoadedObject(id));
        if (collider == nullptr)
            continue;
        Collider2D::BodyFrame frame;
        if (!collider->FindBody(nullptr, frame))
            continue;
        // Compares the collider's place relative to its body with the one it was built with. If
        // body and collider moved together nothing differs, and the costly rebuild is skipped.
        const Vector3f& last = collider->GetBodyScale();
        const Vector3f d(frame.scale.x - last.x, frame.scale.y - last.y, frame.scale.z - last.z);
        // The squared limit 1e-10 stands for a length of 0.00001. A scale going from 1 to 1.001
        // gives 0.000001 squared, which is above it, so the fixtures are built again.
        if (d.x * d.x + d.y * d.y + d.z * d.z > 1e-10f || MatricesDiffer(frame.relative, collider->GetCreationTransform()))
            collider->RecreateCollider(nullptr);
    }
}

void PhysicsManager2D::Interpolate()
{
    // Written as a negated comparison so that a step length of 0, left by Simulate(0), or NaN
    // returns here before the division below.
    if (IsWorldEmpty() || m_InterpolationList.empty() || !(m_LastStepDelta > 0.0f))
        return;
    // Takes over moves made since the step before this method writes Transforms itself; otherwise
    // they would be overwritten and then cleared.
    SyncTransforms();
    const double t = CurrentTime() - m_LastStepTime;
    // With the last step at 10.0, a length of 0.02 and the time now 10.005, t is 0.005 and f is
    // 0.25. The clamp keeps a late frame at the current pose instead of going past it.
    const float f = std::clamp(float(t / double(m_LastStepDelta)), 0.0f, 1.0f);
    for (IntrusiveList<Rigidbody2DPoseRecord>::Node* n = m_InterpolationList.begin(); n != m_InterpolationList.end(); n = n->next)
    {
        Rigidbody2DPoseRecord& record = *n->owner;
        Rigidbody2D& body = *record.body;
        // Sleeping bodies already rest at their final pose, and an invalid record has no earlier
        // pose to blend from.
        if (!body.GetSimulated() || body.GetInterpolate() == Rigidbody2D::kInterpolateNone || !record.valid || body.IsSleeping())
            continue;
        Transform* transform = body.QueryTransform();
        if (transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolate() == Rigidbody2D::kInterpolate)
        {
            // At f = 0.25 this is a quarter of the current pose and three quarters of the previous
            // one, so the shown position trails the body by up to one step.
            position = record.current.position * f + record.previous.position * (1.0f - f);
            rotation = Slerp(record.previous.rotation, record.current.rotation, f);
        }
        else
        {
            // The other mode predicts ahead from the current pose. It uses t without the clamp, so
            // a velocity of 3 at t = 0.005 adds 0.015, and a longer gap keeps adding.
            const Vector2f velocity = body.GetVelocity();
            position = record.current.position;
            position.x += velocity.x * float(t);
            position.y += velocity.y * float(t);
            rotation = record.current.rotation;
            const float omega = body.GetAngularVelocity();
            if (std::fabs(omega) > 1e-6f)
            {
                // The angular velocity is in degrees per second and the factor is pi / 180: 90
                // degrees per second for 0.01 seconds is 0.9 degrees, about 0.0157 radians.
                const float theta = omega * 0.017453292f * float(t);
                Quaternionf turn(0.0f, 0.0f, std::sin(0.5f * theta), std::cos(0.5f * theta));
                const float length = std::sqrt(turn.z * turn.z + turn.w * turn.w);
                // Brings the turn back to unit length so that repeated products don't scale the
                // rotation; a length near zero falls back to no turn.
                turn = length < 1e-5f ? Quaternionf::identity() : turn * (1.0f / length);
                rotation = turn * rotation;
            }
        }
        // Depth isn't simulated, so the Transform's present z wins over the one stored in the
        // record.
        position.z = transform->GetPosition().z;
        transform->SetPositionAndRotation(position, rotation);
        record.lastSynced.position = position;
        record.lastSynced.rotation = rotation;
    }
    // These writes are for display only. Left marked, they would be read by the next
    // SyncTransforms as moves and could set the bodies back to a blended pose.
    ClearTransformChanges();
}
