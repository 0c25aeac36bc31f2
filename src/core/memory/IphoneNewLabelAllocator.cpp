#include "core/memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>

static_assert(alignof(std::max_align_t) >= 16, "the system heap must give 16-byte aligned blocks");

namespace
{
constexpr uint64_t kTagMagic = 0x6E6577A11C0DE5EDull;

// Below the user pointer: the tag (magic XOR the user address), then the requested size
// in the upper 56 bits and log2 of the distance from the system block in the low 8 bits.
struct Tag
{
    uint64_t check;
    uint64_t sizeAndShift;
};

Tag* TagOf(const void* p) { return reinterpret_cast<Tag*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Tag)); }

void* RawOf(const void* p) { return const_cast<char*>(static_cast<const char*>(p)) - (size_t(1) << (TagOf(p)->sizeAndShift & 0xFF)); }

// Reads the 16 bytes before a pointer that may belong to another allocator (or to none):
// they are that block's header or its heap's bookkeeping, readable but not ours, which the
// sanitizers would report. The tag holds the pointer itself, so a foreign block never matches.
__attribute__((no_sanitize_address, no_sanitize_thread)) bool Owns(const void* p)
{
    if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    return TagOf(p)->check == (kTagMagic ^ reinterpret_cast<uintptr_t>(p));
}
} // namespace

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    size_t a = align < 16 ? 16 : size_t(align);
    if (size >= (size_t(1) << 56) || size + a < size)
        return nullptr;
    void* raw = nullptr;
    if (a == 16)
        raw = malloc(size + a); // the system heap's blocks are 16-byte aligned already
    else if (posix_memalign(&raw, a, size + a) != 0)
        raw = nullptr;
    if (raw == nullptr)
        return nullptr;
    char* user = static_cast<char*>(raw) + a;
    Tag* tag = TagOf(user);
    tag->check = kTagMagic ^ reinterpret_cast<uintptr_t>(user);
    tag->sizeAndShift = (uint64_t(size) << 8) | uint64_t(__builtin_ctzll(a));
    return user;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!Owns(p))
        return nullptr;
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    void* n = Allocate(size, align);
    if (n == nullptr)
        return nullptr;
    size_t old = GetPtrSize(p);
    memcpy(n, p, old < size ? old : size);
    Deallocate(p);
    return n;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (!Owns(p))
        return false;
    void* raw = RawOf(p);
    TagOf(p)->check = 0; // a second free is no longer recognised as ours
    free(raw);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return Owns(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return Owns(p) ? size_t(TagOf(p)->sizeAndShift >> 8) : 0;
}
