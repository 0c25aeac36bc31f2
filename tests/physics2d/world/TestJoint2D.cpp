/*
 * Ties a Box2D revolute joint to the manager's list of breakable joints, so that both come and go
 * together. Connect creates the joint and enters the list; it needs an existing world and a
 * Rigidbody2D with a live Box2D body on the same GameObject. Disconnect undoes both and runs on
 * deactivation and again on destruction, so it must bear being repeated.
 */
#include "physics2d/world/TestJoint2D.h"

#include "box2d/b2_body.h"
#include "box2d/b2_revolute_joint.h"
#include "box2d/b2_world.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/world/PhysicsManager2D.h"

void TestJoint2D::RegisterClass()
{
    RegisterObjectClass<TestJoint2D>(ObjectClassDescription{"TestJoint2D", "", 90251, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestJoint2D)

void RegisterTestJoint2DClass() { TestJoint2D::RegisterClass(); }

TestJoint2D::~TestJoint2D() { Disconnect(); }

void TestJoint2D::Deactivate(int mode)
{
    Disconnect();
    Super::Deactivate(mode);
}

b2Joint* TestJoint2D::GetBox2DJoint() const { return m_Joint; }

void TestJoint2D::Connect(float breakForce, float breakTorque, float motorSpeed, float maxMotorTorque)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    Rigidbody2D* body = GetGameObjectPtr()->QueryComponent<Rigidbody2D>();
    b2RevoluteJointDef def;
    def.Initialize(manager->GetGroundBody(), body->GetBody(), body->GetBody()->GetPosition());
    def.enableMotor = maxMotorTorque > 0.0f;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxMotorTorque;
    m_Joint = static_cast<b2RevoluteJoint*>(manager->GetPhysics2DWorld()->CreateJoint(&def));
    m_BreakForce = breakForce;
    m_BreakTorque = breakTorque;
    manager->AddBreakableJoint(*this);
}

void TestJoint2D::Disconnect()
{
    // The manager or its world may already be gone when a joint is torn down. Destroying a world
    // frees its joints, so then the pointer is merely cleared.
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr)
        manager->RemoveBreakableJoint(*this);
    if (m_Joint != nullptr && manager != nullptr && manager->GetPhysics2DWorld() != nullptr)
        manager->GetPhysics2DWorld()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}
