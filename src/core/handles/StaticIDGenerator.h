#pragma once
// Run-time identifiers of one kind of asset (sprites, meshes): small slot indices of an
// engine-wide generational allocator, never 0, handed back when the owner goes away. The
// allocator lives in a runtime static named by an area and an object name, created by the
// initialisation walk and destroyed by the clean-up.
#include <cstdint>

#include "core/handles/GenerationalIndexAllocator.h"
#include "core/init/RuntimeStatic.h"

// The slot array carries the "Utility" label.
class StaticIDAllocator : public GenerationalIndexAllocator
{
public:
    StaticIDAllocator() : GenerationalIndexAllocator(kMemUtility) {}
};

class StaticIDGenerator
{
public:
    StaticIDGenerator(const char* areaName, const char* objectName)
        : m_Holder(kMemResource, objectName, areaName, kRuntimeStaticCreateOnInitialize, 0, 16)
    {
    }
    // A new identifier (made before the initialisation walk too: the allocator is then
    // created on first use).
    uint32_t Allocate();
    // 0, and identifiers given after the clean-up destroyed the allocator, are ignored.
    void Release(uint32_t id);
    const char* GetAreaName() const { return m_Holder.GetAreaName(); }
    const char* GetObjectName() const { return m_Holder.GetName(); }
    bool IsCreated() const { return !m_Holder.IsNull(); }

private:
    RuntimeStatic<StaticIDAllocator> m_Holder;
};
