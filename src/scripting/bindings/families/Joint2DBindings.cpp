// TolvaEngine.Joint2D and DistanceJoint2D: the connected body and the distance.
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include "physics2d/joints/Joint2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
// A null or destroyed body (or another kind of object) connects to nothing: instance ID 0.
void Joint2DSetConnectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    Joint2D& joint = GetNativeOrThrow<Joint2D>(self);
    Object* native = NativeObjectOrNull(body);
    joint.SetConnectedBody(native != nullptr && native->Is<Rigidbody2D>() ? native->GetInstanceID() : 0);
}

void DistanceJoint2DSetDistance(ScriptingObjectPtr self, float distance) { GetNativeOrThrow<DistanceJoint2D>(self).SetDistance(distance); }
} // namespace

void RegisterJoint2DBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Joint2D::set_connectedBody", &Joint2DSetConnectedBody);
    registrar.Add("TolvaEngine.DistanceJoint2D::set_distance", &DistanceJoint2DSetDistance);
}
