/*
 * Draws a render loop job's nodes in as few callbacks as it can: ApplyShaderPass sets the
 * keywords, the programs and the instancing state, Add queues nodes that can share a draw, and
 * Flush draws the queue. The pass channels and the instancing state are read when the queue is
 * drawn, not when a node is added. Queued nodes must therefore be flushed before another pass is
 * applied, and again at the end, since the destructor draws nothing. The key comparisons and
 * CanAddInstanced only return a reason for a break; acting on it is left to the caller.
 */
#include "camera/renderloops/RenderNodeBatcher.h"

#include <cstring>

#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
int32_t WorldTransformParamsIndex()
{
    // Looked up on the first call and then kept; a static local is initialised once even when
    // several threads arrive together. SetWorldTransformSign takes -1 as "no such parameter".
    static const int32_t index = [] {
        int32_t found = -1;
        FindBuiltinVectorParam("tolva_WorldTransformParams", &found);
        return found;
    }();
    return index;
}

template<class T>
bool SameArrays(const dynamic_array<T>& a, const dynamic_array<T>& b)
{
    // Elements are compared as raw bytes, so T has to be a plain type. Empty arrays skip memcmp,
    // which needs valid pointers even for zero bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Leaves out sharedSheet, which changes with the material: ApplyShaderPass sets it after the
// comparison, so materials with equal layouts share one Setup.
bool SameLayout(const InstancingLayout& a, const InstancingLayout& b)
{
    return a.runtimeSized == b.runtimeSized && a.maxInstances == b.maxInstances && a.builtinMask == b.builtinMask &&
           SameArrays(a.buffers, b.buffers) && SameArrays(a.properties, b.properties) &&
           SameArrays(a.propertyKinds, b.propertyKinds);
}

void CopyLayout(InstancingLayout& to, const InstancingLayout& from)
{
    to.runtimeSized = from.runtimeSized;
    to.maxInstances = from.maxInstances;
    to.builtinMask = from.builtinMask;
    // A borrowed pointer into a material, unlike the arrays below, whose elements are copied.
    to.sharedSheet = from.sharedSheet;
    to.propertyKinds.assign(from.propertyKinds.begin(), from.propertyKinds.end());
    to.buffers.assign(from.buffers.begin(), from.buffers.end());
    to.lastProperty.assign(from.lastProperty.begin(), from.lastProperty.end());
    to.properties.assign(from.properties.begin(), from.properties.end());
}

} // namespace

// Reports the first difference in a fixed order, so a pair that differs in several ways gives one
// reason. Lightmaps are compared only when the key words are equal.
int32_t CompareBatchKeys(const RenderNodeBatchKey& key, const RenderNodeBatchKey& lastKey)
{
    if (key.material != lastKey.material)
        return kBatchBreakMaterial;
    if (key.pass != lastKey.pass)
        return kBatchBreakPass;
    if (key.keyWord == lastKey.keyWord)
        return key.lightmapWord == lastKey.lightmapWord ? kBatchBreakNone : kBatchBreakLightmap;
    // XOR leaves the differing bits set. 0x48000 against 0 differs in bits 15 and 18 and reports
    // the odd negative scale; 0x10000 against 0 differs in a LOD fade bit alone and gives
    // kBatchBreakOther.
    const uint32_t differs = key.keyWord ^ lastKey.keyWord;
    if ((differs & kBatchKeyOddNegativeScale) != 0)
        return kBatchBreakOddNegativeScale;
    if ((differs & kBatchKeyBit18) != 0)
        return kBatchBreakKeyBit18;
    return kBatchBreakOther;
}

int32_t CompareBatchKeysWithLightmap(const RenderNodeBatchKey& key, const RenderNodeBatchKey& lastKey)
{
    const int32_t reason = CompareBatchKeys(key, lastKey);
    if (reason != kBatchBreakNone)
        return reason;
    if (key.stencilReference == lastKey.stencilReference)
        return kBatchBreakNone;
    // The low four bits have a reason of their own: 0x12 against 0x13 gives
    // kBatchBreakLightLayerStencil, 0x10 against 0x20 gives kBatchBreakOther.
    return ((key.stencilReference ^ lastKey.stencilReference) & 0xFu) != 0 ? kBatchBreakLightLayerStencil : kBatchBreakOther;
}

int32_t ApplyMaterialShaderPass(const SharedMaterialData& material, ShaderPassContext& context, const ShaderObject* shader,
                                ShaderPass& pass, int32_t passIndex, InstancingLayout* outLayout,
                                const PreparedGrabTable* grabTextures)
{
    ProgramVariant* variants[kShaderStageCount] = {};
    const int32_t channels = SharedMaterialData::ApplyPass(material, context, shader, pass, passIndex, grabTextures, variants);
    if (outLayout != nullptr)
    {
        // A stage without a program stays null. The loop is bounded by both counts because the two
        // arrays are sized by different constants.
        const GpuProgramParamSet* stages[kShaderTypeCount] = {};
        for (int32_t stage = 0; stage < kShaderTypeCount && stage < kShaderStageCount; ++stage)
            stages[stage] = variants[stage] != nullptr ? &variants[stage]->GetParams() : nullptr;
        BuildInstancingLayout(*outLayout, stages);
        // Points into the material, which has to outlive the use of the layout.
        outLayout->sharedSheet = &material.properties;
    }
    return channels;
}

uint32_t GetInstancingCheckFlags(const RenderNode& node, bool litPerObject)
{
    // Works on a copy, so the node keeps its own flags. The result is meant for CanAddInstanced,
    // which compares it with the flags the pass was applied with.
    const uint32_t flags = node.GetBatchingFlags();
    return litPerObject ? flags & ~uint32_t(kNodeBatchingInstancing) : flags;
}

// The node array is kept by pointer and must outlive the batcher. Instancing needs both the
// caller's consent and InstancingAvailable().
RenderNodeBatcher::RenderNodeBatcher(GfxDevice& device, void* perJobData, const RenderNode* nodes, bool dynamicBatching,
                                     bool instancing)
    : m_BuiltinValues(&device.GetBuiltinParamValues()), m_Device(&device), m_DynamicBatching(dynamicBatching),
      m_Instancing_Allowed(instancing && InstancingAvailable()), m_PerJobData(perJobData), m_Nodes(nodes)
{
    m_Pending.reserve(128);
    m_InstancingKeyword = ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON");
    m_ProceduralInstancingKeyword = ShaderKeywordMap::GetOrCreateKeyword("PROCEDURAL_INSTANCING_ON");
}

RenderNodeBatcher::~RenderNodeBatcher() = default;

void RenderNodeBatcher::SetWorldTransformSign(BuiltinShaderParamValues& values, bool negative)
{
    const int32_t index = WorldTransformParamsIndex();
    if (index < 0)
        return;
    values.vectors[index].w = negative ? -1.0f : 1.0f;
    values.stateDirty = true;
}

void RenderNodeBatcher::ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, const ShaderObject* shader,
                                        ShaderPass& pass, int32_t passIndex, uint32_t nodeBatchingFlags, bool noBatching,
                                        const PreparedGrabTable* grabTextures, void*)
{
    // The pass counts as instanced only if the batcher, the material and the pass all allow it;
    // the node's own request is tested separately below.
    const bool instancedPass = m_Instancing_Allowed && material.HasFlag(SharedMaterialData::kInstancingVariants) &&
                               pass.HasInstancingVariant();
    // The block bit survives a pass change. Bits 1 and 2 of the node's flags move to bits 2 and 3
    // for CanAddInstanced: node flags 2 on an instanced pass give 1 | 4, plus 16 if the block bit
    // was set.
    m_Flags = uint8_t((m_Flags & kFlagBlockInstanceable) | (instancedPass ? kFlagInstancedPass : 0) |
                      ((nodeBatchingFlags & 6u) << 1));

    // The keywords have to be settled before the pass is applied, because they take part in
    // choosing its programs. At most one of the two is left enabled.
    if ((nodeBatchingFlags & kNodeBatchingInstancing) != 0 && instancedPass)
    {
        context.keywords.Enable(m_InstancingKeyword);
        context.keywords.Disable(m_ProceduralInstancingKeyword);
    }
    else
    {
        context.keywords.Disable(m_InstancingKeyword);
        if ((nodeBatchingFlags & kNodeBatchingProcedural) != 0)
            context.keywords.Enable(m_ProceduralInstancingKeyword);
        else
            context.keywords.Disable(m_ProceduralInstancingKeyword);
    }

    const bool instancingOn = context.keywords.IsEnabled(m_InstancingKeyword);
    InstancingLayout layout;
    m_PassChannels = ApplyMaterialShaderPass(material, context, shader, pass, passIndex, instancingOn ? &layout : nullptr, grabTextures);

    uint32_t disableBatching = 0;
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
        disableBatching = uint32_t(shader->GetRuntimeShader()->GetDisableBatching()) & 3u;
    // Packs the position bit, the no-batching bit and, in bits 2 and 3, the shader's
    // disable-batching value: position with value 2 gives 1 | 8 = 9. The -1 test comes first
    // because -1 has every bit set and would pass as having a position.
    m_PassFlags = uint8_t(((m_PassChannels != -1 && (m_PassChannels & 1) != 0) ? kPassHasPosition : 0) |
                          (noBatching ? kPassNoBatching : 0) | (disableBatching << kPassDisableBatchingShift));

    if (m_PassChannels != -1 && instancingOn)
    {
        // Setup is repeated only when the layout really changed, so consecutive materials with the
        // same layout skip it.
        if (!m_HasInstancingLayout || !SameLayout(layout, m_InstancingLayout))
        {
            CopyLayout(m_InstancingLayout, layout);
            m_HasInstancingLayout = true;
            m_Instancing.Setup(m_InstancingLayout);
        }
        // Done even when the layout was reused, since the sheet belongs to the material and
        // SameLayout does not look at it.
        m_InstancingLayout.sharedSheet = &material.properties;
        m_Instancing.SetMaterialProperties(&material.properties);
    }
    else
    {
        // Clearing m_HasInstancingLayout along with the state forces a Setup on the next instanced
        // pass.
        m_Instancing.Reset();
        ResetInstancingLayout(m_InstancingLayout);
        m_HasInstancingLayout = false;
    }
}

void RenderNodeBatcher::SendSheetIfNeeded()
{
    if (m_Sheet.IsEmpty() && !m_Sheet.HasDynamicEntries())
        return;
    // The hash is computed while the sheet still holds its values. Clearing after the send keeps
    // one node's values from reaching the next.
    m_Sheet.ComputeHash();
    m_Device->SetShaderPropertiesCopied(m_Sheet);
    m_Sheet.Clear(true);
    m_Sheet.ClearDynamicEntries();
}

void RenderNodeBatcher::DrawPending()
{
    if (m_Pending.empty())
        return;
    DrawBatch(m_Pending.data(), uint32_t(m_Pending.size()), m_PassChannels);
    m_Pending.clear();
}

void RenderNodeBatcher::Add(const RenderNodeReference& reference)
{
    if (m_PassChannels == -1)
    {
        // No pass: the node is not drawn and the values set for it are dropped.
        m_Sheet.ClearDynamicEntries();
        if (!m_Sheet.IsEmpty())
            m_Sheet.Clear(true);
        return;
    }
    SendSheetIfNeeded();

    const RenderNode& node = m_Nodes[reference.nodeIndex];
    // A batch is drawn through its first node's callback, so all queued nodes must share callbacks
    // and batch key. m_HasCurrent keeps the first node from matching the initial null values.
    if (!m_HasCurrent || node.drawCallback != m_DrawCallback || node.batchDrawCallback != m_BatchDrawCallback ||
        node.batchKey != m_BatchKey)
    {
        DrawPending();
        m_DrawCallback = node.drawCallback;
        m_BatchDrawCallback = node.batchDrawCallback;
        m_BatchKey = node.batchKey;
        m_HasCurrent = true;
    }

    if (!IsInstanced())
    {
        const uint32_t disableBatching = GetDisableBatching();
        // Without instancing, a node is drawn alone if the pass reads no position, the node does
        // not allow dynamic batching, or the shader forbids it: always for 1, only during a LOD
        // fade for 2.
        const bool alone = (m_PassFlags & kPassHasPosition) == 0 || (node.GetBatchingFlags() & kNodeBatchingDynamic) == 0 ||
                           disableBatching == 1 || (disableBatching == 2 && node.lodFade != 0.0f);
        if (alone)
        {
            // The queue goes first so that nodes are drawn in the order they were added.
            DrawPending();
            DrawBatch(&reference, 1, m_PassChannels);
            m_PropertyBlockWord = node.propertyBlockHash[0];
            return;
        }
    }

    if (m_Pending.empty())
    {
        // The first node's block hash stands for the whole batch; CanAddInstanced compares later
        // nodes with it.
        m_PropertyBlockWord = node.propertyBlockHash[0];
        if (IsInstanced())
        {
            m_InstancedBlockHash = node.propertyBlockHash[0];
            // A node without a property block is accepted. A block that instancing cannot take is
            // sent to the device whole, and the cleared bit then keeps nodes with other blocks out
            // of this batch.
            bool accepts = true;
            if (m_InstancedBlockHash != 0 && node.customProperties != nullptr)
                accepts = m_Instancing.AcceptsPropertyBlock(*node.customProperties);
            m_Flags = uint8_t(accepts ? (m_Flags | kFlagBlockInstanceable) : (m_Flags & ~kFlagBlockInstanceable));
            if (!accepts)
                m_Device->SetShaderPropertiesCopied(*node.customProperties);
        }
    }
    // Doubles from the 128 reserved in the constructor: 128, 256, 512. That first reserve matters,
    // as doubling a capacity of 0 would stay at 0.
    if (m_Pending.size() == m_Pending.capacity())
        m_Pending.reserve(m_Pending.capacity() * 2);
    m_Pending.push_back(reference);
}

void RenderNodeBatcher::Flush()
{
    DrawPending();
}

void RenderNodeBatcher::DrawBatch(const RenderNodeReference* references, uint32_t count, int32_t channels)
{
    if (count == 0)
        return;
    const RenderNode& first = m_Nodes[references[0].nodeIndex];
    // A single node takes the plain callback only without instancing; an instanced batch of one
    // still goes through the batch callback, which gets the instancing state.
    if (count == 1 && !IsInstanced())
    {
        SetupObjectMatrix(first.objectToWorld, first.transformType);
        if (first.drawCallback != nullptr)
            first.drawCallback(m_Nodes, references[0].nodeIndex, channels, references[0].subMesh);
        return;
    }
    if (first.batchDrawCallback == nullptr)
        return;
    // The batch lives on the stack and points at the caller's references and the batcher's
    // instancing state, so a callback may use it only during the call.
    RenderNodeBatch batch;
    batch.references = references;
    batch.count = count;
    const bool noBatching = (m_PassFlags & kPassNoBatching) != 0;
    batch.flags.dynamicBatching = m_DynamicBatching && !noBatching;
    batch.flags.noBatching = noBatching ? 1 : 0;
    batch.flags.staticBatching = !noBatching;
    batch.flags.instancing = IsInstanced() ? &m_Instancing : nullptr;
    first.batchDrawCallback(m_Nodes, batch, channels);
}

// Draws one node at once, bypassing the queue. It replaces the pass channels and drops the
// instancing state, so nodes still queued must be flushed before the call.
void RenderNodeBatcher::ApplyPassAndDrawNode(ShaderPassContext& context, const SharedMaterialData& material, const ShaderObject* shader,
                                             ShaderPass& pass, int32_t passIndex, const PreparedGrabTable* grabTextures,
                                             uint32_t nodeIndex, uint32_t subMesh, void* extraArgument)
{
    context.keywords.Disable(m_InstancingKeyword);
    ResetInstancingLayout(m_InstancingLayout);
    m_HasInstancingLayout = false;
    m_Instancing.Reset();
    m_PassChannels = ApplyMaterialShaderPass(material, context, shader, pass, passIndex, nullptr, grabTextures);
    // Sent before the -1 test, so the sheet ends up empty even if the pass draws nothing.
    SendSheetIfNeeded();
    if (m_PassChannels == -1)
        return;
    const RenderNode& node = m_Nodes[nodeIndex];
    // Bit 16 asks for the custom callback: 0x10002 is sub-mesh 2 drawn by it. The callback
    // receives the word with the flag still in it.
    if ((subMesh >> 16) & 1u && node.customDrawCallback != nullptr)
    {
        SetupObjectMatrix(node.objectToWorld, node.transformType);
        node.customDrawCallback(m_Nodes, nodeIndex, m_PassChannels, subMesh, extraArgument);
        return;
    }
    const RenderNodeReference reference{nodeIndex, subMesh};
    DrawBatch(&reference, 1, m_PassChannels);
}

// Not a pure query: it remembers the last block hash it tested and whether that block can be
// instanced.
int32_t RenderNodeBatcher::CanAddInstanced(const RenderNode& node, uint32_t nodeBatchingFlags)
{
    const bool instancedPass = (m_Flags & kFlagInstancedPass) != 0;
    if (instancedPass && ((nodeBatchingFlags & 6u) << 1) != (m_Flags & kFlagNodeBatchingMask))
        return kBatchBreakOther;
    if (node.propertyBlockHash[0] == m_PropertyBlockWord)
        return kBatchBreakNone;
    if (!instancedPass)
        return kBatchBreakPropertyBlock;
    // Read before the bit may be overwritten below: the answer needs the state before this node as
    // well as the node's own block.
    const bool wasInstanceable = (m_Flags & kFlagBlockInstanceable) != 0;
    bool accepted = true;
    // A block is tested once per change of hash. If a rejected block is asked about again,
    // accepted stays true, but the bit cleared the first time still gives a break.
    if (node.propertyBlockHash[0] != m_InstancedBlockHash)
    {
        m_InstancedBlockHash = node.propertyBlockHash[0];
        if (m_InstancedBlockHash != 0)
        {
            accepted = node.customProperties != nullptr && m_Instancing.AcceptsPropertyBlock(*node.customProperties);
            m_Flags = uint8_t(accepted ? (m_Flags | kFlagBlockInstanceable) : (m_Flags & ~kFlagBlockInstanceable));
        }
    }
    return wasInstanceable && accepted ? kBatchBreakNone : kBatchBreakInstancingPropertyBlock;
}
