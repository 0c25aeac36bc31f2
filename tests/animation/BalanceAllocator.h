#pragma once
// An allocator for tests that keeps every block it hands out, checks each free against them
// and can refuse the n-th request, so that "everything freed through the same allocator"
// and out-of-memory paths can be asserted.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "animation/controller/KinetorMemory.h"
#include "core/memory/MemLabel.h"

class BalanceAllocator final : public kinetor::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t align) override
    {
        if (refuseAt >= 0 && requests++ == refuseAt)
            return nullptr;
        void* p = heap.Allocate(size, align);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        live.insert(p);
        return p;
    }
    void Deallocate(void* pointer) override
    {
        EXPECT_EQ(live.erase(pointer), 1u) << "freed a block it did not hand out";
        heap.Deallocate(pointer);
    }
    kinetor::memory::KinetorAllocator heap{kMemTest};
    std::set<void*> live;
    int requests = 0;
    int refuseAt = -1; // the request answered with null
};
