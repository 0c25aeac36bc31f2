#pragma once
// The per-object light lists of one culled camera: for every visible render node, the culled
// lights that touch it, ordered by importance (highest first), so the render loops can pick
// the most important lights per object. Built by jobs; the caller waits on the fence.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"

class CulledLightList;
class Shader;
struct RenderNode;

struct ObjectLightEntry
{
    // Index into the camera's culled light list.
    int32_t lightIndex;
    float importance;
};

// Bit 31 of an offset: some of the node's lights came from the off-screen groups.
inline constexpr uint32_t kObjectLightListOffScreenBit = 0x80000000u;
inline constexpr uint32_t kObjectLightListOffsetMask = 0x7FFFFFFFu;

struct ObjectLightLists
{
    dynamic_array<ObjectLightEntry> entries{kMemTempJobAlloc};
    // One per node, then the entry count. Node i's entries are [offset i, offset i + 1) in
    // bits 0-30.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};

    int32_t GetFirst(int32_t node) const { return int32_t(offsets[size_t(node)] & kObjectLightListOffsetMask); }
    int32_t GetCount(int32_t node) const { return GetFirst(node + 1) - GetFirst(node); }
    bool HasOffScreenLights(int32_t node) const { return (offsets[size_t(node)] & kObjectLightListOffScreenBit) != 0; }
};

// Whether the shader has a pass for the rendering path (2 or 3).
typedef bool (*ShaderPathPassQuery)(const Shader* shader, int32_t renderingPath);

struct ObjectLightListSettings
{
    // The camera's rendering path: 0 and 1 list every node; 2 and 3 only the nodes they
    // draw forward.
    int32_t renderingPath = 1;
    // The device's simultaneous render targets.
    int32_t maxRenderTargets = 8;
    // Null: every shader has its passes for the path.
    ShaderPathPassQuery shaderHasPathPass = nullptr;
};

// Lights of a node lightmapped at or below this index skip every light that is not realtime.
inline constexpr uint16_t kMaxLightmapIndexForLightLists = 65533;

// Schedules the list jobs and returns at once; wait on the fence before reading out. With no
// nodes or no lights nothing is scheduled and out is left as it is.
void PrepareObjectLightLists(const ObjectLightListSettings& settings, const RenderNode* nodes, int32_t nodeCount,
                             const CulledLightList& lights, ObjectLightLists& out, JobWaitHandle& fence);
