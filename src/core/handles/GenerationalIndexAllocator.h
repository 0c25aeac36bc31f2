#pragma once
// Generational handles naming slots of engine-side tables: a handle is a 24-bit slot index
// and an 8-bit generation, so a handle kept after its slot was released and reused no
// longer validates.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"

class GenerationalIndexAllocator
{
public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;
    static constexpr uint32_t kGenerationShift = 24;

    explicit GenerationalIndexAllocator(MemLabelId label = kMemDefault);
    ~GenerationalIndexAllocator();
    GenerationalIndexAllocator(const GenerationalIndexAllocator&) = delete;
    GenerationalIndexAllocator& operator=(const GenerationalIndexAllocator&) = delete;

    // 0 (never a valid handle) when all 2^24 - 1 slots are in use.
    uint32_t AllocateHandle();
    uint32_t AllocateIndex();
    // Both refuse (with an error) a handle or index that is not currently allocated, so a
    // double release cannot corrupt the free list. True when released.
    bool ReleaseHandle(uint32_t handle);
    bool ReleaseIndex(uint32_t index);
    bool IsValidHandle(uint32_t handle) const;
    // Puts every allocated slot on the free list in ascending order of index.
    void ReleaseAll();

    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_Slots.size()); }
    uint32_t GetFirstFree() const { return m_FirstFree; }

    static uint32_t IndexOf(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GenerationOf(uint32_t handle) { return handle >> kGenerationShift; }

private:
    bool IsIndexAllocated(uint32_t index) const;
    void PushFree(uint32_t index);

    // Bits 0-23: own index when in use, next free index when free; bits 24-31: generation.
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FirstFree;
};
