#pragma once
// What the 2D world needs of a joint that may break: its component (messaged with
// "OnJointBreak2D" and destroyed when it breaks), its Box2D joint and its two limits. A joint
// whose break force or torque is finite links itself into the world's breakable-joint list
// when its Box2D joint is built; one without a Box2D joint at the moment never breaks.
#include <limits>

#include "core/containers/IntrusiveList.h"

class b2Joint;
namespace Tolva
{
class Component;
}

class BreakableJoint2D
{
public:
    static constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

    BreakableJoint2D() { m_BreakableLink.owner = this; }
    virtual ~BreakableJoint2D() { m_BreakableLink.RemoveFromList(); }
    BreakableJoint2D(const BreakableJoint2D&) = delete;
    BreakableJoint2D& operator=(const BreakableJoint2D&) = delete;

    virtual Tolva::Component& GetJointComponent() = 0;
    virtual b2Joint* GetBox2DJoint() const = 0;
    // +infinity: never breaks by that measure.
    virtual float GetBreakForce() const = 0;
    virtual float GetBreakTorque() const = 0;

    IntrusiveListNode<BreakableJoint2D>& GetBreakableLink() { return m_BreakableLink; }

private:
    IntrusiveListNode<BreakableJoint2D> m_BreakableLink;
};
