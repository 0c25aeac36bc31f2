/*
 * Serves alignments above 16, resizing and the ownership queries; the header's Allocate16, Free
 * and Owns handle the rest, so both places must write the same 16-byte tag.
 */
#include "core/memory/IphoneNewLabelAllocator.h"

#include <cstring>

static_assert(alignof(std::max_align_t) >= 16, "the system heap must give 16-byte aligned blocks");

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    size_t a = align < 16 ? 16 : size_t(align);
    if (a == 16)
        return Allocate16(size);
    // The size must fit the tag's upper 56 bits, and adding the alignment must not wrap.
    if (size >= (size_t(1) << 56) || size + a < size)
        return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, a, size + a) != 0)
        raw = nullptr;
    if (raw == nullptr)
        return nullptr;
    // One whole alignment step goes in front: for 64 the user pointer is raw + 64, the tag fills
    // the last 16 of those bytes and the stored shift is 6.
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
    // The old block is still untouched here, so a failed resize loses nothing.
    if (n == nullptr)
        return nullptr;
    size_t old = GetPtrSize(p);
    memcpy(n, p, old < size ? old : size);
    Deallocate(p);
    return n;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    Free(p);
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return Owns(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return Owns(p) ? size_t(TagOf(p)->sizeAndShift >> 8) : 0;
}
