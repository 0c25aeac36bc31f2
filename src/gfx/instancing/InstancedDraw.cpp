/*
 * Draws many objects with few instanced calls by gathering their per-instance values in constant
 * buffers. Both draw functions work in batches of at most layout.maxInstances: allocate the
 * blocks, start the job that fills them, pass the blocks and the job's fence to the device, then
 * draw. DrawInstancedRenderers takes its values from render nodes and may place several draws in
 * one batch, told apart by a base instance number. DrawInstancedWithSheet takes arrays from one
 * property sheet and issues one draw per batch. Both put the layout's own buffers back at the end
 * when its size is set at run time.
 */
#include "gfx/instancing/InstancedDraw.h"

#include <algorithm>
#include <cstring>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// As a value of maxInstances this is no real capacity, so UploadDefaultInstanceData does not
// allocate for it.
constexpr uint32_t kNoInstancedProperty = 0xFFFFFFFFu;

// A stretch of items drawn with one instanced draw.
struct DrawRun
{
    int32_t first = 0;
    int32_t count = 0;
    // The run's first instance inside the current buffer batch.
    uint32_t base = 0;
    // Key, mesh or sub-mesh differ from the previous run's: the pass is set up again.
    bool newState = false;
};

// A capacity of 0 would keep the batch loop in DrawInstancedWithSheet from advancing, so both draw
// functions check this first.
bool HasRoomForInstances(const InstancingLayout& layout)
{
    if (layout.maxInstances != 0)
        return true;
    ErrorString("Instancing: no instance fits into the instancing constant buffers; nothing is drawn.");
    return false;
}

// Splits the items, in their given order, where the state changes or the buffers are full. With
// room for 4 and six items, three of state A then three of B, the runs are items 0-2 at base 0,
// item 3 at base 3 and items 4-5 at base 0. The last run keeps newState false, as only the buffers
// change.
dynamic_array<DrawRun> SplitIntoRuns(const InstancingLayout& layout, const RenderNode* nodes,
                                     const InstancedDrawItem* items, int32_t itemCount)
{
    dynamic_array<DrawRun> runs(kMemTempAlloc);
    uint32_t batchFill = 0;
    for (int32_t i = 0; i < itemCount; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const bool first = runs.empty();
        bool differs = first;
        if (!first)
        {
            // Comparing with the run's first item is enough, because all items in a run share its
            // state.
            const InstancedDrawItem& opening = items[runs.back().first];
            const RenderNode& openingNode = nodes[opening.nodeIndex];
            differs = node.batchKey != openingNode.batchKey || node.meshID != openingNode.meshID ||
                      items[i].subMeshIndex != opening.subMeshIndex;
        }
        if (differs || batchFill == layout.maxInstances)
        {
            DrawRun run;
            run.first = i;
            // The fill goes back to 0 only for a full batch. A mere state change keeps filling the
            // same buffers from where the last run ended.
            if (first || batchFill == layout.maxInstances)
                batchFill = 0;
            run.base = batchFill;
            run.newState = differs;
            runs.push_back(run);
        }
        ++runs.back().count;
        ++batchFill;
    }
    return runs;
}

// The fence goes along with the blocks because the job may still be writing them.
void UploadBatch(GfxDevice& device, InstanceBufferBatch& batch, JobWaitHandle fence)
{
    device.UpdateConstantBuffersAfterFence(fence, batch.blocks.data(), batch.keys.data(), batch.sizes.data(),
                                           int32_t(batch.blocks.size()));
}

void RestoreBuffers(const InstancingLayout& layout, GfxDevice& device)
{
    if (layout.runtimeSized)
        device.SetConstantBuffers(int32_t(layout.buffers.size()), layout.buffers.data(), layout.buffers.data(), 0);
}

void DrawInstances(GfxDevice& device, const InstancedDrawSetup& draw, uint32_t instanceCount)
{
    // Works on a copy, so the setup can be reused by later runs with other instance counts.
    DrawBuffersRange range = draw.range;
    range.instanceCount = instanceCount;
    device.DrawBuffersWithIndexBuffer(draw.indexBuffer, draw.streams, draw.streamCount, &range, 1, draw.declaration);
}

// A binary search, so propertyKinds must be sorted by name. A name that is not listed counts as
// instanced or unknown and gives false.
bool IsNotInstanced(const InstancingLayout& layout, int32_t name)
{
    const InstancedPropertyKind* it =
        std::lower_bound(layout.propertyKinds.begin(), layout.propertyKinds.end(), name,
                         [](const InstancedPropertyKind& entry, int32_t id) { return entry.name < id; });
    return it != layout.propertyKinds.end() && it->name == name && it->kind == kInstancedKindNotInstanced;
}
}

void DrawInstancedRenderers(const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                            int32_t itemCount, void* passData, InstancedSetupCallback setup)
{
    if (itemCount <= 0 || setup == nullptr || !IsGfxDevice() || !HasRoomForInstances(layout))
        return;
    GfxDevice& device = GetGfxDevice();
    // The first item's winding is set for the whole call, so items with mirrored and unmirrored
    // scale must not be mixed.
    device.SetFrontFaceWinding(nodes[items[0].nodeIndex].HasOddNegativeScale());
    const dynamic_array<DrawRun> runs = SplitIntoRuns(layout, nodes, items, itemCount);

    const int32_t baseInstanceID = GetPropertyID("tolva_BaseInstanceID");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(baseInstanceID, 0.0f);
    InstanceBufferBatch batch;
    InstancedDrawSetup draw;
    bool canDraw = false;
    for (const DrawRun& run : runs)
    {
        // Base 0 marks the first run of a batch. Its buffers are filled for the following runs of
        // the batch as well, so those must not allocate again.
        if (run.base == 0)
        {
            // Counts items up to the batch's capacity and across state changes, not just this
            // run's.
            const uint32_t count = std::min(layout.maxInstances, uint32_t(itemCount - run.first));
            if (AllocateInstanceBuffers(layout, device, count, batch))
            {
                InstanceDataSource source;
                source.nodes = nodes;
                source.items = items;
                source.sharedSheet = layout.sharedSheet;
                UploadBatch(device, batch, SubmitInstanceDataJob(layout, batch, uint32_t(run.first), count, source));
            }
        }
        if (run.newState)
        {
            // Starts from an empty setup, so nothing from the previous state remains if the
            // callback leaves a field unset.
            draw = InstancedDrawSetup();
            canDraw = setup(nodes[items[run.first].nodeIndex], items[run.first].subMeshIndex, passData, draw);
        }
        // The callback's refusal also holds for later runs of the same state, which do not call it
        // again.
        if (!canDraw)
            continue;
        // The half keeps a slightly inexact float from truncating to the number below: base 3 is
        // sent as 3.5.
        sheet.SetFloat(baseInstanceID, float(run.base) + 0.5f);
        device.SetShaderPropertiesCopied(sheet);
        DrawInstances(device, draw, uint32_t(run.count));
    }
    RestoreBuffers(layout, device);
}

void DrawInstancedWithSheet(const InstancingLayout& layout, const ShaderPropertySheet& sheet,
                            const InstancedDrawSetup& draw)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetFrontFaceWinding(false);
    const int32_t matrixIndex = sheet.FindProperty(GetPropertyID("tolva_ObjectToWorldArray"), kShaderPropMatrix);
    // The length of the matrix array sets the instance count, so a sheet without that array draws
    // nothing.
    const uint32_t instanceCount = matrixIndex >= 0 ? uint32_t(sheet.GetArraySize(matrixIndex)) : 0u;
    if (instanceCount == 0 || !HasRoomForInstances(layout))
        return;

    // The values the programs read outside the instancing buffers travel in the draw's sheet.
    ShaderPropertySheet applied(kMemTempAlloc);
    // Each batch fills its buffers from instance 0, so one base value serves all the draws.
    applied.SetFloat(GetPropertyID("tolva_BaseInstanceID"), 0.0f);
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        if (!IsNotInstanced(layout, sheet.GetName(i)))
            continue;
        const ShaderPropertyKind kind = sheet.GetKindOfIndex(i);
        const int32_t index = applied.AddProperty(sheet.GetName(i), kind, sheet.GetArraySize(i));
        if (index >= 0)
            std::memcpy(applied.GetValueData(index), sheet.GetValueData(i),
                        size_t(sheet.GetArraySize(i)) * ShaderPropertySheet::GetElementSize(kind));
    }
    device.SetShaderPropertiesCopied(applied);

    InstanceDataSource source;
    source.sheet = &sheet;
    // Safe to index here, as a missing matrix property has already returned with a count of 0.
    source.matrices = reinterpret_cast<const float*>(sheet.GetValueData(matrixIndex));
    source.matrixCount = instanceCount;
    source.sharedSheet = layout.sharedSheet;
    InstanceBufferBatch batch;
    for (uint32_t first = 0; first < instanceCount; first += layout.maxInstances)
    {
        const uint32_t count = std::min(layout.maxInstances, instanceCount - first);
        if (AllocateInstanceBuffers(layout, device, count, batch))
            UploadBatch(device, batch, SubmitInstanceDataJob(layout, batch, first, count, source));
        DrawInstances(device, draw, count);
        // Ends before `first` could wrap around when maxInstances is very large. For 10 instances
        // in batches of 4, the loop stops at first = 8, because 4 covers the 2 that remain.
        if (layout.maxInstances >= instanceCount - first)
            break;
    }
    RestoreBuffers(layout, device);
}

// Fills the instancing buffers for a single instance placed at the device's current world matrix.
// Returns false if the layout has a fixed size, has no usable capacity or gets no buffers.
bool UploadDefaultInstanceData(const InstancingLayout& layout)
{
    if (!layout.runtimeSized || !IsGfxDevice() || layout.maxInstances == 0 ||
        layout.maxInstances == kNoInstancedProperty)
        return false;
    GfxDevice& device = GetGfxDevice();
    InstanceBufferBatch batch;
    if (!AllocateInstanceBuffers(layout, device, layout.maxInstances, batch))
        return false;
    // Only instance 0 gets values; the rest of each block is cleared rather than left unwritten.
    for (size_t i = 0; i < batch.blocks.size(); ++i)
    {
        if (batch.blocks[i] != nullptr)
            std::memset(batch.blocks[i], 0, batch.sizes[i]);
    }
    const ShaderPropertySheet empty(kMemTempAlloc);
    const Matrix4x4f world = device.GetWorldMatrix();
    InstanceDataSource source;
    // A sheet, even an empty one, makes the job take its sheet path, which needs no nodes or
    // items.
    source.sheet = &empty;
    source.matrices = world.m_Data;
    source.matrixCount = 1;
    JobWaitHandle fence = SubmitInstanceDataJob(layout, batch, 0, 1, source);
    // The job reads `empty` and `world`, which live on this stack, so it has to finish before the
    // function returns. The upload can then go with an empty fence.
    WaitForJobCompletion(fence);
    UploadBatch(device, batch, JobWaitHandle());
    return true;
}
