// TolvaEngine.PolygonCollider2D: the path count and reading and writing one path as a
// managed Vector2 array.
#include <vector>

#include "core/math/Vector2f.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Each call turns its managed self into the native collider through one throwing lookup, then
// works on the Polygon2D that the collider holds. A read copies one path into a new managed array.
// A write goes the other way: the managed points are copied into a native vector, handed to
// SetPath, and the collider is then refreshed. The two path calls check in different orders, since
// GetPath resolves the collider before it tests the index.
PolygonCollider2D& GetNativePolygonCollider2DOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<PolygonCollider2D>(self); }

int32_t PolygonGetPathCount(ScriptingObjectPtr self) { return int32_t(GetNativePolygonCollider2DOrThrow(self).GetPoints().GetPathCount()); }

ScriptingArrayPtr PolygonGetPath(ScriptingObjectPtr self, int32_t index)
{
    PolygonCollider2D& polygon = GetNativePolygonCollider2DOrThrow(self);
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    const Polygon2D& points = polygon.GetPoints();
    // The sign has to be tested before this cast, as size_t(-1) is the largest size_t value. With
    // two paths, 0 and 1 pass and 2 raises.
    if (size_t(index) >= points.GetPathCount())
        RaiseArgumentException("Path %d does not exist.", index);
    const Polygon2D::Path& path = points.paths[size_t(index)];
    return NewCoreModuleValueArray(CoreModuleClass::kVector2, path.data(), int32_t(sizeof(Vector2f)), path.size());
}

void PolygonSetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr managedPoints)
{
    // The index is refused before the collider is looked at.
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    const uint32_t count = ScriptingArrayLength(managedPoints);
    std::vector<Vector2f> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = *static_cast<const Vector2f*>(ScriptingArrayElementPtr(managedPoints, i, int32_t(sizeof(Vector2f))));
    PolygonCollider2D& polygon = GetNativePolygonCollider2DOrThrow(self);
    polygon.GetPoints().SetPath(index, points.data(), points.size());
    // Must follow SetPath: the points were changed through the Polygon2D, and the collider has to
    // work from the new ones.
    polygon.RefreshPaths();
}
} // namespace

void RegisterPolygonCollider2DBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.PolygonCollider2D::get_pathCount", &PolygonGetPathCount);
    registrar.Add("TolvaEngine.PolygonCollider2D::GetPath", &PolygonGetPath);
    registrar.Add("TolvaEngine.PolygonCollider2D::SetPath", &PolygonSetPath);
}
