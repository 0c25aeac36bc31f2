// Fuzz target: the polygon collider, the distance joint and the area effector read from
// arbitrary bytes by the stream reader and by the converting reader with their own trees
// stamped as each stored version (older joints and effectors convert flags), then checked.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/joints/DistanceJoint2D.h"

namespace
{
// Drops each message and returns 0, leaving the format and the argument list unread. It is
// installed while an input runs.
int SilentComponents2DHook(int, const char*, va_list)
{
    return 0;
}

bool FiniteVector(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Passed as a callback to ReadObjectEveryVersion, so it must accept each class that the entry
// point can produce. The last branch casts to AreaEffector2D without a type test, so a fourth
// class in the types array needs its own branch here.
void CheckComponent(Object& object)
{
    object.CheckConsistency();
    bool ok = true;
    if (object.Is<PolygonCollider2D>())
    {
        for (const Polygon2D::Path& path : static_cast<PolygonCollider2D&>(object).GetPoints().paths)
            for (const Vector2f& p : path)
                ok = ok && FiniteVector(p);
    }
    else if (object.Is<DistanceJoint2D>())
    {
        const DistanceJoint2D& joint = static_cast<DistanceJoint2D&>(object);
        // A NaN fails each of these comparisons and so counts as out of range. Infinite break
        // force and torque pass, since they have just a lower bound, while both anchors must be
        // finite.
        ok = joint.GetDistance() >= DistanceJoint2D::kMinDistance && joint.GetDistance() <= DistanceJoint2D::kMaxDistance &&
             joint.GetBreakForce() >= 0.0f && joint.GetBreakTorque() >= 0.0f && FiniteVector(joint.GetAnchor()) &&
             FiniteVector(joint.GetConnectedAnchor());
    }
    else
    {
        const AreaEffector2D& effector = static_cast<AreaEffector2D&>(object);
        // The magnitude test covers both signs: with fabs, -30 and 30 are treated alike, and a NaN
        // still fails.
        ok = std::fabs(effector.GetForceAngle()) <= AreaEffector2D::kMaxAngle &&
             std::fabs(effector.GetForceMagnitude()) <= AreaEffector2D::kMaxValue &&
             std::fabs(effector.GetForceVariation()) <= AreaEffector2D::kMaxValue && effector.GetDrag() >= 0.0f &&
             effector.GetDrag() <= AreaEffector2D::kMaxValue && effector.GetAngularDrag() >= 0.0f &&
             effector.GetAngularDrag() <= AreaEffector2D::kMaxValue && effector.GetForceTarget() < 2;
    }
    if (!ok)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process, so the object model is set up on
    // the first call and kept for later ones.
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysics2DClasses(); });
        started = true;
    }
    // Without this, data[0] would read past an empty input. Returning before the hook is set
    // leaves nothing to restore.
    if (size == 0)
        return 0;
    SetConsoleOutputHook(SilentComponents2DHook);
    // The first byte picks the class.
    const RuntimeTypeInfo* types[] = {TypeOf<PolygonCollider2D>(), TypeOf<DistanceJoint2D>(), TypeOf<AreaEffector2D>()};
    // The remainder maps any byte to a class: 7 gives 1, the distance joint. The array order has
    // to match the class bytes written with the seeds.
    const RuntimeTypeInfo* type = types[data[0] % 3];
    const std::vector<uint8_t> bytes(data + 1, data + size);

    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    ReadObjectEveryVersion(*object, bytes, 4, CheckComponent);
    // The object goes before the hook is removed, so messages logged while it is destroyed are
    // silenced too.
    DestroySingleObject(object);
    SetConsoleOutputHook(nullptr);
    return 0;
}
