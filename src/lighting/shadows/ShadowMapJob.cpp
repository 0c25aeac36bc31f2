/*
 * Plans a light's shadow map: its size, format, cascade splits, matrices and the casters to draw.
 * PrepareShadowMapJob runs the listeners, fills a reference-counted header and schedules
 * ShadowMapMatricesJob, which builds the caster lists, then the matrices, and culls casters per
 * cascade where that applies. The header is the state both sides share, so its inputs are complete
 * before scheduling and its results can be read only after waiting on its fence. The last
 * functions turn the results into shader values for the cascades and the distance fade.
 */
#include "lighting/shadows/ShadowMapJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "camera/renderloops/RenderLoopContext.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "core/math/AABB.h"
#include "core/math/FrustumGeometry.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "lighting/culling/ShadowCasterCulling.h"
#include "lighting/jobs/LightingJobs.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/shadows/ShadowCasterCallbacks.h"
#include "lighting/shadows/ShadowedLights.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"

namespace
{
constexpr float kShadowInfinity = std::numeric_limits<float>::infinity();

// Copies the top set bit of value - 1 into all lower bits and adds one. 1000 gives 999, which
// fills to 1023 and returns 1024; the subtraction lets 1024 return itself. Zero and negative input
// return 1.
int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return 1;
    uint32_t v = uint32_t(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int32_t(v + 1);
}


void Encapsulate(MinMaxAABB& target, const AABB& box)
{
    target.Encapsulate(box.GetMin());
    target.Encapsulate(box.GetMax());
}

// The depth-zero matrix of an unused cascade: every point lands on depth 0 (1 with reversed
// depth).
Matrix4x4f UnusedCascadeMatrix(bool reversedDepth)
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(3, 3) = 1.0f;
    if (reversedDepth)
        m.Get(2, 3) = 1.0f;
    return m;
}

// Maps clip coordinates from -1..1 to 0..1: x, y and z each become half of themselves plus half of
// w, so -1 lands on 0 and 1 on 1. The w row is untouched, so the result still works with a
// perspective divide, as spot lights need.
Matrix4x4f ShadowBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        bias.Get(i, i) = 0.5f;
        bias.Get(i, 3) = 0.5f;
    }
    return bias;
}

// Mirrors clip depth: z/w of -0.5 becomes 0.5, which ShadowBiasMatrix turns into 0.75 instead of
// 0.25. Apply it before the projection is multiplied into other matrices, or they would disagree
// about depth.
void NegateDepthRow(Matrix4x4f& projection)
{
    for (int c = 0; c < 4; ++c)
        projection.Get(2, c) = -projection.Get(2, c);
}

// A view matrix looking along forward with the up hint: rows right, up, -forward.
Matrix4x4f LookAlong(const Vector3f& forward, const Vector3f& up)
{
    // The up hint must not be parallel to forward, or the cross product is zero and has no
    // direction. Up (0, 1, 0) with forward (0, 0, 1) gives right (1, 0, 0). The true up is rebuilt
    // from the other two, so a tilted hint still gives an orthogonal basis.
    const Vector3f right = Normalize(Cross(up, forward));
    const Vector3f trueUp = Cross(forward, right);
    Matrix4x4f m;
    m.SetAxes(right, trueUp, -forward);
    return m;
}

// Leaves well-formed matrices in a rejected split. The valid flag is what ComputeShadowMatrices
// and the cascade culling test.
void MarkSplitInvalid(ShadowSplitData& split)
{
    split.valid = false;
    split.lightToWorld.SetIdentity();
    split.worldToView.SetIdentity();
    split.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    split.viewProjection = split.projection;
    split.worldToShadow.SetIdentity();
}

// Uses the light's own near plane unless it falls below a floor of a hundredth of the range,
// itself capped at 0.1. A range of 5 gives a floor of 0.05 and a range of 50 gives 0.1. For a
// positive range this keeps the near plane above zero, which a perspective projection requires.
float LocalShadowNear(const ShadowMapJobHeader& header)
{
    return std::max(header.shadowNearPlane, std::min(header.range * 0.01f, 0.1f));
}

// The eight corners of the camera frustum between two distances along the view direction.
void FrustumSliceCorners(const ShadowCullData& cull, float nearDistance, float farDistance, Vector3f out[8])
{
    const Vector3f position = cull.cameraToWorld.GetPosition();
    const Vector3f right = Normalize(cull.cameraToWorld.GetAxisX());
    const Vector3f up = Normalize(cull.cameraToWorld.GetAxisY());
    const Vector3f forward = cull.viewDirection;
    // Dividing by the projection's scale terms gives half extents: with p00 = 2, a perspective
    // slice at depth 10 reaches 5 to each side, while an orthographic one reaches 0.5 at any
    // depth. The absolute value handles flipped projections, and a term near zero is replaced by 1
    // to avoid the division.
    const float p00 = std::fabs(cull.projection.Get(0, 0)) > 1e-7f ? std::fabs(cull.projection.Get(0, 0)) : 1.0f;
    const float p11 = std::fabs(cull.projection.Get(1, 1)) > 1e-7f ? std::fabs(cull.projection.Get(1, 1)) : 1.0f;
    const float distances[2] = {nearDistance, farDistance};
    for (int d = 0; d < 2; ++d)
    {
        const float z = distances[d];
        const float halfWidth = cull.orthographic ? 1.0f / p00 : z / p00;
        const float halfHeight = cull.orthographic ? 1.0f / p11 : z / p11;
        const Vector3f centre = position + forward * z;
        // Near corners fill slots 0 to 3 and far corners 4 to 7 in the same turn, so corners i and
        // i + 4 share a frustum edge.
        out[d * 4 + 0] = centre - right * halfWidth - up * halfHeight;
        out[d * 4 + 1] = centre + right * halfWidth - up * halfHeight;
        out[d * 4 + 2] = centre + right * halfWidth + up * halfHeight;
        out[d * 4 + 3] = centre - right * halfWidth + up * halfHeight;
    }
}

// The stable-fit scale: how far the fade sphere reaches along the far corner's direction.
float StableFitScale(const ShadowMapJobHeader& header)
{
    const ShadowCullData& cull = header.cullData;
    if (header.shadowProjection != kShadowProjectionStableFit || cull.orthographic)
        return 1.0f;
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(cull.projection, inverse))
        return 1.0f;
    // The far-plane corner of the clip cube (x = y = 1, z = 1) in view space.
    const float clip[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float view[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            view[r] += inverse.Get(r, c) * clip[c];
    if (std::fabs(view[3]) <= 1e-7f || cull.farClip <= 0.0f)
        return 1.0f;
    const Vector3f corner(view[0] / view[3], view[1] / view[3], view[2] / view[3]);
    const float c = Magnitude(corner) / cull.farClip;
    // In units of the shadow distance, the sphere's centre lies q ahead of the camera and its
    // radius is 1 - q. A field of view of 90 gives q = 0.2.
    const float q = std::clamp(1.0f - cull.fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
    const float D = c * c;
    // The scale k solves D*k*k - 2*q*k + q*q = (1 - q)*(1 - q), the point where the far corner's
    // ray leaves the sphere. For a square 90 degree view D is 3, root is 0.04 + 1.92 - 0.12 = 1.84
    // and k is about 0.52, so the slices end near half the shadow distance.
    const float root = q * q + D * (1.0f - q) * (1.0f - q) - D * q * q;
    if (D <= 0.0f || root < 0.0f)
        return 1.0f;
    return (q + std::sqrt(root)) / D;
}

// Clips the slice to the casters' box and extrudes what is left back toward the light: the
// light-space bounds of those points hold every caster that can shade the slice. Empty when
// the slice misses the casters' box.
bool ClipSliceToCasters(const Vector3f corners[8], const MinMaxAABB& casters, const Vector3f& lightDirection,
                        const Matrix4x4f& worldToLight, MinMaxAABB& out)
{
    dynamic_array<Vector3f> points(kMemTempJobAlloc);
    GetFrustumCasterPoints(corners, lightDirection, casters, points);
    if (points.empty())
        return false;
    out = MinMaxAABB();
    for (const Vector3f& p : points)
        out.Encapsulate(worldToLight.MultiplyPoint3(p));
    return true;
}

// Places cascade m: cuts the camera frustum at the cascade's two distances, measures the slice
// along the light's axes, then centres an orthographic projection on it. It reads the receiver
// bounds and the split size, so the caster lists and the atlas layout must be settled first.
void ComputeDirectionalSplit(ShadowMapJobHeader& header, int32_t m, ShadowSplitData& split)
{
    const ShadowCullData& cull = header.cullData;
    if (IsEmptyShadowBounds(header.casterBounds))
    {
        MarkSplitInvalid(split);
        return;
    }
    const float k = StableFitScale(header);
    const float nearClip = cull.nearClip;
    const float range = cull.farClip - nearClip;
    // f is the shadowed share of the range between the clip planes, and the split fractions divide
    // that share. With near 1, far 101, shadow distance 51 and k = 1, f is 0.5, and a cascade from
    // fraction 0 to 0.25 covers 1 to 13.5.
    const float f = range > 0.0f ? (cull.shadowDistance * k - nearClip) / range : 0.0f;
    if (f <= kInvalidSplitRelativeRange)
    {
        MarkSplitInvalid(split);
        return;
    }
    split.splitNear = nearClip + range * header.splitFractions[m] * f;
    split.splitFar = nearClip + range * header.splitFractions[m + 1] * f;
    Vector3f corners[8];
    FrustumSliceCorners(cull, split.splitNear, split.splitFar, corners);

    const SharedLightData& light = *header.light;
    const Vector3f right = Normalize(light.localToWorld.GetAxisX());
    const Vector3f up = Normalize(light.localToWorld.GetAxisY());
    const Vector3f forward = header.lightDirection;
    const Vector3f receiverCentre = header.receiverBounds.GetCenter();
    const float receiverRadius = Magnitude(header.receiverBounds.max - header.receiverBounds.min) * 0.5f;
    Matrix4x4f lightToWorld;
    // This frame only serves to measure the slice. The final origin is derived from the measured
    // box further down.
    lightToWorld.SetBasisTransform(receiverCentre - forward * (receiverRadius * 1.2f), right, up, forward);
    Matrix4x4f worldToLight;
    InvertMatrix4x4Affine(lightToWorld, worldToLight);

    MinMaxAABB bounds;
    if (header.shadowProjection == kShadowProjectionStableFit)
    {
        Vector3f centre;
        float radius = 0.0f;
        CalculateFrustumBoundingSphere(corners, centre, radius);
        const float viewZ = std::fabs(Dot(centre - cull.cameraToWorld.GetPosition(), cull.viewDirection));
        // The sphere reaches past the slice, so the far distance becomes the sphere's far side,
        // limited to the shadow distance: a centre 12 ahead with radius 8 gives 20, or 15 where
        // shadows end at 15. CascadeCullingPlanes later cuts at this value.
        split.splitFar = std::min(cull.shadowDistance, radius + viewZ);
        split.sphereCenter = centre;
        split.sphereRadius = radius;
        const Vector3f local = worldToLight.MultiplyPoint3(centre);
        // A cube around the sphere keeps its size however the camera turns, so the texel size
        // stays the same. A box around the corners would change with each rotation.
        bounds = MinMaxAABB(local - Vector3f(radius, radius, radius), local + Vector3f(radius, radius, radius));
    }
    else if (!ClipSliceToCasters(corners, header.casterBounds, forward, worldToLight, bounds))
    {
        MarkSplitInvalid(split);
        return;
    }

    float w = bounds.max.x - bounds.min.x;
    float h = bounds.max.y - bounds.min.y;
    const float d = bounds.max.z - bounds.min.z;
    if (header.cascadeCount >= 2)
    {
        // Cascades that share a map get ten extra texels across, about five on each side: 20 units
        // over 1000 texels become 20.2. The texel sizes below are taken after this, since snapping
        // must use the final size.
        w += w / float(header.splitWidth) * 10.0f;
        h += h / float(header.splitHeight) * 10.0f;
    }
    split.texelSizeX = w / float(header.splitWidth);
    split.texelSizeY = h / float(header.splitHeight);

    // Snap the centre to whole texels across the light so that the map does not shimmer as
    // the camera moves.
    const Vector3f centreWorld = lightToWorld.MultiplyPoint3(bounds.GetCenter());
    // The remainder is how far the centre lies past a texel line. With texels of 0.5, 7.3 leaves
    // 0.3 and moves to 7.0; fmod keeps the sign, so -7.3 moves to -7.0 on the same grid. The test
    // avoids fmod by zero, which returns NaN.
    const double remainderX = split.texelSizeX > 0.0f ? std::fmod(double(Dot(centreWorld, right)), double(split.texelSizeX)) : 0.0;
    const double remainderY = split.texelSizeY > 0.0f ? std::fmod(double(Dot(centreWorld, up)), double(split.texelSizeY)) : 0.0;
    const Vector3f origin =
        centreWorld - right * float(remainderX) - up * float(remainderY) - forward * (d * 0.5f * 1.2f);
    split.lightToWorld.SetBasisTransform(origin, right, up, forward);

    // The origin stands 0.6 d before the centre, so the box spans 0.1 d to 1.1 d and the planes at
    // 0.05 d and 1.15 d enclose it: for d = 100, 10 to 110 lies within 5 to 115. A near plane
    // offset of 2 moves the near plane to -15, behind the origin, which an orthographic projection
    // allows.
    split.lightNear = d * 0.5f * 0.1f - 10.0f * std::max(header.shadowNearPlaneOffset, 0.0f);
    split.lightFar = d * 0.5f * 2.3f;
    split.projection.SetOrtho(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, split.lightNear, split.lightFar);
    Matrix4x4f viewBasis;
    // The view looks down its negative z axis, so this basis takes -forward, while
    // split.lightToWorld keeps z along the light.
    viewBasis.SetBasisTransform(origin, right, up, -forward);
    InvertMatrix4x4Affine(viewBasis, split.worldToView);
    if (header.reversedDepth)
        NegateDepthRow(split.projection);
    MultiplyMatrices4x4(split.projection, split.worldToView, split.viewProjection);
    MultiplyMatrices4x4(ShadowBiasMatrix(), split.viewProjection, split.worldToShadow);
    split.valid = true;
}

// The camera's frustum cut at a cascade's distances, as caster-culling planes for the light.
int32_t CascadeCullingPlanes(const ShadowMapJobHeader& header, const ShadowSplitData& split, Plane out[kMaxShadowCasterCullingPlanes])
{
    const ShadowCullData& cull = header.cullData;
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = cull.cullingPlanes[i];
    const Vector3f position = cull.cameraToWorld.GetPosition();
    // Slots 4 and 5 are replaced by the cascade's own distances; the other four planes stay. Both
    // normals point into the slice: with the camera at the origin and splits at 5 and 20, a point
    // 12 ahead measures 7 and 8, positive for both.
    planes[4] = Plane(cull.viewDirection, -(Dot(cull.viewDirection, position) + split.splitNear));
    planes[5] = Plane(-cull.viewDirection, Dot(cull.viewDirection, position) + split.splitFar);
    const float far = cull.farClip > 0.0f ? cull.farClip : 1.0f;
    return CalculateShadowCasterCullingPlanes(cull.orthographic, planes, cull.viewProjection, position, 1, header.lightDirection,
                                              out, 0u, split.splitNear / far, split.splitFar / far);
}

// Four casters' values side by side, and the lane masks their comparisons give.
typedef float CasterLanes __attribute__((vector_size(16)));
// A true lane holds -1 and a false one 0, so comparisons combine with & and are tested against 0
// without branching.
typedef int32_t CasterMask __attribute__((vector_size(16)));

// How far a caster's sphere is swept along the light toward the camera frustum: from its
// centre (along: the cascade centre's distance ahead of it along the light) to the cascade
// sphere's far side, never backwards. One caster or four side by side.
template<class Lanes>
Lanes GetCasterSweepLength(Lanes along, float cascadeRadius)
{
    const Lanes sweep = along + cascadeRadius;
    return sweep > 0.0f ? sweep : Lanes{};
}

// Which cascades each caster is drawn into.
void CullShadowCastersPerCascade(ShadowMapJobHeader& header)
{
    const int32_t count = header.cascadeCount;
    const uint32_t all = (1u << count) - 1u;
    const bool stable = header.shadowProjection == kShadowProjectionStableFit;
    const Vector3f direction = header.lightDirection;
    // Each cascade's planes in blocks of four for the box tests.
    PlaneBlock planes[kMaxShadowCascades][(kMaxShadowCasterCullingPlanes + 3) / 4];
    int32_t planeCounts[kMaxShadowCascades] = {};
    // Planes are built only where several cascades compete. A count left at 0, as for an invalid
    // split, means no plane test, so the caster keeps its bit.
    if (count > 1)
        for (int32_t j = 0; j < count; ++j)
            if (header.splits[j].valid)
            {
                Plane cascadePlanes[kMaxShadowCasterCullingPlanes];
                const int32_t n = CascadeCullingPlanes(header, header.splits[j], cascadePlanes);
                planeCounts[j] = n > 0 ? PrepareOptimizedPlanes(cascadePlanes, n, planes[j]) : 0;
            }
    // The cascade spheres, once, by component so that one caster meets all four at a time.
    // An unused cascade gets a negative radius, which no caster overlaps.
    alignas(16) float cx[kMaxShadowCascades] = {}, cy[kMaxShadowCascades] = {}, cz[kMaxShadowCascades] = {};
    alignas(16) float cr[kMaxShadowCascades] = {-1.0f, -1.0f, -1.0f, -1.0f};
    for (int32_t j = 0; j < count; ++j)
    {
        const Vector4f& sphere = header.splitSpheres[j];
        cx[j] = sphere.x;
        cy[j] = sphere.y;
        cz[j] = sphere.z;
        // The stored w is the squared radius. An unset sphere holds negative infinity there, and
        // its root would be NaN.
        cr[j] = sphere.w >= 0.0f ? std::sqrt(sphere.w) : -1.0f;
    }
    const size_t casterCount = header.casters.size();
    if (stable && casterCount > 0)
    {
        // The casters' spheres by component, then each cascade against all of them: loops
        // the compiler runs several casters at a time through.
        dynamic_array<float> sx(casterCount, kMemTempAlloc), sy(casterCount, kMemTempAlloc), sz(casterCount, kMemTempAlloc),
            sr(casterCount, kMemTempAlloc);
        dynamic_array<uint8_t> hits(casterCount, uint8_t(0), kMemTempAlloc), inside(casterCount, uint8_t(0), kMemTempAlloc);
        for (size_t i = 0; i < casterCount; ++i)
        {
            const AABB& box = *header.casters[i].bounds;
            sx[i] = box.center.x;
            sy[i] = box.center.y;
            sz[i] = box.center.z;
            // The length of the half extents is the radius of the sphere around the box: (1, 2, 2)
            // gives 3.
            sr[i] = Magnitude(box.extent);
        }
        const float dx = direction.x, dy = direction.y, dz = direction.z;
        for (int32_t j = 0; j < count; ++j)
        {
            if (cr[j] < 0.0f)
                continue;
            const float px = cx[j], py = cy[j], pz = cz[j], radiusJ = cr[j];
            const uint8_t bit = uint8_t(1u << j);
            size_t i = 0;
            // Four casters at a time, then the rest one by one.
            for (; i + 4 <= casterCount; i += 4)
            {
                CasterLanes tx, ty, tz, radius;
                // memcpy loads four floats without asking for 16-byte alignment. This loop and the
                // one for the remainder must apply the same tests, or a caster's cascades would
                // depend on its place in the list.
                std::memcpy(&tx, &sx[i], sizeof(tx));
                std::memcpy(&ty, &sy[i], sizeof(ty));
                std::memcpy(&tz, &sz[i], sizeof(tz));
                std::memcpy(&radius, &sr[i], sizeof(radius));
                tx = px - tx;
                ty = py - ty;
                tz = pz - tz;
                const CasterLanes along = tx * dx + ty * dy + tz * dz;
                const CasterLanes distanceSquared = tx * tx + ty * ty + tz * tz;
                // Pythagoras gives the squared distance across the light: an offset of (3, 0, 4)
                // with the light along z leaves 25 - 16 = 9. This relies on lightDirection being
                // normalized.
                const CasterLanes acrossSquared = distanceSquared - along * along;
                const CasterLanes reach = radiusJ + radius;
                // With a cascade radius of 10 and a caster radius of 2, a caster 13 beyond the
                // centre is left out, as 13 - 2 exceeds 10, while one 11 beyond passes if it is at
                // most 12 across. Casters on the light's side have no limit along it, because
                // their shadows fall toward the cascade.
                const CasterMask hit = (-along - radius <= radiusJ) & (acrossSquared <= reach * reach);
                const CasterLanes room = radiusJ - radius;
                const CasterLanes sweep = GetCasterSweepLength(along, radiusJ);
                const CasterLanes ex = tx - dx * sweep, ey = ty - dy * sweep, ez = tz - dz * sweep;
                const CasterMask contained =
                    (room >= 0.0f) & (distanceSquared <= room * room) & (ex * ex + ey * ey + ez * ez <= room * room);
                for (int lane = 0; lane < 4; ++lane)
                {
                    hits[i + size_t(lane)] |= hit[lane] != 0 ? bit : uint8_t(0);
                    inside[i + size_t(lane)] |= (hit[lane] & contained[lane]) != 0 ? bit : uint8_t(0);
                }
            }
            for (; i < casterCount; ++i)
            {
                const float tx = px - sx[i], ty = py - sy[i], tz = pz - sz[i];
                const float radius = sr[i];
                const float along = tx * dx + ty * dy + tz * dz;
                const float distanceSquared = tx * tx + ty * ty + tz * tz;
                const float acrossSquared = distanceSquared - along * along;
                const float reach = radiusJ + radius;
                // Overlapping across the light, and not entirely beyond the cascade along it
                // (its shadow would fall away from the cascade).
                const bool hit = (-along - radius <= radiusJ) & (acrossSquared <= reach * reach);
                // Both ends of the caster swept toward the cascade's far side lie inside it.
                const float room = radiusJ - radius;
                const float sweep = GetCasterSweepLength(along, radiusJ);
                const float ex = tx - dx * sweep, ey = ty - dy * sweep, ez = tz - dz * sweep;
                const bool contained =
                    (room >= 0.0f) & (distanceSquared <= room * room) & (ex * ex + ey * ey + ez * ez <= room * room);
                hits[i] |= hit ? bit : uint8_t(0);
                inside[i] |= (hit & contained) ? bit : uint8_t(0);
            }
        }
        for (size_t i = 0; i < casterCount; ++i)
        {
            // The scan stops at the first cascade that holds the whole swept caster.
            const uint32_t in = inside[i];
            const uint32_t stop = in & (0u - in);
            header.casters[i].cascadeMask = (stop != 0 ? uint32_t(hits[i]) & ((stop << 1) - 1u) : uint32_t(hits[i])) & all;
        }
    }
    for (ShadowCasterRecord& caster : header.casters)
    {
        // The close fit has no spheres to test, so it starts from all cascades and relies on the
        // planes alone. The plane test can only clear bits, and a mask may end at 0 with the
        // record still in the list.
        if (!stable)
            caster.cascadeMask = all;
        if (count > 1)
            for (int32_t j = 0; j < count; ++j)
                if ((caster.cascadeMask & (1u << j)) != 0 && planeCounts[j] > 0 &&
                    !IntersectAABBOptimizedPlanes(*caster.bounds, planes[j], planeCounts[j]))
                    caster.cascadeMask &= ~(1u << j);
    }
}

// Faces run +X, -X, +Y, -Y, +Z, -Z, the usual cube map order, and the index is also the slot in
// cubeViews and cubeProjections. Both tables must keep the same order.
const Vector3f kCubeFaceForward[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                      Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
// The Y faces take their up from Z, since LookAlong cannot use an up parallel to forward.
const Vector3f kCubeFaceUp[6] = {Vector3f(0, -1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1),
                                 Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(0, -1, 0)};

// A replacement shader decides alone: its lookup uses the tag and the material, and the object's
// own shader is not consulted. Without one, the object shader's active subshader is used. A result
// of -1 makes BuildShadowCasterLists skip the material.
int32_t CasterSubShader(const ShadowCullData& cull, const ShaderObject* objectShader, const SharedMaterialData* material)
{
    if (cull.replacementShader != nullptr)
        return FindReplacementSubShader(cull.replacementShader, cull.replacementTag, material);
    const RuntimeShader* runtime = objectShader != nullptr ? objectShader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetActiveSubShaderIndex() : -1;
}

void RunShadowMapMatricesJob(void* data, unsigned)
{
    ShadowMapMatricesJob(*static_cast<ShadowMapJobHeader*>(data));
}
} // namespace

// Recognizes a box that nothing was added to, whose corners are still at the infinities growth
// starts from. One corner with all three components infinite is enough. A box around a single
// point, with min equal to max, is not empty.
bool IsEmptyShadowBounds(const MinMaxAABB& box)
{
    const bool minInfinite = box.min.x == kShadowInfinity && box.min.y == kShadowInfinity && box.min.z == kShadowInfinity;
    const bool maxInfinite = box.max.x == -kShadowInfinity && box.max.y == -kShadowInfinity && box.max.z == -kShadowInfinity;
    return minInfinite || maxInfinite;
}

// Gathers the quality, tier, build and device settings into one value, so the sizing and setup
// functions depend on their arguments rather than on globals. Where a settings object is absent,
// the matching fields keep their defaults.
ShadowSetupState GetCurrentShadowSetupState()
{
    ShadowSetupState state;
    if (const QualitySettings* quality = GetQualitySettings())
    {
        const auto& level = quality->GetCurrent();
        state.shadows = level.shadows;
        state.shadowResolution = level.shadowResolution;
        state.shadowProjection = level.shadowProjection;
        state.shadowCascades = level.shadowCascades;
        state.shadowDistance = level.shadowDistance;
        state.shadowNearPlaneOffset = level.shadowNearPlaneOffset;
        state.shadowCascade2Split = level.shadowCascade2Split;
        state.shadowCascade4Split = level.shadowCascade4Split;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (const GraphicsSettings* settings = GetGraphicsSettings())
    {
        const TierGraphicsSettings& tier = settings->GetTierSettings(caps.shaderHardwareTier);
        state.useCascadedShadowMaps = tier.useCascadedShadowMaps;
        state.prefer32BitShadowMaps = tier.prefer32BitShadowMaps;
    }
    if (const BuildSettings* build = GetBuildSettings())
    {
        state.buildHasShadows = build->hasShadows;
        state.buildHasSoftShadows = build->hasSoftShadows;
    }
    state.maxTextureSize = caps.maxTextureSize;
    state.maxCubeMapSize = caps.maxCubeMapSize;
    state.videoMemoryMB = caps.videoMemoryMB;
    state.renderToCubemap = caps.hasRenderToCubemap;
    state.nativeShadowMaps = caps.renderTextureFormatSupported[kRTFormatShadowMap];
    state.nativeCubeShadowMaps = caps.renderTextureFormatSupported[kRTFormatShadowMap] && caps.hasRenderToCubeDepth;
    // Devices of the first ES level have no float targets worth using for depth.
    state.encodePointDepthInColor = caps.isES2Level;
    state.supportsARGB32 = caps.renderTextureFormatSupported[kRTFormatARGB32];
    state.supportsRFloat = caps.renderTextureFormatSupported[kRTFormatRFloat];
    state.supportsRGFloat = caps.renderTextureFormatSupported[12];
    state.supportsRHalf = caps.renderTextureFormatSupported[15];
    state.reversedDepth = caps.usesReversedDepth;
    state.noSoftShadows = caps.noSoftShadows;
    state.screenSpaceSoftShadows = HasScreenSpaceSoftShadows(caps);
    state.shadowCompareAlways = caps.hasShadowCompareAlways;
    state.doublesShadowBias = caps.doublesShadowBias;
    return state;
}

bool HasScreenSpaceSoftShadows(const GraphicsCaps& caps) { return caps.hasShadowSamplers; }

// Takes a reference on the light that the destructor gives back, so the light outlives the job
// that reads it. The cull data is copied, and the caller's may go away afterwards.
ShadowMapJobHeader* ShadowMapJobHeader::Create(SharedLightData& light, const ShadowCullData& cullData)
{
    ShadowMapJobHeader* header = TOLVA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
    header->light = &light;
    light.AddRef();
    header->cullData = cullData;
    return header;
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The matrices job holds no reference: a header given up before its map is drawn must not
    // go while the job still writes into it.
    WaitForJobCompletion(fence);
    // The light goes after the wait above because the running job reads it through this reference.
    if (light != nullptr)
        light->Release();
}

void ShadowMapJobHeader::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes other holders' writes visible before the destructor runs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ShadowMapJobHeader* self = this;
        TOLVA_DELETE(self, kMemTempJobAlloc);
    }
}

// Caps the edge by device limit, video memory and light type. A directional light with 512 MB gets
// 4096 at shift 0 and 2048 at other shifts; below 480 MB these halve. A custom resolution skips
// the memory tiers but still obeys the device limit and 8192.
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowSetupState& state)
{
    if (lightType != kLightDirectional && lightType != kLightSpot && lightType != kLightPoint)
        return 8192;
    const int32_t limit = std::min(lightType == kLightPoint ? state.maxCubeMapSize : state.maxTextureSize, 8192);
    if (customResolution > 0)
        return limit;
    const bool large = state.videoMemoryMB >= 480.0f;
    int32_t size = 0;
    if (lightType == kLightDirectional)
        size = large ? (resolutionShift == 0 ? 4096 : 2048) : (resolutionShift == 0 ? 2048 : 1024);
    else if (lightType == kLightSpot)
        size = large ? 2048 : 1024;
    else
        size = large ? 1024 : 512;
    return std::min(size, limit);
}

// Derives the map's edge from the pixels the light covers, rounds up to a power of two, lowers it
// by the quality shift and then applies the cap and the minimum. A custom resolution replaces the
// derived size, shift included.
int32_t CalculateShadowMapSize(const ShadowCullData& cullData, int32_t lightType, const Vector2f& lightScreenSize,
                               int32_t resolutionShift, int32_t customResolution, const ShadowSetupState& state)
{
    // Shifting an int by a negative count or by its full width is undefined, so the count is kept
    // within 0 to 30.
    const int32_t shift = std::clamp(resolutionShift, 0, 30);
    const float pixelsX = lightScreenSize.x * cullData.viewportWidth;
    const float pixelsY = lightScreenSize.y * cullData.viewportHeight;
    int32_t size = 0;
    int32_t minimum = 0;
    switch (lightType)
    {
        case kLightDirectional:
            // A directional light covers the whole view, so its screen rectangle is ignored. A
            // 1920 by 1080 viewport gives about 7296, rounded up to 8192, and 4096 at shift 1,
            // which the cap may lower further.
            size = NextPowerOfTwo(int32_t(std::max(cullData.viewportWidth, cullData.viewportHeight) * 3.8f)) >> shift;
            minimum = 32;
            break;
        case kLightSpot:
            // Half the height of a 1080 pixel viewport is 540, doubled to 1080 and rounded up to
            // 2048; shift 2 leaves 512.
            size = NextPowerOfTwo(int32_t(std::max(pixelsX, pixelsY) * 2.0f)) >> shift;
            minimum = 16;
            break;
        case kLightPoint:
            size = NextPowerOfTwo(int32_t(std::max(pixelsX, pixelsY))) >> shift;
            minimum = 16;
            break;
        default:
            // Other light types: a fixed size, no minimum; the cap is the plain one.
            size = 128;
            break;
    }
    if (customResolution > 0)
        size = NextPowerOfTwo(customResolution);
    const int32_t cap = GetMaxShadowMapSize(lightType, customResolution, resolutionShift, state);
    // The cap is tested first, so it wins over the minimum should the two ever conflict.
    if (size > cap)
        return cap;
    return std::max(size, minimum);
}

// Returns a header whose matrices job is already scheduled, or null when there is no light, no
// caster or no usable target for a point light. The caller holds one reference and must wait on
// the fence before reading results. Each failure after Create releases the header, which also
// drops its reference on the light.
ShadowMapJobHeader* PrepareShadowMapJob(const ShadowCullData& cullData, const ShadowLightInput& input, const ShadowSetupState& state)
{
    if (input.light == nullptr || input.light->light == nullptr || IsEmptyShadowBounds(input.casterBounds))
        return nullptr;
    SharedLightData& light = *input.light->light;
    if (input.casterCulling != nullptr && input.cullingParameters != nullptr)
    {
        // Both listener calls read the caster lists, so the culling job that fills them has to
        // finish first.
        WaitForJobCompletion(input.casterCulling->fence);
        InvokeVisibleShadowCasterCallbacks(*input.casterCulling, *input.cullingParameters);
        // Those listeners may have moved renderers: the per-type listeners see their casters'
        // matrices and bounds as they are now.
        UpdateChangedRenderers();
        if (input.camera != nullptr)
            InvokeShadowCasterCallbacks(*input.casterCulling, *input.cullingParameters, *input.camera, light);
    }
    ShadowMapJobHeader* header = ShadowMapJobHeader::Create(light, cullData);
    header->casterBounds = input.casterBounds;
    header->customResolution = light.shadowCustomResolution;
    // Higher resolution settings mean smaller shifts: a setting of 3 keeps the full derived size,
    // and each step below it halves the edge.
    header->resolutionShift = 3 - GetLightShadowResolution(light, state.shadowResolution);
    header->lightType = light.type;

    // Splits along the camera's shadow range.
    int32_t cascades = 1;
    const float nearClip = cullData.nearClip;
    const float shadowDistance = cullData.shadowDistance;
    float* distance = header->splitDistances;
    float* fraction = header->splitFractions;
    // Other light types and orthographic cameras keep a single split that spans the whole shadow
    // range.
    if (light.type == kLightDirectional && !cullData.orthographic)
    {
        cascades = state.useCascadedShadowMaps ? std::clamp(state.shadowCascades, 1, kMaxShadowCascades) : 1;
    }
    distance[0] = nearClip;
    fraction[0] = 0.0f;
    distance[cascades] = shadowDistance;
    fraction[cascades] = 1.0f;
    if (cascades == 2)
        fraction[1] = state.shadowCascade2Split;
    else if (cascades == 4)
    {
        fraction[1] = state.shadowCascade4Split.x;
        fraction[2] = state.shadowCascade4Split.y;
        fraction[3] = state.shadowCascade4Split.z;
    }
    for (int32_t i = 1; i < cascades; ++i)
    {
        // No split setting exists for three cascades: even thirds.
        if (cascades == 3)
            fraction[i] = float(i) / 3.0f;
        // Fractions run from the near plane to the shadow distance: with near 1, distance 101 and
        // a fraction of 0.3, the split lies at 31.
        distance[i] = nearClip + (shadowDistance - nearClip) * fraction[i];
    }
    for (int32_t i = cascades + 1; i <= kMaxShadowCascades; ++i)
    {
        // Unused entries keep growing by one percent, so the distances stay in ascending order for
        // the shader: after 101 come 102.01 and about 103.03.
        distance[i] = distance[i - 1] * 1.01f;
        fraction[i] = fraction[i - 1] * 1.01f;
    }
    header->cascadeCount = cascades;

    header->shadowProjection = state.shadowProjection;
    if (state.shadowProjection == kShadowProjectionStableFit)
    {
        header->stableWorldToCamera = cullData.worldToCamera;
        header->stableProjection = cullData.projection;
    }
    header->shadowNearPlaneOffset = state.shadowNearPlaneOffset;
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
    {
        // Negative infinity in w marks a sphere that is not set. The job overwrites it for valid
        // stable-fit splits.
        header->splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -kShadowInfinity);
        if (i >= cascades)
            header->worldToShadow[i].SetZero();
    }
    header->tierCascades = state.useCascadedShadowMaps;
    header->buildHasShadows = state.buildHasShadows;
    header->buildHasSoftShadows = state.buildHasSoftShadows;
    header->qualityShadows = state.shadows;
    header->qualityShadowDistance = state.shadowDistance;
    header->noSoftShadows = state.noSoftShadows;
    header->screenSpaceSoftShadows = state.screenSpaceSoftShadows;
    header->shadowCompareAlways = state.shadowCompareAlways;
    header->doublesShadowBias = state.doublesShadowBias;
    header->depthFormat = state.prefer32BitShadowMaps ? kShadowDepthFormat24 : kShadowDepthFormat16;

    header->casterNodes = input.casterNodes;
    header->casterNodeCount = input.casterNodeCount;
    if (input.shadowedLight != nullptr && input.cullingParameters != nullptr)
    {
        // Fetched after the listeners have run, these nodes replace any passed in with the input.
        // The header keeps plain pointers to them and the caster records point at their bounds, so
        // the queue must outlive the header's use.
        const RenderNodeQueue& casters = GetShadowCasterNodes(*input.shadowedLight, *input.cullingParameters);
        header->casterNodes = casters.GetNodes();
        header->casterNodeCount = casters.GetNodeCount();
    }
    if (header->casterNodes == nullptr || header->casterNodeCount <= 0)
    {
        header->Release();
        return nullptr;
    }

    Vector2f screenSize(input.light->screenRects[0].width, input.light->screenRects[0].height);
    if (input.light->stereo)
    {
        // One map serves both eyes, so each axis takes the larger of the two rectangles.
        screenSize.x = std::max(screenSize.x, input.light->screenRects[1].width);
        screenSize.y = std::max(screenSize.y, input.light->screenRects[1].height);
    }
    const int32_t edge = CalculateShadowMapSize(cullData, light.type, screenSize, header->resolutionShift, header->customResolution, state);
    header->width = edge;
    header->height = edge;

    if (light.type == kLightPoint)
    {
        if (!state.renderToCubemap)
        {
            header->Release();
            return nullptr;
        }
        // A native depth cube is preferred. Otherwise depth goes into a colour format: devices
        // that encode it accept just ARGB32, the others take the first supported format in the
        // order below. With none, the light gets no map.
        int32_t format = -1;
        if (state.nativeCubeShadowMaps)
            format = kRTFormatShadowMap;
        else if (state.encodePointDepthInColor)
            format = state.supportsARGB32 ? int32_t(kRTFormatARGB32) : -1;
        else if (state.supportsRFloat)
            format = kRTFormatRFloat;
        else if (state.supportsRGFloat)
            format = 12;
        else if (state.supportsRHalf)
            format = 15;
        if (format < 0)
        {
            header->Release();
            return nullptr;
        }
        header->renderTextureFormat = format;
        header->cube = true;
    }
    else
    {
        // Two cascades sit side by side, so half the height keeps each tile square: an edge of
        // 2048 gives a 2048 by 1024 map with two 1024 tiles.
        if (cascades == 2)
            header->height = edge / 2;
        header->renderTextureFormat = state.nativeShadowMaps ? int32_t(kRTFormatShadowMap) : 1;
    }

    header->reversedDepth = state.reversedDepth;
    // Scheduling comes last because the job may start at once and reads the fields set above. From
    // here until the fence completes, the header belongs to the job.
    ScheduleLightingJobs(header->fence, &RunShadowMapMatricesJob, header, 1, nullptr);
    return header;
}

// Builds two linked lists from the nodes: casterParts holds one entry per material that has a
// shadow caster pass, and each record in casters names its range of parts, from firstPart up to
// but not including endPart. Nodes that yield no part get no record. The same pass gathers the
// receiver bounds that ComputeDirectionalSplit needs.
void BuildShadowCasterLists(ShadowMapJobHeader& header)
{
    const ShadowCullData& cull = header.cullData;
    const bool directional = header.lightType == kLightDirectional;
    MinMaxAABB fallback;
    bool hitReceivers = false;
    for (int32_t n = 0; n < header.casterNodeCount; ++n)
    {
        const RenderNode& node = header.casterNodes[n];
        const int32_t firstPart = int32_t(header.casterParts.size());
        for (int32_t j = 0; j < node.materialCount && node.materials != nullptr; ++j)
        {
            const SharedMaterialData* material = node.materials[j].sharedData;
            if (material == nullptr)
                continue;
            const ShaderObject* objectShader = material->shader != nullptr ? static_cast<const ShaderObject*>(material->shader) : nullptr;
            const int32_t subShader = CasterSubShader(cull, objectShader, material);
            const ShaderObject* shader = cull.replacementShader != nullptr ? static_cast<const ShaderObject*>(cull.replacementShader) : objectShader;
            const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            int32_t casterIndex = 0;
            if (subShader < 0 || runtime == nullptr || shader->GetShadowCasterPassToUse(subShader, casterIndex) == nullptr)
                continue;
            ShadowCasterPart part;
            int32_t slot = j;
            // Materials beyond the batch's submeshes draw the last one again: with first submesh
            // 5, a count of 2 and three materials, the indices are 5, 6 and 6.
            if (node.staticBatchSubMeshCount != 0 && slot >= int32_t(node.staticBatchSubMeshCount))
                slot = int32_t(node.staticBatchSubMeshCount) - 1;
            part.subMeshIndex = int32_t(node.staticBatchFirstSubMesh) + slot;
            part.subShaderIndex = subShader;
            part.shader = shader;
            part.material = material;
            header.casterParts.push_back(part);
        }
        const int32_t endPart = int32_t(header.casterParts.size());
        if (endPart == firstPart)
            continue;
        ShadowCasterRecord record;
        // Points into the node rather than copying, so the node array must stay in place while the
        // records are used.
        record.bounds = &node.worldBounds;
        record.nodeIndex = n;
        // Bit 0 alone suits a map with one split. CullShadowCastersPerCascade overwrites the mask
        // when it runs.
        record.cascadeMask = 1;
        record.firstPart = firstPart;
        record.endPart = endPart;
        header.casters.push_back(record);
        // Casters inside the receiver planes form the receiver bounds. The others go into the
        // fallback, which is dropped as soon as one caster hits.
        if (directional && IntersectAABBPlaneBounds(node.worldBounds, cull.receiverPlanes, 6))
        {
            Encapsulate(header.receiverBounds, node.worldBounds);
            hitReceivers = true;
        }
        else
            Encapsulate(fallback, node.worldBounds);
    }
    // Without a hit the receiver box would still be empty, and its centre could not place the
    // light's frame.
    if (!hitReceivers)
        header.receiverBounds = fallback;
}

// Fills the matrices for the light's type from the lists BuildShadowCasterLists made. Every
// cascade starts with the unused matrix, so a light without parts, an invalid split and a slot
// past the last split all end with a defined value.
void ComputeShadowMatrices(ShadowMapJobHeader& header)
{
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        header.worldToShadow[i] = UnusedCascadeMatrix(header.reversedDepth);
    if (header.casterParts.empty())
        return;

    if (header.lightType == kLightDirectional)
    {
        const int32_t n = header.cascadeCount;
        header.atlasColumns = n == 2 || n == 4 ? 2 : 1;
        header.atlasRows = n == 4 ? 2 : 1;
        // The atlas is divided evenly: a width of 2048 with two columns gives tiles 1024 wide.
        // ComputeDirectionalSplit derives its texel sizes from these values, so they are set
        // before the loop.
        header.splitWidth = header.width / header.atlasColumns;
        header.splitHeight = header.height / header.atlasRows;
        int32_t m = 0;
        for (int32_t row = 0; row < header.atlasRows; ++row)
            for (int32_t column = 0; column < header.atlasColumns; ++column, ++m)
            {
                ShadowSplitData& split = header.splits[m];
                ComputeDirectionalSplit(header, m, split);
                if (split.valid && header.shadowProjection == kShadowProjectionStableFit)
                    header.splitSpheres[m] = Vector4f(split.sphereCenter.x, split.sphereCenter.y, split.sphereCenter.z,
                                                      split.sphereRadius * split.sphereRadius);
                header.splitCount = m + 1;
            }
        // Culling compares casters with every cascade, so it waits until all splits are placed. A
        // single close-fit split skips it and keeps the mask of 1.
        if (n > 1 || header.shadowProjection == kShadowProjectionStableFit)
            CullShadowCastersPerCascade(header);
        m = 0;
        for (int32_t row = 0; row < header.atlasRows; ++row)
            for (int32_t column = 0; column < header.atlasColumns; ++column, ++m)
            {
                if (!header.splits[m].valid)
                    continue;
                Matrix4x4f atlas;
                atlas.SetIdentity();
                // Squeezes the split's 0..1 coordinates into its tile. In a 2 by 2 atlas, column 1
                // maps u to 0.5 u + 0.5, so the tile covers 0.5 to 1.
                atlas.Get(0, 0) = 1.0f / float(header.atlasColumns);
                atlas.Get(0, 3) = float(column) / float(header.atlasColumns);
                atlas.Get(1, 1) = 1.0f / float(header.atlasRows);
                atlas.Get(1, 3) = float(row) / float(header.atlasRows);
                MultiplyMatrices4x4(atlas, header.splits[m].worldToShadow, header.worldToShadow[m]);
            }
        return;
    }

    const float nearPlane = LocalShadowNear(header);
    if (header.lightType == kLightPoint)
    {
        Matrix4x4f translation;
        translation.SetTranslate(-header.lightPosition);
        for (int32_t face = 0; face < 6; ++face)
        {
            // The translation applies first and moves the light to the origin; the rotation then
            // turns the face's direction to the view's negative z.
            MultiplyMatrices4x4(LookAlong(kCubeFaceForward[face], kCubeFaceUp[face]), translation, header.cubeViews[face]);
            // Six square 90 degree views meet edge to edge and cover all directions around the
            // light.
            header.cubeProjections[face].SetPerspective(90.0f, 1.0f, nearPlane, header.range * 1.01f);
        }
        header.splits[0].valid = true;
        header.splitCount = 1;
        return;
    }

    // Spot (and any other positional light).
    Matrix4x4f flip;
    // The light's local space looks along positive z and a view looks along negative z, so z is
    // flipped after the world-to-local matrix.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(flip, header.light->worldToLocal, header.spotView);
    header.spotProjection.SetPerspective(header.light->spotAngle, 1.0f, nearPlane, header.range);
    if (header.reversedDepth)
        NegateDepthRow(header.spotProjection);
    ShadowSplitData& split = header.splits[0];
    split.valid = true;
    split.worldToView = header.spotView;
    split.projection = header.spotProjection;
    MultiplyMatrices4x4(header.spotProjection, header.spotView, split.viewProjection);
    MultiplyMatrices4x4(ShadowBiasMatrix(), split.viewProjection, split.worldToShadow);
    header.worldToShadow[0] = split.worldToShadow;
    header.splitCount = 1;
}

// Runs on a job thread or wherever it is called, and writes only to the header. It first copies
// the light's values, since both steps below read them from the header, and normalizes the
// direction, on which the sphere tests depend.
void ShadowMapMatricesJob(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.light;
    header.lightType = light.type;
    header.range = light.GetEffectiveRange();
    header.shadowType = light.shadowType;
    header.shadowBias = light.shadowBias;
    header.shadowNormalBias = light.shadowNormalBias;
    header.shadowNearPlane = light.shadowNearPlane;
    header.lightPosition = light.GetPosition();
    header.lightDirection = Normalize(light.GetForward());
    // The lists come first: the matrices need the receiver bounds and stop early when there are no
    // parts.
    BuildShadowCasterLists(header);
    ComputeShadowMatrices(header);
}

// Publishes the cascade values as device built-ins and sets the single-cascade keyword in the
// context. All four slots are read whatever cascadeCount is, so unused ones must hold defined
// values. Matrix 0 is not written here.
void SetupShadowCascadeValues(const Matrix4x4f worldToShadow[4], const float splitDistances[5], const Vector4f splitSpheres[4],
                              int32_t cascadeCount, ShaderPassContext& context)
{
    // Built-in values of the device: every shader reads the same cascades.
    static const char* const kWorldToShadow[4] = {"tolva_WorldToShadow0", "tolva_WorldToShadow1", "tolva_WorldToShadow2",
                                                 "tolva_WorldToShadow3"};
    static const char* const kSpheres[4] = {"tolva_ShadowSplitSpheres0", "tolva_ShadowSplitSpheres1", "tolva_ShadowSplitSpheres2",
                                           "tolva_ShadowSplitSpheres3"};
    for (int i = 1; i < 4; ++i)
        SetBuiltinMatrix(FindBuiltinMatrixIndex(kWorldToShadow[i]), worldToShadow[i]);
    const float* d = splitDistances;
    // Lane i of the two vectors holds cascade i's start and end: distances 1, 10, 30, 60, 100 give
    // near (1, 10, 30, 60) and far (10, 30, 60, 100).
    SetBuiltinVector(FindBuiltinVectorIndex("_LightSplitsNear"), Vector4f(d[0], d[1], d[2], d[3]));
    SetBuiltinVector(FindBuiltinVectorIndex("_LightSplitsFar"), Vector4f(d[1], d[2], d[3], d[4]));
    Vector4f radii;
    for (int i = 0; i < 4; ++i)
    {
        SetBuiltinVector(FindBuiltinVectorIndex(kSpheres[i]), splitSpheres[i]);
        radii[i] = splitSpheres[i].w;
    }
    SetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowSplitSqRadii"), radii);
    float lengths[4];
    for (int i = 0; i < 4; ++i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        // Measures how far shadow coordinates move per world unit along x. The small term prevents
        // a division by zero below, as an unused cascade's matrix has a zero column.
        lengths[i] = Magnitude(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0))) + 1e-6f;
    }
    // Each lane compares a cascade with the first: lengths of 0.05 and 0.0125 give a scale of
    // about 4 for the second.
    SetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowCascadeScales"),
                     Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    const int32_t single = ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SINGLE_CASCADE");
    // The keyword is cleared as well as set, or a single-cascade light would leave it on for the
    // next light in this context.
    if (cascadeCount < 2)
        context.keywords.Enable(single);
    else
        context.keywords.Disable(single);
}

void SetupShadowCascadeParams(const ShadowMapJobHeader& header, ShaderPassContext& context)
{
    SetupShadowCascadeValues(header.worldToShadow, header.splitDistances, header.splitSpheres, header.cascadeCount, context);
}

// Packs the fade into z and w so that distance * z + w rises from 0 to 1 over the last fifth of
// the shadow distance. With both distances at 100, z is 0.05 and w is -4, giving 0 at 80, 0.5 at
// 90 and 1 at 100. x holds one minus the strength.
Vector4f CalculateLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeDistance)
{
    if (fadeDistance > 0.0f)
    {
        const float fadeLength = 0.2f * shadowDistance;
        return Vector4f(1.0f - strength, cameraFar / shadowDistance, 1.0f / fadeLength, -(fadeDistance - fadeLength) / fadeLength);
    }
    // Without a fade distance, z = 0 and w = 1 make the fade term 1 at every finite distance.
    return Vector4f(1.0f - strength, kShadowInfinity, 0.0f, 1.0f);
}

// Returns the fade centre, with w telling a sphere fade (1) from the plain one (0), and also
// writes the two distances that CalculateLightShadowData takes. With a sphere the fade ends at its
// radius, otherwise at the shadow distance.
Vector4f GetShadowFadeCenterAndType(const ShadowCullData& cullData, float& shadowDistance, float& fadeDistance)
{
    shadowDistance = cullData.shadowDistance;
    fadeDistance = cullData.useFadeSphere ? cullData.fadeRadius : cullData.shadowDistance;
    const Vector3f& c = cullData.fadeCenter;
    return Vector4f(c.x, c.y, c.z, cullData.useFadeSphere ? 1.0f : 0.0f);
}
