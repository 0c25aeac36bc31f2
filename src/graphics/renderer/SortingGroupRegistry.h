#pragma once
// The engine-wide registry of sorting groups: renderers sorted together as one unit. Every
// sort entry of a renderer carries a group word beside its sorting key (group index in the
// upper 20 bits, 0xFFFFF = none; order in the group in the lower 12). No sorting-group
// component class exists in this system, so the registry stays empty: every renderer keeps
// group index 0xFFFFF, the per-frame step returns at once and the copy culling takes each
// frame is empty. Main thread only.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"

class BaseRenderer;

inline constexpr uint32_t kNoSortingGroup = 0xFFFFFu;
inline constexpr uint32_t kDefaultSortingGroupWord = 0xFFFFF000u;

// The player-loop slot of the registry's per-frame step (a late-update slot of its own).
inline constexpr int kPlayerLoopSlotSortingGroups = 88;

// One group's record as culling copies it.
struct SortingGroupRecord
{
    float position[3];
    float extra[3];
    int32_t sortKey;
};

class SortingGroup;

class SortingGroupRegistry
{
public:
    SortingGroupRegistry();
    ~SortingGroupRegistry();
    SortingGroupRegistry(const SortingGroupRegistry&) = delete;
    SortingGroupRegistry& operator=(const SortingGroupRegistry&) = delete;

    // The per-frame step: updates the groups waiting on the dirty list (none can exist).
    void Update();
    // The out array is resized to the record count and filled.
    void CopyRecords(dynamic_array<SortingGroupRecord>& out) const;

    size_t GetGroupCount() const { return m_Groups.size(); }

private:
    dynamic_array<SortingGroup*> m_Groups;
    dynamic_array<SortingGroupRecord> m_Records;
    IntrusiveList<SortingGroup> m_DirtyList;
};

// The instance, or null before start-up and after clean-up.
SortingGroupRegistry* GetSortingGroupRegistry();
// Start-up and clean-up: the registry installs and clears its player-loop step.
void CreateSortingGroupRegistry();
void DestroySortingGroupRegistry();

// Every sort entry of the renderer gets group index 0xFFFFF (no group); its order bits stay.
void ClearRendererSortingGroups(BaseRenderer& renderer);
