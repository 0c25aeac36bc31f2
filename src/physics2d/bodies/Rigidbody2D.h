#pragma once
// Rigidbody2D (class ID 50): makes a GameObject a body of the 2D world. It owns one Box2D
// body, created while the GameObject is active, keeps the body's type, mass, damping,
// gravity scale, sleeping, continuous collision and frozen axes in step with its serialized
// settings, and holds the pose record the world writes back and interpolates.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/Component.h"
#include "objects/modules/RootMotionData.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

class b2Body;
class b2Joint;
class Collider2D;
class GameObject;
class Rigidbody2D;

inline constexpr int32_t kRigidbody2DClassID = 50;

// The write-back and interpolation state of one body; also the node of the world's
// interpolation list.
struct Rigidbody2DPoseRecord
{
    struct Pose
    {
        Vector3f position{0.0f, 0.0f, 0.0f};
        Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    };

    IntrusiveListNode<Rigidbody2DPoseRecord> link;
    Rigidbody2D* body = nullptr;
    Pose previous;
    Pose lastSynced;
    Pose current;
    bool valid = false;
    bool angularHoldPending = false;
    float heldAngularVelocity = 0.0f; // radians per second

    // Invalidates the record; with copySynced the previous and current poses restart from
    // the last synced one.
    void Reset(bool copySynced);
    // Before a step: the current pose becomes the previous one.
    void BeginStep();
    // Restores the angular velocity and damping that MoveRotation held back.
    void ApplyPendingAngularVelocity();
};

class Rigidbody2D : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(Rigidbody2D, Tolva::Component)
public:
    enum BodyType : int32_t { kDynamic = 0, kKinematic = 1, kStatic = 2 };
    enum Interpolation : int32_t { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum Constraints : int32_t { kFreezePositionX = 1, kFreezePositionY = 2, kFreezeRotation = 4 };
    enum ForceMode : int32_t { kForce = 0, kImpulse = 1 };
    static constexpr int kSerializeVersion = 4;
    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxValue = 1000000.0f;

    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void Reset() override;
    // Clamps the values; a non-finite mass, drag or gravity scale takes its Reset value.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override { DestroyBody(mode); }

    void CreateBody();
    void DestroyBody(int mode);
    b2Body* GetBody() const { return m_Body; }

    void SetBodyType(int32_t type, bool force);
    int32_t GetBodyType() const { return m_BodyType; }
    void SetSimulated(bool value, bool resetPoses);
    bool GetSimulated() const { return m_Simulated; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetUseAutoMass(bool value) { m_UseAutoMass = value; }
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetSleepingMode(int32_t mode);
    int32_t GetSleepingMode() const { return m_SleepingMode; }
    void SetSleepState(bool asleep);
    bool IsSleeping() const;
    void SetInterpolate(int32_t mode) { m_Interpolate = mode; }
    int32_t GetInterpolate() const { return m_Interpolate; }
    void SetConstraints(int32_t constraints) { m_Constraints = constraints; }
    int32_t GetConstraints() const { return m_Constraints; }
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool value);
    int32_t GetMaterial() const { return m_Material.m_InstanceID; }
    // Stores the material and gives it to the attached colliders that have none.
    void SetMaterial(int32_t instanceID);

    // The colliders with fixtures on the body, sorted by address without duplicates,
    // appended; returns how many.
    size_t GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    // Refilters the contacts of the enabled attached colliders and wakes the body.
    void RefreshColliders();
    void RemoveColliderContacts();
    // The registered colliders of the GameObject and its active children move onto this body.
    void ReattachChildColliders();

    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void AddForce(const Vector2f& force, int32_t mode);
    void AddTorque(float torque, int32_t mode);
    // Turns the body to the angle (degrees) over the next step.
    void MoveRotation(float angle);

    typedef RootMotionData RootMotion;
    // The "OnAnimatorMoveBuiltin" handler: moves a kinematic body at once, steers a dynamic
    // one through its velocity.
    void ApplyRootMotion(RootMotionData& motion);

    void UpdateConstraints(bool skipCreation);
    b2Joint* GetFreezeJointX() const { return m_FreezeJointX; }
    b2Joint* GetFreezeJointY() const { return m_FreezeJointY; }
    // The engine's mass computation for this body (Box2D's mass reset hook).
    void ComputeMass();

    void FindParentBody(const Rigidbody2D* excluded);
    void RelinkChildBodies(const Rigidbody2D* excluded);
    Rigidbody2D* GetParentBody() const { return m_ParentBody; }
    void ResetInvalidPose();
    // Every Joint2D attached to the body builds its Box2D joint again.
    void RecreateAttachedJoints();

    Rigidbody2DPoseRecord& GetPoseRecord() { return m_PoseRecord; }
    IntrusiveListNode<Rigidbody2D>& GetDepthLink() { return m_DepthLink; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void WakeBody();

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_Simulated;
    bool m_UseAutoMass;
    bool m_UseFullKinematicContacts;
    int32_t m_Constraints;
    int32_t m_Interpolate;
    int32_t m_SleepingMode;
    int32_t m_CollisionDetection;
    int32_t m_BodyType;
    ObjectReferenceField<PhysicsMaterial2D> m_Material;
    b2Body* m_Body;
    b2Joint* m_FreezeJointX;
    b2Joint* m_FreezeJointY;
    IntrusiveListNode<Rigidbody2D> m_DepthLink;
    Rigidbody2DPoseRecord m_PoseRecord;
    Rigidbody2D* m_ParentBody;
};

template<> inline const char* ObjectReferenceField<Rigidbody2D>::GetTypeString() { return "PPtr<Rigidbody2D>"; }

// The body a collider on the GameObject attaches to: its own Rigidbody2D, else the nearest
// one up the hierarchy, each counting only when not excluded and on an active GameObject.
Rigidbody2D* FindRigidbody2DForCollider(GameObject* go, const Rigidbody2D* excluded);

// Box2D's body type for a stored body type: 0 dynamic, 1 kinematic, anything else static.
int ToBox2DBodyType(int32_t bodyType);
// Wakes a Box2D body that sleeps (an awake one keeps its sleep timer); a static one is put to
// sleep instead.
void WakeBox2DBody(b2Body& body);
// Outside a running game world, with auto simulation on, every contact of the world is
// destroyed after a body or joint went away.
void ClearContactsOutsidePlay();
// Clears the awake flag, the sleep time, the velocities, the force and the torque.
void SleepBox2DBody(b2Body& body);
