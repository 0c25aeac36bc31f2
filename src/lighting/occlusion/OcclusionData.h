#pragma once
// The lookups the renderer scene uses when it prepares occlusion culling: the per-scene
// occlusion settings manager, the per-scene records of the occlusion data, and the scene-wide
// list of objects that carry an index into that data.
#include <cstdint>
#include <span>

class GameManager;

// One scene's slice of the occlusion data, as stored: first index, count, two further words
// and the scene's GUID as four words.
struct OcclusionSceneRecord
{
    int32_t first = 0;
    int32_t count = 0;
    int32_t reserved[2] = {0, 0};
    uint32_t guid[4] = {0, 0, 0, 0};
};

namespace OcclusionData
{
// The first record whose four GUID words all equal the given ones; null for none.
const OcclusionSceneRecord* FindScene(std::span<const OcclusionSceneRecord> records, const uint32_t (&guid)[4]);
// The sum of the records' counts; 0 without records.
uint32_t TotalCount(std::span<const OcclusionSceneRecord> records);
} // namespace OcclusionData

// Manager-table entry 24 ("OcclusionCullingSettings"); the second form answers null when the
// current scene has none (no such manager class is registered yet, so both answer the slot).
GameManager* GetOcclusionCullingSettings();
GameManager* GetOcclusionCullingSettingsIfPresent();

// A node of the scene-wide occlusion object list: circular, its head linked to itself when
// empty. The object's index is reset to -1 whenever the renderer scene rebuilds.
struct OcclusionObjectNode
{
    OcclusionObjectNode* previous = this;
    OcclusionObjectNode* next = this;
    int32_t* occlusionIndex = nullptr;

    OcclusionObjectNode() = default;
    OcclusionObjectNode(const OcclusionObjectNode&) = delete;
    OcclusionObjectNode& operator=(const OcclusionObjectNode&) = delete;
    ~OcclusionObjectNode() { Unlink(); }

    bool IsLinked() const { return next != this; }
    void InsertBefore(OcclusionObjectNode& position);
    void Unlink();
};

OcclusionObjectNode& GetOcclusionObjectList();
// Every listed object's occlusion index becomes -1.
void ResetOcclusionIndices();
