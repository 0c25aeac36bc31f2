#pragma once
// The scene: actors simulated together, stepped by simulate then fetchResults, reporting the
// contact and trigger pairs whose touch began, lasted or ended in the step.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class Joint;
class RigidActor;
class Shape;
struct SceneWorld;

// One unit of work the scene hands its dispatcher.
class Task
{
public:
    virtual ~Task() = default;
    virtual void run() = 0;
    // Called once after run; the task is not touched again.
    virtual void release() = 0;
};

class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(Task& task) = 0;
    virtual int getWorkerCount() const = 0;
};

enum PairFlag : int
{
    kPairSolveContact = 1,
    kPairNotifyTouchFound = 2,
    kPairNotifyTouchPersists = 4,
    kPairNotifyTouchLost = 8,
    kPairNotifyContactPoints = 16,
    kPairTrigger = 32,
};

// Decides whether two shapes interact and what is reported of them; false drops the pair.
// Called from the step's thread: it may read only data that does not change during a step.
using FilterShader = bool (*)(bool trigger0, const FilterData& data0, bool trigger1, const FilterData& data1,
                              int& pairFlags);

struct ContactPoint
{
    Vec3 position;
    Vec3 normal; // from shape 1 towards shape 0
    float separation = 0.0f;
    Vec3 impulse;
    // What the solver used at the point: the pair's dynamic friction, or its static friction
    // while the two surfaces did not slide against each other; and the pair's bounciness.
    float friction = 0.0f;
    float restitution = 0.0f;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    RigidActor* actors[2] = {nullptr, nullptr};
    // kPairNotifyTouchFound, ...Persists or ...Lost, against the pairs touching after the
    // last step; found and lost together for a pair that met and parted within this step.
    int events = 0;
    std::vector<ContactPoint> points;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
    int status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
};

class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    // Joints that broke in the step, each reported once.
    virtual void onConstraintBreak(Joint* const* joints, size_t count) { (void)joints, (void)count; }
    virtual void onContact(const ContactPair* pairs, size_t count) = 0;
    virtual void onTrigger(const TriggerPair* pairs, size_t count) = 0;
};

enum SceneFlag : int
{
    kSceneEnableCCD = 4,
    kSceneAdaptiveForce = 16,
    kSceneKinematicStaticPairs = 32,
    kSceneKinematicKinematicPairs = 64,
    kScenePersistentContactManifold = 512,
};

struct SceneDesc
{
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    FilterShader filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* eventCallback = nullptr;
    int broadPhaseType = 0; // 0 sweep and prune, 1 multi-box pruning
    int flags = kSceneEnableCCD;
    float bounceThresholdVelocity = 2.0f;
    TolerancesScale tolerances;
};

struct RaycastHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    int faceIndex = -1;
    float u = 0.0f, v = 0.0f;
};

struct SweepHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    int faceIndex = -1;
};

// Decides per shape whether a query sees it; null sees every shape.
using QueryFilter = bool (*)(const Shape& shape, const RigidActor& actor, void* context);

class Scene
{
public:
    void release();

    void addActor(RigidActor& actor);
    void removeActor(RigidActor& actor);
    size_t getActorCount(bool dynamicOnly) const;
    // The joints the scene simulates (broken ones included until released).
    const std::vector<Joint*>& getJoints() const { return m_Joints; }

    Vec3 getGravity() const;
    void setGravity(const Vec3& gravity);
    float getBounceThresholdVelocity() const { return m_BounceThreshold; }
    void setBounceThresholdVelocity(float velocity) { m_BounceThreshold = velocity; }
    SimulationEventCallback* getSimulationEventCallback() const { return m_Callback; }
    void setSimulationEventCallback(SimulationEventCallback* callback) { m_Callback = callback; }
    const SceneDesc& getDesc() const { return m_Desc; }
    int getFlags() const { return m_Desc.flags; }
    // Broad-phase regions; the scene keeps them for its statistics only.
    void addBroadPhaseRegion(const Vec3& minimum, const Vec3& maximum) { m_Regions.push_back({minimum, maximum}); }
    size_t getBroadPhaseRegionCount() const { return m_Regions.size(); }

    // Every shape the ray meets between its origin (exclusive: a shape the origin lies in is
    // not reported) and the distance along the unit direction, in the library's order. A
    // triangle mesh is met on the back of its triangles too only with meshBothSides.
    void raycast(const Vec3& origin, const Vec3& unitDirection, float distance, QueryFilter filter, void* context,
                 std::vector<RaycastHit>& hits, bool meshBothSides = true) const;
    // The nearest such shape; false without one.
    bool raycastClosest(const Vec3& origin, const Vec3& unitDirection, float distance, QueryFilter filter,
                        void* context, RaycastHit& hit, bool meshBothSides = true) const;
    // The nearest shape an upright capsule (its radius and the half height of its cylinder,
    // standing along Y) meets when swept from its centre along the unit direction. Triggers,
    // the ignored actor's shapes and surfaces the capsule moves away from are not met.
    bool sweepCapsule(float radius, float halfHeight, const Vec3& origin, const Vec3& unitDirection, float distance,
                      QueryFilter filter, void* context, SweepHit& hit, const RigidActor* ignore = nullptr) const;
    // A sphere swept against one shape's geometry at its world pose, whatever the filters: a
    // sphere that starts inside answers a negative distance (how deep it is) and the normal
    // that pushes it out.
    bool sweepSphere(const Shape& shape, float radius, const Vec3& origin, const Vec3& unitDirection, float distance,
                     SweepHit& hit) const;
    // Every shape that overlaps the box, once each.
    void overlapBox(const Vec3& halfExtents, const Pose& pose, QueryFilter filter, void* context,
                    std::vector<Shape*>& shapes) const;

    // Starts one step of the given length: through the dispatcher as one task, or at once
    // without one. False while a step runs.
    bool simulate(float elapsed);
    // True once the step started by simulate has run.
    bool checkResults() const;
    // Waits for the step (when block is true), then reports its pairs to the callback on
    // the calling thread. False when no step ran or it has not finished and block is false.
    bool fetchResults(bool block);

private:
    friend class Joint;
    friend class Physics;
    friend class RigidActor;
    friend class RigidDynamic;
    friend class Shape;
    friend struct StepTask;
    explicit Scene(const SceneDesc& desc);
    ~Scene();
    void RunStep();
    void ForgetShape(const Shape* shape);
    // Wakes the bodies the shape touches (and its own): a pair filtered again may end.
    void WakeTouching(const Shape& shape);

    SceneDesc m_Desc;
    float m_BounceThreshold;
    SimulationEventCallback* m_Callback;
    std::vector<RigidActor*> m_Actors;
    std::vector<Joint*> m_Joints;
    std::vector<std::pair<Vec3, Vec3>> m_Regions;
    std::unique_ptr<SceneWorld> m_World;
    float m_Elapsed = 0.0f;
    bool m_Simulating = false;
    bool m_StepDone = false;
    mutable std::mutex m_StepMutex;
    std::condition_variable m_StepDoneSignal;
};
} // namespace physics3d
