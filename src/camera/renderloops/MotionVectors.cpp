/*
 * Draws the motion vector texture of a camera: one full-screen draw for the camera's own motion,
 * then the opaque objects that move or bring their own motion vector pass.
 * DoMotionVectorRenderLoop drives it, filling a template node with the matrices and the built-in
 * pass and copying it for every object to draw. The nodes live in a reference-counted loop that a
 * job sorts and device jobs then draw in ranges, each job with its own copy of the pass context.
 * The camera's previous view-projection is read at the start and overwritten at the end, so the
 * matrices must be prepared before they are stored.
 */
#include "camera/renderloops/MotionVectors.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
BuiltinShaderMaterialSlot gMotionVectorMaterial;

// Passes of the built-in shader: 1 the camera motion over the target's depth, 2 with the
// texture's own depth.
constexpr int32_t kCameraMotionPass = 1;
constexpr int32_t kCameraMotionOwnDepthPass = 2;
// The highest pass used by index is 2, so a sub-shader needs at least three passes.
constexpr int32_t kMotionVectorMinimumPasses = 3;

// The setting's shader when it is on, loads and is supported.
Shader* GetMotionVectorShader()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (setting.m_Mode == 0)
        return nullptr;
    Shader* shader = dynamic_instanceID_cast<Shader>(setting.m_Shader.GetInstanceID());
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The first pass of the shader's active sub-shader whose light mode is MOTIONVECTORS; -1.
int32_t FindMotionVectorPass(const ShaderObject* shader)
{
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The sub-shader count is checked first because the active sub-shader is taken by reference
    // below. A null shader ends here too, so callers can pass an object's shader unchecked and
    // read -1 as "no pass of its own".
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    const SubShader& sub = runtime->GetActiveSubShader();
    for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        if (sub.GetPass(p).GetPassType() == kPassMotionVectors)
            return p;
    return -1;
}

// The device's single-pass stereo mode: not 0 while both eyes draw in one pass.
int32_t DeviceStereoMode()
{
    return IsGfxDevice() ? GetGfxDevice().GetStereoImpl().GetSinglePassStereo() : 0;
}

// The eye the device renders outside single-pass stereo.
int32_t DeviceCurrentEye()
{
    // Anything but an active right eye counts as left, including running without a device.
    return IsGfxDevice() && GetGfxDevice().GetStereoActiveEye() == kStereoActiveEyeRight ? kCameraEyeRight : kCameraEyeLeft;
}

// Reduces a LOD fade to its direction: 0.6 gives 1, -0.25 gives -1, and 0 gives 0. Negative zero
// compares equal to 0, so it also gives 0 and never reaches the sign bit test.
float FadeSign(float value)
{
    return value == 0.0f ? 0.0f : (std::signbit(value) ? -1.0f : 1.0f);
}

// Entry point of a device job. The downcast holds because ExecuteMotionVectorJobs fills the record
// array with MotionVectorRenderLoopScratch objects and nothing else. The record belongs to one
// job, while userData is the loop shared by all of them and is therefore taken as const.
void* RunMotionVectorJob(GfxDeviceJobRecord* record, void* userData)
{
    RenderMotionVectorsJob(static_cast<MotionVectorRenderLoopScratch&>(*record), *static_cast<const MotionVectorRenderLoop*>(userData));
    return nullptr;
}

// Argument of the sort job. It holds a plain pointer and no reference, so the loop has to outlive
// the sort.
struct SortJobRecord
{
    MotionVectorRenderLoop* loop;
};

void SortMotionVectorNodesJob(void* userData)
{
    SortJobRecord* record = static_cast<SortJobRecord*>(userData);
    MotionVectorRenderLoop& loop = *record->loop;
    IntroSort(loop.nodes.begin(), loop.nodes.end(),
              [&loop](const MotionVectorNode& a, const MotionVectorNode& b) { return MotionVectorNodeLess(loop, a, b); });
    // The job owns its record and frees it here, so a record may be run just once, whether on a
    // worker or directly.
    TOLVA_DELETE(record, kMemTempJobAlloc);
}
} // namespace

MotionVectorPropertyIDs::MotionVectorPropertyIDs()
    : hasLastPositionData(GetPropertyID("_HasLastPositionData")), forceNoMotion(GetPropertyID("_ForceNoMotion")),
      previousM(GetPropertyID("_PreviousM")), previousVP(GetPropertyID("_PreviousVP")), nonJitteredVP(GetPropertyID("_NonJitteredVP")),
      stereoPreviousVP(GetPropertyID("_StereoPreviousVP")), stereoNonJitteredVP(GetPropertyID("_StereoNonJitteredVP")),
      depthBias(GetPropertyID("_MotionVectorDepthBias")), texture(GetPropertyID("_CameraMotionVectorsTexture"))
{
}

// Takes its own reference on the material data, which lets the creator release the one it acquired
// as soon as the loop exists.
MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& owner, SharedMaterialData* materialData)
    : context(&owner), material(materialData)
{
    if (material != nullptr)
        material->AddRef();
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (material != nullptr)
        material->Release();
}

void MotionVectorRenderLoop::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the writes of the other holders visible before the
    // destructor runs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MotionVectorRenderLoop* self = this;
        TOLVA_DELETE(self, kMemTempJobAlloc);
    }
}

// Copies the pass context so that the keywords and sheet values one job sets don't reach another
// job. The reference on the render loop context is given back by Complete or, if that never ran,
// by the destructor.
MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(RenderLoopContext& owner, const ShaderPassContext& source, uint32_t begin,
                                                             uint32_t stop)
    : context(&owner), first(begin), end(stop)
{
    passContext.CopyFrom(source);
    context->AddRef();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    if (context != nullptr)
        context->Release();
}

void MotionVectorRenderLoopScratch::Complete(void*)
{
    if (context != nullptr)
        context->Release();
    // Cleared so that the destructor, or a second call, doesn't release the context again.
    context = nullptr;
}

bool CanRenderMotionVectors()
{
    return GetMotionVectorShader() != nullptr && GetGraphicsCaps().hasMotionVectors;
}

// Projection times view for one eye, or for the camera as a whole with kCameraEyeMono, without the
// jitter. The projection is a local copy because the device conversion rewrites it in place; the
// camera's own matrix must stay as it is.
Matrix4x4f CalculateNonJitteredViewProjection(const Camera& camera, int32_t eye)
{
    Matrix4x4f projection = eye == kCameraEyeMono ? camera.GetNonJitteredProjectionMatrix() : camera.GetStereoNonJitteredProjectionMatrix(eye);
    const Matrix4x4f& view = eye == kCameraEyeMono ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(eye);
    const bool minusOneToOne = GetGraphicsCaps().usesMinusOneToOneClipDepth;
    GetGfxDevice().CalculateDeviceProjectionMatrix(projection, minusOneToOne, !minusOneToOne);
    Matrix4x4f result;
    MultiplyMatrices4x4(projection, view, result);
    return result;
}

// Fills one of two sets of fields. Single-pass stereo fills both entries of the stereo arrays and
// leaves the single matrices alone; otherwise the single matrices get the current eye's values, or
// the mono ones when the camera has no stereo. RenderMotionVectorsJob and
// StoreCameraNonJitteredViewProjection choose by the same stereo mode, so a change to the cases
// here has to be made there too.
void PrepareMotionVectorMatrices(const Camera& camera, MotionVectorNode& node)
{
    if (DeviceStereoMode() != 0)
    {
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        {
            node.stereoPreviousViewProjection[eye] = camera.GetPreviousStereoViewProjectionMatrix(eye);
            node.stereoNonJitteredViewProjection[eye] = CalculateNonJitteredViewProjection(camera, eye);
        }
        return;
    }
    if (camera.GetStereoEnabled())
    {
        const int32_t eye = DeviceCurrentEye();
        node.previousViewProjection = camera.GetPreviousStereoViewProjectionMatrix(eye);
        node.nonJitteredViewProjection = CalculateNonJitteredViewProjection(camera, eye);
        return;
    }
    node.previousViewProjection = camera.GetPreviousViewProjectionMatrix();
    node.nonJitteredViewProjection = CalculateNonJitteredViewProjection(camera, kCameraEyeMono);
}

// Makes this frame's matrix the previous one of the next frame, in the slot that
// PrepareMotionVectorMatrices read it from. When the eyes render one after the other, just the
// current eye's slot is written and the other eye keeps its history. The stored matrix is the one
// without jitter, so jitter doesn't show up as motion.
void StoreCameraNonJitteredViewProjection(Camera& camera, const MotionVectorNode& node)
{
    if (DeviceStereoMode() != 0)
    {
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
            camera.SetPreviousStereoViewProjectionMatrix(eye, node.stereoNonJitteredViewProjection[eye]);
        return;
    }
    if (camera.GetStereoEnabled())
    {
        camera.SetPreviousStereoViewProjectionMatrix(DeviceCurrentEye(), node.nonJitteredViewProjection);
        return;
    }
    camera.SetPreviousViewProjectionMatrix(node.nonJitteredViewProjection);
}

// The order of the tests matters. Camera-only wins over everything, so such a node is skipped even
// when its shader has its own pass. Last-frame vertices or an own pass then force a draw, because
// the object can move while its matrix stands still. A force-no-motion node is drawn even at rest,
// and the job tells the shader so through _ForceNoMotion. What remains is drawn if its matrix
// changed by more than the tolerance.
bool ShouldDrawMotionVectors(const RenderNode& node, bool hasOwnPass)
{
    const uint32_t mode = (node.packedSettings & kRendererMotionVectorMask) >> kRendererMotionVectorShift;
    if (mode == kMotionVectorCameraOnly)
        return false;
    if ((node.packedSettings & kRendererLastFrameVertices) != 0 || hasOwnPass)
        return true;
    return mode == kMotionVectorForceNoMotion || !node.objectToWorld.CompareApproximately(node.previousObjectToWorld, 1e-5f);
}

std::vector<MotionVectorJobRange> SplitMotionVectorJobs(uint32_t nodeCount, int32_t workers)
{
    const uint32_t jobs = uint32_t(std::max(workers, 1));
    // The division rounds down, and the added 1 makes up for it, so there are never more ranges
    // than jobs. With 1000 nodes and 4 workers this gives 251 per job, if the minimum isn't
    // larger: 0 to 251, 251 to 502, 502 to 753 and 753 to 1000. The end is exclusive.
    const uint32_t perJob = std::max<uint32_t>(uint32_t(kMotionVectorMinimumPerJob), nodeCount / jobs + 1);
    std::vector<MotionVectorJobRange> ranges;
    uint32_t start = 0;
    // The body runs at least once, so zero nodes still give one empty range from 0 to 0 and the
    // caller always has a job to submit.
    do
    {
        MotionVectorJobRange range;
        range.first = start;
        range.end = std::min(nodeCount, start + perJob);
        ranges.push_back(range);
        start = range.end;
    } while (start < nodeCount);
    return ranges;
}

// Draw order of the nodes. Sorting key, render queue and distance bucket go from low to high;
// batch, exact distance and priority go from high to low.
bool MotionVectorNodeLess(const MotionVectorRenderLoop& loop, const MotionVectorNode& a, const MotionVectorNode& b)
{
    const RenderObjectData& x = loop.objects[size_t(a.objectIndex)];
    const RenderObjectData& y = loop.objects[size_t(b.objectIndex)];
    if (x.sortingKey != y.sortingKey)
        return x.sortingKey < y.sortingKey;
    if (x.renderQueue != y.renderQueue)
        return x.renderQueue < y.renderQueue;
    // The coarse bucket is compared before the batch, so objects at roughly the same distance are
    // grouped by batch, and the exact distance decides just within one batch. For two objects in
    // the same bucket with batch values 7 and 3, the 7 comes first whatever their exact distances.
    const uint32_t xBucket = CoarseSortDistance(x.sortDistance);
    const uint32_t yBucket = CoarseSortDistance(y.sortDistance);
    if (xBucket != yBucket)
        return xBucket < yBucket;
    if (x.batchAndSubMesh != y.batchAndSubMesh)
        return x.batchAndSubMesh > y.batchAndSubMesh;
    if (x.sortDistance != y.sortDistance)
        return x.sortDistance > y.sortDistance;
    const uint16_t xPriority = loop.context->nodes[x.nodeIndex].sortPriority;
    const uint16_t yPriority = loop.context->nodes[y.nodeIndex].sortPriority;
    if (xPriority != yPriority)
        return xPriority > yPriority;
    // Each object gives at most one node, so the index settles every remaining tie and the order
    // doesn't depend on how the sort treats equal elements.
    return a.objectIndex < b.objectIndex;
}

// Sorts loop.nodes, on a worker if there is a job queue. Until the fence is done, the nodes must
// be neither read in order nor changed.
void ScheduleSortMotionVectorNodes(MotionVectorRenderLoop& loop, JobWaitHandle& outFence)
{
    SortJobRecord* record = TOLVA_NEW(SortJobRecord, kMemTempJobAlloc)();
    record->loop = &loop;
    if (GetJobQueue() != nullptr)
    {
        SubmitJob(outFence, &SortMotionVectorNodesJob, record);
        return;
    }
    // Without a job system the sort runs here.
    SortMotionVectorNodesJob(record);
    // The sort has already finished at this point, so the fence is left with nothing to wait for.
    outFence.Clear();
}

// Builds one scratch per range on the calling thread and hands them to the device together with
// the sort fence, since the ranges are positions in the sorted array.
void ExecuteMotionVectorJobs(MotionVectorRenderLoop& loop, JobWaitHandle sortFence, int32_t workers)
{
    const std::vector<MotionVectorJobRange> ranges = SplitMotionVectorJobs(uint32_t(loop.nodes.size()), workers);
    const ShaderPassContext& source = GetDefaultPassContext();
    std::vector<MotionVectorRenderLoopScratch*> scratches;
    // The same objects as in scratches, as pointers to the base type that the device takes; the
    // typed list is kept for deleting them.
    std::vector<GfxDeviceJobRecord*> records;
    for (const MotionVectorJobRange& range : ranges)
    {
        scratches.push_back(TOLVA_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc)(*loop.context, source, range.first, range.end));
        records.push_back(scratches.back());
    }
    loop.AddRef();
    GetGfxDevice().ExecuteJobs(uint32_t(records.size()), &RunMotionVectorJob, records.data(), &loop, sortFence);
    loop.Release();
    // The scratches are freed straight after ExecuteJobs, which means that no job may use its
    // record once that call has returned.
    for (MotionVectorRenderLoopScratch* scratch : scratches)
        TOLVA_DELETE(scratch, kMemTempJobAlloc);
}

void RenderMotionVectorsJob(MotionVectorRenderLoopScratch& scratch, const MotionVectorRenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = scratch.passContext;
    const RenderLoopContext& context = *loop.context;
    RenderNodeBatcher batcher(device, &passContext, context.nodes, false, false);
    batcher.Flush();
    const BuildSettings* build = GetBuildSettings();
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching;
    const MotionVectorPropertyIDs& ids = loop.ids;
    ShaderPropertySheet& sheet = passContext.properties;
    for (uint32_t i = scratch.first; i < scratch.end && i < loop.nodes.size(); ++i)
    {
        // The lines below change the built-ins and the sheet, so whatever the batcher still holds
        // has to be drawn first with the previous node's values.
        batcher.Flush();
        const MotionVectorNode& record = loop.nodes[i];
        const RenderObjectData& object = loop.objects[size_t(record.objectIndex)];
        const RenderNode& node = context.nodes[object.nodeIndex];
        const uint32_t mode = (node.packedSettings & kRendererMotionVectorMask) >> kRendererMotionVectorShift;
        const bool lastPositions = (node.packedSettings & kRendererLastFrameVertices) != 0;
        // Only the LOD fade keywords follow the object; the amount is 1 or 0.
        SetLODFadeImmediate(batcher.GetBuiltinValues(), passContext.keywords, FadeSign(node.lodFade));
        RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), node.HasOddNegativeScale());
        sheet.SetFloat(ids.hasLastPositionData, lastPositions ? 1.0f : 0.0f);
        sheet.SetFloat(ids.forceNoMotion, mode == kMotionVectorForceNoMotion ? 1.0f : 0.0f);
        // The bias follows the build setting and not the single object; without build settings it
        // stays 0.
        sheet.SetFloat(ids.depthBias, dynamicBatching ? -0.001f : 0.0f);
        // Must take the same branch as PrepareMotionVectorMatrices did, since that filled just one
        // set of the matrices. The stereo mode therefore has to stay unchanged from the
        // preparation to the end of the jobs.
        if (DeviceStereoMode() != 0)
        {
            sheet.SetArrayProperty(ids.stereoNonJitteredVP, kShaderPropMatrix, record.stereoNonJitteredViewProjection, 2);
            sheet.SetArrayProperty(ids.stereoPreviousVP, kShaderPropMatrix, record.stereoPreviousViewProjection, 2);
        }
        else
        {
            sheet.SetMatrix(ids.nonJitteredVP, record.nonJitteredViewProjection);
            sheet.SetMatrix(ids.previousVP, record.previousViewProjection);
        }
        sheet.SetMatrix(ids.previousM, record.previousWorld);
        // An object with its own pass can arrive without a material, when its material index lies
        // outside the node's materials. It is skipped, and the next node sets the sheet values
        // anew.
        if (record.material == nullptr || record.pass == nullptr)
            continue;
        // The extra argument reaches only custom-draw callbacks, which this pass never calls,
        // so the last-position flag has nowhere to go; the sheet value above carries it.
        batcher.ApplyPassAndDrawNode(passContext, *record.material, record.shader, *record.pass, record.passIndex, nullptr,
                                     uint32_t(object.nodeIndex), object.subMesh, nullptr);
    }
    // The last node's draw may still be waiting in the batcher, as the flush in the loop comes
    // before each node and not after it.
    batcher.Flush();
}

// Runs the whole pass for the context's camera. A return before the end leaves the camera's
// previous matrices and the texture property untouched, because both are set last.
void DoMotionVectorRenderLoop(RenderLoopContext& context)
{
    Camera* camera = context.camera;
    if (camera == nullptr)
        return;
    // Both bits are needed: a camera that asks for motion vectors without the depth texture gets
    // none.
    const int32_t wanted = kDepthTextureDepth | kDepthTextureMotionVectors;
    if ((camera->GetDepthTextureMode() & wanted) != wanted || !CanRenderMotionVectors())
        return;
    Shader* shader = GetMotionVectorShader();
    RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetActiveSubShader().GetPassCount() < kMotionVectorMinimumPasses)
        return;
    Material* material = GetBuiltinFeatureMaterial(kBuiltinShaderMotionVectors, gMotionVectorMaterial, kMotionVectorMinimumPasses);
    if (material == nullptr)
        return;
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return;
    // This reference is owned here until the loop has taken its own, so every early return below
    // has to release it.
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    if (materialData == nullptr)
        return;

    // Holds what the objects have in common, namely the matrices and the built-in material, shader
    // and pass. Objects with their own pass replace the latter.
    MotionVectorNode templateNode;
    PrepareMotionVectorMatrices(*camera, templateNode);
    const int32_t builtinPass = FindMotionVectorPass(shader);
    if (builtinPass < 0)
    {
        materialData->Release();
        return;
    }
    templateNode.material = materialData;
    templateNode.shader = shader;
    templateNode.pass = &runtime->GetActiveSubShader().GetPass(builtinPass);
    templateNode.passIndex = builtinPass;

    // The texture has its own depth over the back buffer and over multisampled targets.
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = AsRenderTexture(camera->GetCurrentTargetTexture());
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    // Over the target's depth it must take the target's size.
    const RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    const int32_t width = target != nullptr ? target->GetWidth() : (backBuffer != nullptr ? backBuffer->width : 0);
    const int32_t height = target != nullptr ? target->GetHeight() : (backBuffer != nullptr ? backBuffer->height : 0);
    RenderTexture* texture = state->GetOrCreateBuiltinTexture(kBuiltinRTMotionVectors, width, height,
                                                              ownDepth ? kMotionVectorDepthFormat : 0, kMotionVectorColorFormat, 0, 0, 1, 0);
    if (texture == nullptr)
    {
        materialData->Release();
        return;
    }
    texture->Create();
    // An explicit depth buffer of the camera comes first. The last case can't meet a null target,
    // because ownDepth is true whenever there is no target.
    RenderSurfaceBase* depth = camera->HasExplicitTargetDepth() ? camera->GetTargetDepthBuffer()
                               : ownDepth                      ? texture->GetDepthSurface()
                                                               : target->GetDepthSurface();
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, depth, &texture, 0, -1, 0, 0);

    const MotionVectorPropertyIDs ids;
    ShaderPassContext& passContext = GetDefaultPassContext();
    {
        // Scoped so that the full-screen matrices are gone again before the objects are drawn.
        DeviceViewProjMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera->GetProjectionFar());
        if (DeviceStereoMode() != 0)
        {
            material->SetMatrixArray(ids.stereoPreviousVP, templateNode.stereoPreviousViewProjection, 2);
            material->SetMatrixArray(ids.stereoNonJitteredVP, templateNode.stereoNonJitteredViewProjection, 2);
        }
        else
        {
            material->SetMatrix(ids.previousVP, templateNode.previousViewProjection);
            material->SetMatrix(ids.nonJitteredVP, templateNode.nonJitteredViewProjection);
        }
        material->SetPass(ownDepth ? kCameraMotionOwnDepthPass : kCameraMotionPass, passContext, -1);
        // Drawn before the objects, which then write their own motion over the camera's.
        DrawFullScreenQuadPerEye(device, *camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera->GetProjectionNear());
    }

    MotionVectorRenderLoop* loop = TOLVA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(context, materialData);
    materialData->Release();
    // The jobs work on this copy of the opaque list, and the nodes refer to it by index.
    loop->objects.assign(context.opaque.begin(), context.opaque.end());
    loop->nodes.reserve(loop->objects.size());
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        const RenderObjectData& object = loop->objects[i];
        const RenderNode& node = context.nodes[object.nodeIndex];
        const int32_t ownPass = FindMotionVectorPass(object.shader);
        if (!ShouldDrawMotionVectors(node, ownPass >= 0))
            continue;
        MotionVectorNode entry = templateNode;
        // An index into loop->objects and not into the nodes, since skipped objects leave gaps: if
        // objects 0 and 2 are drawn, the second node holds 2.
        entry.objectIndex = int32_t(i);
        entry.previousWorld = node.previousObjectToWorld;
        if (ownPass >= 0)
        {
            // An index outside the node's materials gives null here, and the job then skips the
            // draw.
            entry.material = node.materials != nullptr && object.materialIndex < node.materialCount
                                 ? node.materials[object.materialIndex].sharedData
                                 : nullptr;
            entry.shader = object.shader;
            // The chain needs no null checks, since FindMotionVectorPass returns 0 or more just
            // when the shader has a runtime shader with a sub-shader.
            entry.pass = &object.shader->GetRuntimeShader()->GetActiveSubShader().GetPass(ownPass);
            entry.passIndex = ownPass;
        }
        loop->nodes.push_back(entry);
    }
    JobWaitHandle fence;
    ScheduleSortMotionVectorNodes(*loop, fence);
    ExecuteMotionVectorJobs(*loop, fence, std::max(1, GetJobWorkerThreadCount()));
    // Gives up the creator's reference; ExecuteMotionVectorJobs has already returned the one it
    // took for the device jobs.
    loop->Release();
    fence.Clear();

    // Back to the camera's target.
    if (camera->HasExplicitTargetDepth())
    {
        // The camera's depth buffer was set apart from the target texture, so color and depth are
        // bound as separate surfaces; the other branch names just the texture.
        RenderSurfaceBase* targetColor = target != nullptr ? target->GetColorSurface() : device.GetBackBufferColorSurface();
        RenderTexture::SetActiveSurfaces(1, &targetColor, camera->GetTargetDepthBuffer(), &target, 0, -1, 0, 0);
    }
    else
    {
        RenderTexture::SetActive(target);
    }
    ShaderTexturePropertyName name(ids.texture);
    // Set on the default pass context, and after the target was switched back, so the texture is
    // no longer being drawn to when later passes sample it.
    passContext.properties.SetTexture(name, texture);
    StoreCameraNonJitteredViewProjection(*camera, templateNode);
}
