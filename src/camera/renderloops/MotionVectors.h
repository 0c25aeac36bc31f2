#pragma once
// The motion-vector pass of one camera, between its opaque and its transparent objects: a
// screen-sized two-channel half-float texture of per-pixel screen-space motion since the last
// frame, published as "_CameraMotionVectorsTexture". One full-screen quad writes the motion
// the camera's own movement gives (from depth and the change of the view-projection); then the
// opaque objects that moved, are skinned, or have their own motion-vector pass are drawn over
// it with their previous-frame world matrix. The object draws are sorted in a job and drawn in
// ranges, one per device job.
#include <atomic>
#include <cstdint>
#include <vector>

#include "camera/renderloops/RenderLoopContext.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/ShaderPassContext.h"

class Camera;
class ShaderObject;
class ShaderPass;
class SharedMaterialData;

// A device job draws at least this many records.
inline constexpr int32_t kMotionVectorMinimumPerJob = 128;
// The pass's colour format (two half-float channels) and its own depth format.
inline constexpr int32_t kMotionVectorColorFormat = 13;
inline constexpr int32_t kMotionVectorDepthFormat = 2;

// A renderer's motion-vector mode (render node packed settings bits 10-11).
enum MotionVectorMode : uint32_t
{
    kMotionVectorCameraOnly = 0,
    kMotionVectorPerObject = 1,
    kMotionVectorForceNoMotion = 2,
};

// One object the object pass draws, with every matrix its draw needs.
struct MotionVectorNode
{
    const SharedMaterialData* material = nullptr;
    const ShaderObject* shader = nullptr;
    ShaderPass* pass = nullptr;
    int32_t passIndex = 0;
    // Into the loop's copy of the opaque list.
    int32_t objectIndex = 0;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};

// The shader properties of the pass, looked up when a loop is made.
struct MotionVectorPropertyIDs
{
    MotionVectorPropertyIDs();
    int32_t hasLastPositionData;
    int32_t forceNoMotion;
    int32_t previousM;
    int32_t previousVP;
    int32_t nonJitteredVP;
    int32_t stereoPreviousVP;
    int32_t stereoNonJitteredVP;
    int32_t depthBias;
    int32_t texture;
};

// The per-camera record the sort and the device jobs share. Counted: made with one reference.
struct MotionVectorRenderLoop
{
    MotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData* material);
    ~MotionVectorRenderLoop();
    MotionVectorRenderLoop(const MotionVectorRenderLoop&) = delete;
    MotionVectorRenderLoop& operator=(const MotionVectorRenderLoop&) = delete;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::atomic<int32_t> refCount{1};
    // Not counted by the loop; the scratches hold references.
    RenderLoopContext* context;
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    dynamic_array<MotionVectorNode> nodes{kMemTempJobAlloc};
    // The built-in material's shared data (one reference).
    SharedMaterialData* material;
    MotionVectorPropertyIDs ids;
};

// One device job's share: records [first, end), a copy of the pass context, a context
// reference (given back by the job's completion).
class MotionVectorRenderLoopScratch final : public GfxDeviceJobRecord
{
public:
    MotionVectorRenderLoopScratch(RenderLoopContext& context, const ShaderPassContext& source, uint32_t first, uint32_t end);
    ~MotionVectorRenderLoopScratch();
    MotionVectorRenderLoopScratch(const MotionVectorRenderLoopScratch&) = delete;
    MotionVectorRenderLoopScratch& operator=(const MotionVectorRenderLoopScratch&) = delete;
    // The release operation: the context reference goes back.
    void Complete(void*) override;

    ShaderPassContext passContext;
    RenderLoopContext* context;
    uint32_t first;
    uint32_t end;
    int32_t startNode = 0;
    int32_t endQueue = kFirstTransparentRenderQueue;
};

// The built-in motion-vector setting is on, its shader loads and is supported, and the device
// can render motion vectors.
bool CanRenderMotionVectors();

// Eye 0 left, 1 right, 2 mono: the non-jittered projection, converted for the device, times
// the view matrix.
Matrix4x4f CalculateNonJitteredViewProjection(const Camera& camera, int32_t eye);
void PrepareMotionVectorMatrices(const Camera& camera, MotionVectorNode& templateNode);
void StoreCameraNonJitteredViewProjection(Camera& camera, const MotionVectorNode& templateNode);

// Which opaque objects the object pass draws (never mode 0; always a renderer with last-frame
// vertex positions or an object whose shader has its own motion-vector pass; else one that
// moved by more than 1e-5 or is forced to no motion).
bool ShouldDrawMotionVectors(const RenderNode& node, bool hasOwnPass);

// Consecutive ranges of max(128, n / workers + 1) records; one empty range for n = 0.
struct MotionVectorJobRange
{
    uint32_t first = 0;
    uint32_t end = 0;
};
std::vector<MotionVectorJobRange> SplitMotionVectorJobs(uint32_t nodeCount, int32_t workers);

// The order of the object pass: sorting key, queue, coarse depth, batch and sub-mesh
// (descending), distance (nearer first), sort priority (descending), list order.
bool MotionVectorNodeLess(const MotionVectorRenderLoop& loop, const MotionVectorNode& a, const MotionVectorNode& b);
void ScheduleSortMotionVectorNodes(MotionVectorRenderLoop& loop, JobWaitHandle& outFence);
// The device jobs over the sorted nodes (workers: the job system's worker count, at least 1).
void ExecuteMotionVectorJobs(MotionVectorRenderLoop& loop, JobWaitHandle sortFence, int32_t workers);
// One device job.
void RenderMotionVectorsJob(MotionVectorRenderLoopScratch& scratch, const MotionVectorRenderLoop& loop);

// The whole pass, called by the render loop core once per camera render.
void DoMotionVectorRenderLoop(RenderLoopContext& context);
