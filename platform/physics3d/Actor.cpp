/*
 * Turns actors and their shapes into Bullet collision objects and keeps the two in step. Shape
 * setters store a value and, where it matters to the simulation, have the owning actor rebuild;
 * the rebuild discards the actor's Bullet objects and makes them again from the stored settings.
 * Pose, velocity, damping and sleep are carried across, and joints are unbound before and bound
 * after. Setters of a dynamic actor either rebuild too or write to the live body and store the
 * value for the next rebuild. The constructor only records a pose, so the body calls need a first
 * rebuild, which attaching a shape brings.
 */
#include "physics3d/Actor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "physics3d/KitInternal.h"
#include "physics3d/Mesh.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include "physics3d/HeightField.h"
#include "physics3d/Joint.h"
#include "physics3d/Material.h"
#include "physics3d/Physics.h"
#include "physics3d/Shape.h"

namespace physics3d
{
namespace
{
// The library centres its terrain on its bounds; the compound puts the grid's first sample
// back at the shape's origin.
struct HeightFieldCompound : public btCompoundShape
{
    explicit HeightFieldCompound(const Geometry& geometry)
        : btCompoundShape(false, 1)
    {
        const HeightField& field = *geometry.heightField;
        // A flat field still gets a height range, so its bounds are not empty.
        const float low = field.getMinHeight();
        const float high = field.getMaxHeight() > field.getMinHeight() ? field.getMaxHeight() : low + 1.0f;
        // Rows run along x and columns along z, with y up (axis 1). Bullet reads the heights in
        // place and makes no copy, so the field must outlive this shape.
        terrain = std::make_unique<btHeightfieldTerrainShape>(int(field.getNbRows()), int(field.getNbColumns()),
                                                              reinterpret_cast<const short*>(field.GetColumnMajorHeights()),
                                                              1.0f, low, high, 1, false);
        terrain->setLocalScaling(btVector3(geometry.rowScale, geometry.heightScale, geometry.columnScale));
        // With 5 rows at a row scale of 2 the terrain spans -4 to 4 about its centre; moving it by
        // 0.5 * 4 * 2 = 4 puts the first row at 0. The height moves likewise: a range of 10 to 30
        // at scale 0.5 is centred on 10.
        const btVector3 centre(0.5f * float(field.getNbRows() - 1) * geometry.rowScale,
                               0.5f * (low + high) * geometry.heightScale,
                               0.5f * float(field.getNbColumns() - 1) * geometry.columnScale);
        addChildShape(btTransform(btQuaternion::getIdentity(), centre), terrain.get());
    }
    // The compound keeps a plain pointer to its child, so the terrain is owned here.
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
};

// The contact offset is the library's margin where the margin lies within the geometry (a
// box's rounded edges). A sphere's or capsule's margin is its radius, a hull's the inflation
// it was cooked with; a mesh or terrain gets none, as a margin there would lift bodies off
// its surface.
std::unique_ptr<btCollisionShape> MakeGeometry(const Geometry& geometry, float contactOffset)
{
    switch (geometry.type)
    {
    case GeometryType::kBox:
    {
        auto box = std::make_unique<btBoxShape>(ToBt(geometry.halfExtents));
        const Vec3& h = geometry.halfExtents;
        // A box's margin is taken out of its half extents, so it must not exceed the smallest of
        // them: an offset of 0.02 on a plate 0.01 in half thickness gives 0.01.
        box->setMargin(std::min({contactOffset, h.x, h.y, h.z}));
        return box;
    }
    case GeometryType::kCapsule:
        // Bullet wants the distance between the centres of the two end spheres: a half height of
        // 0.5 gives 1.0, and a radius of 0.25 makes the whole capsule 1.5 long along x.
        return std::make_unique<btCapsuleShapeX>(geometry.radius, 2.0f * geometry.halfHeight);
    case GeometryType::kConvexMesh:
    {
        const ConvexMesh& mesh = *geometry.convexMesh;
        // The hull copies the points, stepping by the size of a Vec3 from one to the next.
        auto hull = std::make_unique<btConvexHullShape>(&mesh.getVertices()[0].x, int(mesh.getNbVertices()),
                                                        int(sizeof(Vec3)));
        // The scale stretches the points but not the margin set below.
        hull->setLocalScaling(ToBt(geometry.meshScale.scale));
        // The margin rounds the hull outward: exactly the inflation it was cooked with.
        hull->setMargin(mesh.getInflation());
        return hull;
    }
    case GeometryType::kTriangleMesh:
        // Only a thin scaling wrapper is made for each shape; the search tree belongs to the mesh
        // and is shared, so the mesh must stay referenced while the wrapper is in use.
        return std::make_unique<btScaledBvhTriangleMeshShape>(&geometry.triangleMesh->GetSearchShape(),
                                                              ToBt(geometry.meshScale.scale));
    case GeometryType::kHeightField:
        return std::make_unique<HeightFieldCompound>(geometry);
    case GeometryType::kSphere:
        break;
    }
    return std::make_unique<btSphereShape>(geometry.radius);
}

// Expects a normalised geometry, in which at most one of the three pointers is set, so a shape
// holds a single reference. ReleaseMesh is its exact counterpart.
void AcquireMesh(const Geometry& geometry)
{
    if (geometry.convexMesh != nullptr)
        geometry.convexMesh->acquireReference();
    if (geometry.triangleMesh != nullptr)
        geometry.triangleMesh->acquireReference();
    if (geometry.heightField != nullptr)
        geometry.heightField->acquireReference();
}

void ReleaseMesh(const Geometry& geometry)
{
    if (geometry.convexMesh != nullptr)
        geometry.convexMesh->release();
    if (geometry.triangleMesh != nullptr)
        geometry.triangleMesh->release();
    if (geometry.heightField != nullptr)
        geometry.heightField->release();
}

// Every object's contacts get their friction and bounciness from the materials of the two
// shapes (CombineContactMaterials). The library solves the points of a pair nearer than the
// smaller of the two objects' thresholds: twice the offset makes that the sum of the two
// shapes' offsets when they agree, as they do unless set apart.
void SetContactHandling(btCollisionObject& object, float contactOffset)
{
    // Bullet calls the contact callback only for objects with this flag. It is added to the flags
    // already there, so static, kinematic and trigger flags must be set before this call or be
    // merged in later.
    object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Offsets of 0.02 on both sides give 0.04, their sum. Offsets of 0.02 and 0.05 give thresholds
    // of 0.04 and 0.10, and the smaller, 0.04, decides.
    object.setContactProcessingThreshold(2.0f * contactOffset);
}

} // namespace

// The inertia of the solid shapes that take part in the simulation, as one body about the
// actor's origin; (1, 1, 1) without any.
Vec3 RigidActor::SolidInertia(const std::vector<Shape*>& shapes, float mass)
{
    // A throwaway compound, built only for the calculation; it points into the children, which
    // stay alive until the return.
    btCompoundShape compound(false);
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (const Shape* shape : shapes)
    {
        // The same test as in Rebuild keeps separate objects out; shapes without the simulation
        // flag are left out here although Rebuild still puts them in the compound.
        if (shape->isOwnObject() || (shape->getFlags() & kShapeSimulation) == 0)
            continue;
        children.push_back(shape->MakeKitGeometry());
        compound.addChildShape(ToBt(shape->getLocalPose()), children.back().get());
    }
    if (children.empty())
        return Vec3{1.0f, 1.0f, 1.0f};
    btVector3 inertia(0, 0, 0);
    // The compound's inertia is that of a box around its bounds. A sphere of mass 5 and radius 1
    // gets 2 per axis on its own, but 5 / 12 * (4 + 4) = 3.33 through the compound.
    const btTransform& local = compound.getChildTransform(0);
    // One shape at the origin has its own exact inertia; several share the compound's.
    if (children.size() == 1 && local.getOrigin().isZero() && local.getRotation() == btQuaternion::getIdentity())
        children[0]->calculateLocalInertia(mass, inertia);
    else
        compound.calculateLocalInertia(mass, inertia);
    return FromBt(inertia);
}

namespace
{
// Keeps only the reference the geometry's kind uses.
Geometry Normalised(Geometry geometry)
{
    // A caller may leave pointers of another kind set. Clearing them keeps the reference counts
    // right: a box that still names a hull takes no reference on it. The argument is a copy, so
    // the caller's geometry is unchanged.
    if (geometry.type != GeometryType::kConvexMesh)
        geometry.convexMesh = nullptr;
    if (geometry.type != GeometryType::kTriangleMesh)
        geometry.triangleMesh = nullptr;
    if (geometry.type != GeometryType::kHeightField)
        geometry.heightField = nullptr;
    return geometry;
}
} // namespace

// Counts live shapes, attached or not; atomic, so that shapes made or destroyed on different
// threads are still counted correctly.
std::atomic<size_t> g_ShapeCount{0};

Shape::Shape(const Geometry& geometry, const Pose& localPose, Material* material, int flags)
    : m_Geometry(Normalised(geometry)), m_LocalPose(localPose), m_Material(material), m_Flags(flags)
{
    // Works on the normalised member, not on the argument, so the destructor gives back exactly
    // what was taken here.
    AcquireMesh(m_Geometry);
    ++g_ShapeCount;
}

Shape::~Shape()
{
    ReleaseMesh(m_Geometry);
    --g_ShapeCount;
}

size_t Physics::getNbShapes()
{
    return g_ShapeCount.load();
}

// Does nothing for a shape without an actor; attachShape rebuilds later and picks up the settings
// made until then.
void Shape::RebuildActor()
{
    if (m_Actor != nullptr)
        m_Actor->Rebuild();
}

// Makes a new geometry on each call and hands it to the caller. The contact offset goes in because
// a box takes its margin from it, which is why a new offset needs a rebuild.
std::unique_ptr<btCollisionShape> Shape::MakeKitGeometry() const
{
    return MakeGeometry(m_Geometry, m_ContactOffset);
}

void Shape::setContactOffset(float offset)
{
    // NaN and infinity fail the first test. Zero is accepted. A refused offset leaves the old one
    // in force.
    if (!std::isfinite(offset) || offset < 0.0f)
    {
        if (Physics* physics = Physics::get())
            physics->getFoundation().report(kErrorInvalidParameter, "Shape::setContactOffset: invalid offset",
                                            __FILE__, __LINE__);
        return;
    }
    if (offset == m_ContactOffset)
        return;
    m_ContactOffset = offset;
    RebuildActor();
}

void Shape::getWorldBounds(Vec3& minimum, Vec3& maximum) const
{
    // Measured on a temporary geometry, so it works for a shape that is on no actor; the bounds
    // are then in the shape's parent frame.
    const std::unique_ptr<btCollisionShape> geometry = MakeKitGeometry();
    // The local pose is applied first, then the actor's: an unrotated actor at (10, 0, 0) with a
    // shape at (0, 2, 0) gives (10, 2, 0).
    const btTransform pose = (m_Actor != nullptr ? ToBt(m_Actor->getGlobalPose()) : btTransform::getIdentity()) *
                             ToBt(m_LocalPose);
    btVector3 low, high;
    geometry->getAabb(pose, low, high);
    minimum = FromBt(low);
    maximum = FromBt(high);
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    const bool changed = data.word0 != m_SimulationFilter.word0 || data.word1 != m_SimulationFilter.word1 ||
                         data.word2 != m_SimulationFilter.word2 || data.word3 != m_SimulationFilter.word3;
    // Stored before the reset, so that pairs filtered again meet the new words. Setting equal data
    // costs no rebuild.
    m_SimulationFilter = data;
    if (changed)
        resetFiltering();
}

void Shape::resetFiltering()
{
    // Re-entering the world makes the broad phase ask the filter about every pair again.
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr)
        return;
    m_Actor->Rebuild();
    // Follows the rebuild, which by itself leaves a sleeping body asleep.
    m_Actor->getScene()->WakeTouching(*this);
}

void Shape::setGeometry(const Geometry& geometry)
{
    const Geometry previous = m_Geometry;
    m_Geometry = Normalised(geometry);
    // The new reference is taken before the old one is given back. If both name the same mesh and
    // this shape holds its last reference, the count goes 1, 2, 1 and never touches 0.
    AcquireMesh(m_Geometry);
    ReleaseMesh(previous);
    RebuildActor();
}

bool Shape::isOwnObject() const
{
    // Decides whether a shape becomes part of the actor's body or a separate collision object.
    // Rebuild and SolidInertia both rely on it, so a shape outside the body adds no inertia to it.
    return isTrigger() || m_Geometry.type == GeometryType::kTriangleMesh || m_Geometry.type == GeometryType::kHeightField;
}

void Shape::setLocalPose(const Pose& pose)
{
    // The compound holds its own copy of the transform, so the new pose takes effect only through
    // a rebuild.
    m_LocalPose = pose;
    RebuildActor();
}

void Shape::setFlags(int flags)
{
    // The exclusive or leaves the bits that differ; a rebuild follows only if the trigger or
    // simulation bit is among them. The new flags are stored first because Rebuild reads them.
    const bool rebuild = ((flags ^ m_Flags) & (kShapeTrigger | kShapeSimulation)) != 0;
    m_Flags = flags;
    if (rebuild)
        RebuildActor();
}

void Shape::setMaterial(Material* material)
{
    m_Material = material;
    // Friction and bounciness are worked out when a contact is added; taking the object out of the
    // world drops contacts that carry the old values.
    RebuildActor();
}

RigidActor::RigidActor(bool dynamic, const Pose& pose)
    : m_Dynamic(dynamic)
    , m_Body(std::make_unique<ActorBody>())
{
    // No collision object exists yet; this pose is where the first Rebuild places it.
    m_Body->pose = ToBt(pose);
}

RigidActor::~RigidActor()
{
    // Shapes are deleted directly, not through detachShape, which would rebuild the actor for each
    // one.
    for (Shape* shape : m_Shapes)
        delete shape;
}

void RigidActor::release()
{
    // The scene must let go while the Bullet objects still exist.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    for (Joint* joint : m_Joints)
        joint->ForgetActor(*this);
    m_Joints.clear();
    // The Bullet objects go before the destructor deletes the shapes, since their geometry may
    // read mesh data that the shapes keep referenced. Left to the member's own destruction, they
    // would go after the shapes.
    m_Body.reset();
    delete this;
}

bool RigidActor::attachShape(Shape& shape)
{
    // A refused shape is not touched, and the actor does not take ownership of it.
    if (shape.m_Actor != nullptr)
        return false;
    shape.m_Actor = this;
    m_Shapes.push_back(&shape);
    Rebuild();
    return true;
}

void RigidActor::detachShape(Shape& shape)
{
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    // A shape that is not on this actor is ignored and not destroyed.
    if (found == m_Shapes.end())
        return;
    m_Shapes.erase(found);
    if (m_Scene != nullptr)
        m_Scene->ForgetShape(&shape);
    // The rebuild comes before the delete: until then a Bullet object may still carry the shape's
    // address or read its mesh.
    Rebuild();
    delete &shape;
}

Pose RigidActor::getGlobalPose() const
{
    // The solver moves only the live object, so its transform wins; the stored pose serves until
    // the first Rebuild.
    if (m_Body->object != nullptr)
        return FromBt(m_Body->object->getWorldTransform());
    return FromBt(m_Body->pose);
}

void RigidActor::setGlobalPose(const Pose& pose)
{
    m_Body->pose = ToBt(pose);
    m_Body->object->setWorldTransform(m_Body->pose);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms.
    // Setting both keeps a jump from being read as motion.
    m_Body->object->setInterpolationWorldTransform(m_Body->pose);
    // Separate objects stand outside the compound and do not follow the body, so each is placed
    // again from the new pose.
    for (TriggerObject& trigger : m_Body->triggers)
        trigger.object->setWorldTransform(m_Body->pose * ToBt(trigger.shape->getLocalPose()));
    // Refreshes the broad phase at once, so that queries made before the next step find the body
    // at its new place.
    if (m_Scene != nullptr)
        m_Scene->m_World->world->updateSingleAabb(m_Body->object.get());
    // A static actor's joints hold their frames in world space.
    if (!m_Dynamic)
        for (Joint* joint : m_Joints)
        {
            joint->Unbind();
            joint->Bind();
        }
}

void RigidActor::Rebuild()
{
    ActorBody& body = *m_Body;
    // Without a scene the objects are still made, but enter no world.
    btDiscreteDynamicsWorld* world = m_Scene != nullptr ? m_Scene->m_World->world.get() : nullptr;
    // The joints' constraints name the old body: made again over the new one.
    for (Joint* joint : m_Joints)
        joint->Unbind();
    // A sleeping body stays asleep through a rebuild; waking is the caller's decision.
    bool wasSleeping = false;
    if (body.object != nullptr)
    {
        wasSleeping = btRigidBody::upcast(body.object.get()) != nullptr && m_Dynamic &&
                      body.object->getActivationState() == ISLAND_SLEEPING;
        // The live transform is newer than the stored pose, as the solver may have moved the body
        // since.
        body.pose = body.object->getWorldTransform();
        if (auto* rigid = btRigidBody::upcast(body.object.get()))
        {
            // Saved so that a moving body keeps its speed: the new one below starts with these
            // values.
            body.linearVelocity = rigid->getLinearVelocity();
            body.angularVelocity = rigid->getAngularVelocity();
            if (world != nullptr)
                world->removeRigidBody(rigid);
        }
        else if (world != nullptr)
        {
            world->removeCollisionObject(body.object.get());
        }
    }
    for (TriggerObject& trigger : body.triggers)
        if (world != nullptr)
            world->removeCollisionObject(trigger.object.get());
    // Users go before what they point to: first the collision object, then the separate objects,
    // then the compound and last its children.
    body.object.reset();
    body.triggers.clear();
    body.compound.reset();
    body.children.clear();

    body.compound = std::make_unique<btCompoundShape>(true, int(m_Shapes.size()));
    // An object has a single contact threshold, so the largest offset among its solid shapes
    // counts: 0.02 and 0.05 give 0.05.
    float solidOffset = 0.0f;
    for (Shape* shape : m_Shapes)
    {
        std::unique_ptr<btCollisionShape> geometry = shape->MakeKitGeometry();
        // Triggers, triangle meshes and height fields get an object of their own: a trigger
        // takes no part in the solver, and a mesh or terrain hit then reports its triangle
        // rather than a child index.
        if (shape->isOwnObject())
        {
            // Marks the shape as having no place in the compound.
            shape->m_ChildIndex = -1;
            TriggerObject trigger;
            trigger.shape = shape;
            trigger.object = std::make_unique<btCollisionObject>();
            trigger.object->setCollisionShape(geometry.get());
            trigger.object->setWorldTransform(body.pose * ToBt(shape->getLocalPose()));
            // Only triggers lose their contact response; meshes and terrain still collide. On a
            // dynamic actor the object is kinematic, since it has to move with the body without
            // being driven by the solver.
            trigger.object->setCollisionFlags((shape->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
                                              (m_Dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                         : btCollisionObject::CF_STATIC_OBJECT));
            SetContactHandling(*trigger.object, shape->getContactOffset());
            // Bullet skips a pair when both objects are inactive; staying active keeps this object
            // tested against sleeping bodies.
            trigger.object->setActivationState(DISABLE_DEACTIVATION);
            trigger.object->setUserPointer(shape);
            // Tells a reader what the user pointer is: a shape here, the actor on the solid object
            // below.
            trigger.object->setUserIndex2(kTriggerObject);
            // Moving the owner does not move the geometry, so the pointer given to the object
            // stays valid.
            trigger.geometry = std::move(geometry);
            body.triggers.push_back(std::move(trigger));
            continue;
        }
        // Read before the child is added, the count is the index it will get. A box, a trigger and
        // a sphere get 0, -1 and 1.
        shape->m_ChildIndex = body.compound->getNumChildShapes();
        body.compound->addChildShape(ToBt(shape->getLocalPose()), geometry.get());
        body.children.push_back(std::move(geometry));
        solidOffset = std::max(solidOffset, shape->getContactOffset());
    }

    // One solid shape at the actor's origin needs no compound around it.
    btCollisionShape* solid = body.compound.get();
    // With no solid shape at all, the empty compound is used.
    if (body.children.size() == 1)
    {
        const btTransform& local = body.compound->getChildTransform(0);
        if (local.getOrigin().isZero() && local.getRotation() == btQuaternion::getIdentity())
            solid = body.children[0].get();
    }

    if (m_Dynamic)
    {
        auto& self = static_cast<RigidDynamic&>(*this);
        // Bullet requires a mass of zero for a kinematic body. The stored mass is left alone and
        // returns when the body becomes dynamic again.
        const float mass = self.m_Kinematic ? 0.0f : self.m_Mass;
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f)
            inertia = self.m_InertiaGiven ? ToBt(self.m_Inertia) : ToBt(SolidInertia(m_Shapes, mass));
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, solid, inertia);
        // There is no motion state, so the start pose has to come from here.
        info.m_startWorldTransform = body.pose;
        info.m_linearDamping = body.linearDamping;
        info.m_angularDamping = body.angularDamping;
        auto rigid = std::make_unique<btRigidBody>(info);
        rigid->setLinearVelocity(body.linearVelocity);
        rigid->setAngularVelocity(body.angularVelocity);
        // The default threshold of 0.005 gives 0.8 for both the linear and the angular limit.
        rigid->setSleepingThresholds(self.m_SleepThreshold * 160.0f, self.m_SleepThreshold * 160.0f);
        // The flag must be set before the body is added, because adding gives world gravity to a
        // dynamic body without it.
        if (!self.m_GravityEnabled)
        {
            rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rigid->setGravity(btVector3(0, 0, 0));
        }
        // The sweep starts once the body moves further than the radius in a step; zero turns it
        // off.
        rigid->setCcdMotionThreshold(self.m_ContinuousRadius);
        rigid->setCcdSweptSphereRadius(self.m_ContinuousRadius);
        if (self.m_Kinematic)
        {
            rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Its target may move it at any time, so it must not fall asleep.
            rigid->setActivationState(DISABLE_DEACTIVATION);
        }
        body.object = std::move(rigid);
    }
    else
    {
        // A static actor gets a plain collision object, so the upcast to a rigid body gives null
        // for it.
        body.object = std::make_unique<btCollisionObject>();
        body.object->setCollisionShape(solid);
        body.object->setWorldTransform(body.pose);
        body.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    SetContactHandling(*body.object, solidOffset);
    body.object->setUserPointer(this);
    body.object->setUserIndex2(kSolidObject);

    if (world != nullptr)
    {
        if (auto* rigid = btRigidBody::upcast(body.object.get()); rigid != nullptr && m_Dynamic)
            world->addRigidBody(rigid);
        else
            world->addCollisionObject(body.object.get());
        for (TriggerObject& trigger : body.triggers)
            world->addCollisionObject(trigger.object.get());
    }
    // A new body starts awake, so sleep is put back by hand. A body that was asleep when made
    // kinematic is left active.
    if (wasSleeping && body.object->getActivationState() != DISABLE_DEACTIVATION)
        body.object->setActivationState(ISLAND_SLEEPING);
    // Comes last, when the new body exists and is in its world.
    for (Joint* joint : m_Joints)
        joint->Bind();
}

namespace
{
// For a dynamic actor that has been rebuilt at least once; the result of the upcast is not
// checked.
btRigidBody& Rigid(const std::unique_ptr<ActorBody>& body)
{
    return *btRigidBody::upcast(body->object.get());
}
} // namespace

void RigidDynamic::setMass(float mass)
{
    // Zero, negative and NaN masses keep the old one. In the rebuild a given inertia stays, while
    // one that was never given is worked out again for the new mass.
    m_Mass = mass > 0.0f ? mass : m_Mass;
    Rebuild();
}

float RigidDynamic::getMass() const
{
    return m_Mass;
}

void RigidDynamic::setMassAndUpdateInertia(float mass)
{
    m_Mass = mass > 0.0f ? mass : m_Mass;
    // Uses the mass just stored. From here on the inertia counts as given, so later shape changes
    // no longer alter it.
    m_Inertia = SolidInertia(m_Shapes, m_Mass);
    m_InertiaGiven = true;
    Rebuild();
}

void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    // Negative components become zero, which locks that axis: (-1, 2, 0.5) is stored as (0, 2,
    // 0.5).
    m_Inertia = Vec3{std::max(inertia.x, 0.0f), std::max(inertia.y, 0.0f), std::max(inertia.z, 0.0f)};
    m_InertiaGiven = true;
    Rebuild();
}

Vec3 RigidDynamic::getLinearVelocity() const
{
    return FromBt(Rigid(m_Body).getLinearVelocity());
}

void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool autowake)
{
    Rigid(m_Body).setLinearVelocity(ToBt(velocity));
    // A zero velocity wakes nothing, so stopping a sleeping body leaves it asleep.
    if (autowake && !ToBt(velocity).isZero())
        Rigid(m_Body).activate(true);
}

Vec3 RigidDynamic::getAngularVelocity() const
{
    return FromBt(Rigid(m_Body).getAngularVelocity());
}

void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool autowake)
{
    Rigid(m_Body).setAngularVelocity(ToBt(velocity));
    if (autowake && !ToBt(velocity).isZero())
        Rigid(m_Body).activate(true);
}

void RigidDynamic::addForce(const Vec3& force)
{
    // The force is gathered on the body and acts during the step, unlike addImpulse, which changes
    // the velocity at once: an impulse of 10 on a mass of 2 adds 5.
    Rigid(m_Body).applyCentralForce(ToBt(force));
    Rigid(m_Body).activate(true);
}

void RigidDynamic::addForceAtPosition(const Vec3& force, const Vec3& position)
{
    btRigidBody& rigid = Rigid(m_Body);
    // Bullet wants the lever arm from the centre of mass, not a world position. For a body at (10,
    // 0, 0) and a point at (10, 1, 0) the arm is (0, 1, 0), and a force of (1, 0, 0) gives a
    // torque of (0, 0, -1).
    rigid.applyForce(ToBt(force), ToBt(position) - rigid.getCenterOfMassPosition());
    rigid.activate(true);
}

void RigidDynamic::addImpulse(const Vec3& impulse)
{
    Rigid(m_Body).applyCentralImpulse(ToBt(impulse));
    Rigid(m_Body).activate(true);
}

void RigidDynamic::setGravityEnabled(bool enabled)
{
    if (m_GravityEnabled == enabled)
        return;
    m_GravityEnabled = enabled;
    btRigidBody& rigid = Rigid(m_Body);
    if (enabled)
    {
        rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Without a scene there is no gravity to copy; the body gets it when it is added to a
        // world.
        rigid.setGravity(m_Scene != nullptr ? m_Scene->m_World->world->getGravity() : btVector3(0, 0, 0));
    }
    else
    {
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(btVector3(0, 0, 0));
    }
}

void RigidDynamic::setContinuousRadius(float radius)
{
    // Kept for the next rebuild as well as applied to the live body, whose two settings share the
    // one radius.
    m_ContinuousRadius = radius;
    Rigid(m_Body).setCcdMotionThreshold(radius);
    Rigid(m_Body).setCcdSweptSphereRadius(radius);
}

Vec3 RigidDynamic::getMassSpaceInertiaTensor() const
{
    if (m_InertiaGiven)
        return m_Inertia;
    // The body stores inverses: 0.5 reads back as 2. An inverse of zero, as on a locked axis or a
    // kinematic body, reads back as 0.
    const btVector3 inverse = Rigid(m_Body).getInvInertiaDiagLocal();
    auto invert = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    return Vec3{invert(inverse.x()), invert(inverse.y()), invert(inverse.z())};
}

bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    // When there is no target the output is left as it was.
    if (!m_Kinematic || !m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

void RigidDynamic::setLinearDamping(float damping)
{
    // Bullet sets both dampings in one call, so the other is passed along from the stored pair,
    // which Rebuild also reads.
    m_Body->linearDamping = damping;
    Rigid(m_Body).setDamping(m_Body->linearDamping, m_Body->angularDamping);
}

void RigidDynamic::setAngularDamping(float damping)
{
    m_Body->angularDamping = damping;
    Rigid(m_Body).setDamping(m_Body->linearDamping, m_Body->angularDamping);
}

void RigidDynamic::setSolverIterationCounts(int positionIterations, int velocityIterations)
{
    // Counts are held within 1 to 255: 0 becomes 1 and 300 becomes 255. The body itself is not
    // touched.
    m_PositionIterations = std::clamp(positionIterations, 1, 255);
    m_VelocityIterations = std::clamp(velocityIterations, 1, 255);
}

void RigidDynamic::getSolverIterationCounts(int& positionIterations, int& velocityIterations) const
{
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    m_SleepThreshold = threshold;
    // The threshold is a mass-normalised kinetic energy; the library compares speeds.
    Rigid(m_Body).setSleepingThresholds(threshold * 160.0f, threshold * 160.0f);
}

bool RigidDynamic::isSleeping() const
{
    // A kinematic body never deactivates, so it reads as awake.
    return !Rigid(m_Body).isActive();
}

void RigidDynamic::wakeUp()
{
    Rigid(m_Body).activate(true);
}

void RigidDynamic::putToSleep()
{
    // The speed is cleared first, or the body would resume its old motion on waking.
    Rigid(m_Body).setLinearVelocity(btVector3(0, 0, 0));
    Rigid(m_Body).setAngularVelocity(btVector3(0, 0, 0));
    // Bullet ignores this for a body with deactivation disabled, so a kinematic one stays awake.
    Rigid(m_Body).setActivationState(ISLAND_SLEEPING);
}

void RigidDynamic::setKinematic(bool kinematic)
{
    if (m_Kinematic == kinematic)
        return;
    m_Kinematic = kinematic;
    // A target from an earlier kinematic spell must not move the body when it becomes kinematic
    // again.
    m_HasTarget = false;
    Rebuild();
}

void RigidDynamic::setKinematicTarget(const Pose& target)
{
    if (!m_Kinematic)
        return;
    // Only stored here, without moving the body; a later call replaces the earlier target.
    m_Target = target;
    m_HasTarget = true;
}
} // namespace physics3d
