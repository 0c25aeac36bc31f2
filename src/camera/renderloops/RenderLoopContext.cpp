/*
 * Takes one camera's culled render nodes to a drawn image. A reference-counted context carries the
 * shared state: camera matrices, sort settings and the object lists, beside node and sorting group
 * pointers borrowed from the queue data it holds a reference on. The run fixes the camera state
 * first, because sort distances are computed from it, then splits the nodes into lists and draws
 * the opaque ones by the chosen path. Objects a deferred path hands back are drawn forward
 * straight after it. Skybox, motion vectors, halos and opaque image effects follow, and the
 * transparent list comes last so that it blends over them.
 */
#include "camera/renderloops/RenderLoopContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/halos/HaloManager.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/DepthPasses.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "shaders/tags/ShaderTags.h"
#include "camera/renderloops/ForwardRenderLoop.h"
#include "camera/renderloops/MotionVectors.h"
#include "camera/renderloops/PrePassRenderLoop.h"
#include "core/math/MinMaxAABB.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
// The queue the custom-draw nodes and objects without a queue of their own take.
constexpr int32_t kGeometryQueue = 2000;

const ShaderObject* MaterialShader(const SharedMaterialData* material)
{
    if (material == nullptr || material->shader == nullptr)
        return nullptr;
    return static_cast<const ShaderObject*>(material->shader);
}

// A shader that is null or has no runtime shader falls back to the geometry queue, so callers get
// a usable queue without checking first.
int32_t ShaderQueue(const ShaderObject* shader)
{
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetRenderQueue() : kGeometryQueue;
}

} // namespace

// The replacement sub-shader for an object: sub-shader 0 without a tag; else the first whose
// tag value equals the object's (the material's own value, else its shader's); -1 for none.
int32_t FindReplacementSubShader(const ShaderObject* replacement, int32_t tag, const SharedMaterialData* material)
{
    const RuntimeShader* runtime = replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    // No tag to compare means every object takes the first sub-shader, whatever its material.
    if (tag <= 0)
        return 0;
    // The material's own value wins; its shader is asked just when the material has none.
    ShaderTagID value = material != nullptr ? material->GetTag(tag) : kShaderTagNone;
    if (value == kShaderTagNone)
    {
        const ShaderObject* own = MaterialShader(material);
        const RuntimeShader* ownRuntime = own != nullptr ? own->GetRuntimeShader() : nullptr;
        value = ownRuntime != nullptr ? ownRuntime->GetTag(tag, true) : kShaderTagNone;
    }
    // An object without a value matches nothing. Leaving here also keeps it from pairing with a
    // sub-shader that lacks the tag too, which the equality test below would accept.
    if (value == kShaderTagNone)
        return -1;
    for (int32_t i = 0; i < runtime->GetSubShaderCount(); ++i)
        if (runtime->GetSubShader(i).GetTag(tag) == value)
            return i;
    return -1;
}

RenderLoopContext::RenderLoopContext() : opaque(kMemTempJobAlloc), transparent(kMemTempJobAlloc), customDrawNodes(kMemTempJobAlloc) {}

RenderLoopContext::~RenderLoopContext()
{
    // Gives back the reference taken in CreateRenderLoopContext. The node and sorting group
    // pointers point into this data, so they must not be used after this.
    if (queueData != nullptr)
        ReleaseRenderNodeQueueData(queueData);
}

void RenderLoopContext::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes writes done by other threads before their own release
    // visible here before the object is destroyed.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        RenderLoopContext* self = this;
        TOLVA_DELETE(self, kMemTempJobAlloc);
    }
}

void RenderLoopContext::SetupCamera(Camera& source)
{
    camera = &source;
    worldToCamera = source.GetWorldToCameraMatrix();
    // The mono matrices start as the camera's own. RunRenderLoop replaces them with the culling
    // matrices when there are any, so this method has to run before that step or it would
    // overwrite them.
    monoWorldToCamera = worldToCamera;
    monoProjection = source.GetProjectionMatrix();
    cameraPosition = source.GetPosition();
    cameraRect = source.GetCameraRect();
    cameraType = source.GetCameraType();
    sortMode = source.GetTransparencySortMode();
    sortAxis = source.GetTransparencySortAxis();
    // Mode 0 means the camera did not choose, so the projection type decides. Resolving it here
    // leaves ComputeObjectSortDistance with a concrete mode.
    if (sortMode == 0)
        sortMode = source.GetOrthographic() ? kSortModeOrthographic : kSortModePerspective;
}

// Puts the mono matrices on a camera that renders both eyes for as long as the scope lives; for
// other cameras it changes nothing.
MonoCameraMatricesScope::MonoCameraMatricesScope(const RenderLoopContext& context)
{
    Camera* camera = context.camera;
    if (camera == nullptr || !camera->RendersBothStereoEyes())
        return;
    // The ID is kept instead of the pointer so that the destructor can find out whether the camera
    // still exists. The state has to be saved before the two setters below change it.
    m_CameraID = camera->GetInstanceID();
    m_Saved = camera->GetMatrixState();
    camera->SetWorldToCameraMatrix(context.monoWorldToCamera);
    camera->SetProjectionMatrix(context.monoProjection);
}

MonoCameraMatricesScope::~MonoCameraMatricesScope()
{
    // What ran inside may have destroyed the camera.
    if (Camera* camera = m_CameraID != 0 ? dynamic_instanceID_cast<Camera>(m_CameraID) : nullptr)
        camera->SetMatrixState(m_Saved);
}

// Starts a context with the camera pointer alone; its matrices and sort settings are read later,
// in RunRenderLoop. A null queue data gives a context with no nodes to draw, and a null holder
// leaves the returned pointer as the caller's only handle.
RenderLoopContext* CreateRenderLoopContext(Camera* camera, RenderNodeQueueData* queueData, RenderLoopContext** holder)
{
    RenderLoopContext* context = TOLVA_NEW(RenderLoopContext, kMemTempJobAlloc)();
    context->camera = camera;
    context->holder = holder;
    if (queueData != nullptr)
    {
        // The reference keeps the queue alive while the context borrows its node and sorting group
        // arrays. Both arrays must stay unresized during that time, as the pointers and counts are
        // taken once.
        ++queueData->refCount;
        context->queueData = queueData;
        context->nodes = queueData->queue.GetNodes();
        context->nodeCount = queueData->queue.GetNodeCount();
        context->sortingGroups = queueData->sortingGroups.data();
        context->sortingGroupCount = int32_t(queueData->sortingGroups.size());
    }
    if (holder != nullptr)
        *holder = context;
    return context;
}

void ReleaseRenderLoopContext(RenderLoopContext** holder)
{
    if (holder == nullptr || *holder == nullptr)
        return;
    // The holder is emptied before the release, so it never points at a context that has been
    // deleted. A second call with the same holder then returns at the check above.
    RenderLoopContext* context = *holder;
    *holder = nullptr;
    context->Release();
}

// Widens the box by 0.01 on each side, which gives flat receivers some thickness: a ground plane
// with y from 0 to 0 becomes -0.01 to 0.01. Empty bounds stay as they are.
void GrowReceiverBounds(MinMaxAABB& bounds)
{
    // Only a corner that no receiver has touched on any axis marks the bounds as empty.
    const float inf = std::numeric_limits<float>::infinity();
    const bool minUntouched = bounds.min.x == inf && bounds.min.y == inf && bounds.min.z == inf;
    const bool maxUntouched = bounds.max.x == -inf && bounds.max.y == -inf && bounds.max.z == -inf;
    if (minUntouched || maxUntouched)
        return;
    bounds.min -= Vector3f(0.01f, 0.01f, 0.01f);
    bounds.max += Vector3f(0.01f, 0.01f, 0.01f);
}

// Produces a distance where a larger value means nearer for the perspective mode, and the raw
// view-space depth beside it. The bias lowers the result in all three modes, so a positive bias
// sorts the object as if it were farther along.
void ComputeObjectSortDistance(const RenderLoopContext& context, const Vector3f& position, float& outDistance, float& outViewDepth,
                               float distanceBias)
{
    const Matrix4x4f& m = context.worldToCamera;
    // The third row of the view matrix applied to the point, which avoids transforming the x and y
    // that are not needed.
    outViewDepth = m.Get(2, 0) * position.x + m.Get(2, 1) * position.y + m.Get(2, 2) * position.z + m.Get(2, 3);
    switch (context.sortMode)
    {
        case kSortModeOrthographic:
            outDistance = outViewDepth - distanceBias;
            break;
        case kSortModeCustomAxis:
        {
            // The projection is measured from the world origin, not from the camera. With axis (0,
            // 1, 0), y = 2 and a bias of 0.5 the result is -2.5.
            const Vector3f& axis = context.sortAxis;
            outDistance = -(axis.x * position.x + axis.y * position.y + axis.z * position.z + distanceBias);
            break;
        }
        default:
        {
            const Vector3f d = position - context.cameraPosition;
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            // Without a bias the squared distance already orders objects correctly, so the square
            // root is skipped. The other branch gives the same value for a zero bias.
            if (distanceBias == 0.0f)
            {
                outDistance = -squared;
            }
            else
            {
                // The bias applies to the true distance, and s * |s| squares it again while
                // keeping its sign. At distance 3, a bias of 1 gives -16; a bias of -5 gives s =
                // -2 and a result of +4, still ahead of everything with a positive s. A plain
                // square would turn that into -4 and break the order.
                const float s = std::sqrt(squared) + distanceBias;
                outDistance = -(s * std::fabs(s));
            }
            break;
        }
    }
}

// Makes one object per node and material, and files it by queue. The opaque and transparent lists
// are left in node order here; only the custom-draw list is sorted.
void BuildRenderObjectLists(RenderLoopContext& context)
{
    context.opaque.clear();
    context.transparent.clear();
    context.customDrawNodes.clear();
    const ShaderObject* replacement = context.replacementShader;
    context.replacementActive = replacement != nullptr;
    for (int32_t n = 0; n < context.nodeCount; ++n)
    {
        const RenderNode& node = context.nodes[n];
        // Tested before the shadows-only check, so a custom-draw node is listed whatever that
        // check would say. It has no per-material objects, just one entry.
        if (node.IsCustomDraw())
        {
            CustomDrawNodeEntry entry;
            entry.nodeIndex = n;
            const int32_t own = node.GetOwnSortValue();
            entry.renderQueue = own >= 0 ? own : kGeometryQueue;
            context.customDrawNodes.push_back(entry);
            continue;
        }
        if (node.IsShadowsOnly())
            continue;
        // A node of a sorting group sorts as the group: its centre and its key.
        Vector3f centre = node.worldBounds.center;
        uint32_t sortingKey = node.sortingKey;
        // The group index sits above the low 12 bits: a key of 0x5003 gives group 5.
        const uint32_t group = node.sortingGroupKey >> 12;
        // An index outside the group array is treated like no group, and the node keeps its own
        // centre and key. Widening to 64 bits keeps the unsigned index and the signed count from
        // being compared with a wrong sign.
        if (group != kNoSortingGroup && int64_t(group) < int64_t(context.sortingGroupCount) && context.sortingGroups != nullptr)
        {
            const SortingGroupRecord& record = context.sortingGroups[group];
            centre = Vector3f(record.position[0], record.position[1], record.position[2]);
            sortingKey = uint32_t(record.sortKey);
        }
        // Computed once per node, as all its materials share the same centre.
        float distance = 0.0f, viewDepth = 0.0f;
        ComputeObjectSortDistance(context, centre, distance, viewDepth, 0.0f);
        for (int32_t m = 0; m < node.materialCount; ++m)
        {
            const RenderNodeMaterial& slot = node.materials[m];
            RenderObjectData object;
            object.shader = MaterialShader(slot.sharedData);
            int32_t queue = slot.renderQueue;
            if (replacement != nullptr)
            {
                // With a replacement shader, a material that matches no sub-shader is left out of
                // both lists and so is not drawn at all.
                const int32_t subShader = FindReplacementSubShader(replacement, context.replacementTag, slot.sharedData);
                if (subShader < 0)
                    continue;
                object.shader = replacement;
                object.subShaderIndex = int16_t(subShader);
                // A queue set on the material slot has priority, then the chosen sub-shader's,
                // then the replacement shader's. The runtime shader can be used unchecked below
                // because a found sub-shader index implies it exists.
                if (queue < 0)
                {
                    const int32_t subQueue = replacement->GetRuntimeShader()->GetSubShader(subShader).GetQueue();
                    queue = subQueue >= 0 ? subQueue : ShaderQueue(replacement);
                }
            }
            else if (queue < 0)
            {
                queue = ShaderQueue(object.shader);
            }
            // The low 12 bits of the material ID go on top and 20 bits of the node's word below:
            // ID 0x1234 and word 0xABCDE give 0x234ABCDE. Materials whose IDs share their low 12
            // bits get the same key, so equal keys do not prove equal materials.
            const uint32_t materialKey = slot.sharedData != nullptr ? uint32_t(slot.sharedData->ownerMaterial) & 0xFFFu : 0u;
            object.batchKeyWord = (materialKey << 20) | (node.GetBatchKeyWord(0) & 0xFFFFFu);
            object.nodeIndex = n;
            object.renderQueue = int16_t(queue);
            uint32_t materialIndex = uint32_t(m);
            // Extra materials draw the last sub-mesh again. With 2 sub-meshes starting at 10 and 4
            // materials, the sub-meshes are 10, 11, 11, 11, while materialIndex still runs 0 to 3.
            if (node.staticBatchSubMeshCount != 0)
                materialIndex = std::min<uint32_t>(materialIndex, uint32_t(node.staticBatchSubMeshCount) - 1u);
            object.subMesh = uint16_t(node.staticBatchFirstSubMesh + materialIndex);
            object.materialIndex = uint16_t(m);
            object.sortDistance = distance;
            object.viewDepth = -viewDepth;
            // Batch index in the high half, sub-mesh in the low half: batch 3 and sub-mesh 11 give
            // 0x0003000B, so comparing the word orders by batch first.
            object.batchAndSubMesh = (uint32_t(node.staticBatchIndex) << 16) | object.subMesh;
            object.sortingKey = sortingKey;
            object.sortingGroupWord = node.sortingGroupKey;
            (queue <= kLastOpaqueRenderQueue ? context.opaque : context.transparent).push_back(object);
        }
    }
    // The stable sort keeps nodes of equal queue in node order.
    std::stable_sort(context.customDrawNodes.begin(), context.customDrawNodes.end(),
                     [](const CustomDrawNodeEntry& a, const CustomDrawNodeEntry& b) { return a.renderQueue < b.renderQueue; });
}

namespace
{
// The depth surface the camera draws with: its explicit depth buffer, else its current
// target's, else the back buffer's.
RenderSurfaceBase* CameraDepthSurface(const Camera& camera)
{
    // An explicit depth buffer that is flagged but null falls through to the next choice.
    if (camera.HasExplicitTargetDepth() && camera.GetTargetDepthBuffer() != nullptr)
        return camera.GetTargetDepthBuffer();
    // The cast also yields null for a null target, which leads to the back buffer.
    if (RenderTexture* target = dynamic_cast<RenderTexture*>(camera.GetCurrentTargetTexture()))
        return target->GetDepthSurface();
    return GetGfxDevice().GetBackBufferDepthSurface();
}

// A depth texture's colour surface drawn with the camera's depth surface.
void SetDepthTextureActive(RenderTexture& texture, const Camera& camera)
{
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderTexture* textures[1] = {&texture};
    RenderTexture::SetActiveSurfaces(1, &color, CameraDepthSurface(camera), textures, 0, -1, 0, 0);
}
} // namespace

// Adds a list's objects to the depth and depth-normals textures. Without a depth texture it
// returns at once, so the depth-normals texture is not drawn either. skipDepth leaves out just the
// depth half.
void RenderCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const dynamic_array<RenderObjectData>& list, bool depthIsTarget, bool skipDepth,
                               bool afterLeftovers, ShaderPassContext& passContext)
{
    if (depthTexture == nullptr || list.empty() || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    // Left-over objects draw between the path's own passes; the transparent list draws last.
    const uint32_t setupFlags = afterLeftovers ? 4u : 36u;
    const int32_t mode = camera.GetDepthTextureMode();
    if (!skipDepth && GetGraphicsCaps().hasDepthTexture && (mode & kDepthTextureDepth) != 0)
    {
        if (depthIsTarget)
            RenderTexture::SetActive(depthTexture);
        else
            SetDepthTextureActive(*depthTexture, camera);
        RenderObjectsDepth(list, context.nodes, context.worldToCamera,
                           ReplacementData{context.replacementShader, context.replacementTag}, false, passContext);
        // The draw above changed the active surfaces, so the camera is set up again before
        // anything else draws.
        camera.SetupRender(passContext, setupFlags);
    }
    if (depthNormalsTexture == nullptr || (mode & kDepthTextureDepthNormals) == 0)
        return;
    GraphicsSettings* settings = GetGraphicsSettings();
    const BuiltinShaderSettings* setting =
        settings != nullptr ? &settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals) : nullptr;
    // A setting with mode 0, or one whose shader cannot be found, skips the depth-normals draw.
    Shader* shader = setting != nullptr && setting->m_Mode != 0
                         ? dynamic_instanceID_cast<Shader>(setting->m_Shader.GetInstanceID())
                         : nullptr;
    if (shader == nullptr)
        return;
    SetDepthTextureActive(*depthNormalsTexture, camera);
    RenderObjectsWithReplacementShader(list, context.nodes, context.worldToCamera,
                                       ReplacementData{shader, GetShaderTagID("RenderType")}, passContext);
    camera.SetupRender(passContext, setupFlags);
}

void RenderForwardLeftovers(int32_t renderingPath, RenderLoopContext& context, CullResults& results, bool depthIsTarget,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            const dynamic_array<RenderObjectData>& leftovers)
{
    if (leftovers.empty())
        return;
    // Batching off, no clear: the objects join the lit image. The deferred lights drew the
    // lit image without fog, so the leftovers draw without it too; the legacy path fogs its
    // final pass and keeps fog on.
    LightingServices& lighting = GetLightingServices();
    const bool withoutFog = renderingPath == kRenderingPathDeferred;
    // The stored result says whether fog has to be turned on again, so fog that was already off
    // stays off. On the legacy path the short circuit means the lighting state is never touched.
    const bool fog = withoutFog && lighting.SetFogEnabled(false);
    DoForwardShaderRenderLoop(context, leftovers, &results, true, true, false, kRenderFlagLeftovers);
    if (fog)
        lighting.SetFogEnabled(true);
    RenderCameraDepthTextures(context, depthTexture, depthNormalsTexture, leftovers, depthIsTarget, true, true,
                              GetDefaultPassContext());
}

// Draws everything for one camera. The context is used by reference throughout, so the holder's
// reference has to last for the whole call.
void RunRenderLoop(RenderLoopContext** holder, int32_t renderingPath, CullResults& results, ShadowMapCache* shadowMapCache,
                   bool customDrawNodesDisabled)
{
    if (holder == nullptr || *holder == nullptr)
        return;
    RenderLoopContext& context = **holder;
    context.shadowMapCache = shadowMapCache;
    context.replacementShader = results.replacementShader;
    context.replacementTag = results.replacementTag;
    GfxDevice& device = GetGfxDevice();
    // Saved here and put back at the end, so that a change made by a pass does not leak to the
    // caller.
    const bool wireframe = device.GetWireframe();
    // Must come before the list building, which needs the camera's position, view matrix and sort
    // mode, and before the mono matrices are replaced below.
    if (context.camera != nullptr)
        context.SetupCamera(*context.camera);
    // The culling ran with the matrices the shadow maps are drawn for.
    if (results.shadowCullData != nullptr)
    {
        context.monoWorldToCamera = results.shadowCullData->worldToCamera;
        context.monoProjection = results.shadowCullData->projection;
    }
    context.customDrawNodesDisabled = customDrawNodesDisabled;
    // Also reads the replacement shader and tag copied from the culling results above, so those
    // have to be set by now.
    BuildRenderObjectLists(context);
    device.SetSRGBWrite(IsShaderLinearColorSpace());

    // The deferred paths hand back the objects they cannot draw; those are drawn forward over
    // the lit image.
    // The depth textures the deferred paths made, and whether the depth one is a texture of
    // its own (a resolved copy) rather than a G-buffer target.
    RenderTexture* depthTexture = nullptr;
    // Both textures stay null on the forward path, which makes the depth texture call after the
    // transparent objects return without drawing.
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthIsTarget = false;
    // The deferred paths need a camera; without one the run falls to the forward branch whatever
    // path was asked for.
    if (renderingPath == kRenderingPathDeferred && context.camera != nullptr)
    {
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        DoDeferredRenderLoop(context, context.opaque, leftovers, results, depthTexture, depthNormalsTexture, depthIsTarget);
        RenderForwardLeftovers(renderingPath, context, results, depthIsTarget, depthTexture, depthNormalsTexture, leftovers);
    }
    else if (renderingPath == kRenderingPathLegacyDeferred && context.camera != nullptr)
    {
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        DoPrePassRenderLoop(context, context.opaque, leftovers, results, depthTexture, depthNormalsTexture, depthIsTarget);
        RenderForwardLeftovers(renderingPath, context, results, depthIsTarget, depthTexture, depthNormalsTexture, leftovers);
    }
    else
    {
        DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, true, 0);
    }
    if (context.camera != nullptr)
    {
        // The skybox comes after the opaque objects and before the transparent ones, which have to
        // blend over it.
        context.camera->RenderSkybox();
        DoMotionVectorRenderLoop(context);
        RenderHalosForCamera(&results, GetDefaultPassContext(), *context.camera);
        // As after the lens flares: the opaque image effects' temporaries follow the camera's
        // stereo mode, and only they.
        context.camera->SetupStereoMode();
        RenderImageEffectsWithEvents(*context.camera, true);
        GetTemporaryRenderTexturePool().SetStereoMode(0);
    }
    // The transparent draw can outlast the camera, so the camera is looked up by ID on each side
    // of it.
    const int32_t cameraID = context.camera != nullptr ? context.camera->GetInstanceID() : 0;
    // Transparent objects use the unjittered projection when the camera asks for that. The
    // matching call after them puts the jittered one back for whatever draws next.
    if (Camera* camera = cameraID != 0 ? dynamic_instanceID_cast<Camera>(cameraID) : nullptr)
        SetupCameraMatricesForPass(*camera, camera->GetUseJitteredProjectionForTransparent());
    DoForwardShaderRenderLoop(context, context.transparent, &results, false, false, false, 0);
    RenderCameraDepthTextures(context, depthTexture, depthNormalsTexture, context.transparent, depthIsTarget, false, false,
                              GetDefaultPassContext());
    if (Camera* camera = cameraID != 0 ? dynamic_instanceID_cast<Camera>(cameraID) : nullptr)
        SetupCameraMatricesForPass(*camera, true);
    device.SetWireframe(wireframe);
}

// Jitter affects the projection alone; the view matrix is the same either way. In stereo the
// matrices go to the per-eye slots, and the device's mono matrices are left as they were.
void SetupCameraMatricesForPass(Camera& camera, bool jittered)
{
    GfxDevice& device = GetGfxDevice();
    if (camera.GetStereoEnabled())
    {
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        {
            const Matrix4x4f projection =
                jittered ? camera.GetStereoProjectionMatrix(eye) : camera.GetStereoNonJitteredProjectionMatrix(eye);
            device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
            device.SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(eye));
        }
        return;
    }
    device.SetProjectionMatrix(jittered ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}

void RenderImageEffectsWithEvents(Camera& camera, bool opaque)
{
    // Outside a camera stack's render there is no source or destination to run between.
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr || manager->GetCurrentCameraStackState() == nullptr)
        return;
    // Taken before the command buffers run, because they may destroy the camera. The lookup
    // afterwards compares addresses without touching the object, and a lost camera ends the
    // effects, including the closing event.
    const int32_t id = camera.GetInstanceID();
    ExecuteCameraEventCommandBuffers(&camera, opaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects);
    if (dynamic_instanceID_cast<Camera>(id) != &camera)
        return;
    ImageFilters& filters = camera.GetImageFilters();
    RenderTexture* target = opaque ? camera.RenderImageFiltersBeforeTransparent(filters)
                                   : camera.RenderImageFiltersAfterTransparent(filters);
    // The filters may end in a different texture, so their result becomes the camera's target. The
    // setup follows it so that the closing event's command buffers and later passes draw there.
    camera.SetCurrentTargetTexture(target);
    camera.SetupRender(GetDefaultPassContext(), 4);
    ExecuteCameraEventCommandBuffers(&camera, opaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects);
}

// Bit 0 of the flags marks the value as a colour; the other bits are ignored.
void SetVectorPropertyWithColorSpace(ShaderPropertySheet& sheet, int32_t name, const Vector4f& value, uint32_t flags)
{
    // The sheet keeps the colour mark with the property and converts a marked value to linear
    // in linear colour space, also when a later write does not say it is a colour.
    sheet.SetVector(name, value, (flags & 1u) != 0 ? ShaderPropertySheet::kGammaRequest : 0u);
}

// Gives the set bits slots 3, 2, 1, 0 from the lowest bit up and leaves the rest at -1. Bits 0, 2,
// 3 and 5 get 3, 2, 1 and 0.
void BitChannelMap::Init(uint32_t value)
{
    mask = value;
    for (int8_t& slot : slots)
        slot = -1;
    count = 0;
    int8_t next = 3;
    for (int bit = 0; bit < 32; ++bit)
    {
        if ((value & (1u << bit)) == 0)
            continue;
        // Once the four slots are used up, further set bits keep -1 but are still counted: 0x1F
        // gives a count of 5 with bit 4 at -1. The count can therefore exceed the number of
        // assigned slots.
        if (next >= 0)
            slots[bit] = next--;
        ++count;
    }
}
