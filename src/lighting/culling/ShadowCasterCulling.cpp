/*
 * Turns one light and the camera into a volume of planes, then filters scene node indices against
 * it in jobs. The setup function fills a light's record, and the scheduler reads that record, so
 * setup comes first. Each non-empty source list gets a heap-allocated job record whose ranges
 * filter separate slices of one index array. A combine step closes the gaps and frees the record,
 * and a last job joins the list bounds before the light's fence completes. The occlusion function
 * at the end is independent of this path and blocks until its own jobs are done.
 */
#include "lighting/culling/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>

#include "camera/culling/CullResults.h"
#include "camera/culling/RendererCulling.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/math/FrustumGeometry.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/BaseRenderer.h"
#include "lighting/culling/OcclusionQueries.h"
#include "lighting/jobs/LightingJobs.h"
#include "lighting/lights/SharedLightData.h"

namespace
{
constexpr int32_t kShadowsOnlyMode = 3;
constexpr int32_t kOcclusionJobs = 6;
constexpr int32_t kOcclusionMinimumWorkers = 3;

// Applies the shadow distances of the context, which are separate from the layer distances that
// CullNodesByLayerDistance takes from the scene parameters. The spherical mode measures to the box
// centre alone, so the size of the box does not matter there.
bool CasterPassesLayerDistance(const ShadowCasterCullContext& context, const SceneNode& node, const AABB& bounds)
{
    const float s = context.layerShadowCullDistances[uint32_t(node.layer) & 31u];
    if (s == 0.0f)
        return true;
    if (context.sphericalDistances)
        return SqrMagnitude(bounds.center - context.cameraPosition) <= s * s;
    // Reuses the far plane's direction with a new distance. With normal (0,0,-1), a distance of 50
    // and an offset of 10 the plane is -z + 60, which is positive up to z = 60.
    const Plane plane(context.cullingPlane.normal, s + context.nearPlaneOffset);
    return IntersectAABBPlaneBounds(bounds, &plane, 1);
}

// The plane in the local space of the matrix: n·(M p) + d = (Mᵀ n)·p + (n·t + d).
Plane CasterPlaneToLocal(const Plane& plane, const Matrix4x4f& m)
{
    const Vector3f n = plane.normal;
    // Dotting with the matrix axes is the transpose product of the formula above. With a scale of
    // 2, a translation of 10 along x and the plane x - 4 = 0, the local plane is 2x + 6 = 0; local
    // x = -3 maps to world x = 4, on the original plane.
    const Vector3f local(Dot(n, m.GetAxisX()), Dot(n, m.GetAxisY()), Dot(n, m.GetAxisZ()));
    return Plane(local, Dot(n, m.GetPosition()) + plane.distance);
}

// Clip-space corners of a camera's frustum: 0-3 near (x, y: --, +-, ++, -+), 4-7 far.
// The corner pair each two adjacent planes share.
struct PlaneEdge
{
    int32_t a;
    int32_t b;
    int32_t corner0;
    int32_t corner1;
};

// The values are both indices into the camera plane arrays and bit positions in planeMask, so they
// must keep the left, right, bottom, top, near, far order.
enum : int32_t
{
    kCasterPlaneLeft = 0,
    kCasterPlaneRight = 1,
    kCasterPlaneBottom = 2,
    kCasterPlaneTop = 3,
    kCasterPlaneNear = 4,
    kCasterPlaneFar = 5,
};

// Side planes in ring order.
constexpr int32_t kSideRing[4] = {kCasterPlaneLeft, kCasterPlaneBottom, kCasterPlaneRight, kCasterPlaneTop};

// The corners two planes share (near/far plane corners first).
void SharedCorners(int32_t a, int32_t b, int32_t& c0, int32_t& c1)
{
    // Corner k: x = +1 for 1, 2; y = +1 for 2, 3 (then +4 for far).
    auto onPlane = [](int32_t plane, int32_t corner) {
        // Corner 6, for example, is far with k = 2, so x and y are both positive and it lies on
        // the right, top and far planes.
        const bool far = corner >= 4;
        const int32_t k = corner & 3;
        const bool xPositive = k == 1 || k == 2;
        const bool yPositive = k == 2 || k == 3;
        switch (plane)
        {
            case kCasterPlaneLeft: return !xPositive;
            case kCasterPlaneRight: return xPositive;
            case kCasterPlaneBottom: return !yPositive;
            case kCasterPlaneTop: return yPositive;
            case kCasterPlaneNear: return !far;
            default: return far;
        }
    };
    // Both stay -1 for opposite planes, which share no corner, and the caller indexes with the
    // result, so pass adjacent planes only. Left and bottom give corners 0 and 4; near and right
    // give 1 and 2.
    c0 = c1 = -1;
    for (int32_t corner = 0; corner < 8; ++corner)
        if (onPlane(a, corner) && onPlane(b, corner))
            (c0 < 0 ? c0 : c1) = corner;
}

// Builds the plane that holds a frustum edge and the light: its direction for a directional light,
// its position otherwise. Returns false, leaving out untouched, when the two do not span a plane.
bool CalculateEdgeCullingPlane(const Vector3f corners[8], int32_t a, int32_t b, const Plane cameraPlanes[6], bool directional,
                               const Vector3f& lightVector, Plane& out)
{
    int32_t c0, c1;
    SharedCorners(a, b, c0, c1);
    const Vector3f start = corners[c0];
    const Vector3f edge = corners[c1] - start;
    Vector3f normal;
    if (directional)
    {
        const float length = Magnitude(edge);
        // A collapsed edge has no direction, and the division below would blow up.
        if (length < 1e-5f)
            return false;
        // The edge is made unit length so that the threshold measures the angle to the light
        // direction, not the size of the frustum. An edge nearly parallel to the light gives a
        // cross product near zero.
        normal = Cross(edge / length, lightVector);
        if (Magnitude(normal) < 0.001f)
            return false;
    }
    else
    {
        // This vanishes when the light lies on the line through the edge.
        normal = Cross(edge, lightVector - start);
        if (Magnitude(normal) < 1e-5f)
            return false;
    }
    normal = Normalize(normal);
    // The cross product's sign depends on corner order. The camera normals point into the frustum,
    // so agreeing with their sum puts the view on the positive side.
    if (Dot(normal, cameraPlanes[a].normal + cameraPlanes[b].normal) < 0.0f)
        normal = -normal;
    // Solves n·start + d = 0: a normal of (0,1,0) through a corner at y = 3 gives a distance of
    // -3.
    out = Plane(normal, -Dot(normal, start));
    return true;
}

// State shared by the range jobs of one source list. A range writes only its own entries of kept
// and rangeBounds and its own slice of the caster array, so the ranges need no locking.
struct CasterRangeJob
{
    // Points at the caller's parameters, which must therefore stay alive and unchanged until the
    // light's fence is done.
    const SceneCullingParameters* parameters = nullptr;
    // A copy of those parameters whose culling planes are replaced by the light's.
    SceneCullingParameters lightParameters;
    ShadowCasterCullingLight* light = nullptr;
    int32_t list = 0;
    ParallelJobRange ranges[kMaxParallelJobs];
    int32_t rangeCount = 0;
    int32_t kept[kMaxParallelJobs] = {};
    MinMaxAABB rangeBounds[kMaxParallelJobs];
};

// Filters one range in place: the slice starts as the list of its own node indices, and each pass
// compacts the survivors to its front.
void RunCasterRange(void* userData, unsigned index)
{
    CasterRangeJob& job = *static_cast<CasterRangeJob*>(userData);
    ShadowCasterCullingLight& light = *job.light;
    const CullingSource& source = job.parameters->sources[job.list];
    const ParallelJobRange& range = job.ranges[index];
    int32_t* out = light.casters[job.list].data() + range.begin;
    int32_t count = 0;
    // The indices count from the start of the source list, not of the range, so a range beginning
    // at 4096 writes 4096, 4097 and so on from slot 4096.
    for (size_t i = range.begin; i < range.begin + range.count; ++i)
        out[count++] = int32_t(i);
    count = CullBoundsByPlanes(job.lightParameters, source.bounds, out, count);
    // The final false keeps shadows-only nodes, which the camera does not draw but which still
    // cast.
    count = CullNodesByFiltersAndDistance(*job.parameters, source.nodes, source.bounds, out, count, false);
    switch (light.lightType)
    {
        case kLightDirectional:
            count = CullShadowCastersDirectional(light.context, source.nodes, source.bounds, out, count);
            break;
        case kLightSpot:
            count = CullShadowCastersSpot(light.context, source.nodes, source.bounds, out, count);
            break;
        default:
            count = CullShadowCastersPoint(light.context, source.nodes, source.bounds, out, count);
            break;
    }
    job.kept[index] = count;
    if (light.wantBounds)
        job.rangeBounds[index] = ComputeBoundsOfNodes(source.bounds, out, count);
}

// Closes the gaps between the ranges and merges their bounds into the list's.
void CombineCasterRanges(void* userData)
{
    CasterRangeJob* job = static_cast<CasterRangeJob*>(userData);
    ShadowCasterCullingLight& light = *job->light;
    int32_t* casters = light.casters[job->list].data();
    int32_t total = 0;
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        // Works in place because the ranges ascend and keep no more than they hold, so the target
        // never lies past the source. With ranges at 0 and 4096 keeping 3 and 2, the second pair
        // moves to slots 3 and 4 and the total is 5.
        std::copy(casters + job->ranges[r].begin, casters + job->ranges[r].begin + job->kept[r], casters + total);
        total += job->kept[r];
    }
    // The array keeps its full length; only this many leading entries are valid casters.
    light.casterCounts[job->list] = total;
    if (light.wantBounds)
        MergeBounds(job->rangeBounds, job->rangeCount, light.listBounds[job->list]);
    // This step runs after the list's last range and is the final user of the record, so it owns
    // the release.
    TOLVA_DELETE(job, kMemTempJobAlloc);
}

// Lists that were skipped still hold empty boxes with infinite limits, which leave the minimum and
// maximum unchanged.
void MergeListBounds(void* userData)
{
    ShadowCasterCullingLight& light = *static_cast<ShadowCasterCullingLight*>(userData);
    if (light.wantBounds)
        MergeBounds(light.listBounds, kShadowCasterSourceLists, light.casterBounds);
}

// Gives the merge the signature of an indexed job; it is scheduled with a count of 1, so the index
// carries nothing.
void RunMergeListBounds(void* userData, unsigned)
{
    MergeListBounds(userData);
}

// Lives on the stack of the scheduling function, which waits for the jobs before returning. Each
// job sets only its own failed entry.
struct OcclusionJobBlock
{
    OcclusionQueries* occlusion = nullptr;
    void* queries[kOcclusionJobs] = {};
    bool failed[kOcclusionJobs] = {};
    int32_t count = 0;
};

void RunOcclusionJob(void* userData, unsigned index)
{
    OcclusionJobBlock& block = *static_cast<OcclusionJobBlock*>(userData);
    // The null check comes first, so a query that could not be created counts as a failure without
    // reaching the occlusion system.
    block.failed[index] = block.queries[index] == nullptr ||
                          !block.occlusion->RunVisibilityJob(block.queries[index], int32_t(index), block.count);
}
} // namespace

bool ShadowCasterBaseTest(const ShadowCasterCullContext& context, const SceneNode& node, const AABB& bounds)
{
    if (GetNodeShadowCastingMode(node) == 0)
        return false;
    // An index of 0xFFFF is taken as having no lightmap. Nodes without a renderer cannot be
    // checked and go on to the next test.
    if (context.skipLightmapped && node.renderer != nullptr && node.renderer->GetLightmapIndex() != 0xFFFF)
        return false;
    if ((context.layerMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    return CasterPassesLayerDistance(context, node, bounds);
}

// Has no light volume to test, since the light's planes have already been applied by the range
// job. Writing in place works because kept never overtakes i.
int32_t CullShadowCastersDirectional(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds,
                                     int32_t* list, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (ShadowCasterBaseTest(context, nodes[list[i]], bounds[list[i]]))
            list[kept++] = list[i];
    return kept;
}

int32_t CullShadowCastersPoint(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds, int32_t* list,
                               int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        if (ShadowCasterBaseTest(context, nodes[index], bounds[index]) && IntersectSphereAABB(bounds[index], context.lightSphere))
            list[kept++] = index;
    }
    return kept;
}

// Tests the world box first and the tighter local box only for survivors. A node without a
// renderer is decided by its world box alone.
int32_t CullShadowCastersSpot(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds, int32_t* list,
                              int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        const SceneNode& node = nodes[index];
        if (!ShadowCasterBaseTest(context, node, bounds[index]) || !IntersectAABBFrustum(bounds[index], context.spotPlanes))
            continue;
        // The world box of a rotated renderer is loose: test its own box against the planes
        // brought into its space.
        if (node.renderer != nullptr)
        {
            const RendererTransformInfo& info = node.renderer->GetTransformInfo();
            Plane local[6];
            for (int p = 0; p < 6; ++p)
                local[p] = CasterPlaneToLocal(context.spotPlanes[p], info.worldMatrix);
            if (!IntersectAABBPlaneBounds(info.localBounds, local, 6))
                continue;
        }
        list[kept++] = index;
    }
    return kept;
}

int32_t CullNodesByFiltersAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                      int32_t* list, int32_t count, bool dropShadowsOnly)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = list[i];
        const SceneNode& node = nodes[index];
        if (dropShadowsOnly && GetNodeShadowCastingMode(node) == kShadowsOnlyMode)
            continue;
        if (RendererNodePassesFilters(node, parameters))
            list[kept++] = index;
    }
    // Runs last, on the already shortened list, and its return value is the final count.
    return CullNodesByLayerDistance(parameters, nodes, bounds, list, kept);
}

MinMaxAABB ComputeBoundsOfNodes(const AABB* bounds, const int32_t* list, int32_t count)
{
    MinMaxAABB box;
    for (int32_t i = 0; i < count; ++i)
    {
        box.Encapsulate(bounds[list[i]].GetMin());
        box.Encapsulate(bounds[list[i]].GetMax());
    }
    return box;
}

// Widens the target without resetting it, so the caller must start from an empty box or old bounds
// remain included.
void MergeBounds(const MinMaxAABB* boxes, int32_t count, MinMaxAABB& target)
{
    for (int32_t i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            target.min[axis] = std::min(target.min[axis], boxes[i].min[axis]);
            target.max[axis] = std::max(target.max[axis], boxes[i].max[axis]);
        }
}

// Keeps the camera planes through which light leaves the view and closes the open sides with
// planes through the silhouette edges. For a level perspective camera lit straight down, only the
// bottom plane faces the light; its edges with left, right, near and far add four planes, five in
// total.
int32_t CalculateShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& cameraMatrix,
                                           const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                           Plane outPlanes[kMaxShadowCasterCullingPlanes], uint32_t planeMask, float nearFraction,
                                           float farFraction)
{
    const bool directional = lightType == kLightDirectional;
    bool facing[6], usable[6];
    int32_t count = 0;
    // Planes past the limit are dropped. That only loosens the volume: extra casters may be kept,
    // but none is lost.
    auto append = [&](const Plane& plane) {
        if (count < kMaxShadowCasterCullingPlanes)
            outPlanes[count++] = plane;
    };

    // 1. The camera planes that face the light.
    for (int32_t i = 0; i < 6; ++i)
    {
        Plane plane = cameraPlanes[i];
        usable[i] = true;
        if (directional)
        {
            // With light going (0,-1,0), the bottom plane's normal (0,1,0) gives -1 and is kept,
            // because nothing below it can shadow the view. The top plane gives +1 and is left
            // out, so casters above the view survive.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
        }
        else
        {
            const float s = plane.GetDistanceToPoint(lightVector);
            facing[i] = s > -0.01f;
            // With the light almost in the plane, which side it is on is unreliable, so the edge
            // steps below skip such planes.
            usable[i] = std::fabs(s) >= 0.01f;
            // Moved so that a light just outside lies on it.
            if (facing[i] && s < 0.0f)
                plane.distance -= s;
        }
        // The mask leaves out the plane only; its facing is still recorded because the edges of
        // its neighbours compare against it.
        if (facing[i] && (planeMask & (1u << i)) == 0)
            append(plane);
    }

    // The frustum's corners, the far ones pulled in to the shadow distance.
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(cameraMatrix, clipToWorld);
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);
    // Perspective corners lie on rays from the camera, so scaling the offset slides them along the
    // view: a fraction of 0.15 moves a far plane at 1000 to 150. Orthographic rays are parallel,
    // and the same scaling would also shrink the width and height.
    if (!orthographic)
        for (int32_t c = 0; c < 8; ++c)
            corners[c] = cameraPosition + (corners[c] - cameraPosition) * (c < 4 ? nearFraction : farFraction);

    // 2. Silhouette edges between neighbouring side planes.
    for (int32_t r = 0; r < 4; ++r)
    {
        // The modulo closes the ring by pairing top with left.
        const int32_t a = kSideRing[r], b = kSideRing[(r + 1) % 4];
        // An edge is on the silhouette seen from the light when exactly one of its two planes
        // faces the light.
        if ((planeMask & (1u << a)) != 0 || facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        Plane plane;
        if (CalculateEdgeCullingPlane(corners, a, b, cameraPlanes, directional, lightVector, plane))
            append(plane);
    }
    // 3. Edges between the near and far planes and the side planes.
    for (int32_t cap : {kCasterPlaneNear, kCasterPlaneFar})
    {
        if ((planeMask & (1u << cap)) != 0)
            continue;
        // Near and far each touch all four side planes, so any pairing here shares an edge.
        for (int32_t side : kSideRing)
        {
            if (facing[cap] == facing[side] || !usable[cap] || !usable[side])
                continue;
            Plane plane;
            if (CalculateEdgeCullingPlane(corners, cap, side, cameraPlanes, directional, lightVector, plane))
                append(plane);
        }
    }
    return count;
}

bool ShadowCastersSkipLightmapped(const SharedLightData& light, bool shadowMaskInUse)
{
    if (shadowMaskInUse && light.bakingOutput.occlusionMaskChannel >= 0)
        return true;
    return GetLightBakeMode(light) != 0;
}

void SetupShadowCasterCullingLight(const SharedLightData& light, const Sphere& boundingSphere, const ShadowCasterCamera& camera,
                                   ShadowCasterCullingLight& out)
{
    out.lightType = light.type;
    const bool directional = light.type == kLightDirectional;
    // A shadow distance of 150 with a far clip of 1000 gives 0.15. A far clip of zero or less
    // would make the division meaningless, so the corners then stay where they are.
    const float farFraction = camera.farClip > 0.0f ? camera.shadowDistance / camera.farClip : 1.0f;
    out.planeCount = CalculateShadowCasterCullingPlanes(camera.orthographic, camera.planes, camera.cullingMatrix, camera.position,
                                                        light.type, directional ? light.GetForward() : light.GetPosition(), out.planes,
                                                        0, 1.0f, farFraction);
    ShadowCasterCullContext& context = out.context;
    std::copy(camera.layerShadowCullDistances, camera.layerShadowCullDistances + 32, context.layerShadowCullDistances);
    context.sphericalDistances = camera.sphericalDistances;
    context.cameraPosition = camera.position;
    context.cullingPlane = camera.planes[kCasterPlaneFar];
    context.nearPlaneOffset = camera.nearPlaneOffset;
    context.skipLightmapped = ShadowCastersSkipLightmapped(light, camera.shadowMaskInUse);
    context.layerMask = camera.cullingMask & light.cullingMask;
    // Filled for each light type, though only the point test reads it.
    context.lightSphere = boundingSphere;
    if (light.type == kLightSpot)
    {
        Matrix4x4f projection, mirror, view, matrix;
        projection.SetPerspective(light.spotAngle, 1.0f, 0.0001f, light.range);
        mirror.SetScale(Vector3f(1, 1, -1));
        // The matrices apply right to left: world to light space, then the z flip, then the
        // projection. A point at local z = 5 thus reaches the projection at z = -5, and the
        // extracted planes are in world space, as the caster test needs.
        MultiplyMatrices4x4(mirror, light.worldToLocal, view);
        MultiplyMatrices4x4(projection, view, matrix);
        ExtractProjectionPlanes(matrix, context.spotPlanes);
    }
}

// Both arguments are used by the jobs after this returns, so they must outlive the light's fence.
void ScheduleShadowCasterCulling(const SceneCullingParameters& parameters, ShadowCasterCullingLight& light)
{
    light.jobCount = 0;
    // Results are cleared before the early return, so a reused light reports no old casters, and
    // because the merges widen existing boxes.
    light.casterBounds = MinMaxAABB();
    for (int32_t list = 0; list < kShadowCasterSourceLists; ++list)
    {
        light.casterCounts[list] = 0;
        light.listBounds[list] = MinMaxAABB();
    }
    bool any = false;
    for (int32_t list = 0; list < kShadowCasterSourceLists; ++list)
        any |= parameters.sources[list].count > 0;
    if (!any)
        return;

    // Without a job queue the same steps run inline in the same order, and the results are ready
    // on return.
    const bool threaded = GetJobQueue() != nullptr;
    JobWaitHandle lists;
    if (threaded)
        JobWaitHandleList::Init(lists, kShadowCasterSourceLists);
    for (int32_t list = 0; list < kShadowCasterSourceLists; ++list)
    {
        const CullingSource& source = parameters.sources[list];
        if (source.count <= 0)
            continue;
        CasterRangeJob* job = TOLVA_NEW(CasterRangeJob, kMemTempJobAlloc)();
        job->parameters = &parameters;
        job->lightParameters = parameters;
        // The copy's plane array must have room for the light's planes, up to 10.
        std::copy(light.planes, light.planes + light.planeCount, job->lightParameters.cullingPlanes);
        job->lightParameters.cullingPlaneCount = light.planeCount;
        job->light = &light;
        job->list = list;
        light.casters[list].set_memory_label(kMemTempJobAlloc);
        // Leaving the slots uninitialised is fine because each range writes its indices before
        // reading them.
        light.casters[list].resize_uninitialized(size_t(source.count));
        job->rangeCount = SplitParallelJobRanges(job->ranges, size_t(source.count), kShadowCasterMinimumPerJob);
        light.jobCount += job->rangeCount;
        if (!threaded)
        {
            for (int32_t r = 0; r < job->rangeCount; ++r)
                RunCasterRange(job, unsigned(r));
            CombineCasterRanges(job);
            continue;
        }
        // The combine step may free the record as soon as it is handed over, so it must not be
        // touched after this call; the job count was added beforehand for that reason.
        JobWaitHandleList::AddParallelJobsAfter(lists, &RunCasterRange, job, job->rangeCount, JobWaitHandle(), &CombineCasterRanges);
    }
    if (!threaded)
    {
        MergeListBounds(&light);
        return;
    }
    JobWaitHandleList::Combine(lists);
    // Waits on the combined handle of the lists, so the merge reads finished list bounds and the
    // fence covers the whole chain.
    ScheduleLightingJobs(light.fence, &RunMergeListBounds, &light, 1, nullptr, lists);
}

bool ScheduleOcclusionCullingJobs(OcclusionQueries& occlusion, const CullingParameters& parameters, bool singleJob, int32_t& jobCount)
{
    OcclusionJobBlock block;
    block.occlusion = &occlusion;
    // The condition groups as (singleJob or too few workers): 2 workers give one job, 3 give six.
    block.count = singleJob || GetJobWorkerThreadCount() < kOcclusionMinimumWorkers ? 1 : kOcclusionJobs;
    for (int32_t i = 0; i < block.count; ++i)
        block.queries[i] = occlusion.CreateQuery(parameters);
    JobWaitHandle fence;
    ScheduleLightingJobs(fence, &RunOcclusionJob, &block, block.count, nullptr);
    // The jobs hold a pointer to the local block, so returning before they finish would leave them
    // with a dead stack frame.
    WaitForJobCompletion(fence);
    bool usable = true;
    for (int32_t i = 0; i < block.count; ++i)
        usable &= !block.failed[i];
    // Merging reads the queries, so it must come before they are released below. One failed job is
    // enough to skip it.
    if (usable)
        occlusion.MergeVisibility(block.queries, block.count);
    // Release also happens after a failure, and skips the entries whose creation returned null.
    for (int32_t i = 0; i < block.count; ++i)
        if (block.queries[i] != nullptr)
            occlusion.ReleaseQuery(block.queries[i]);
    jobCount = block.count;
    return usable;
}
