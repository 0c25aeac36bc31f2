/*
 * Copies a device's draw statistics into the frame record, replacing the old values rather than
 * adding to them. Fields not assigned here, such as fixedUpdateCount, keep what they held.
 */
#include "gfx/shell/TolvaFrameStats.h"

#include <cstddef>

#include "gfx/device/GfxDeviceStats.h"

// Four pinned offsets: a member change that moves one of these fields stops the build.
static_assert(offsetof(TolvaFrameStats, fixedUpdateCount) == 72, "fixed-update count at 72");
static_assert(offsetof(TolvaFrameStats, drawCalls) == 88, "draw calls at 88");
static_assert(offsetof(TolvaFrameStats, batchingTime) == 104, "batching time at 104");
static_assert(offsetof(TolvaFrameStats, staticBatchedVertices) == 140, "last count at 140");

void FillFrameStatsFromDevice(const GfxDeviceStats& stats, TolvaFrameStats& out)
{
    const GfxDeviceDrawStats& d = stats.draw;
    out.cullingTime = d.cullingTime;
    out.batches = d.batches;
    out.drawCalls = d.drawCalls;
    out.triangles = d.triangles;
    out.vertices = d.vertices;
    // The record's batching time takes the dynamic batching time alone, while the batch counts
    // below cover dynamic and static separately.
    out.batchingTime = d.dynamicBatchingTime;
    out.dynamicBatches = d.dynamicBatches;
    out.dynamicBatchedDrawCalls = d.dynamicBatchedDrawCalls;
    out.dynamicBatchedTriangles = d.dynamicBatchedTriangles;
    out.dynamicBatchedVertices = d.dynamicBatchedVertices;
    out.staticBatches = d.staticBatches;
    out.staticBatchedDrawCalls = d.staticBatchedDrawCalls;
    out.staticBatchedTriangles = d.staticBatchedTriangles;
    out.staticBatchedVertices = d.staticBatchedVertices;
}
