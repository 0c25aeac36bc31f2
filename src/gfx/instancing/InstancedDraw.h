#pragma once
// Instanced drawing: the per-instance values of a batch are written on a job straight into
// the device's constant-buffer update blocks, which the device uploads once the job's fence
// completes; the draws receive their first instance's index in "tolva_BaseInstanceID".
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/instancing/InstancingLayout.h"

class VertexDeclaration;
struct RenderNode;

// One renderer of a sorted list: its node and the sub-mesh it draws.
struct InstancedDrawItem
{
    int32_t nodeIndex = 0;
    int32_t subMeshIndex = 0;
};

// What one instanced draw needs; the range's instance count is set per draw.
struct InstancedDrawSetup
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams];
    int32_t streamCount = 0;
    DrawBuffersRange range;
    VertexDeclaration* declaration = nullptr;
};

// Sets up the pass for the first item of a run of items that share a batch key and sub-mesh;
// returns whether the run can be drawn, and fills the draw.
typedef bool (*InstancedSetupCallback)(const RenderNode& node, int32_t subMeshIndex, void* passData,
                                       InstancedDrawSetup& outDraw);

// Where the values of one batch come from: render nodes (the items from firstItem on), or a
// property sheet of instance arrays with a matrix array for the object-to-world pair.
// Values neither source holds come from the shared sheet, else they are zero.
struct InstanceDataSource
{
    const RenderNode* nodes = nullptr;
    const InstancedDrawItem* items = nullptr;
    const ShaderPropertySheet* sheet = nullptr;
    // 16 floats per instance.
    const float* matrices = nullptr;
    uint32_t matrixCount = 0;
    const ShaderPropertySheet* sharedSheet = nullptr;
};

// Checks the layout's properties for this source (logging what cannot be written) and submits
// the job that writes instances [first, first + count) into the batch's blocks, instance
// first at the start of each block. The returned fence completes when the blocks are written;
// without a job system the values are written before it returns.
JobWaitHandle SubmitInstanceDataJob(const InstancingLayout& layout, const InstanceBufferBatch& batch, uint32_t first,
                                    uint32_t count, const InstanceDataSource& source);

// Draws a list of renderer items sorted by batch key and sub-mesh with the current device.
void DrawInstancedRenderers(const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                            int32_t itemCount, void* passData, InstancedSetupCallback setup);
// Draws one mesh once per element of the sheet's "tolva_ObjectToWorldArray".
void DrawInstancedWithSheet(const InstancingLayout& layout, const ShaderPropertySheet& sheet,
                            const InstancedDrawSetup& draw);
// Runtime-sized layouts only: fills instance 0 of buffers sized for maxInstances with
// defaults and uploads them (for preparing shader variants). False otherwise.
bool UploadDefaultInstanceData(const InstancingLayout& layout);
