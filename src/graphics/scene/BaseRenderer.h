#pragma once
// The base of everything that can be drawn: renderer components and the intermediate
// renderers of one frame. It keeps what a render node copies (transform data, sorting keys,
// lightmap and probe settings, the property block) and makes the renderer's node for a camera
// pass.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"
#include "gfx/instancing/RenderNode.h"

class PageBuffer;
class RenderNodeQueue;
class ShaderPropertySheet;

// Renderer types (packed settings bits 0-5); types above 10 are not components.
inline constexpr int32_t kMaxComponentRendererType = 10;
inline constexpr int32_t kCanvasBatchRendererType = 11;
inline constexpr int32_t kRendererTypeCount = 16;

// Construction: 0x540 in the low bits (shadow casting 1, receive shadows, motion vectors 1) and
// bit 18.
inline constexpr uint32_t kRendererDefaultSettings = 0x540u | kRendererDefaultBit18;

// What a renderer's transform gives its nodes.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldBounds;
    AABB localBounds;
    uint32_t transformType = 0;
};

// One renderer handed to node filling: its LOD fade, the node index to fill and the scratch
// memory of the queue.
struct RenderNodeQueueEntry
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    int32_t nodeIndex = 0;
    PageBuffer* scratch = nullptr;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int32_t rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills node entry.nodeIndex of the array; returns that index, or -1 for no node.
    virtual int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry);
    // Raises the renderer type's culled list for this renderer alone, with the current camera.
    virtual void InvokePreRenderCallbacks();
    virtual void RendererBecameVisible() { m_PackedSettings |= kRendererVisible; }
    virtual void RendererBecameInvisible() { m_PackedSettings &= ~kRendererVisible; }
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual int32_t GetMaterialID(int32_t index) const = 0;
    // Previous-frame world matrix = world matrix (renderers without history).
    virtual void UpdatePreviousMatrix() {}
    // Sorting group: the ID in the high 20 bits of the group key, the order in the low 12.
    virtual uint32_t GetSortingGroupID() const { return m_SortingGroupKey >> 12; }
    virtual void SetSortingGroupID(uint32_t id) { m_SortingGroupKey = (m_SortingGroupKey & 0xFFFu) | (id << 12); }
    virtual uint32_t GetSortingGroupOrder() const { return m_SortingGroupKey & 0xFFFu; }
    virtual void SetSortingGroupOrder(uint32_t order) { m_SortingGroupKey = (m_SortingGroupKey & ~0xFFFu) | (order & 0xFFFu); }
    // Sort entries: {sorting key, sorting group word} pairs, one for most renderers.
    virtual int32_t GetSortEntryCount() const { return 1; }
    virtual uint32_t GetSortEntryGroupID(int32_t /*entry*/) const { return GetSortingGroupID(); }
    virtual void SetSortEntryGroupID(int32_t /*entry*/, uint32_t id) { SetSortingGroupID(id); }
    virtual uint32_t GetSortEntryGroupOrder(int32_t /*entry*/) const { return GetSortingGroupOrder(); }
    virtual void SetSortEntryGroupOrder(int32_t /*entry*/, uint32_t order) { SetSortingGroupOrder(order); }
    // The whole entry: the sorting key in the low 32 bits, the group word in the high 32.
    virtual uint64_t GetSortEntry(int32_t /*entry*/) const { return uint64_t(m_SortingKey) | (uint64_t(m_SortingGroupKey) << 32); }
    virtual void SetSortEntry(int32_t /*entry*/, uint64_t value)
    {
        m_SortingKey = uint32_t(value);
        m_SortingGroupKey = uint32_t(value >> 32);
    }
    virtual uint32_t GetLayerMask() const { return 1u << (uint32_t(GetLayer()) & 31u); }
    virtual uint64_t GetSceneMask() const { return 0x8000000000000000ull; }
    // The component's instance ID (0 for renderers that are not components).
    virtual int32_t GetRendererInstanceID() const { return 0; }
    // A deferred addition to the renderer scene is applied: the renderer enters the table.
    virtual void AddToRendererScene();

    // ---- Node filling (the steps of AddAsRenderNode, also used by renderer kinds' callbacks)
    static void FillRenderNode(const BaseRenderer& renderer, const RenderNodeQueueEntry& entry, RenderNode& node,
                               float lodFade);
    static void SetupNodeProbes(BaseRenderer& renderer, RenderNode& node);
    // Materials from any registered object; a missing one gives the default material.
    static bool FillRenderNodeMaterials(const BaseRenderer& renderer, PageBuffer& scratch, RenderNode& node);

    // ---- State
    int32_t GetRendererType() const { return int32_t(m_PackedSettings & kRendererTypeMask); }
    uint32_t GetPackedSettings() const { return m_PackedSettings; }
    void SetPackedSettings(uint32_t settings) { m_PackedSettings = settings & kRendererPackedSettingsMask; }
    bool IsVisibleInScene() const { return (m_PackedSettings & kRendererVisible) != 0; }
    uint32_t GetLightProbeUsage() const { return (m_PackedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift; }
    void SetLightProbeUsage(uint32_t usage);
    uint32_t GetShadowCastingMode() const { return (m_PackedSettings & kRendererShadowCastingMask) >> kRendererShadowCastingShift; }

    const RendererTransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    RendererTransformInfo& GetWritableTransformInfo() { return m_TransformInfo; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }
    uint32_t GetSortingGroupKey() const { return m_SortingGroupKey; }
    void SetSortingGroupKey(uint32_t key) { m_SortingGroupKey = key; }
    uint16_t GetStaticBatchFirstSubMesh() const { return m_StaticBatchFirstSubMesh; }
    uint16_t GetStaticBatchSubMeshCount() const { return m_StaticBatchSubMeshCount; }
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    // The renderer takes one reference on the sheet (null clears it).
    void SetPropertyBlock(ShaderPropertySheet* block);
    ShaderPropertySheet* GetPropertyBlock() const { return m_PropertyBlock; }
    const Vector4f& GetLightmapScaleOffset() const { return m_LightmapScaleOffset; }
    void SetLightmapScaleOffset(const Vector4f& value) { m_LightmapScaleOffset = value; }
    const Vector4f& GetRealtimeLightmapScaleOffset() const { return m_RealtimeLightmapScaleOffset; }
    void SetRealtimeLightmapScaleOffset(const Vector4f& value) { m_RealtimeLightmapScaleOffset = value; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    uint16_t GetRealtimeLightmapIndex() const { return m_RealtimeLightmapIndex; }
    void SetLightmapIndices(uint16_t baked, uint16_t realtime);
    int32_t GetLightProbeHint() const { return m_LightProbeHint; }
    void SetLightProbeHint(int32_t hint) { m_LightProbeHint = hint; }
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(int32_t transformInstanceID) { m_ProbeAnchor = transformInstanceID; }

    // Frame index of the last refresh of the transform data (the renderer update manager's);
    // -1 from entering the scene until the first refresh.
    int32_t GetTransformFrameStamp() const { return m_TransformFrameStamp; }
    void SetTransformFrameStamp(int32_t stamp) { m_TransformFrameStamp = stamp; }

    // The slot in the renderer scene; -1 when not in it.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

protected:
    RendererTransformInfo m_TransformInfo;
    uint16_t m_StaticBatchFirstSubMesh = 0;
    uint16_t m_StaticBatchSubMeshCount = 0;
    uint32_t m_SortingKey = 0x80008000u;
    uint32_t m_SortingGroupKey = 0xFFFFF000u;
    ShaderPropertySheet* m_PropertyBlock = nullptr;
    Vector4f m_LightmapScaleOffset{1, 1, 0, 0};
    Vector4f m_RealtimeLightmapScaleOffset{1, 1, 0, 0};
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_RealtimeLightmapIndex = 0xFFFF;
    int32_t m_LightProbeHint = -1;
    uint32_t m_PackedSettings = 0;
    int32_t m_TransformFrameStamp = 0;
    int32_t m_ProbeAnchor = 0;
    int32_t m_SceneHandle = -1;
};
