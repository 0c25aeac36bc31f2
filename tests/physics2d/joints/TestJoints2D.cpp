/*
 * Registers a distance joint class that refuses a connected body; the free function at the end
 * forwards to its RegisterClass.
 */
#include "physics2d/joints/TestJoints2D.h"

#include "objects/transfer/ObjectTransfer.h"

void TestUnconnectedJoint2D::RegisterClass()
{
    RegisterObjectClass<TestUnconnectedJoint2D>(ObjectClassDescription{"TestUnconnectedJoint2D", "", 90252, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestUnconnectedJoint2D)

void RegisterTestJoints2DClasses() { TestUnconnectedJoint2D::RegisterClass(); }
