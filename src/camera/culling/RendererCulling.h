#pragma once
// The per-node tests of renderer culling and the jobs that run them over a camera's five
// source lists. Each test filters an index list in place and keeps the order; the jobs write
// only their own part of a visible list, and a list's combine step closes the gaps between
// the ranges so it ends up contiguous in range order.
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/math/AABB.h"

struct CullResults;
struct SceneCullingParameters;
struct SceneNode;

// Renderer culling jobs take at least this many nodes.
inline constexpr int32_t kRendererCullingMinimumPerJob = 256;

// Layer in the layer mask, scene masks sharing a bit, a renderer set, not excluded (a
// removal pending), and either no LOD group or a LOD level the camera selected.
bool RendererNodePassesFilters(const SceneNode& node, const SceneCullingParameters& parameters);
// Appends to out every index of [first, end) that is not shadows-only and passes the filters;
// returns how many it wrote.
int32_t CullRendererNodes(const SceneCullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end,
                          int32_t* out);
// Keeps the boxes that are outside none of the culling planes; returns the new count.
int32_t CullBoundsByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, int32_t* list, int32_t count);
// Spherical: within the layer's distance of the camera (0: any distance). Planar: in front of
// the plane at the layer's distance. Other modes keep everything.
int32_t CullNodesByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                 int32_t* list, int32_t count);

// One group of range jobs per non-empty source list, after the dependency; their combined
// fence becomes the results' scene culling fence. Without a job system the ranges run here.
void ScheduleRendererCullingJobs(CullResults& results, JobWaitHandle dependency);
