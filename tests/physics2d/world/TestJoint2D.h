#pragma once
// A test joint: a Box2D revolute joint from the world's ground body to the body of its
// GameObject, at the body's position, with an optional motor; breakable by the world.
#include "objects/gameobject/Component.h"
#include "physics2d/joints/BreakableJoint2D.h"

class b2RevoluteJoint;

class TestJoint2D : public Tolva::Component, public BreakableJoint2D
{
    TOLVA_DECLARE_OBJECT_CLASS(TestJoint2D, Tolva::Component)
public:
    TestJoint2D(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    ~TestJoint2D() override;
    void Deactivate(int mode) override;

    // Makes the joint (a motor turning at `motorSpeed` radians per second with at most
    // `maxMotorTorque` when that is above 0) and joins the breakable list.
    void Connect(float breakForce, float breakTorque, float motorSpeed, float maxMotorTorque);

    Tolva::Component& GetJointComponent() override { return *this; }
    b2Joint* GetBox2DJoint() const override;
    float GetBreakForce() const override { return m_BreakForce; }
    float GetBreakTorque() const override { return m_BreakTorque; }

private:
    void Disconnect();
    b2RevoluteJoint* m_Joint = nullptr;
    float m_BreakForce = kUnbreakable;
    float m_BreakTorque = kUnbreakable;
};

void RegisterTestJoint2DClass();
