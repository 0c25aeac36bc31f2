#pragma once
// PhysicsManager2D: owns the process's one Box2D world and ties it to the scene. It keeps the
// bodies in depth lists (parents written back before children without sorting), pushes
// Transform changes made by scripts into Box2D, runs the fixed step, writes the simulated
// poses back and interpolates them once per rendered frame. Main thread only.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"
#include "graphics/renderer/IntHashSet.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/TransformHierarchy.h"
#include "physics2d/contacts/PhysicsContacts2D.h"
#include "physics2d/contacts/WorldContactListener2D.h"
#include "physics2d/effectors/SteppedEffector2D.h"
#include "physics2d/joints/BreakableJoint2D.h"
#include "physics2d/queries/PhysicsQuery2D.h"

class b2World;
class b2Body;
class Rigidbody2D;
class Collider2D;
struct Rigidbody2DPoseRecord;
class Transform;
class TransformChangeDispatch;
struct ModuleCallbacks;

class PhysicsManager2D : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    // The filter installed on the world: whether two fixtures may touch, decided by the
    // registered manager's contact rules.
    class WorldContactFilter2D : public b2ContactFilter
    {
    public:
        ~WorldContactFilter2D() override = default;
        bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    };

    PhysicsManager2D();
    ~PhysicsManager2D() override;

    // IPhysics2D
    // Builds the managed Collision2D of a message copy through the factory the scripting
    // layer installs; null without one.
    MonoObject* CreateCollision2D(const void* recordCopy) override;
    void InitializeWorld() override;
    void DestroyWorld() override;
    void RecreateWorldIfEmpty() override;
    void SetGravity(float x, float y) override;
    void DestroyAllContacts() override;
    void FixedUpdate() override;
    void Interpolate() override;
    Vector2f GetRigidbodyVelocity(const Tolva::Component& body) const override;
    bool IsRigidbodyKinematic(const Tolva::Component& body) const override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() const override;
    // The 3D-ray queries of the camera and the lens flares; the hit buffer is a RaycastHit2D.
    bool GetRayIntersectionIntoBuffer(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                      void* hitBuffer, float distance) override;
    GameObject* GetHitGameObject(const void* hit) override;
    // The particle collision services of a particle system.
    void FindParticleCollisions(const float* stepInformation, const ParticlePacketList& batches, int32_t particleCount,
                                const ParticleCollisionParameters& parameters,
                                dynamic_array<ParticleCollisionRecord>& collisions,
                                dynamic_array<ParticleForceRecord>& forces) override;
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) override;
    void FindParticlesInColliders(const ParticlePacketList& batches, Tolva::Component* const* colliders,
                                  int32_t count) override;

    PhysicsQuery2D& GetPhysicsQuery2D() { return m_Query; }

    void CreateWorld(const Vector2f& gravity);
    bool IsWorldEmpty() const;
    b2World* GetPhysics2DWorld() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }

    // One step of the world; false (with a warning) for a negative step or a call from
    // inside a running step.
    bool Simulate(float timeStep);
    void SyncTransforms();
    void ClearTransformChanges();
    bool IsInStep() const { return m_InStep; }
    // While the world goes away no collider builds fixtures.
    bool IsDestroyingWorld() const { return m_DestroyingWorld; }

    // Registration services for the bodies.
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    void RegisterRigidbodyTransform(Rigidbody2D& body);
    void UnregisterRigidbodyTransform(Rigidbody2D& body);

    // Colliders with shapes, counted per GameObject: the first one makes the GameObject's
    // Transform interesting to the collider systems, the last one clears it.
    void RegisterColliderTransform(Collider2D& collider);
    void UnregisterColliderTransform(Collider2D& collider);

    PhysicsContacts2D& GetContacts() { return m_Contacts; }
    // The filter and listener installed on the world; null while there is no world.
    b2ContactFilter* GetContactFilter() const { return m_ContactFilter; }
    b2ContactListener* GetContactListener() const { return m_ContactListener; }

    // The effectors stepped after each world step, newest first.
    void AddEffector(SteppedEffector2D& effector);
    void RemoveEffector(SteppedEffector2D& effector);
    // The joints checked for breaking after each world step, newest first.
    void AddBreakableJoint(BreakableJoint2D& joint);
    void RemoveBreakableJoint(BreakableJoint2D& joint);
    const IntrusiveList<SteppedEffector2D>& GetEffectorList() const { return m_Effectors; }
    const IntrusiveList<BreakableJoint2D>& GetBreakableJointList() const { return m_BreakableJoints; }

    const IntrusiveList<Rigidbody2D>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const IntrusiveList<Rigidbody2DPoseRecord>& GetInterpolationList() const { return m_InterpolationList; }

private:
    void WriteBackBody(Rigidbody2D& body, int depth);
    void SetBodyTransformInterest(Transform& transform, bool interested);
    static void OnRigidbodyReparented(const TransformAccess* entries, uint32_t count);
    static void OnColliderReparented(const TransformAccess* entries, uint32_t count);
    void SetColliderTransformInterest(Transform& transform, bool interested);
    void SyncColliderTransforms(TransformChangeDispatch& dispatch);
    void BreakJoints(float timeStep);

    b2World* m_World;
    b2Body* m_GroundBody;
    WorldContactFilter2D* m_ContactFilter;
    WorldContactListener2D* m_ContactListener;
    IntrusiveList<Rigidbody2D> m_DepthLists[kDepthListCount];
    IntrusiveList<Rigidbody2DPoseRecord> m_InterpolationList;
    IntrusiveList<SteppedEffector2D> m_Effectors;
    IntrusiveList<BreakableJoint2D> m_BreakableJoints;
    double m_LastStepTime;
    float m_LastStepDelta;
    bool m_RebuildInterpolationList;
    bool m_InStep;
    bool m_DestroyingWorld;
    int32_t m_BodyPositionSystem;
    int32_t m_BodyRotationSystem;
    int32_t m_BodyScaleSystem;
    int32_t m_BodyAnimatedSystem;
    int32_t m_ColliderSystem;
    int32_t m_BodyReparentSystem;
    int32_t m_ColliderReparentSystem;
    dynamic_array<TransformAccess> m_ChangedScratch;
    dynamic_array<uint64_t> m_MaskScratch;
    PhysicsContacts2D m_Contacts;
    // Colliders registered per GameObject instance ID.
    IntHashSet m_ColliderCounts;
    PhysicsQuery2D m_Query;
};

// Makes the managed Collision2D for a collision message; installed by the scripting layer.
typedef MonoObject* (*Collision2DFactory)(const Collision2DData& data);
void SetCollision2DFactory(Collision2DFactory factory);

// The manager registered as the process's IPhysics2D, or null.
PhysicsManager2D* GetPhysicsManager2D();

// The "Physics2D" module's registration: creation makes the manager and registers it as the
// process's IPhysics2D; destruction unregisters and frees it.
void RegisterPhysics2DModule(ModuleCallbacks& callbacks);
void CreatePhysicsManager2D();
void DestroyPhysicsManager2D();

// The angle about z of a rotation, in the w >= 0 form.
float AngleFromRotation2D(float z, float w);
