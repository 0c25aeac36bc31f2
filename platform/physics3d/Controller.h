#pragma once
// Capsule character controllers: an upright capsule moved only when asked, sliding along what
// it meets, stepping over low obstacles and refusing steep slopes. Each controller owns a
// kinematic actor with one capsule shape, so queries and bodies see it like any other shape.
//
// The move (Controller::move), in the kit's own rules:
// - A move shorter than the minimum distance does nothing and answers 0.
// - The motion splits into its part along the up direction (0, 1, 0) and the side part.
// - Up pass: the capsule rises by the upward motion, plus the step offset when there is side
//   motion (the step lift). Something met on the way stops it; it reports "above" (0x2) when
//   upward motion was asked for.
// - Side pass: collide and slide along the side part, at most 8 sweeps. A surface counts as
//   met when the full motion would bring the capsule nearer to it than the skin width (the
//   contact offset), measured along the surface's normal; the sweep then stops where the
//   capsule is the skin width from it, reports "sides" (0x1) and continues with what is
//   left, projected onto the surface. A surface whose
//   normal makes an angle with up greater than the slope limit counts as a wall: its normal is
//   laid flat first, so sliding along it never climbs. A capsule found nearer than the skin
//   width (a slide grazing a surface is not stopped by it and may creep closer) backs out to
//   the skin width along the sliding normal.
// - Down pass: one sweep down by the step lift plus the downward motion, stopping the skin
//   width from what it meets. Landing on a walkable surface reports "below" (0x4); the
//   surface's slope is read by a ray straight down just past the contact (so the edge of a
//   step counts as its top face). Landing on a steep surface after a step lift that raised the
//   capsule cancels the whole move, which runs again without the lift; a steep landing
//   otherwise reports "sides".
// - The slope limit is the cosine of the steepest walkable angle, as the description gives it;
//   0 makes every surface walkable.
// - Sweeps see static and dynamic shapes as the query flags ask, never triggers, never the
//   controller's own shape; each candidate goes through the pre-filter (when flag 0x4 is set),
//   and another controller's shape through the controller filter. Hits are reported after the
//   last pass, once per shape (or per other controller), in the order they were met.
#include <memory>
#include <vector>

#include "physics3d/KitTypes.h"
#include "physics3d/Scene.h"

namespace physics3d
{
class Controller;
class Material;
class RigidActor;
class RigidDynamic;
class Scene;
class Shape;

struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

enum ControllerCollisionFlag : int
{
    kCollisionSides = 0x1,
    kCollisionUp = 0x2,
    kCollisionDown = 0x4,
};

struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0.0f;
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    int triangleIndex = -1;
};

struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};

class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() = default;
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerHit& hit) = 0;
};

// What a query does with a candidate shape.
enum class QueryHitType
{
    kNone = 0,
    kTouch = 1,
    kBlock = 2,
};

class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType preFilter(const FilterData& filterData, const Shape* shape, const RigidActor* actor) = 0;
    virtual QueryHitType postFilter(const FilterData& filterData, const Shape* shape) = 0;
};

class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    // False: the two controllers pass through each other.
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

enum QueryFlag : int
{
    kQueryStatic = 0x1,
    kQueryDynamic = 0x2,
    kQueryPreFilter = 0x4,
};

struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    QueryFilterCallback* filterCallback = nullptr;
    int queryFlags = kQueryStatic | kQueryDynamic;
    ControllerFilterCallback* controllerFilter = nullptr;
};

struct CapsuleControllerDesc
{
    ExtendedVec3 position;
    Vec3 upDirection{0.0f, 1.0f, 0.0f};
    float slopeLimit = 0.707f; // cosine
    float invisibleWallHeight = 0.0f;
    float maxJumpHeight = 0.0f;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10.0f;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    UserControllerHitReport* reportCallback = nullptr;
    void* behaviorCallback = nullptr;
    int nonWalkableMode = 0;
    Material* material = nullptr;
    bool registerDeletionListener = true;
    void* userData = nullptr;
    float radius = 0.0f;
    float height = 0.0f; // the cylinder between the caps
    int climbingMode = 1;

    bool isValid() const;
};

class ControllerManager;

class Controller
{
public:
    // Collision flags of the move (kCollision...).
    int move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters,
             const void* obstacles = nullptr);
    const ExtendedVec3& getPosition() const { return m_Position; }
    // Places the capsule's centre without a sweep.
    void setPosition(const ExtendedVec3& position);
    RigidDynamic* getActor() const { return m_Actor; }
    Shape* getShape() const { return m_Shape; }
    float getRadius() const { return m_Radius; }
    float getHeight() const { return m_Height; }
    void setRadius(float radius);
    void setHeight(float height);
    float getStepOffset() const { return m_StepOffset; }
    float getSlopeLimit() const { return m_SlopeLimit; }
    float getContactOffset() const { return m_ContactOffset; }
    // The elapsed time the last move was given.
    float getLastElapsedTime() const { return m_LastElapsed; }
    // Forgets what the controller remembered of its surroundings.
    void invalidateCache() {}
    // Releases the controller with its actor and shape.
    void release();

    void* userData = nullptr;

private:
    friend class ControllerManager;
    Controller(ControllerManager& manager, const CapsuleControllerDesc& desc);
    ~Controller();
    void SyncActor();
    void UpdateShape();
    struct MoveState;
    bool SweepAndSlide(MoveState& state, ExtendedVec3& position, Vec3 motion, int maxIterations);

    ControllerManager& m_Manager;
    ExtendedVec3 m_Position;
    float m_Radius;
    float m_Height;
    float m_StepOffset;
    float m_SlopeLimit;
    float m_ContactOffset;
    float m_LastElapsed = 0.0f;
    UserControllerHitReport* m_Report;
    RigidDynamic* m_Actor = nullptr;
    Shape* m_Shape = nullptr;
    // What a move met, kept between moves so a move allocates nothing.
    struct Met
    {
        SweepHit hit;
        Controller* other;
    };
    std::vector<Met> m_Met;
};

class ControllerManager
{
public:
    static ControllerManager* create(Scene& scene);
    // Releases every controller, then the manager.
    void release();
    // Null for an invalid description.
    Controller* createController(const CapsuleControllerDesc& desc);
    size_t getNbControllers() const { return m_Controllers.size(); }
    Controller* getController(size_t index) const { return m_Controllers[index]; }
    Scene& getScene() const { return m_Scene; }
    // The controller whose actor this is, or null.
    Controller* findController(const RigidActor* actor) const;

private:
    friend class Controller;
    explicit ControllerManager(Scene& scene) : m_Scene(scene) {}
    Scene& m_Scene;
    std::vector<Controller*> m_Controllers;
};
} // namespace physics3d
