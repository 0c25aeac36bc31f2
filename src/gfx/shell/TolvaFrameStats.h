#pragma once
// The per-present statistics record a device hands to the shell's present callback (144
// bytes, natural alignment). Times are machine absolute time units. The first seven times and
// the first count come from the player's frame times; the rest from the device's statistics.
#include <cstdint>

struct GfxDeviceStats;

struct TolvaFrameStats
{
    uint64_t fixedUpdateTime;
    uint64_t physicsTime;
    uint64_t updateTime;
    uint64_t coroutineTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderTime;
    uint64_t cullingTime;
    uint64_t unreported64;
    int32_t fixedUpdateCount;
    int32_t batches;
    uint64_t unreported80;
    int32_t drawCalls;
    int32_t triangles;
    int32_t vertices;
    uint64_t batchingTime;
    int32_t dynamicBatches;
    int32_t dynamicBatchedDrawCalls;
    int32_t dynamicBatchedTriangles;
    int32_t dynamicBatchedVertices;
    int32_t staticBatches;
    int32_t staticBatchedDrawCalls;
    int32_t staticBatchedTriangles;
    int32_t staticBatchedVertices;
};
static_assert(sizeof(TolvaFrameStats) == 144, "the shell reads a 144-byte record");

// Copies the device's counters (batches, draw calls, triangles, vertices, the dynamic and
// static batching counters, the batching and culling times) into the record.
void FillFrameStatsFromDevice(const GfxDeviceStats& stats, TolvaFrameStats& out);
