#pragma once
// What the kit's objects hold of the simulation library; included by the kit's sources only.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "physics3d/Scene.h"

namespace physics3d
{
class RigidActor;

inline btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v)
{
    return Vec3{v.x(), v.y(), v.z()};
}
inline btTransform ToBt(const Pose& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), ToBt(pose.p));
}
inline Pose FromBt(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return Pose{FromBt(t.getOrigin()), Quat{q.x(), q.y(), q.z(), q.w()}};
}

// User index 2 of a simulation object: which of an actor's objects it is.
inline constexpr int kSolidObject = 1;
inline constexpr int kTriggerObject = 2;

// The library's hook for each contact point it finds: the point's friction and bounciness
// from the materials of its two shapes (installed while a physics object exists).
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                             const btCollisionObjectWrapper* wrap1, int part1, int index1);

struct TriggerObject
{
    Shape* shape = nullptr;
    std::unique_ptr<btCollisionShape> geometry;
    std::unique_ptr<btCollisionObject> object;
};

// The simulation objects of one actor: its solid shapes as children of one compound on one
// object (a rigid body for a dynamic actor), and one contact-free object per trigger shape.
struct ActorBody
{
    btTransform pose;
    btVector3 linearVelocity{0, 0, 0};
    btVector3 angularVelocity{0, 0, 0};
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btCollisionObject> object;
    std::vector<TriggerObject> triggers;
};

// The library's constraint of a joint that acts, and what the solver says it applied. The
// world or a static actor is a body of no mass of the joint's own (outside the world): the
// library's shared fixed body would keep memory of ours past the kit's life.
struct JointConstraint
{
    btRigidBody fixedBody{0.0f, nullptr, nullptr};
    std::unique_ptr<btFixedConstraint> constraint;
    btJointFeedback feedback;
};

struct PairKey
{
    const Shape* shape0;
    const Shape* shape1;
    bool operator<(const PairKey& other) const
    {
        return shape0 != other.shape0 ? shape0 < other.shape0 : shape1 < other.shape1;
    }
};

struct TrackedPair
{
    Shape* shapes[2];
    RigidActor* actors[2];
    int flags = 0;
    bool trigger = false;
    std::vector<ContactPoint> points;
    // The step's own manifold of the pair, read only while that step reports.
    const btPersistentManifold* manifold = nullptr;
};

struct SceneWorld : public btOverlapFilterCallback
{
    explicit SceneWorld(const SceneDesc& desc);
    ~SceneWorld() override;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

    const SceneDesc& desc;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    // Pairs touching after the last step, and the reports of the step waiting for delivery.
    std::map<PairKey, TrackedPair> touching;
    std::vector<ContactPair> contactReports;
    std::vector<TriggerPair> triggerReports;
    std::vector<Joint*> brokenReports;
};
} // namespace physics3d
