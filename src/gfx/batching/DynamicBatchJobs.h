#pragma once
// The job-based dynamic batch builder: the meshes of one batch are split into jobs that the
// job system's workers run in parallel, each transforming its meshes' vertices and rebasing
// their indices into its own part of one DynamicVBO chunk; the chunk is then drawn once.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/device/GfxDevice.h"

class ShaderPropertySheet;

// One mesh of a batch: its world matrix, its vertex block, the 16-bit indices of its draw
// range and the vertex range they reach.
struct DynamicBatchMeshEntry
{
    Matrix4x4f matrix;
    MeshChannelLayout layout;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// What one job copies: up to 64 meshes in order into the part of the chunk that starts at
// baseVertex (the vertices of the jobs before it).
struct DynamicBatchJob
{
    DynamicBatchMeshEntry meshes[DynamicBatching::kMaxMeshesPerJob];
    uint32_t meshCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0;
    uint32_t transformChannels = 0;
    uint32_t vertexStride = 0;
    // The vertex transform's flags and colour (MakeVertexTransformOptions).
    uint64_t options = 0;
    // The job's vertices and its indices as they go into the chunk (quads as triangles).
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // A strip job after one that wrote indices begins with the join from the last index
    // before it, which it cannot read from the other job's part of the chunk.
    bool joinsPrevious = false;
    uint16_t joinIndex = 0;
    // Where ScheduleDynamicGeometryJobs put the job's part of the chunk.
    GeometryJobData data;
};

// The batches whose job records are made and not yet freed (every one goes, whatever chunk
// the device had).
int32_t GetLiveDynamicBatchJobRecords();

// One job's index budget: 32000 spread over the workers, never below 4000.
uint32_t DynamicBatchJobIndexBudget(int32_t workerCount);

// The job function: copies the meshes of job `index` of the array the records point into.
void BatchJobCopyGeometry(void* userData, unsigned index);

// Splits the meshes into jobs (closed at the index budget or 64 meshes; the batch stops at
// 32000 indices; a strip job after another begins with the join between them), schedules
// them on the device with BatchJobCopyGeometry, applies the properties (when given), sets an
// identity world matrix and draws the chunk once. The job records are freed (TempJobAlloc)
// once the jobs are done. Returns the number of meshes batched. transformChannels: the
// channels of the batch's vertices, those copied from the meshes and those the options write
// for channels the meshes lack; the chunk's draw feeds no default stream for them.
uint32_t BuildDynamicBatchJobs(GfxDevice& device, const DynamicBatchMeshEntry* meshes, uint32_t count,
                               uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                               VertexDeclaration* declaration, uint64_t options, const ShaderPropertySheet* properties,
                               GfxPrimitiveType topology);
