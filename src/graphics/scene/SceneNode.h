#pragma once
// One slot of the renderer scene (and of an intermediate renderer list): what culling reads of
// a drawable renderer without touching the renderer itself.
#include <cstdint>

class BaseRenderer;

enum SceneNodeFlags : uint32_t
{
    kSceneNodeLODGroupMask = 0x0FFFFFFFu,
    // The renderer's GameObject receives "OnWillRenderObject".
    kSceneNodeNeedsWillRenderCallback = 1u << 28,
    // Removed while callbacks ran; the slot is kept until the camera pass ends.
    kSceneNodeRemovalPending = 1u << 29,
    kSceneNodeRendererFlagsShift = 30,
    kSceneNodeRendererFlagsMask = 0x3u << 30,
};

inline constexpr uint64_t kDefaultSceneNodeMask = 0x8000000000000000ull;

struct SceneNode
{
    uint64_t sceneMask = kDefaultSceneNodeMask;
    // Null for an empty static slot.
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    // Used while the static part is rebuilt.
    int32_t occlusionIndex = -1;
    // 0: the global LOD group manager.
    uint16_t lodGroupManagerIndex = 0;
    uint8_t visibleToCulling = 1;
    // The renderer's LOD levels in its group (0: not in a LOD group).
    uint8_t lodMask = 0;
    // SceneNodeFlags: LOD group index (bits 0-27) and flags.
    uint32_t lodGroupAndFlags = 0;
    // Kept by renderer components: the LOD fade word and whether the renderer may be
    // occluded by dynamic occluders (0 or 1).
    uint16_t lodFadeWord = 0;
    uint16_t dynamicOccludee = 1;

    uint32_t GetLODGroupIndex() const { return lodGroupAndFlags & kSceneNodeLODGroupMask; }
    bool IsRemovalPending() const { return (lodGroupAndFlags & kSceneNodeRemovalPending) != 0; }
};
