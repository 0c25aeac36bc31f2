/*
 * Holds the single sorting group registry and hooks its update into the player loop between
 * creation and destruction. The loop step goes through the global pointer and does nothing while
 * that is null.
 */
#include "graphics/renderer/SortingGroupRegistry.h"

#include "core/memory/MemoryManager.h"
#include "graphics/scene/BaseRenderer.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
SortingGroupRegistry* gSortingGroupRegistry = nullptr;

void SortingGroupsStep()
{
    if (gSortingGroupRegistry != nullptr)
        gSortingGroupRegistry->Update();
}
}

SortingGroupRegistry::SortingGroupRegistry() : m_Groups(kMemDynamicArray), m_Records(kMemDynamicArray) {}

SortingGroupRegistry::~SortingGroupRegistry()
{
    // Takes the first element until none is left; stepping an iterator would fail, as unlinking an
    // element cuts its links. The groups themselves are not deleted.
    while (!m_DirtyList.empty())
        m_DirtyList.begin()->RemoveFromList();
}

void SortingGroupRegistry::Update()
{
    // Groups register themselves; with none registered there is nothing to update.
    if (m_Groups.empty())
        return;
    while (!m_DirtyList.empty())
        m_DirtyList.begin()->RemoveFromList();
}

void SortingGroupRegistry::CopyRecords(dynamic_array<SortingGroupRecord>& out) const
{
    // The resized elements hold no defined values, so the loop has to write each one. With no
    // records the caller's array ends up empty.
    out.resize_uninitialized(m_Records.size());
    for (size_t i = 0; i < m_Records.size(); ++i)
        out[i] = m_Records[i];
}

SortingGroupRegistry* GetSortingGroupRegistry() { return gSortingGroupRegistry; }

void CreateSortingGroupRegistry()
{
    if (gSortingGroupRegistry != nullptr)
        return;
    gSortingGroupRegistry = TOLVA_NEW(SortingGroupRegistry, kMemManager)();
    GetPlayerLoopSlots().steps[kPlayerLoopSlotSortingGroups] = &SortingGroupsStep;
}

void DestroySortingGroupRegistry()
{
    // Clears the slot only if it still holds this registry's step, and does so before the registry
    // is deleted.
    if (GetPlayerLoopSlots().steps[kPlayerLoopSlotSortingGroups] == &SortingGroupsStep)
        GetPlayerLoopSlots().steps[kPlayerLoopSlotSortingGroups] = nullptr;
    TOLVA_DELETE(gSortingGroupRegistry, kMemManager);
}

void ClearRendererSortingGroups(BaseRenderer& renderer)
{
    // The count is read again after each entry.
    for (int32_t entry = 0; entry < renderer.GetSortEntryCount(); ++entry)
        renderer.SetSortEntryGroupID(entry, kNoSortingGroup);
}
