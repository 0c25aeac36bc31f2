/*
 * Finds a scene's slice of the occlusion data and keeps the circular list of objects that store an
 * index into it. Nodes join through InsertBefore and leave through Unlink or their destructor, and
 * ResetOcclusionIndices walks the list to invalidate the stored indices.
 */
#include "lighting/occlusion/OcclusionData.h"

#include "objects/managers/GameManager.h"

const OcclusionSceneRecord* OcclusionData::FindScene(std::span<const OcclusionSceneRecord> records, const uint32_t (&guid)[4])
{
    for (const OcclusionSceneRecord& record : records)
        if (record.guid[0] == guid[0] && record.guid[1] == guid[1] && record.guid[2] == guid[2] && record.guid[3] == guid[3])
            return &record;
    return nullptr;
}

uint32_t OcclusionData::TotalCount(std::span<const OcclusionSceneRecord> records)
{
    uint32_t total = 0;
    for (const OcclusionSceneRecord& record : records)
        total += uint32_t(record.count);
    return total;
}

GameManager* GetOcclusionCullingSettings() { return GetGameManagerByIndex(kOcclusionCullingSettingsIndex); }

GameManager* GetOcclusionCullingSettingsIfPresent()
{
    return IsGameManagerLoaded(kOcclusionCullingSettingsIndex) ? GetGameManagerByIndex(kOcclusionCullingSettingsIndex) : nullptr;
}

void OcclusionObjectNode::InsertBefore(OcclusionObjectNode& position)
{
    // Lets a node that is already linked be moved. Inserting before the list head appends at the
    // end.
    Unlink();
    next = &position;
    previous = position.previous;
    previous->next = this;
    position.previous = this;
}

void OcclusionObjectNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    // Linked to itself, the node can be unlinked again, as its destructor does, without touching
    // its old neighbours.
    previous = next = this;
}

OcclusionObjectNode& GetOcclusionObjectList()
{
    static OcclusionObjectNode head;
    return head;
}

void ResetOcclusionIndices()
{
    OcclusionObjectNode& head = GetOcclusionObjectList();
    for (OcclusionObjectNode* node = head.next; node != &head; node = node->next)
        if (node->occlusionIndex != nullptr)
            *node->occlusionIndex = -1;
}
