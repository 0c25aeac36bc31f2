#pragma once
// The allocator of the NewDelete label: the system heap, without statistics. Each block
// carries a 16-byte tag under the user pointer so that ownership is decided from our own
// bytes, never from the system heap's view of a pointer it may not own.
#include "core/memory/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name = "IOS new_delete") : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override { return 0; }
    size_t GetReservedMemorySize() const override { return 0; }
    size_t GetPeakAllocatedMemorySize() const override { return 0; }
    size_t GetOverheadMemorySize() const override { return 0; }
    int GetNumberOfAllocations() const override { return 0; }
};
