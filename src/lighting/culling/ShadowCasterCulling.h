#pragma once
// Shadow-caster culling: for one shadowed light, a set of planes that encloses everything
// that can cast a shadow into the camera's view, and jobs over the renderer scene's five
// lists that collect the casters inside it and their bounds. Also the occlusion visibility
// jobs of a camera, run over whatever occlusion system culling is given.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Plane.h"
#include "core/math/Sphere.h"
#include "graphics/scene/SceneNode.h"

class OcclusionQueries;
struct CullingParameters;
struct SceneCullingParameters;

// Caster-culling jobs take at least this many nodes.
inline constexpr int32_t kShadowCasterMinimumPerJob = 4096;
inline constexpr int32_t kMaxShadowCasterCullingPlanes = 10;
inline constexpr int32_t kShadowCasterSourceLists = 5;

// What the caster tests read for one light.
struct ShadowCasterCullContext
{
    // Per layer; 0 culls nothing.
    float layerShadowCullDistances[32] = {};
    bool sphericalDistances = false;
    Vector3f cameraPosition;
    // The planar distances measure along this plane, shifted by the near-plane offset.
    Plane cullingPlane;
    float nearPlaneOffset = 0.0f;
    bool skipLightmapped = false;
    // The light's culling mask combined with the camera's.
    uint32_t layerMask = 0xFFFFFFFFu;
    // Point lights: the light's bounding sphere.
    Sphere lightSphere;
    // Spot lights: the frustum planes of the light.
    Plane spotPlanes[6];
};

// The shadow-casting mode of a node (flag bits 30-31): 0 off, 1 on, 2 two-sided, 3 shadows only.
inline int32_t GetNodeShadowCastingMode(const SceneNode& node)
{
    return int32_t((node.lodGroupAndFlags & kSceneNodeRendererFlagsMask) >> kSceneNodeRendererFlagsShift);
}

bool ShadowCasterBaseTest(const ShadowCasterCullContext& context, const SceneNode& node, const AABB& bounds);
// List forms: keep the passing indices in order and return the new count.
int32_t CullShadowCastersDirectional(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds,
                                     int32_t* list, int32_t count);
int32_t CullShadowCastersPoint(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds, int32_t* list,
                               int32_t count);
int32_t CullShadowCastersSpot(const ShadowCasterCullContext& context, const SceneNode* nodes, const AABB* bounds, int32_t* list,
                              int32_t count);
// The renderer filters and the layer distance. dropShadowsOnly also drops shadows-only nodes
// (what a camera draws); casters keep them.
int32_t CullNodesByFiltersAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                      int32_t* list, int32_t count, bool dropShadowsOnly);
// The box around the listed boxes; an empty list gives min +infinity and max -infinity.
MinMaxAABB ComputeBoundsOfNodes(const AABB* bounds, const int32_t* list, int32_t count);
// Component-wise minimum and maximum of the boxes into the target.
void MergeBounds(const MinMaxAABB* boxes, int32_t count, MinMaxAABB& target);

// Light types as the planes take them: 1 directional (lightVector its direction), otherwise
// positional (lightVector its position).
// cameraPlanes: left, right, bottom, top, near, far; cameraMatrix the camera's world-to-clip
// matrix; a plane whose bit is set in planeMask is left out. Far corners are pulled towards
// the camera by farFraction (near corners by nearFraction) for a perspective camera. Returns
// the plane count (at most 10).
int32_t CalculateShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& cameraMatrix,
                                           const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                           Plane outPlanes[kMaxShadowCasterCullingPlanes], uint32_t planeMask, float nearFraction,
                                           float farFraction);

// One shadowed light's caster culling: its planes and context in, the casters of each scene
// list and their bounds out (valid once the fence is done).
struct ShadowCasterCullingLight
{
    int32_t lightType = 1;
    Plane planes[kMaxShadowCasterCullingPlanes];
    int32_t planeCount = 0;
    ShadowCasterCullContext context;
    bool wantBounds = true;

    dynamic_array<int32_t> casters[kShadowCasterSourceLists];
    int32_t casterCounts[kShadowCasterSourceLists] = {};
    MinMaxAABB listBounds[kShadowCasterSourceLists];
    MinMaxAABB casterBounds;
    JobWaitHandle fence;
    // How many range jobs were scheduled (0 when every list was empty).
    int32_t jobCount = 0;
};

// What the caster culling of every light reads of the camera.
struct ShadowCasterCamera
{
    bool orthographic = false;
    // Left, right, bottom, top, near, far.
    Plane planes[6];
    Matrix4x4f cullingMatrix;
    Vector3f position;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float shadowDistance = 0.0f;
    float farClip = 1000.0f;
    // Shadow-mask lighting is in use for the pass.
    bool shadowMaskInUse = false;
    float layerShadowCullDistances[32] = {};
    bool sphericalDistances = false;
    // Added to a layer's distance in the planar mode, which measures along the far plane's
    // normal: the camera's offset along it.
    float nearPlaneOffset = 0.0f;
};

struct SharedLightData;

// Whether a light's casters leave out lightmapped renderers: with shadow-mask lighting in use
// and an occlusion-mask channel, yes; otherwise exactly when the light is baked in some way.
bool ShadowCastersSkipLightmapped(const SharedLightData& light, bool shadowMaskInUse);

// The light's culling record for the camera: its caster planes (far corners pulled in to the
// shadow distance), the layer mask of both, the skip-lightmapped rule, and the bounding
// sphere (point) or frustum (spot) its casters are tested against.
void SetupShadowCasterCullingLight(const SharedLightData& light, const Sphere& boundingSphere, const ShadowCasterCamera& camera,
                                   ShadowCasterCullingLight& out);

// Schedules the light's range jobs over the parameters' five source lists (filters, the
// light's planes, then the caster test of its type) and a final merge of the bounds. Nothing
// is scheduled when every list is empty: the light keeps empty bounds and gets no shadow map.
void ScheduleShadowCasterCulling(const SceneCullingParameters& parameters, ShadowCasterCullingLight& light);

// The occlusion visibility jobs of one camera: one job with fewer than 3 workers or when
// asked for one, else 6. Each job runs the occlusion system's query for its index; any
// failure makes the result unusable, otherwise the results are merged. Returns whether the
// result is usable; jobCount receives the number of jobs.
bool ScheduleOcclusionCullingJobs(OcclusionQueries& occlusion, const CullingParameters& parameters, bool singleJob,
                                  int32_t& jobCount);
