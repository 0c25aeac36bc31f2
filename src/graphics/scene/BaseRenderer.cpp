/*
 * Turns a renderer's stored state into one render node for a camera pass. AddAsRenderNode runs
 * three steps in order: FillRenderNode copies the state and takes a reference on the property
 * block, SetupNodeProbes reads the bounds and settings just copied, and FillRenderNodeMaterials
 * puts the material list in the queue's scratch memory. Cameras, LOD groups and probes are reached
 * through GetCameraServices. Filling also writes back to the renderer: a probe search leaves its
 * tetrahedron index as the next hint.
 */
#include "graphics/scene/BaseRenderer.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/PageAllocator.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/Object.h"
#include "objects/transform/Transform.h"
#include "shaders/material/Material.h"

BaseRenderer::BaseRenderer(int32_t rendererType)
{
    // Bits 19-23 stay as they are (0 for a new renderer).
    m_PackedSettings = (m_PackedSettings & 0xF80000u) | (uint32_t(rendererType) & kRendererTypeMask) | kRendererDefaultSettings;
}

BaseRenderer::~BaseRenderer()
{
    // Gives back the reference held on the current sheet.
    SetPropertyBlock(nullptr);
}

void BaseRenderer::SetPropertyBlock(ShaderPropertySheet* block)
{
    if (block == m_PropertyBlock)
        return;
    if (block != nullptr)
        block->AddRef();
    if (m_PropertyBlock != nullptr)
        m_PropertyBlock->Release();
    m_PropertyBlock = block;
}

void BaseRenderer::SetLightProbeUsage(uint32_t usage)
{
    // Only the low two bits of the value are kept, so 5 is stored as 1 and cannot spill into
    // neighbouring settings.
    m_PackedSettings = (m_PackedSettings & ~kRendererLightProbeUsageMask) | ((usage & 3u) << kRendererLightProbeUsageShift);
}

void BaseRenderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_StaticBatchFirstSubMesh = firstSubMesh;
    m_StaticBatchSubMeshCount = subMeshCount;
}

void BaseRenderer::SetLightmapIndices(uint16_t baked, uint16_t realtime)
{
    m_LightmapIndex = baked;
    m_RealtimeLightmapIndex = realtime;
}

void BaseRenderer::AddToRendererScene()
{
    m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void BaseRenderer::InvokePreRenderCallbacks()
{
    const int32_t type = GetRendererType();
    // The type indexes the culled lists, so types without a list must stop here.
    if (type >= kRendererTypeCulledCount)
        return;
    const auto& list = GlobalCallbacks::Get().rendererTypeCulled[type];
    // Without listeners the camera snapshot below would be wasted work.
    if (list.GetNumRegistered() == 0)
        return;
    CameraRenderingParams params;
    Matrix4x4f worldToCamera;
    // The result is ignored: without a current camera the listeners still run, with zero
    // parameters and an identity matrix.
    GetCameraServices().GetCurrentCameraRenderingParams(params, worldToCamera);
    BaseRenderer* const renderers[1] = {this};
    list.Invoke(renderers, 1, params, worldToCamera);
}

void BaseRenderer::FillRenderNode(const BaseRenderer& renderer, const RenderNodeQueueEntry&, RenderNode& node, float lodFade)
{
    // Defaults for fields that later steps may replace; -1 means no proxy volume and no reflection
    // probe.
    node.staticBatchIndex = 0;
    node.lodMask = 0;
    node.batchKey = 0;
    node.meshID = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.sortPriority = 0;
    node.reflectionProbeIndex = -1;

    const RendererTransformInfo& transform = renderer.m_TransformInfo;
    node.objectToWorld = transform.worldMatrix;
    node.previousObjectToWorld = transform.previousWorldMatrix;
    node.worldBounds = transform.worldBounds;
    node.localBounds = transform.localBounds;
    node.transformType = transform.transformType;
    node.staticBatchFirstSubMesh = renderer.m_StaticBatchFirstSubMesh;
    node.staticBatchSubMeshCount = renderer.m_StaticBatchSubMeshCount;
    node.sortingKey = renderer.m_SortingKey;
    node.sortingGroupKey = renderer.m_SortingGroupKey;
    node.customProperties = renderer.m_PropertyBlock;
    node.lightmapScaleOffset = renderer.m_LightmapScaleOffset;
    node.realtimeLightmapScaleOffset = renderer.m_RealtimeLightmapScaleOffset;
    node.lightmapIndex = renderer.m_LightmapIndex;
    node.realtimeLightmapIndex = renderer.m_RealtimeLightmapIndex;
    node.lightProbeHint = renderer.m_LightProbeHint;
    node.packedSettings = renderer.m_PackedSettings;

    if (ShaderPropertySheet* block = renderer.m_PropertyBlock)
    {
        // The node stores the sheet's pointer, so a reference is taken on its behalf. Giving the
        // renderer another block afterwards does not drop this one.
        block->AddRef();
        node.propertyBlockHash[0] = block->GetFullHash();
        node.propertyBlockHash[1] = block->GetLayoutHash();
    }
    else
    {
        node.propertyBlockHash[0] = 0;
        node.propertyBlockHash[1] = 0;
    }

    node.lodFade = lodFade;
    node.layer = uint32_t(renderer.GetLayer());
    // Only component types (up to 10) ask for a LOD mask and carry an instance ID. Type 11, for
    // example, keeps the mask 0 set above and gets ID 0.
    if (renderer.GetRendererType() <= kMaxComponentRendererType)
    {
        node.lodMask = GetCameraServices().GetRendererLODInfo(renderer).lodMask;
        node.rendererInstanceID = renderer.GetRendererInstanceID();
    }
    else
    {
        node.rendererInstanceID = 0;
    }
    node.renderer = const_cast<BaseRenderer*>(&renderer);
}

// Needs a node already through FillRenderNode, because it reads the node's world bounds and packed
// settings. The renderer is not const here since its probe hint may be updated.
void BaseRenderer::SetupNodeProbes(BaseRenderer& renderer, RenderNode& node)
{
    const Transform* anchor = nullptr;
    // An ID that is not loaded, or that names something other than a Transform, counts as no
    // anchor.
    if (renderer.m_ProbeAnchor != 0)
    {
        Object* object = InstanceIDToLoadedObject(renderer.m_ProbeAnchor);
        if (object != nullptr && object->Is<Transform>())
            anchor = static_cast<const Transform*>(object);
    }

    CameraServices& services = GetCameraServices();
    services.ChooseReflectionProbes(renderer, anchor, node);
    node.lightProbeProxyVolumeIndex = services.GetRendererLightProbeVolumeIndex(renderer);

    uint32_t usage = (node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
    // A renderer set to use a proxy volume but having none falls back to blended probes. Only the
    // node's copy of the settings changes, so the renderer returns to its volume once one is
    // available.
    if (node.lightProbeProxyVolumeIndex == -1 && usage == kLightProbeUsageProxyVolume)
    {
        usage = kLightProbeUsageBlendProbes;
        node.packedSettings = (node.packedSettings & ~kRendererLightProbeUsageMask) | (usage << kRendererLightProbeUsageShift);
    }
    else if (usage != kLightProbeUsageBlendProbes && usage != kLightProbeUsageProxyVolume)
    {
        return;
    }

    // With a fixed hint the stored tetrahedron is used as it is, and no search is made.
    if ((node.packedSettings & kRendererFixedLightProbeHint) != 0)
    {
        node.lightProbeCoordinates.Init(renderer.m_LightProbeHint);
        return;
    }
    const Vector3f position = anchor != nullptr ? anchor->GetPosition() : node.worldBounds.center;
    services.FindTetrahedron(position, renderer.m_LightProbeHint, node.lightProbeCoordinates);
    // The index found becomes the starting point of the next search; a search without tetrahedra
    // sets it to -1.
    renderer.m_LightProbeHint = node.lightProbeCoordinates.tetrahedronIndex;
}

// Returns true on all paths, even when scratch memory runs out, so a caller must look at
// materialCount to learn whether there are materials.
bool BaseRenderer::FillRenderNodeMaterials(const BaseRenderer& renderer, PageBuffer& scratch, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    if (count <= 0)
    {
        node.materialCount = 0;
        node.materials = nullptr;
        return true;
    }
    RenderNodeMaterial* entries = static_cast<RenderNodeMaterial*>(scratch.Allocate(sizeof(RenderNodeMaterial) * size_t(count)));
    if (entries == nullptr)
    {
        node.materialCount = 0;
        node.materials = nullptr;
        return true;
    }
    // No constructor runs on the scratch entries, so both branches assign the shared data and the
    // queue. A missing material still fills its slot, which keeps entry i matched to material
    // index i.
    for (int32_t i = 0; i < count; ++i)
    {
        RenderNodeMaterial& entry = entries[i];
        if (Material* material = dynamic_instanceID_cast<Material>(renderer.GetMaterialID(i)))
        {
            entry.sharedData = material->AcquireSharedMaterialData();
            entry.renderQueue = material->GetCustomRenderQueue();
        }
        else
        {
            Material* fallback = Material::GetDefaultMaterial();
            // The shared data stays null when there is no default material either.
            entry.sharedData = fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
            entry.renderQueue = -1;
        }
    }
    node.materialCount = count;
    node.materials = entries;
    return true;
}

int32_t BaseRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry)
{
    RenderNode& node = nodes[entry.nodeIndex];
    FillRenderNode(*this, entry, node, entry.lodFade);
    SetupNodeProbes(*this, node);
    FillRenderNodeMaterials(*this, *entry.scratch, node);
    // The three steps above leave these callback fields untouched, so they are cleared here in
    // case the node array holds old values.
    node.drawCallback = nullptr;
    node.customDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.customData = nullptr;
    node.batchKey = 0;
    return entry.nodeIndex;
}
