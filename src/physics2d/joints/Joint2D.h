#pragma once
// Joint2D (class ID 230, abstract): the component that owns one Box2D joint between the
// body of its GameObject's Rigidbody2D and either a connected Rigidbody2D or the world's
// ground body. Any change rebuilds the Box2D joint whole; a joint with a finite break force
// or torque is checked by the world after each step. A joint's Box2D user data is the
// component.
#include <cstdint>

#include "core/math/Vector2f.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/joints/BreakableJoint2D.h"

class b2Body;
class b2Joint;
struct b2JointDef;

inline constexpr int32_t kJoint2DClassID = 230;

class Joint2D : public Behaviour, public BreakableJoint2D
{
    TOLVA_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
public:
    static constexpr int kSerializeVersion = 4;

    Joint2D(MemLabelId label, ObjectCreationMode mode);
    ~Joint2D() override;

    void Reset() override;
    // Break limits of 0 or less (NaN included) become 0.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override { RecreateJoint(); }
    void RemoveFromManager() override { DestroyJoint(); }

    virtual void CreateJoint() = 0;
    virtual void DestroyJoint();
    // Builds the joint with the connected body as body A.
    virtual bool SwapsBodies() const { return false; }
    virtual bool AcceptsConnectedBody() const { return true; }

    // Destroys the Box2D joint, then builds it again while enabled on an active GameObject.
    void RecreateJoint();
    // Stores the connected body (0 for none) and rebuilds; refused with a warning by joint
    // types without a connected body.
    void SetConnectedBody(int32_t instanceID);
    int32_t GetConnectedBodyID() const { return m_ConnectedRigidBody.m_InstanceID; }
    // The connected Rigidbody2D when its reference is alive, else null.
    Rigidbody2D* GetConnectedRigidbody() const;
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool value) { m_EnableCollision = value; }
    void SetBreakForce(float value);
    void SetBreakTorque(float value);

    // The Box2D body of the own Rigidbody2D (made when missing); null without one.
    b2Body* GetOwnBody() const;
    // The connected Rigidbody2D's Box2D body (made when missing), or the ground body.
    b2Body* GetConnectedBody() const;

    // BreakableJoint2D
    Tolva::Component& GetJointComponent() override { return *this; }
    b2Joint* GetBox2DJoint() const override { return m_Joint; }
    float GetBreakForce() const override { return m_BreakForce; }
    float GetBreakTorque() const override { return m_BreakTorque; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Whether the GameObject exists and is active.
    bool IsGameObjectActive() const;
    // Fills in the bodies, collision flag and user data, then creates the Box2D joint.
    void CreateJointCommon(b2JointDef& definition);
    void RegisterBreakable();

    b2Joint* m_Joint;

private:
    ObjectReferenceField<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision;
    float m_BreakForce;
    float m_BreakTorque;
};

// Box2D joints only allow bodies that differ; any joint with user data is a Joint2D.
Joint2D* JointOf(b2Joint* joint);
