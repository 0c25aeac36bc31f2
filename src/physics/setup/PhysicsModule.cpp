/*
 * Connects the engine core to the 3D physics: it installs three heap objects behind the core's
 * physics, raycast and mesh-service interfaces and forwards their calls to colliders, bodies,
 * queries, cooking and the physics kit. Install and remove share three file-level pointers, and
 * remove takes the interfaces down before it deletes the objects. Calls mostly convert between the
 * core's neutral types (Component references, void pointers, module hits) and the physics types.
 * Cooked bytes from both the mesh services and the module pass through
 * CreateKitMeshFromCookedData, which checks them before the kit builds a mesh. Calls that need the
 * PhysicsManager or the kit fall back to a default, null or no action while it is absent.
 */
#include "physics/setup/PhysicsModule.h"

#include <cmath>
#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/meshcollision/PhysicsMeshServices.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/particles/ParticleCollision.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/meshcollider/CollisionMeshSource.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/meshcollider/MeshCollisionSource.h"
#include "physics/meshcollider/MeshCooking.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"

#include <string>

// The core's mesh holder reaches cooking through these.
class PhysicsMeshServices : public IPhysicsMeshServices
{
public:
    // Takes the same route as PhysicsModule::CookMesh, but this interface has a bool where cooking
    // expects a transform type, so true becomes 1 and false 0. A mesh that does not resolve gives
    // null.
    void* CookMesh(Mesh* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, bool flag,
                   float skinWidth) override
    {
        CollisionMeshSource* source = ResolveCollisionMesh(mesh);
        return source != nullptr ? ::CookMesh(*source, convex, cookingOptions, transform, flag ? 1u : 0u, skinWidth)
                                 : nullptr;
    }
    // Shares the loader with PhysicsModule::CreateMeshFromCookedData, so both entry points refuse
    // the same streams and log the same error.
    void* CreateMeshFromBakedData(bool convex, const void* bytes, size_t byteCount) override
    {
        return CreateKitMeshFromCookedData(convex, bytes, byteCount);
    }
    // The core knows the mesh under its own type name, unrelated to the kit class, hence the
    // reinterpret_cast. The pointer has to be a kit ConvexMesh unchanged; null is ignored.
    void ReleaseConvexMesh(PhysicsConvexMesh* mesh) override
    {
        if (mesh != nullptr)
            reinterpret_cast<physics3d::ConvexMesh*>(mesh)->release();
    }
    void ReleaseTriangleMesh(PhysicsTriangleMesh* mesh) override
    {
        if (mesh != nullptr)
            reinterpret_cast<physics3d::TriangleMesh*>(mesh)->release();
    }
};

namespace
{
// Null until the first install and again after a removal. Removal also compares them with the
// installed interfaces to tell its own objects from someone else's.
PhysicsMeshServices* g_MeshServices = nullptr;
PhysicsModule* g_Module = nullptr;
PhysXRaycast* g_Raycast = nullptr;

PhysicsRaycastHit ToModuleHit(const RaycastHit& hit)
{
    // Filled by position, so the values must follow the declaration order of PhysicsRaycastHit.
    // GetHitGameObject does the reverse conversion and has to change along with this one.
    return PhysicsRaycastHit{hit.point, hit.normal, hit.faceID, hit.distance, hit.barycentric, hit.collider};
}

// Fills the callback slot of the registration for which this module has no work.
void NoPhysicsModuleWork() {}

// Lets a core visitor receive hits from PhysicsQuery, which expects an IColliderVisitor. It keeps
// a reference to the target, so it must not outlive it.
struct VisitorAdapter : IColliderVisitor
{
    explicit VisitorAdapter(IPhysicsColliderVisitor& target) : visitor(target) {}
    void Visit(Collider& collider) override { visitor.Visit(collider); }
    IPhysicsColliderVisitor& visitor;
};
} // namespace

void InstallPhysicsModuleInterfaces()
{
    // Objects are created only where the pointer is null, so a second install reuses the first
    // ones and merely sets the interfaces again.
    if (g_Raycast == nullptr)
        g_Raycast = new PhysXRaycast();
    if (g_Module == nullptr)
        g_Module = new PhysicsModule();
    if (g_MeshServices == nullptr)
        g_MeshServices = new PhysicsMeshServices();
    SetIRaycast(g_Raycast);
    SetIPhysics(g_Module);
    SetIPhysicsMeshServices(g_MeshServices);
    InstallMeshCollisionResolver();
}

void RemovePhysicsModuleInterfaces()
{
    // An interface is cleared only if it still points to this module's object; an implementation
    // installed later by other code stays in place. This has to come before the deletes, or the
    // core would keep a pointer to a freed object.
    if (GetIPhysics() == g_Module)
        SetIPhysics(nullptr);
    if (GetIRaycast() == g_Raycast)
        SetIRaycast(nullptr);
    if (GetIPhysicsMeshServices() == g_MeshServices)
        SetIPhysicsMeshServices(nullptr);
    RemoveMeshCollisionResolver();
    delete g_MeshServices;
    g_MeshServices = nullptr;
    delete g_Module;
    delete g_Raycast;
    g_Module = nullptr;
    g_Raycast = nullptr;
}

void RegisterPhysicsModule(ModuleCallbacks& callbacks)
{
    // Hands over function pointers only: the interface objects come into being when the install
    // callback runs, not at registration.
    RegisterModuleCallbacks(callbacks, &NoPhysicsModuleWork, &InstallPhysicsModuleInterfaces, &RemovePhysicsModuleInterfaces);
}

// ---- IPhysics -------------------------------------------------------------------------------------
void PhysicsModule::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                               int32_t layerMask, int32_t queryTriggerInteraction, IPhysicsColliderVisitor& visitor)
{
    // Lives on the stack for this one call, so the query may use the adapter only until it
    // returns.
    VisitorAdapter adapter(visitor);
    PhysicsQuery::OverlapBox(center, halfExtents, rotation, layerMask, queryTriggerInteraction, adapter);
}

// Tells the shape by kind: 0 mesh, 1 box, 2 sphere, 3 capsule. A component that is null or no
// Collider leaves out untouched. A later false, from an unusable mesh or another collider type,
// comes after out was reset and given its collider and rotation, so callers must go by the return
// value.
bool PhysicsModule::GetColliderShapeDescription(Tolva::Component* component, PhysicsColliderShapeDescription& out)
{
    if (component == nullptr || !component->Is<Collider>())
        return false;
    const Transform* transform = component->QueryTransform();
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    out = PhysicsColliderShapeDescription();
    out.collider = component;
    out.rotation = rotation;
    if (auto* meshCollider = dynamic_cast<MeshCollider*>(component))
    {
        // Described by its mesh with the Transform's scale; a mesh that does not resolve gives
        // no description.
        Object* mesh = PPtrToObject(meshCollider->GetSharedMesh());
        // A missing Transform also ends here, because position and scale are read from it. The
        // other shapes carry on without one, using the identity rotation set above.
        if (mesh == nullptr || transform == nullptr)
            return false;
        const Matrix3x3f scale = transform->GetWorldRotationAndScale();
        out.kind = 0;
        out.center = transform->GetPosition();
        out.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        out.mesh = mesh;
        return true;
    }
    if (auto* box = dynamic_cast<BoxCollider*>(component))
    {
        out.kind = 1;
        out.center = box->GetWorldCenter();
        // Size is the full edge length: half extents of (0.5, 1, 2) give (1, 2, 4).
        out.size = box->ComputeHalfExtents() * 2.0f;
        return true;
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(component))
    {
        const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
        // A sphere cannot stretch, so the largest axis scale by magnitude applies to the whole
        // radius, and mirrored axes count as positive. Radius 0.5 under scale (1, -3, 2) gives
        // largest 3 and a diameter of 2 * 0.5 * 3 = 3.
        const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        const float d = 2.0f * std::fabs(sphere->GetRadius()) * largest;
        out.kind = 2;
        out.center = sphere->GetWorldCenter();
        out.size = Vector3f(d, d, d);
        return true;
    }
    if (auto* capsule = dynamic_cast<CapsuleCollider*>(component))
    {
        // The height in the description includes both round caps: cylinder is the straight part
        // and d, twice the radius, adds one radius at each end. Radius 0.5 with cylinder 1 gives
        // the size (1, 2, 1).
        const CapsuleCollider::Dimensions dimensions = capsule->ComputeDimensions();
        const float d = 2.0f * dimensions.radius;
        out.kind = 3;
        out.center = capsule->GetWorldCenter();
        // The description's capsule stands along Y: X and Z capsules turn onto their axis.
        if (capsule->GetDirection() == 0)
            out.rotation = rotation * FromToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
        else if (capsule->GetDirection() == 2)
            out.rotation = rotation * FromToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
        out.size = Vector3f(d, dimensions.cylinder + d, d);
        return true;
    }
    return false;
}

void PhysicsModule::GetCollidersInChildren(GameObject& go, bool includeInactive, bool includeDisabled,
                                           dynamic_array<Tolva::Component*>& out)
{
    GetComponentsOfTypeInChildren(go, includeInactive, TypeOf<Collider>(), out);
    if (includeDisabled)
        return;
    // Disabled colliders leave by moving the last element into their place.
    for (size_t i = 0; i < out.size();)
    {
        // The index stays put after a removal so that the element moved in is tested too. With A,
        // B, C and B disabled, C takes place 1, the size drops to 2 and C is checked next. The
        // result does not keep hierarchy order.
        if (!out[i]->GetEnabled())
        {
            out[i] = out[out.size() - 1];
            out.resize_uninitialized(out.size() - 1);
        }
        else
        {
            ++i;
        }
    }
}

// The cast is unchecked, here and in the other Rigidbody calls below: the caller must pass a
// component that is a Rigidbody.
void PhysicsModule::SetRigidbodyState(Tolva::Component& component, const PhysicsRigidbodyState& state)
{
    Rigidbody& body = static_cast<Rigidbody&>(component);
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

// Reads the same four values SetRigidbodyState writes, so a field added to one belongs in the
// other as well.
void PhysicsModule::GetRigidbodyState(Tolva::Component& component, PhysicsRigidbodyState& state)
{
    const Rigidbody& body = static_cast<const Rigidbody&>(component);
    state.position = body.GetPosition();
    state.rotation = body.GetRotation();
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Tolva::Component& component)
{
    return static_cast<const Rigidbody&>(component).GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    // With no manager loaded, callers still get a usable downward gravity instead of zero.
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

bool PhysicsModule::IsRigidbodyKinematic(Tolva::Component& component)
{
    return static_cast<const Rigidbody&>(component).GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(Tolva::Component& component, float height)
{
    static_cast<CapsuleCollider&>(component).SetHeight(height);
}

MonoObject* PhysicsModule::CreateCollisionObject(const void* nativeCollision)
{
    // The untyped pointer must refer to a PhysicsContactRecord, the form in which PhysicsManager
    // keeps its contacts. It is only read here.
    if (nativeCollision == nullptr)
        return nullptr;
    return CreateManagedCollisionObject(*static_cast<const PhysicsContactRecord*>(nativeCollision));
}

int32_t PhysicsModule::GetColliderMaterial(Tolva::Component& component)
{
    return static_cast<const Collider&>(component).GetMaterial();
}

// Meshes reach cooking through the collision mesh resolver.
int32_t PhysicsModule::GetMeshColliderMesh(Tolva::Component& component)
{
    // Unlike its neighbours this call checks the type, and answers instance ID 0 for a component
    // that is not a MeshCollider.
    return component.Is<MeshCollider>() ? static_cast<MeshCollider&>(component).GetSharedMesh() : 0;
}

void* PhysicsModule::CookMesh(void* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale,
                              int32_t transformType, float skinWidth)
{
    // The void pointer must have been made from a Mesh pointer. An unresolved mesh gives null,
    // which callers have to expect.
    CollisionMeshSource* source = ResolveCollisionMesh(static_cast<Mesh*>(mesh));
    return source != nullptr ? ::CookMesh(*source, convex, cookingOptions, scale, uint32_t(transformType), skinWidth)
                             : nullptr;
}

void PhysicsModule::CookMeshToBuffer(void* mesh, bool convex, bool inflate, bool platform, dynamic_array<uint8_t>& out)
{
    // Cleared before the mesh is resolved, so a mesh that cannot be resolved leaves an empty
    // buffer and no bytes from an earlier call.
    out.clear();
    if (CollisionMeshSource* source = ResolveCollisionMesh(static_cast<Mesh*>(mesh)))
        ::CookMeshToBuffer(*source, convex, inflate, platform, out);
}

// What the interface hands out (cooked meshes and height fields) is reference counted: the
// release drops the caller's reference.
void PhysicsModule::ReleaseKitObject(void* object)
{
    if (object != nullptr)
        static_cast<physics3d::RefCountedMesh*>(object)->release();
}

void* PhysicsModule::CreateHeightField(const void* description)
{
    physics3d::Physics* physics = GetKitPhysics();
    if (physics == nullptr || description == nullptr)
        return nullptr;
    physics3d::HeightField* field =
        physics->createHeightField(*static_cast<const physics3d::HeightFieldDesc*>(description));
    // Converted to the base class before it becomes void, because ReleaseKitObject casts back to
    // exactly that class. Returning the HeightField pointer directly could give a different
    // address if the base is not at its start.
    return static_cast<physics3d::RefCountedMesh*>(field);
}

void PhysicsModule::ReleaseTriangleMesh(void* mesh)
{
    // The type is lost in the void pointer, so a mesh created as convex must go to
    // ReleaseConvexMesh and a triangle mesh here.
    if (mesh != nullptr)
        static_cast<physics3d::TriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<physics3d::ConvexMesh*>(mesh)->release();
}

void* PhysicsModule::CreateMeshFromCookedData(bool convex, const void* buffer, size_t size)
{
    return CreateKitMeshFromCookedData(convex, buffer, size);
}

// Returns null without a log entry when the kit is not there or the buffer is null or empty; a
// stream that is refused is logged. The caller owns the returned mesh and must release it as the
// kind it asked for.
void* CreateKitMeshFromCookedData(bool convex, const void* buffer, size_t size)
{
    physics3d::Physics* physics = GetKitPhysics();
    if (physics == nullptr || buffer == nullptr || size == 0)
        return nullptr;
    // The kit checks every count against the bytes before it allocates; a stream of another
    // format (baked elsewhere) is refused with one logged error.
    physics3d::CookedMeshData mesh;
    std::string error;
    physics3d::MemoryInputData input(buffer, size);
    // The order of the tests matters: an oversized stream is turned away before any parsing, and
    // the kind can be compared only after ReadCookedMesh has filled mesh. A valid triangle stream
    // requested as convex fails on that last test.
    if (size > UINT32_MAX || !physics3d::ReadCookedMesh(input, mesh, error) ||
        mesh.kind != (convex ? physics3d::kCookedConvexKind : physics3d::kCookedTriangleKind))
    {
        // Size and kind refusals set no text of their own, so one is chosen here; a message from
        // the reader is kept.
        if (error.empty())
            error = size > UINT32_MAX ? "cooked mesh stream too large" : "cooked mesh stream of the other kind";
        const std::string text = "Cooked collision mesh data could not be read: " + error;
        LogMessage(text.c_str(), 0, "", __LINE__, kLogError);
        return nullptr;
    }
    // The first input has already been read from, so the convex path starts over at the first byte
    // with a new one. The triangle path needs no second read and moves the parsed data into the
    // kit, after which mesh must not be used.
    physics3d::MemoryInputData again(buffer, size);
    if (convex)
        return physics->createConvexMesh(again);
    return physics->createTriangleMesh(std::move(mesh));
}


void PhysicsModule::FreeBuffer(void* buffer)
{
    // The label has to match the one the buffer was allocated under, so memory from another label
    // does not belong here.
    if (buffer != nullptr)
        TOLVA_FREE(kMemNewDelete, buffer);
}

void PhysicsModule::AutoSyncTransforms()
{
    // The manager itself decides whether anything is pushed, depending on its auto-sync setting.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Reads as off while no manager is loaded; a value set in that state is dropped and not
    // remembered for later.
    return manager != nullptr && manager->GetAutoSyncTransforms();
}

void PhysicsModule::SetAutoSyncTransforms(bool value)
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->SetAutoSyncTransforms(value);
}

// ---- IRaycast -------------------------------------------------------------------------------------
void PhysXRaycast::ParticleWorldCollision(const float* time, const ParticlePacketList& packets, int32_t liveCount,
                                          const ParticleCollisionParameters& parameters,
                                          dynamic_array<ParticleCollisionRecord>& collisions,
                                          dynamic_array<ParticleForceRecord>& forces)
{
    ParticleCollision::WorldCollision(time, packets, liveCount, parameters, collisions, forces);
}

void PhysXRaycast::ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces)
{
    // Takes the records that ParticleWorldCollision puts into its forces array, so it belongs
    // after that call.
    ParticleCollision::ApplyForces(forces);
}

void PhysXRaycast::ParticleTriggerTest(const ParticlePacketList& packets, Tolva::Component* const* colliders,
                                       int32_t count)
{
    ParticleCollision::TriggerTest(packets, colliders, count);
}

bool PhysXRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                           int32_t queryTriggerInteraction, PhysicsRaycastHit& hit, float maxDistance)
{
    RaycastHit found{};
    // On a miss hit keeps its old contents, so callers must test the result before reading it.
    if (!PhysicsQuery::Raycast(Ray3{origin, direction}, found, maxDistance, layerMask, queryTriggerInteraction))
        return false;
    hit = ToModuleHit(found);
    return true;
}

void PhysXRaycast::RaycastAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                              int32_t queryTriggerInteraction, dynamic_array<PhysicsRaycastHit>& hits, float maxDistance)
{
    const std::vector<RaycastHit>& found =
        PhysicsQuery::RaycastAll(Ray3{origin, direction}, maxDistance, layerMask, queryTriggerInteraction);
    // Results are appended and hits is not cleared, hence the sum: 2 entries already there plus 3
    // found reserve 5. A caller wanting just this ray's hits passes an empty array.
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& hit : found)
        hits.push_back(ToModuleHit(hit));
}

GameObject* PhysXRaycast::GetHitGameObject(const PhysicsRaycastHit& hit)
{
    // Rebuilds the query's own hit by position, in the field order of RaycastHit. The downcast
    // relies on hit.collider being a Collider, as ToModuleHit stores it.
    RaycastHit native{hit.point, hit.normal, hit.faceID, hit.distance, hit.barycentric,
                      static_cast<Collider*>(hit.collider)};
    return PhysicsQuery::GetHitGameObject(native);
}
