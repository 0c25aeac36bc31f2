#pragma once
// What follows the scene culling jobs of a camera: the jobs that pick out the visible
// renderers that hear "OnWillRenderObject" or that a renderer-type callback wants, the light
// culling schedule, and on the main thread the culling-finished callbacks and the
// "OnWillRenderObject" messages.
#include <cstdint>

#include "core/jobs/JobBatch.h"

class BaseRenderer;
struct CullResults;
struct SceneCullingParameters;

// Callback range jobs take at least this many visible renderers.
inline constexpr int32_t kCullingCallbackMinimumPerJob = 500;

// The ranges the callback jobs split a group's visible renderers into; returns their count.
int SplitCullingCallbackRanges(ParallelJobRange* ranges, int32_t visibleCount);

// Jobs after the scene culling fence that fill the results' "OnWillRenderObject" list and the
// per-renderer-type lists (in visible order); the results' callback fence covers them.
void ScheduleCullingCallbackJobs(CullResults& results);
// Without lights (the lighting library reports none) the results are marked as having no
// lights and no job is made.
void ScheduleLightCulling(const SceneCullingParameters& parameters, CullResults& results);
void InvokeCullingFinishedCallbacks(CullResults& results);
// Sends "OnWillRenderObject" to each listed renderer's component, in order, with renderer
// scene changes deferred meanwhile. Renderers are looked up by instance ID before each send,
// so one destroyed by an earlier receiver is skipped.
void SendOnWillRenderObject(const BaseRenderer* const* renderers, int32_t count);
