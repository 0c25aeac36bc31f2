/*
 * Holds the service slot through which scene code reaches the cameras, and the answers given while
 * no camera library is installed. GetProbeAnchorBounds goes back through the slot, so its anchor
 * lookup uses whichever services are current.
 */
#include "graphics/scene/CameraServices.h"

#include <cstring>
#include <type_traits>

#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "objects/transform/Transform.h"
#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(CameraServices, NullCameraServices, GetCameraServices, SetCameraServices)

bool NullCameraServices::GetCurrentCameraRenderingParams(CameraRenderingParams& params, Matrix4x4f& worldToCamera)
{
    static_assert(std::is_trivially_copyable_v<CameraRenderingParams>, "the parameters are plain data");
    // This also clears members with default initialisers, such as the scene mask, so they end up 0
    // and not at their defaults.
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    worldToCamera = Matrix4x4f();
    return false;
}

ProbeAnchorBounds GetProbeAnchorBounds(const Transform* anchor, const AABB& nodeBounds)
{
    ProbeAnchorBounds result;
    result.bounds = nodeBounds;
    if (anchor == nullptr)
        return result;
    if (GetCameraServices().FindAnchorReflectionProbe(*anchor, result.probeIndex, result.importance))
        return result;
    // Resets whatever a failed lookup may have written. Only the box's centre then moves: extents
    // of 1 and an anchor at x = 5 span 4 to 6.
    result.probeIndex = -1;
    result.importance = -1;
    result.bounds.center = anchor->GetPosition();
    return result;
}

void NullCameraServices::ChooseReflectionProbes(const BaseRenderer&, const Transform* anchor, RenderNode& node)
{
    const ProbeAnchorBounds chosen = GetProbeAnchorBounds(anchor, node.worldBounds);
    node.reflectionProbeIndex = chosen.probeIndex;
    node.reflectionProbeImportance = chosen.importance;
    node.reflectionProbeBlendBox = chosen.bounds;
}

bool NullCameraServices::FindTetrahedron(const Vector3f&, int32_t, LightProbeSamplingCoordinates& coordinates)
{
    coordinates.tetrahedronIndex = -1;
    return false;
}
