#pragma once
// The allocator of the NewDelete label: the system heap, without statistics. Each block
// carries a 16-byte tag under the user pointer so that ownership is decided from our own
// bytes, never from the system heap's view of a pointer it may not own. Small blocks with
// the usual alignment pass through the thread's block cache.
#include <cstdint>
#include <cstdlib>

#include "core/memory/BaseAllocator.h"
#include "core/memory/ThreadBlockCache.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name = "IOS new_delete") : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override { return Free(p); }
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override { return 0; }
    size_t GetReservedMemorySize() const override { return 0; }
    size_t GetPeakAllocatedMemorySize() const override { return 0; }
    size_t GetOverheadMemorySize() const override { return 0; }
    int GetNumberOfAllocations() const override { return 0; }

    // The memory manager's direct forms for the common request: alignment 16, and a free
    // that answers whether the block was ours (as TryDeallocate).
    void* Allocate16(size_t size)
    {
        if (__builtin_expect(size >= (size_t(1) << 56), 0))
            return nullptr;
        // The system heap's blocks are 16-byte aligned already. One that may later be kept
        // in a thread's cache is asked for at the whole class.
        void* raw;
        if (threadblockcache::kEnabled && size + 16 <= threadblockcache::kMaxRequest)
        {
            size_t sizeClass = threadblockcache::ClassOf(size + 16);
            raw = threadblockcache::Take(sizeClass);
            if (raw == nullptr)
                raw = malloc(threadblockcache::ClassRequest(sizeClass));
        }
        else
            raw = malloc(size + 16);
        if (__builtin_expect(raw == nullptr, 0))
            return nullptr;
        char* user = static_cast<char*>(raw) + 16;
        Tag* tag = TagOf(user);
        tag->check = kTagMagic ^ reinterpret_cast<uintptr_t>(user);
        tag->sizeAndShift = (uint64_t(size) << 8) | 4u;
        return user;
    }
    bool Free(void* p)
    {
        if (p == nullptr)
            return true;
        if (!Owns(p))
            return false;
        void* raw = RawOf(p);
        Tag* tag = TagOf(p);
        tag->check = 0; // a second free is no longer recognised as ours
        // Only blocks of the usual alignment were asked for at their whole class.
        size_t size = size_t(tag->sizeAndShift >> 8);
        if (threadblockcache::kEnabled && (tag->sizeAndShift & 0xFF) == 4 && size + 16 <= threadblockcache::kMaxRequest &&
            threadblockcache::Keep(raw, threadblockcache::ClassOf(size + 16)))
            return true;
        free(raw);
        return true;
    }

private:
    static constexpr uint64_t kTagMagic = 0x6E6577A11C0DE5EDull;

    // Below the user pointer: the tag (magic XOR the user address), then the requested size
    // in the upper 56 bits and log2 of the distance from the system block in the low 8 bits.
    struct Tag
    {
        uint64_t check;
        uint64_t sizeAndShift;
    };

    static Tag* TagOf(const void* p)
    {
        return reinterpret_cast<Tag*>(reinterpret_cast<uintptr_t>(p) - sizeof(Tag));
    }
    static void* RawOf(const void* p)
    {
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) - (size_t(1) << (TagOf(p)->sizeAndShift & 0xFF)));
    }

    // Reads the 16 bytes before a pointer that may belong to another allocator (or to none):
    // they are that block's header or its heap's bookkeeping, readable but not ours, which the
    // sanitizers would report. The tag holds the pointer itself, so a foreign block never matches.
    __attribute__((no_sanitize_address, no_sanitize_thread)) static bool Owns(const void* p)
    {
        if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0)
            return false;
        return TagOf(p)->check == (kTagMagic ^ reinterpret_cast<uintptr_t>(p));
    }
};
