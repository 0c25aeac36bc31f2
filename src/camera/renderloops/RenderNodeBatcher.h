#pragma once
// Every render loop job draws its nodes through one batcher: the job applies a shader pass,
// then adds node references one by one; consecutive nodes that can be drawn together go to
// their draw callbacks as one batch (one node through its single-draw callback, several through
// its batch-draw callback, which batches dynamically or instances). Per-draw shader values go
// through the batcher's dynamic property sheet. One batcher per job, on the job's thread.
#include <cstdint>

#include "camera/renderloops/DynamicPropertySheet.h"
#include "core/containers/dynamic_array.h"
#include "gfx/instancing/InstancingBatchState.h"
#include "gfx/instancing/InstancingLayout.h"
#include "gfx/instancing/RenderNode.h"

class GfxDevice;
class ShaderObject;
class ShaderPass;
class SharedMaterialData;
struct BuiltinShaderParamValues;
struct PreparedGrabTable;
struct ShaderPassContext;

// Why a node cannot join the current batch (0: it can).
enum BatchBreakReason : int32_t
{
    kBatchBreakNone = 0,
    kBatchBreakOther = 1,
    kBatchBreakMaterial = 3,
    kBatchBreakPass = 4,
    kBatchBreakOddNegativeScale = 5,
    kBatchBreakKeyBit18 = 6,
    kBatchBreakLightLayerStencil = 8,
    kBatchBreakPropertyBlock = 12,
    kBatchBreakInstancingPropertyBlock = 13,
    kBatchBreakLightmap = 14,
};

// Key word bits.
enum BatchKeyWordBits : uint32_t
{
    kBatchKeySubShaderMask = 0x7FFFu,
    kBatchKeyOddNegativeScale = 1u << 15,
    kBatchKeyLODFade = 1u << 16,
    kBatchKeyLODFadeNegative = 1u << 17,
    kBatchKeyBit18 = 1u << 18,
};

// What the render loop jobs compare to decide whether state must be applied again.
struct RenderNodeBatchKey
{
    const void* material = nullptr;
    const void* shader = nullptr;
    const void* pass = nullptr;
    uint32_t keyWord = 0;
    // Static and real-time lightmap indices.
    uint32_t lightmapWord = 0;
    uint32_t stencilReference = 0;
};

int32_t CompareBatchKeys(const RenderNodeBatchKey& key, const RenderNodeBatchKey& lastKey);
int32_t CompareBatchKeysWithLightmap(const RenderNodeBatchKey& key, const RenderNodeBatchKey& lastKey);

// Applies one pass of a shader with a material's shared data and keywords; the result is the
// pass's vertex channel mask (-1: the pass draws nothing). With outLayout, the instancing
// layout of the programs the pass resolved to. A grab pass binds the render loop's prepared
// grab texture when grabTextures is given, else grabs now.
int32_t ApplyMaterialShaderPass(const SharedMaterialData& material, ShaderPassContext& context, const ShaderObject* shader,
                                ShaderPass& pass, int32_t passIndex, InstancingLayout* outLayout,
                                const PreparedGrabTable* grabTextures = nullptr);

// The node's batching flags for a loop's instancing check: an object lit per object (lightmapped,
// or by baked or real-time probe coefficients) never joins an instanced batch, so its request
// for instancing is dropped there (the pass itself is still applied with the node's own flags).
uint32_t GetInstancingCheckFlags(const RenderNode& node, bool litPerObject);

class RenderNodeBatcher
{
public:
    RenderNodeBatcher(GfxDevice& device, void* perJobData, const RenderNode* nodes, bool dynamicBatching,
                      bool instancing);
    ~RenderNodeBatcher();
    RenderNodeBatcher(const RenderNodeBatcher&) = delete;
    RenderNodeBatcher& operator=(const RenderNodeBatcher&) = delete;

    void ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, const ShaderObject* shader, ShaderPass& pass,
                         int32_t passIndex, uint32_t nodeBatchingFlags, bool noBatching,
                         const PreparedGrabTable* grabTextures = nullptr, void* extraData2 = nullptr);
    void Add(const RenderNodeReference& reference);
    // Draws the pending batch, if any, and empties it.
    void Flush();
    void DrawBatch(const RenderNodeReference* references, uint32_t count, int32_t channels);
    // subMesh's high half carries kCustomDrawFlag: the node's custom draw callback draws it.
    void ApplyPassAndDrawNode(ShaderPassContext& context, const SharedMaterialData& material, const ShaderObject* shader,
                              ShaderPass& pass, int32_t passIndex, const PreparedGrabTable* grabTextures, uint32_t nodeIndex,
                              uint32_t subMesh, void* extraArgument);
    int32_t CanAddInstanced(const RenderNode& node, uint32_t nodeBatchingFlags);
    // tolva_WorldTransformParams.w = -1 (negative) or 1; the built-in vectors become changed.
    static void SetWorldTransformSign(BuiltinShaderParamValues& values, bool negative);

    static constexpr uint32_t kCustomDrawFlag = 0x10000u;

    DynamicPropertySheet& GetPropertySheet() { return m_Sheet; }
    BuiltinShaderParamValues& GetBuiltinValues() { return *m_BuiltinValues; }
    GfxDevice& GetDevice() { return *m_Device; }
    int32_t GetPassChannels() const { return m_PassChannels; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    uint8_t GetFlags() const { return m_Flags; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    const InstancingBatchState& GetInstancingState() const { return m_Instancing; }
    void* GetPerJobData() const { return m_PerJobData; }

private:
    enum PassFlags : uint8_t
    {
        kPassHasPosition = 1,
        kPassNoBatching = 2,
        kPassDisableBatchingShift = 2,
    };
    enum Flags : uint8_t
    {
        kFlagInstancedPass = 1,
        kFlagNodeBatchingShift = 2,
        kFlagNodeBatchingMask = 0xC,
        kFlagBlockInstanceable = 16,
    };

    void SendSheetIfNeeded();
    void DrawPending();
    bool IsInstanced() const { return m_Instancing.IsActive(); }
    uint32_t GetDisableBatching() const { return (m_PassFlags >> kPassDisableBatchingShift) & 3u; }

    BuiltinShaderParamValues* m_BuiltinValues;
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet;
    dynamic_array<RenderNodeReference> m_Pending{kMemTempAlloc};
    bool m_DynamicBatching;
    bool m_Instancing_Allowed;
    void* m_PerJobData;
    const RenderNode* m_Nodes;
    RenderNodeDrawFunc m_DrawCallback = nullptr;
    RenderNodeBatchDrawFunc m_BatchDrawCallback = nullptr;
    uint64_t m_BatchKey = 0;
    bool m_HasCurrent = false;
    int32_t m_PassChannels = -1;
    uint8_t m_PassFlags = 0;
    int32_t m_PropertyBlockWord = 0;
    InstancingLayout m_InstancingLayout;
    bool m_HasInstancingLayout = false;
    InstancingBatchState m_Instancing;
    int32_t m_InstancedBlockHash = 0;
    uint8_t m_Flags = kFlagBlockInstanceable;
    int32_t m_InstancingKeyword;
    int32_t m_ProceduralInstancingKeyword;
};
