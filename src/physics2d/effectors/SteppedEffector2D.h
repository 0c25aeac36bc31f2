#pragma once
// What the 2D world needs of an effector that works on the bodies it touches after each
// step: whether it currently tracks a contact, and its step. An effector links itself into
// the world's effector list while it takes part (PhysicsManager2D::AddEffector).
#include "core/containers/IntrusiveList.h"

class SteppedEffector2D
{
public:
    SteppedEffector2D() { m_EffectorLink.owner = this; }
    virtual ~SteppedEffector2D() { m_EffectorLink.RemoveFromList(); }
    SteppedEffector2D(const SteppedEffector2D&) = delete;
    SteppedEffector2D& operator=(const SteppedEffector2D&) = delete;

    virtual bool HasTrackedContacts() const = 0;
    virtual void StepEffector(float timeStep) = 0;

    IntrusiveListNode<SteppedEffector2D>& GetEffectorLink() { return m_EffectorLink; }

private:
    IntrusiveListNode<SteppedEffector2D> m_EffectorLink;
};
