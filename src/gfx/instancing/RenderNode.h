#pragma once
// The record of one visible renderer in one camera pass: a flat copy of everything the render
// loops need (matrices, bounds, sorting keys, lightmap and probe data, materials, draw
// callbacks), so they can draw from the node list on any thread without touching renderers.
// The renderer scene (graphics library) fills the list; the render loops draw it, one node at
// a time or in batches (dynamic batching, instancing).
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"

class BaseRenderer;
class InstancingBatchState;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;

// The renderer's packed settings word (24 bits), as BaseRenderer keeps it and nodes copy it.
enum RendererPackedSettings : uint32_t
{
    kRendererTypeMask = 0x3Fu,
    kRendererShadowCastingShift = 6,
    kRendererShadowCastingMask = 0x3u << 6,
    kRendererReceiveShadows = 1u << 8,
    kRendererLastFrameVertices = 1u << 9,
    kRendererMotionVectorShift = 10,
    kRendererMotionVectorMask = 0x3u << 10,
    kRendererVisible = 1u << 12,
    kRendererFixedLightProbeHint = 1u << 13,
    kRendererReflectionProbeUsageShift = 14,
    kRendererReflectionProbeUsageMask = 0x3u << 14,
    kRendererLightProbeUsageShift = 16,
    kRendererLightProbeUsageMask = 0x3u << 16,
    kRendererDefaultBit18 = 1u << 18,
    kRendererPackedSettingsMask = 0xFFFFFFu,
};

// The renderer kind's batching flags, the first batch key word of its nodes. The render loops
// hand them to their batcher with each pass and each instancing check.
enum RenderNodeBatchingFlags : uint32_t
{
    // The node may join a dynamic batch.
    kNodeBatchingDynamic = 1u << 0,
    // The node asks for GPU instancing (drawn instanced when its material and pass allow it).
    kNodeBatchingInstancing = 1u << 1,
    kNodeBatchingProcedural = 1u << 2,
};

// Light probe usage values (packed settings bits 16-17).
enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
};

// Where a node samples the light probes: barycentric weights of a tetrahedron (outer cells read
// only the first three), one more value of the lookup, and the tetrahedron (or, for nodes using
// one probe, the probe) index; -1 when there is none.
struct LightProbeSamplingCoordinates
{
    float weights[4] = {0, 0, 0, 0};
    float extra = 0.0f;
    int32_t tetrahedronIndex = -1;

    // Weights and the extra value 0; the index is the hint.
    void Init(int32_t hint)
    {
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        extra = 0.0f;
        tetrahedronIndex = hint;
    }
};

// One material of a node: the material's shared data (the node holds one reference) and its
// render queue (-1: the shader's queue).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedData = nullptr;
    int32_t renderQueue = -1;
};

// A node a render loop draws, and the sub-mesh it draws (high half: flags of the caller).
struct RenderNodeReference
{
    uint32_t nodeIndex = 0;
    uint32_t subMesh = 0;
};

// How a batch may be drawn.
struct RenderNodeBatchFlags
{
    bool dynamicBatching = false;
    uint8_t noBatching = 0;
    bool staticBatching = false;
    // The instancing state of an instanced pass, else null.
    const InstancingBatchState* instancing = nullptr;
};

struct RenderNodeBatch
{
    const RenderNodeReference* references = nullptr;
    uint32_t count = 0;
    RenderNodeBatchFlags flags;
};

struct RenderNode;
// Draws one node (channels: the applied pass's vertex channel mask).
typedef void (*RenderNodeDrawFunc)(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh);
// Draws one node its own way (custom-draw nodes); extra is the caller's argument.
typedef void (*RenderNodeCustomDrawFunc)(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh,
                                         void* extra);
// Draws several nodes that share a batch.
typedef void (*RenderNodeBatchDrawFunc)(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t channels);
// Releases what a node's custom data holds, when its queue is cleared.
typedef void (*RenderNodeCleanupFunc)(RenderNodeQueue& queue, uint32_t nodeIndex);

struct RenderNode
{
    Matrix4x4f objectToWorld;
    Matrix4x4f previousObjectToWorld;
    AABB worldBounds;
    AABB localBounds;
    // TransformType bits (bit 2: odd negative scale).
    uint32_t transformType = 0;
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0;
    uint32_t sortingKey = 0x80008000u;
    uint32_t sortingGroupKey = 0xFFFFF000u;
    // The renderer's property block; the node holds one reference. Consecutive nodes sharing
    // a sheet share lookups.
    ShaderPropertySheet* customProperties = nullptr;
    Vector4f lightmapScaleOffset{1, 1, 0, 0};
    Vector4f realtimeLightmapScaleOffset{1, 1, 0, 0};
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t realtimeLightmapIndex = 0xFFFF;
    // The renderer's hint as it was copied; the node itself does not read it.
    int32_t lightProbeHint = -1;
    uint32_t packedSettings = 0;
    uint32_t layer = 0;
    int32_t materialCount = 0;
    int32_t staticBatchIndex = 0;
    // |value|: the fade amount; sign: negative percentage fading, positive cross-fading.
    float lodFade = 0.0f;
    uint8_t lodMask = 0;
    // The property block's two hash words (0 without one).
    int32_t propertyBlockHash[2] = {0, 0};
    int16_t lightProbeProxyVolumeIndex = -1;
    // The node's order among its equals (a canvas batch's running number).
    uint16_t sortPriority = 0;
    int16_t reflectionProbeIndex = -1;
    int16_t reflectionProbeImportance = 0;
    // The box the node's reflection probes were chosen with.
    AABB reflectionProbeBlendBox;
    LightProbeSamplingCoordinates lightProbeCoordinates;
    // materialCount entries in the queue's scratch memory.
    RenderNodeMaterial* materials = nullptr;
    // The run-time ID of what the node draws (a sprite's or a mesh's; 0: none). Instanced
    // draws set up one mesh per run, so runs split where it changes.
    uint32_t meshID = 0;
    // The renderer kind's own draw data, in the queue's scratch memory.
    void* customData = nullptr;
    RenderNodeDrawFunc drawCallback = nullptr;
    RenderNodeCustomDrawFunc customDrawCallback = nullptr;
    RenderNodeBatchDrawFunc batchDrawCallback = nullptr;
    RenderNodeCleanupFunc cleanupCallback = nullptr;
    // The two batch key words (first in the low half): nodes share a batch only when both are
    // equal. The first holds the renderer kind's batching flags.
    uint64_t batchKey = 0;
    // 0 for renderers that are not components.
    int32_t rendererInstanceID = 0;
    BaseRenderer* renderer = nullptr;

    uint32_t GetBatchKeyWord(int word) const { return uint32_t(batchKey >> (word * 32)); }
    uint32_t GetBatchingFlags() const { return GetBatchKeyWord(0); }
    // Static and real-time lightmap indices together.
    uint32_t GetLightmapWord() const { return uint32_t(lightmapIndex) | (uint32_t(realtimeLightmapIndex) << 16); }
    bool HasOddNegativeScale() const { return (transformType & 4u) != 0; }
    // Shadow casting bits both set: the renderer only casts shadows and is not drawn in view.
    bool IsShadowsOnly() const { return (packedSettings & kRendererShadowCastingMask) == kRendererShadowCastingMask; }
    // The node draws itself through its custom callback (a projector's node, say).
    bool IsCustomDraw() const { return customDrawCallback != nullptr && drawCallback == nullptr; }
    // A node that draws itself carries its own sort value as its first slot's render queue;
    // -1 for every other node.
    int32_t GetOwnSortValue() const
    {
        return IsCustomDraw() && materialCount > 0 && materials != nullptr && materials[0].renderQueue >= 0 ? materials[0].renderQueue
                                                                                                          : -1;
    }

    // For renderer kinds without probe lighting: no reflection or light probe usage, no proxy
    // volume, no reflection probe.
    void DisableProbes()
    {
        packedSettings &= ~(kRendererReflectionProbeUsageMask | kRendererLightProbeUsageMask);
        lightProbeProxyVolumeIndex = -1;
        reflectionProbeIndex = -1;
    }
};

// What every sprite node's custom data begins with: the renderer's colour and flips, which
// instanced draws gather per instance (single and batched draws bake them into the vertices).
struct SpriteNodeColorFlips
{
    ColorRGBAf color;
    uint8_t flipX = 0;
    uint8_t flipY = 0;
};

// Sprite nodes are recognised by their draw callback, which the sprite renderer names at
// class initialisation (null: no node is a sprite node).
void SetSpriteRenderNodeDrawCallback(RenderNodeDrawFunc callback);
// The node's colour and flips; null for a node that is not a sprite node.
const SpriteNodeColorFlips* GetSpriteNodeColorFlips(const RenderNode& node);
