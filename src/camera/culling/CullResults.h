#pragma once
// The record of one camera pass: what culling was asked to do (CullingOptions), what it culled
// from (SceneCullingParameters) and what it found (CullResults). A CullResults lives on the
// caller's stack for the camera's pass and owns every job it started: its destructor waits
// for them before anything is freed. Arrays use the job-temporary label.
#include <cstdint>

#include "camera/lod/LODGroupManager.h"
#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/math/AABB.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/scene/CullingParameters.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/SceneNode.h"

class BaseRenderer;
class CulledLightList;
struct ObjectLightLists;
class Camera;
class Shader;
struct CameraPostRender;
struct RenderNodePrepareHeader;

// Culling option flags.
enum CullingOptionFlags : uint32_t
{
    // Cull even when the camera or its game object is disabled.
    kCullIgnoreEnabled = 0x1,
    kCullOcclusion = 0x2,
    kCullShadows = 0x4,
    // Carried into the scene culling parameters for the render loops.
    kCullStereo = 0x8,
};

struct CullingOptions
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    uint32_t flags = 0;
    const void* extraOcclusionData = nullptr;
    int32_t extraValue = 0;
};

// The five lists culling reads, in this order.
enum CullingSourceList : int32_t
{
    kCullStaticRenderers = 0,
    kCullDynamicRenderers = 1,
    kCullSceneIntermediateRenderers = 2,
    kCullCameraIntermediateRenderers = 3,
    kCullExtensionRenderers = 4,
    kCullSourceListCount = 5,
};

struct CullingSource
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

struct SceneCullingParameters : CullingParameters
{
    CullingSource sources[kCullSourceListCount];
    // One selection per LOD group manager (null: no LOD data).
    const LODSelectionResult* lodData = nullptr;
    int32_t lodDataCount = 0;
    bool shadowMask = false;
    bool shadows = false;
    bool stereo = false;
    int32_t renderingPath = 0;
    // Occlusion is never set up here (no occlusion system); kept for the record's readers.
    const void* occlusionData = nullptr;
    const void* extraOcclusionData = nullptr;
    // The plane through the camera that the planar layer distances measure from (the far
    // plane's normal).
    Vector3f layerCullNormal;
};

// The indices of one source list that survived culling (allocated at the source's size).
struct VisibleIndices
{
    dynamic_array<int32_t> indices{kMemTempJobAlloc};
    int32_t size = 0;
    int32_t capacity = 0;
};

// What a camera pass draws from, built from the culling results on first use.
struct RenderNodeQueueData
{
    explicit RenderNodeQueueData(MemLabelId label)
        : memLabel(label), queue(label), commandBufferQueue(label), sortingGroups(label)
    {
    }
    MemLabelId memLabel;
    int32_t refCount = 1;
    RenderNodeQueue queue;
    // For the nodes the camera's command buffers draw at render-loop events.
    RenderNodeQueue commandBufferQueue;
    // The sorting groups of the frame, indexed by the group index of a node's group word.
    dynamic_array<SortingGroupRecord> sortingGroups;
};

// What shadow culling needs of the camera for one pass; the lighting library reads it.
struct ShadowCullData
{
    Vector3f cameraPosition;
    Vector3f viewDirection;
    uint32_t cullingMask = 0;
    bool orthographic = false;
    // min(far clip plane, the quality level's shadow distance).
    float shadowDistance = 0.0f;
    float farClip = 0.0f;
    float fieldOfView = 0.0f;
    // The fade sphere of a stable fit; without it the radius is 1e15 and the flag clear.
    Vector3f fadeCenter;
    float fadeRadius = 0.0f;
    float fadeRadiusSquared = 0.0f;
    bool useFadeSphere = false;
    Plane cullingPlanes[6];
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    // What the shadow map set-up reads of the camera: its matrices, near plane and pixel
    // viewport, and the planes around the part of its frustum that receives shadows (the far
    // plane at the shadow distance).
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f cameraToWorld;
    float nearClip = 0.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    Plane receiverPlanes[6];
    bool stereo = false;
};

// Fills the record from the camera's snapshot; stableFit is the quality level's shadow
// projection (1: stable fit).
void SetupShadowCullData(const struct CameraRenderingParams& params, Shader* replacementShader, int32_t replacementTag,
                         bool stableFit, float shadowDistance, ShadowCullData& data);

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for the scene culling, occlusion, shadow-caster and light culling jobs.
    void SyncJobs();
    // The render nodes of the visible renderers (made once, then the same record).
    RenderNodeQueueData& GetOrCreateRenderNodeQueueData();
    // Frees a visible list's storage and allocates it anew at the count.
    void AllocateVisible(int32_t list, int32_t count);

    JobWaitHandle occlusionFence;
    JobWaitHandle sceneCullingFence;
    JobWaitHandle lightCullingFence;
    JobWaitHandle lightCodeFence;
    VisibleIndices visible[kCullSourceListCount];
    bool occlusionActive = false;

    // Filled by the culling-callback jobs: the scene nodes of the visible renderers that hear
    // "OnWillRenderObject", and per renderer type those its culled callbacks want. Nodes, not
    // renderers: a receiver may destroy a renderer, whose node then stays, marked, until the
    // camera pass ends.
    JobWaitHandle callbackFence;
    dynamic_array<const SceneNode*> willRenderObject{kMemTempJobAlloc};
    dynamic_array<const SceneNode*> rendererTypeCulled[12];

    // Light culling (the lighting library's records; no light exists without it). The culled
    // lights and the per-object light lists are made and freed by the lighting library.
    bool hasLights = false;
    bool hasShadowCastingMainLight = false;
    CulledLightList* activeLights = nullptr;
    ObjectLightLists* objectLightLists = nullptr;
    JobWaitHandle shadowCasterFence;

    SceneCullingParameters sceneCullingParameters;
    int32_t extraValue = 0;
    dynamic_array<LODSelectionResult> lodData{kMemTempJobAlloc};
    // Made when the options ask for shadows.
    ShadowCullData* shadowCullData = nullptr;

    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    bool culled = false;
    RenderNodeQueueData* renderNodeQueueData = nullptr;
    // The render pipeline's callback and its data the render of these results hands on (not
    // owned; null for none).
    const CameraPostRender* postRender = nullptr;
};

// The render node queue data drops one reference; the last one frees it.
void ReleaseRenderNodeQueueData(RenderNodeQueueData* data);
