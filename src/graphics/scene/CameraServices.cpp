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
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    worldToCamera = Matrix4x4f();
    return false;
}

void NullCameraServices::ChooseReflectionProbes(const BaseRenderer&, const Transform* anchor, RenderNode& node)
{
    // No probe: the world bounds, or their extent around the anchor.
    node.reflectionProbeIndex = -1;
    node.reflectionProbeImportance = -1;
    node.reflectionProbeBlendBox = node.worldBounds;
    if (anchor != nullptr)
        node.reflectionProbeBlendBox.center = anchor->GetPosition();
}

bool NullCameraServices::FindTetrahedron(const Vector3f&, int32_t, LightProbeSamplingCoordinates& coordinates)
{
    coordinates.tetrahedronIndex = -1;
    return false;
}
