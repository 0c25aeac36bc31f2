#pragma once
// A distance joint type that takes no connected body, for the refusal of one.
#include "physics2d/joints/DistanceJoint2D.h"

class TestUnconnectedJoint2D : public DistanceJoint2D
{
    TOLVA_DECLARE_OBJECT_CLASS(TestUnconnectedJoint2D, DistanceJoint2D)
public:
    TestUnconnectedJoint2D(MemLabelId label, ObjectCreationMode mode) : DistanceJoint2D(label, mode) {}
    bool AcceptsConnectedBody() const override { return false; }
};

void RegisterTestJoints2DClasses();
