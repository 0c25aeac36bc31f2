/*
 * Turns the registry's lights into the ordered list one camera renders with. CullLights collects
 * the lights that pass the masks, lets callbacks add records, then tests spots and points against
 * the culling planes in parallel ranges and joins the results in range order. Survivors become
 * records with bounds, rectangles and shadow flags, appended group by group so that the group
 * counts also give start offsets. Light pointers are borrowed until Append takes a reference,
 * which Clear gives back.
 */
#include "lighting/lights/CulledLights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/math/FrustumGeometry.h"
#include "core/math/Intersection.h"
#include "core/math/MinMaxAABB.h"
#include "core/memory/MemoryManager.h"
#include "lighting/jobs/LightingJobs.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/shadows/ShadowedLights.h"
#include "objects/base/ContextLog.h"
#include "objects/base/Object.h"

namespace
{
constexpr char kUnsupportedCulledLightTypeMessage[] = "Unsupported light type";
// Sizes the per-range arrays of LightVisibilityJob, so the number of ranges asked for must not
// exceed it.
constexpr int32_t kMaxLightVisibilityJobs = 16;

// A spot or point light with its culling sphere. The pointer holds no reference.
struct LocalLight
{
    SharedLightData* light;
    Sphere sphere;
};

// A light whose sphere reaches into the culling planes. The index is into the merged array of
// spots and points; bit 0 or 1 of the mask says that the rectangle of that eye is valid.
struct VisibleLocalLight
{
    int32_t index;
    uint32_t rectMask;
    Rectf rects[2];
};

// A light to be listed as off-screen, with the strength it keeps: above 0 and at most 1.
struct NearLocalLight
{
    int32_t index;
    float fade;
};

// Shared state of one visibility pass. Each range writes only its own pair of vectors, so the jobs
// need no lock; the joined vectors are filled by the completion. It lives on the stack of
// CullLights, which therefore waits for the jobs.
struct LightVisibilityJob
{
    const LightCullingInput* input = nullptr;
    const LocalLight* lights = nullptr;
    int32_t rangeCount = 0;
    ParallelJobRange ranges[kMaxLightVisibilityJobs];
    std::vector<VisibleLocalLight> rangeVisible[kMaxLightVisibilityJobs];
    std::vector<NearLocalLight> rangeNear[kMaxLightVisibilityJobs];
    std::vector<VisibleLocalLight> visible;
    std::vector<NearLocalLight> nearLights;
};

// The cube of a point light (six quads) or the pyramid of a spot light (its far square and
// four triangles).
uint8_t BuildLightVolume(const SharedLightData& light, Vector3f* points, uint8_t* counts)
{
    // The faces are written one after another with their own copies of shared corners, and counts
    // tells where each ends. A point light fills 6 × 4 = 24 points, the size of the caller's
    // array; a spot light needs 4 + 4 × 3 = 16.
    if (light.type == kLightPoint)
    {
        AABB cube(light.GetPosition(), Vector3f(light.range, light.range, light.range));
        Vector3f c[8];
        GetAABBCorners(cube, c);
        // Corner k has +extent on the axes of its bits.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Neighbours in each quad differ in one bit, so the corners run round the face and never
        // cross it.
        for (int f = 0; f < 6; ++f)
        {
            counts[f] = 4;
            for (int v = 0; v < 4; ++v)
                points[f * 4 + v] = c[faces[f][v]];
        }
        return 6;
    }
    Vector3f p[5];
    GetSpotLightPyramid(light.localToWorld, light.range, light.spotCotangent, p);
    int n = 0;
    counts[0] = 4;
    for (int v = 1; v <= 4; ++v)
        points[n++] = p[v];
    // p[0] is the apex. The modulo closes the ring: for f = 3 the triangle is p[0], p[4], p[1].
    for (int f = 0; f < 4; ++f)
    {
        counts[f + 1] = 3;
        points[n++] = p[0];
        points[n++] = p[1 + f];
        points[n++] = p[1 + (f + 1) % 4];
    }
    return 5;
}

// Projects the light's volume for each eye and returns a mask of the eyes that got a rectangle.
// Mono input uses eye 0 only and leaves the second rectangle untouched.
uint32_t ComputeScreenRects(const LightCullingInput& input, const SharedLightData& light, Rectf rects[2])
{
    Vector3f points[24];
    uint8_t counts[6];
    const uint8_t faces = BuildLightVolume(light, points, counts);
    Plane clip(input.viewDirection, -Dot(input.viewDirection, input.cameraPosition + input.viewDirection * input.nearDistance));
    // Lowering the distance pushes the plane slightly forward along the view direction, by an
    // amount that grows with the light's range and the plane's distance. With the camera at the
    // origin, near distance 0.3 and range 10, the distance goes from -0.3 to -0.30103.
    clip.distance -= 1e-4f * (light.range + std::fabs(clip.distance));
    uint32_t mask = 0;
    const int eyes = input.stereo ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        MinMaxAABB bounds;
        CalculateProjectedBounds(points, counts, faces, clip, input.viewProjection[eye], bounds);
        rects[eye] = Rectf();
        // Bounds without area in x or y leave the eye's bit clear and its rectangle at the
        // default.
        if (bounds.min.x < bounds.max.x && bounds.min.y < bounds.max.y)
        {
            // Maps -1..1 to 0..1: bounds from -0.5 to 0.5 give a start of 0.25 and a size of 0.5.
            rects[eye] = Rectf((bounds.min.x + 1.0f) * 0.5f, (bounds.min.y + 1.0f) * 0.5f, (bounds.max.x - bounds.min.x) * 0.5f,
                               (bounds.max.y - bounds.min.y) * 0.5f);
            mask |= 1u << eye;
        }
    }
    return mask;
}

// Sorts the lights of one range into visible, near or dropped. It reads shared input and writes
// only the vectors of its own range.
void RunLightVisibilityRange(void* userData, unsigned range)
{
    LightVisibilityJob& job = *static_cast<LightVisibilityJob*>(userData);
    const LightCullingInput& input = *job.input;
    const int32_t first = int32_t(job.ranges[range].begin);
    for (int32_t i = first; i < first + int32_t(job.ranges[range].count); ++i)
    {
        const LocalLight& local = job.lights[i];
        const float radius = local.sphere.radius;
        const float d = DistanceToNearestPlaneBehind(local.sphere.center, input.cullingPlanes, input.cullingPlaneCount);
        // Closer than one radius the sphere still reaches the planes' inside. A light up to two
        // radii away is kept as near, fading in a straight line: with radius 10, distance 10 gives
        // 1, 15 gives 0.5, and 20 or more is dropped.
        if (d < radius)
        {
            VisibleLocalLight visible{i, 0, {}};
            visible.rectMask = ComputeScreenRects(input, *local.light, visible.rects);
            job.rangeVisible[range].push_back(visible);
        }
        else if (d < 2.0f * radius)
        {
            job.rangeNear[range].push_back({i, 1.0f - (d - radius) / radius});
        }
    }
}

// Runs after all ranges. Joining in range order keeps the lights in index order however the jobs
// were scheduled, so the list is the same from run to run.
void JoinLightVisibilityRanges(void* userData)
{
    LightVisibilityJob& job = *static_cast<LightVisibilityJob*>(userData);
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        job.visible.insert(job.visible.end(), job.rangeVisible[r].begin(), job.rangeVisible[r].end());
        job.nearLights.insert(job.nearLights.end(), job.rangeNear[r].begin(), job.rangeNear[r].end());
    }
}

// Fills the fields that directional and local lights share; the callers add position, bounds and
// visibility. No reference is taken here.
CulledLight MakeCulledLight(SharedLightData& light)
{
    CulledLight culled;
    culled.light = &light;
    culled.bakingOutput = light.bakingOutput;
    culled.index = -1;
    culled.bakeMode = GetLightBakeMode(light);
    culled.cullingMask = light.cullingMask;
    culled.hasCookie = light.hasCookie;
    culled.cookieParameters = light.cookieParameters;
    culled.renderMode = light.renderMode;
    culled.type = light.type;
    culled.luminance = light.GetLuminance();
    return culled;
}

// Both values must match: a light with this bake type but another mixed mode does not raise the
// list's shadow-mask flags.
bool IsShadowMaskMixed(const SharedLightData& light)
{
    int32_t bakeType, mixedMode;
    GetLightBakingOutput(light, bakeType, mixedMode);
    return bakeType == 1 && mixedMode == 2;
}

// Builds the full record of a spot or point light. The rectangles must be an array of two, as both
// are copied whether or not the view is stereo.
CulledLight MakeLocalCulledLight(const LightCullingInput& input, const LightCullingJobData& jobData, const LocalLight& local,
                                 bool onScreen, float fade, const Rectf* rects)
{
    SharedLightData& light = *local.light;
    CulledLight culled = MakeCulledLight(light);
    culled.onScreen = onScreen;
    culled.offScreen = !onScreen;
    culled.fade = fade;
    culled.stereo = input.stereo;
    culled.screenRects[0] = rects[0];
    culled.screenRects[1] = rects[1];
    culled.boundingSphere = local.sphere;
    culled.position = light.GetPosition();
    culled.range = light.range;

    const Vector3f c = local.sphere.center;
    const float r = local.sphere.radius;
    const float z = jobData.cameraPlane.GetDistanceToPoint(c);
    // The nearest depth the light can reach along the view direction, compared with the far and
    // shadow distances below.
    float t;
    if (light.type == kLightPoint)
    {
        t = z - r;
        culled.bounds = AABB(c, Vector3f(r, r, r));
        // The crossing tests widen the sphere by 1.27. With z = 12 and r = 10 the near test uses
        // 12 - 12.7 = -0.7 and reports a crossing, although the sphere itself starts at depth 2.
        culled.nearPlaneCrossing = input.nearDistance * 1.001f >= z - 1.27f * r;
        culled.farPlaneCrossing = input.farDistance * 0.999f <= z + 1.27f * r;
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramid(light.localToWorld, light.range, light.spotCotangent, p);
        float m = std::numeric_limits<float>::infinity();
        float M = -std::numeric_limits<float>::infinity();
        MinMaxAABB box;
        for (const Vector3f& point : p)
        {
            const float depth = jobData.cameraPlane.GetDistanceToPoint(point);
            m = std::min(m, depth);
            M = std::max(M, depth);
            box.Encapsulate(point);
        }
        culled.nearPlaneCrossing = input.nearDistance * 1.001f >= m;
        culled.farPlaneCrossing = input.farDistance * 0.999f <= M;
        // Pyramid and sphere each give a lower limit for the depth, so the larger one is the
        // tighter. With m = 4 and z - r = 6, t is 6.
        t = std::max(m, z - r);
        // This has to precede the shadow test, which reads onScreen: a spot wholly beyond the far
        // distance then cannot count as casting visible shadows.
        if (t > input.farDistance)
        {
            culled.onScreen = false;
            culled.screenRects[0] = culled.screenRects[1] = Rectf();
        }
        culled.bounds = AABB(box.GetCenter(), box.GetExtent());
    }

    // Whether shadows of the light would be seen; its own shadow settings are asked by the
    // shadow code.
    culled.mayCastVisibleShadows = culled.onScreen && t < input.shadowDistance && jobData.shadowsPossible;
    // Only narrows a positive answer. The cheap sphere-against-sphere test comes first, comparing
    // squares to avoid a root, and the box test runs only if it passes.
    if (culled.mayCastVisibleShadows && input.hasReceiverSphere)
    {
        const float reach = input.receiverSphere.radius + r;
        const bool overlaps = SqrMagnitude(c - input.receiverSphere.center) <= reach * reach;
        culled.mayCastVisibleShadows = overlaps && LightShadowCasterTest(input, jobData.cameraPlane, culled.bounds);
    }
    return culled;
}
} // namespace

void CulledLightList::Clear()
{
    // The caster jobs finish before anything they read goes.
    ReleaseShadowedLights(shadowedLights);
    // Gives back the reference each Append took; the records must still exist at this point, so
    // they are cleared afterwards.
    for (CulledLight& light : m_Lights)
        light.light->Release();
    m_Lights.clear();
    activeLightRecords.clear();
    for (int32_t& count : m_Counts)
        count = 0;
    hasMainLight = directionalHasShadows = directionalShadowMask = localShadowMask = reserved = false;
}

// Adds at the end whatever the group, so callers must append in the order of the enum or
// GetGroupStart will point at the wrong records.
void CulledLightList::Append(const CulledLight& light, CulledLightGroup group)
{
    light.light->AddRef();
    // The render loops' records describe the list as it was, so they are dropped and must be made
    // again.
    activeLightRecords.clear();
    m_Lights.push_back(light);
    ++m_Counts[group];
}

// Sums the counts of the earlier groups: with 1 directional light, 2 on-screen spots and 3
// on-screen points, the off-screen spots start at 6.
int32_t CulledLightList::GetGroupStart(CulledLightGroup group) const
{
    int32_t start = 0;
    for (int32_t g = 0; g < group; ++g)
        start += m_Counts[g];
    return start;
}

bool LightShadowCasterTest(const LightCullingInput& input, const Plane& cameraPlane, const AABB& lightBounds)
{
    if (!input.hasReceiverSphere)
        return IntersectAABBPlaneBounds(lightBounds, &cameraPlane, 1);
    // A centre inside the sphere settles the question without the box test. The squared radius
    // comes ready-made in the input, so the caller must keep it in step with the sphere.
    if (SqrMagnitude(lightBounds.center - input.receiverSphere.center) < input.receiverRadiusSquared)
        return true;
    return IntersectSphereAABB(lightBounds, input.receiverSphere);
}

void CullLights(const LightCullingInput& input, CulledLightList& out, JobWaitHandle dependency)
{
    out.Clear();

    // 1. Collect.
    std::vector<SharedLightData*> directional;
    std::vector<LocalLight> spots, points;
    LightRegistry& registry = LightRegistry::Get();
    for (const LightRegistry::Entry& entry : registry.GetEntries())
    {
        if ((entry.sceneMask & input.sceneMask) == 0)
            continue;
        // A refresh may replace the entry's record (copy on write), so it is read after.
        registry.ApplyPendingTransformChange(*entry.light);
        SharedLightData& light = *entry.light;
        if (!IsLightVisible(light, input.lightMask))
            continue;
        switch (light.type)
        {
            case kLightDirectional:
                directional.push_back(&light);
                break;
            case kLightSpot:
            case kLightPoint:
            {
                // A spot's sphere is also centred on the light's position, with the range scaled
                // by the light's own bounds factor.
                const float radius = light.type == kLightSpot ? light.range * light.spotBoundsFactor : light.range;
                (light.type == kLightSpot ? spots : points).push_back({&light, Sphere(light.GetPosition(), radius)});
                break;
            }
            default:
                LogErrorWithContext(dynamic_instanceID_cast<Object>(light.ownerInstanceID), kUnsupportedCulledLightTypeMessage);
                break;
        }
    }
    // Spots first, then points, so one visibility pass serves both.
    std::vector<LocalLight> local;
    local.reserve(spots.size() + points.size());
    local.insert(local.end(), spots.begin(), spots.end());
    local.insert(local.end(), points.begin(), points.end());
    // From here on an index below spotCount means a spot; with 3 spots, index 3 is the first point
    // light.
    const int32_t spotCount = int32_t(spots.size());

    // 2. Job data.
    LightCullingJobData jobData;
    jobData.cameraPlane = Plane(input.viewDirection, -Dot(input.viewDirection, input.cameraPosition));
    jobData.farDistance = input.farDistance;
    jobData.shadowsPossible = input.shadowDistance > input.nearDistance;
    jobData.lightMask = input.lightMask;

    // 3. Hooks.
    ExtraCulledLights extra;
    dynamic_array<CulledLight>& hookLights = extra.records;
    int32_t hookSpots = 0, hookPoints = 0;
    const auto& extension = GlobalCallbacks::Get().lightCullingExtension;
    // Spots are asked for before points, so the shared array holds all hook spots first and
    // hookSpots is also where the hook points begin.
    extension.Invoke(jobData, input, extra, kLightSpot, hookSpots);
    extension.Invoke(jobData, input, extra, kLightPoint, hookPoints);

    // 4. Visibility jobs.
    LightVisibilityJob job;
    job.input = &input;
    job.lights = local.data();
    const int32_t localCount = int32_t(local.size());
    if (localCount > 0)
    {
        // Never asks for more ranges than there are lights: 5 lights ask for 5, 40 ask for 16.
        job.rangeCount = SplitIntoJobRanges(job.ranges, size_t(localCount), std::min(localCount, kMaxLightVisibilityJobs));
        JobWaitHandle fence;
        ScheduleLightingJobs(fence, &RunLightVisibilityRange, &job, job.rangeCount, &JoinLightVisibilityRanges, dependency);
        // The jobs use local variables of this function, and the steps below read their joined
        // results.
        WaitForJobCompletion(fence);
    }

    // 5. Directional lights, the main one first.
    const int32_t main = FindBrightestLight(directional.data(), int32_t(directional.size()));
    // Moves the main light to the front and keeps the others in order: with main = 2, A B C D
    // becomes C A B D. Index 0 is already in place, and a negative index means there is no main
    // light.
    if (main > 0)
        std::rotate(directional.begin(), directional.begin() + main, directional.begin() + main + 1);
    for (SharedLightData* light : directional)
    {
        CulledLight culled = MakeCulledLight(*light);
        culled.screenRects[0] = culled.screenRects[1] = Rectf(0, 0, 1, 1);
        culled.stereo = input.stereo;
        const float inf = std::numeric_limits<float>::infinity();
        // A directional light reaches everywhere, so its bounds are infinite and its rectangle
        // covers the whole viewport.
        culled.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
        culled.onScreen = true;
        culled.mayCastVisibleShadows = true;
        culled.fade = 1.0f;
        culled.offScreen = false;
        GetTextureParameters(light->hasCookie ? light->cookie : nullptr, culled.cookieParameters);
        out.Append(culled, kCulledDirectional);
        out.directionalHasShadows |= light->shadowType != kLightShadowsNone;
        out.directionalShadowMask |= IsShadowMaskMixed(*light);
    }
    out.hasMainLight = main >= 0;

    // 6. On-screen local lights; visible lights without a rectangle join the near list after
    // the lights the planes found near.
    std::vector<NearLocalLight> nearLights(job.nearLights.begin(), job.nearLights.end());
    const Rectf noRects[2];
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        const bool spotPass = pass == 0;
        for (const VisibleLocalLight& visible : job.visible)
        {
            // Each pass takes one type, so that the on-screen spots, hook records included, are
            // complete before the first point is appended.
            if ((visible.index < spotCount) != spotPass)
                continue;
            if (visible.rectMask == 0)
            {
                nearLights.push_back({visible.index, 1.0f});
                continue;
            }
            const LocalLight& light = local[size_t(visible.index)];
            out.Append(MakeLocalCulledLight(input, jobData, light, true, 1.0f, visible.rects),
                       spotPass ? kCulledOnScreenSpot : kCulledOnScreenPoint);
            out.localShadowMask |= IsShadowMaskMixed(*light.light);
        }
        const int32_t first = spotPass ? 0 : hookSpots;
        const int32_t count = spotPass ? hookSpots : hookPoints;
        // With 2 hook spots and 3 hook points the passes take records 0-1 and 2-4. The size check
        // stops the loop if a callback counted more than it appended.
        for (int32_t i = first; i < first + count && i < int32_t(hookLights.size()); ++i)
            out.Append(hookLights[size_t(i)], spotPass ? kCulledOnScreenSpot : kCulledOnScreenPoint);
    }

    // 7. Off-screen lights: the near list, spots first.
    std::stable_partition(nearLights.begin(), nearLights.end(), [spotCount](const NearLocalLight& n) { return n.index < spotCount; });
    for (const NearLocalLight& nearLight : nearLights)
    {
        const LocalLight& light = local[size_t(nearLight.index)];
        const bool spot = nearLight.index < spotCount;
        out.Append(MakeLocalCulledLight(input, jobData, light, false, nearLight.fade, noRects),
                   spot ? kCulledOffScreenSpot : kCulledOffScreenPoint);
        out.localShadowMask |= IsShadowMaskMixed(*light.light);
    }
}
