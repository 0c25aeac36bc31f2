#pragma once
// The two module interfaces through which other subsystems reach the 3D physics:
// PhysicsModule (IPhysics) and PhysXRaycast (IRaycast). Both have no state; the "Physics"
// module's initialise callback installs them (with the mesh services) and its cleanup
// callback removes them.
#include "objects/modules/ModuleInterfaces.h"

struct ModuleCallbacks;

class PhysicsModule : public IPhysics
{
public:
    void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                    int32_t queryTriggerInteraction, IPhysicsColliderVisitor& visitor) override;
    bool GetColliderShapeDescription(Tolva::Component* collider, PhysicsColliderShapeDescription& out) override;
    void GetCollidersInChildren(GameObject& go, bool includeInactive, bool includeDisabled,
                                dynamic_array<Tolva::Component*>& out) override;
    void SetRigidbodyState(Tolva::Component& rigidbody, const PhysicsRigidbodyState& state) override;
    void GetRigidbodyState(Tolva::Component& rigidbody, PhysicsRigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Tolva::Component& rigidbody) override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(Tolva::Component& rigidbody) override;
    void SetCapsuleHeight(Tolva::Component& capsule, float height) override;
    MonoObject* CreateCollisionObject(const void* nativeCollision) override;
    int32_t GetColliderMaterial(Tolva::Component& collider) override;
    int32_t GetMeshColliderMesh(Tolva::Component& meshCollider) override;
    void* CookMesh(void* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale, int32_t transformType,
                   float skinWidth) override;
    void CookMeshToBuffer(void* mesh, bool convex, bool inflate, bool platform, dynamic_array<uint8_t>& out) override;
    void ReleaseKitObject(void* object) override;
    void* CreateHeightField(const void* description) override;
    void ReleaseTriangleMesh(void* mesh) override;
    void ReleaseConvexMesh(void* mesh) override;
    void* CreateMeshFromCookedData(bool convex, const void* buffer, size_t size) override;
    void FreeBuffer(void* buffer) override;
    void AutoSyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
};

class PhysXRaycast : public IRaycast
{
public:
    void ParticleWorldCollision(const float* time, const ParticlePacketList& packets, int32_t liveCount,
                                const ParticleCollisionParameters& parameters,
                                dynamic_array<ParticleCollisionRecord>& collisions,
                                dynamic_array<ParticleForceRecord>& forces) override;
    void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces) override;
    void ParticleTriggerTest(const ParticlePacketList& packets, Tolva::Component* const* colliders,
                             int32_t count) override;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, int32_t queryTriggerInteraction,
                 PhysicsRaycastHit& hit, float maxDistance) override;
    void RaycastAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                    int32_t queryTriggerInteraction, dynamic_array<PhysicsRaycastHit>& hits, float maxDistance) override;
    GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) override;
};

// A kit convex or triangle mesh from a cooked stream, or null (logged) for a stream that is
// short, oversized, inconsistent, of the other kind or of another format.
void* CreateKitMeshFromCookedData(bool convex, const void* buffer, size_t size);

void InstallPhysicsModuleInterfaces();
void RemovePhysicsModuleInterfaces();
// The "Physics" row of the static module list.
void RegisterPhysicsModule(ModuleCallbacks& callbacks);
