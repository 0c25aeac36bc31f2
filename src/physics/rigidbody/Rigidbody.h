#pragma once
// Rigidbody (class ID 54): makes a GameObject and the colliders below it one body of the
// kit scene. It owns one dynamic actor (kept outside the scene while the GameObject is
// inactive, so velocities survive re-activation), keeps the actor's mass, damping, gravity,
// kinematic mode, frozen axes and collision detection in step with its settings, and holds
// the records the PhysicsManager's write-back and interpolation use.
#include <cstdint>
#include <memory>

#include <vector>

#include "core/containers/IntrusiveList.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/Component.h"

namespace physics3d
{
class RigidDynamic;
}
class Rigidbody;
class Collider;
struct RootMotionData;

inline constexpr int32_t kRigidbodyClassID = 54;

// The previous simulated pose of an interpolated body.
struct RigidbodyInterpolationRecord
{
    IntrusiveListNode<RigidbodyInterpolationRecord> link;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Rigidbody* body = nullptr;
    // 1 until a previous pose was stored, and again after each teleport.
    int32_t reset = 1;

    RigidbodyInterpolationRecord() { link.owner = this; }
};

class Rigidbody : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(Rigidbody, Tolva::Component)
public:
    enum Constraints : int32_t
    {
        kFreezePositionX = 0x2,
        kFreezePositionY = 0x4,
        kFreezePositionZ = 0x8,
        kFreezeRotationX = 0x10,
        kFreezeRotationY = 0x20,
        kFreezeRotationZ = 0x40,
        kFreezeRotation = 0x70,
    };
    enum ForceMode : int32_t { kForce = 0, kImpulse = 1, kVelocityChange = 2, kAcceleration = 5 };
    static constexpr int kSerializeVersion = 2;
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;
    static constexpr const char* kRotationMessage = "Rotation quaternions must be unit length.";

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // Colliders that have no shape while the body is not kinematic (non-convex meshes): they
    // are made again around every change of the kinematic state.
    void AddDependentCollider(Collider& collider);
    void RemoveDependentCollider(Collider& collider);
    const std::vector<Collider*>& GetDependentColliders() const { return m_DependentColliders; }
    void Deactivate(int mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    void Create(bool addToScene);
    void ReleaseActor(bool reattachColliders);
    physics3d::RigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode);

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    void AddForce(const Vector3f& force, int32_t mode);
    // The kit knows only forces and impulses: a velocity change is an impulse and an
    // acceleration a force, each times the mass. Modes 3 and 4 and any value outside 0..5 count
    // as a force.
    enum KitForceMode : int32_t { kKitForce = 0, kKitImpulse = 1 };
    static void ConvertForceMode(const Vector3f& force, int32_t mode, float mass, KitForceMode& kitMode,
                                 Vector3f& kitForce);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    void GetPose(Vector3f& position, Quaternionf& rotation) const;
    // A kinematic body's next target: the pending target when the kit holds one, else the
    // current pose, with the position or the rotation replaced. Only in the scene.
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);
    bool IsSleeping() const;
    void WakeUpIfSleeping();

    // The "OnAnimatorMoveBuiltin" handler: a kinematic body moves by the motion at once, a
    // dynamic one is steered toward it; the motion is then handled.
    void OnAnimatorMoveBuiltin(RootMotionData& motion);

    // Mass, centre of mass and inertia from the solid shapes, then the frozen axes.
    void UpdateMassDistribution();
    // Holds the frozen axes: frozen position axes of the centre of mass go back to the
    // Transform's value with no velocity along them; frozen rotation axes of the mass frame
    // get no inertia and no angular velocity.
    void ApplyConstraints();
    void SyncFromTransform(bool teleport);
    void SetPoseFromTransform();
    bool IsKinematicTargetPending() const { return m_KinematicTargetPending; }
    void UpdateDepthOrder();
    void UpdateInterpolationRecord();
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_Interpolation.get(); }
    IntrusiveListNode<Rigidbody>& GetDepthLink() { return m_DepthLink; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::vector<Collider*> m_DependentColliders;
    void SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation);

    IntrusiveListNode<Rigidbody> m_DepthLink;
    physics3d::RigidDynamic* m_Actor = nullptr;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene = false;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_KinematicTargetPending = false;
    uint8_t m_Interpolate;
    std::unique_ptr<RigidbodyInterpolationRecord> m_Interpolation;
};

// Whether a quaternion may be used as a rotation: finite and of length 1 within 0.01.
bool IsUnitQuaternion(const Quaternionf& q);
// Both poses equal within the engine's tolerance (q and -q are the same rotation).
bool PoseEqualsTransform(const Vector3f& position, const Quaternionf& rotation, const Vector3f& otherPosition,
                         const Quaternionf& otherRotation);
