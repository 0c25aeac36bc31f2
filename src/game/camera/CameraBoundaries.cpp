// The follow camera's boundaries: twelve rays along the half-edges and half-axes of the view,
// cast from the look point of a desired position against the boundary layers. Where a
// boundary reaches into the view, the desired position is pushed back by the deepest reach on
// each axis.
#include <cmath>

#include "api/math/Ray.h"
#include "api/objects/GameObject.h"
#include "api/physics/Colliders.h"
#include "api/physics/Physics.h"
#include "game/camera/CameraBoundaryMarker.h"
#include "game/camera/FollowCamera2D.h"

namespace Game
{
using Vector3 = TolvaEngine::Vector3;

namespace
{
constexpr float kDegreesToRadiansForRays = 0.017453292f;

enum EdgeRayIndex : int32_t
{
    kCentreToRight,
    kTopToTopRight,
    kBottomToBottomRight,
    kCentreToLeft,
    kTopToTopLeft,
    kBottomToBottomLeft,
    kCentreToTop,
    kRightToTopRight,
    kLeftToTopLeft,
    kCentreToBottom,
    kRightToBottomRight,
    kLeftToBottomLeft,
    kEdgeRayCount
};

// Viewport end points of each ray, in the order above.
constexpr float kEdgeRayPoints[kEdgeRayCount][4] = {
    {0.5f, 0.5f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 0.0f},
    {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f},
    {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f},
    {0.5f, 0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f},
};
} // namespace

void FollowCamera2D::RebuildEdgeRays()
{
    edgeRays = cilnat::Array<Ref<ViewEdgeRay>>::New(kEdgeRayCount);
    for (int32_t i = 0; i < kEdgeRayCount; ++i)
    {
        const float* points = kEdgeRayPoints[i];
        (*edgeRays)[i] = MakeEdgeRay(Vector3(points[0], points[1], 0.0f), Vector3(points[2], points[3], 0.0f));
    }
}

Ref<ViewEdgeRay> FollowCamera2D::MakeEdgeRay(Vector3 from, Vector3 to)
{
    Ref<TolvaEngine::Transform> cameraTransform = targetCamera->get_transform();
    const Vector3 position = cameraTransform->get_position();
    Ref<ViewEdgeRay> ray = cilnat::NewObject<ViewEdgeRay>();
    if (targetCamera->get_orthographic())
    {
        const Vector3 a = targetCamera->ViewportToWorldPoint(from);
        const Vector3 b = targetCamera->ViewportToWorldPoint(to);
        ray->set_offset(a - position);
        ray->set_span(b - a);
    }
    else
    {
        // Both ends on the target plane, depth ahead of the camera. The view rays start on
        // the near plane, so the distance is measured along them from the camera itself.
        const Vector3 forward = cameraTransform->get_forward();
        const Vector3 look = position + forward * depth;
        auto onPlane = [&](Vector3 point) {
            const TolvaEngine::Ray r = targetCamera->ViewportPointToRay(point);
            const float angle = Vector3::Angle(forward, r.get_direction()) * kDegreesToRadiansForRays;
            return position + r.get_direction() * (depth / std::cos(angle));
        };
        const Vector3 a = onPlane(from);
        const Vector3 b = onPlane(to);
        ray->set_span(b - a);
        ray->set_offset(a - look);
    }
    ray->set_direction(ray->get_span().get_normalized());
    ray->set_length(ray->get_span().get_magnitude());
    return ray;
}

float FollowCamera2D::ProbeEdge(int32_t index, int32_t bit, Vector3 look)
{
    Ref<ViewEdgeRay> ray = (*edgeRays)[index];
    TolvaEngine::RaycastHit hit;
    if (!TolvaEngine::Physics::Raycast(look + ray->get_offset(), ray->get_direction(), hit, ray->get_length(), boundaryLayers.m_Mask))
        return 0.0f;
    Ref<CameraBoundaryMarker> marker = hit.get_collider()->get_gameObject()->GetComponent<CameraBoundaryMarker>();
    if (marker != nullptr && (marker->blockedDirections & bit) == 0)
        return 0.0f;
    return ray->get_length() - hit.get_distance();
}

Vector3 FollowCamera2D::BoundaryCorrection(Vector3 position)
{
    const Vector3 look = position + planeOffset();
    const Vector3 one(1.0f, 1.0f, 1.0f);
    const Vector3 hUnit = horizontalPart(one).get_normalized();
    const Vector3 vUnit = verticalPart(one).get_normalized();
    float hPen = 0.0f, hDir = 0.0f, vPen = 0.0f, vDir = 0.0f;
    const int32_t right = CameraBoundaryMarker::kBlocksRight, left = CameraBoundaryMarker::kBlocksLeft;
    const int32_t up = CameraBoundaryMarker::kBlocksUp, down = CameraBoundaryMarker::kBlocksDown;
    // A reach deeper than the deepest so far (strictly) takes over the push on its axis.
    auto deeper = [](float reach, float sign, float& pen, float& dir) {
        if (reach > pen)
        {
            pen = reach;
            dir = sign;
        }
    };
    auto corners = [&](int32_t first, int32_t firstBit, int32_t second, int32_t secondBit, float& pen, float& dir) {
        deeper(ProbeEdge(first, firstBit, look), 1.0f, pen, dir);
        deeper(ProbeEdge(second, secondBit, look), -1.0f, pen, dir);
    };

    // A side's corner rays are probed only when its centre ray found nothing, so a boundary
    // across the half-axis decides that axis first.
    const float r = ProbeEdge(kCentreToRight, right, look);
    deeper(r, 1.0f, hPen, hDir);
    if (r == 0.0f)
        corners(kRightToTopRight, up, kRightToBottomRight, down, vPen, vDir);
    const float l = ProbeEdge(kCentreToLeft, left, look);
    deeper(l, -1.0f, hPen, hDir);
    if (l == 0.0f)
        corners(kLeftToTopLeft, up, kLeftToBottomLeft, down, vPen, vDir);
    const float t = ProbeEdge(kCentreToTop, up, look);
    if (t == 0.0f)
        corners(kTopToTopRight, right, kTopToTopLeft, left, hPen, hDir);
    const float d = ProbeEdge(kCentreToBottom, down, look);
    if (d == 0.0f)
        corners(kBottomToBottomRight, right, kBottomToBottomLeft, left, hPen, hDir);

    const float m = t > vPen ? t : vPen;
    if (t > vPen)
        vDir = 1.0f;
    if (d > m)
        vDir = -1.0f;
    vPen = d > m ? d : m;
    return vUnit * (-vPen) * vDir + hUnit * (-hPen) * hDir;
}
} // namespace Game
