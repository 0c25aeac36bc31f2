#pragma once
// A small two-level segregated-fit allocator over one caller-given region. Blocks are
// found in constant time through two bitmaps: the first level splits sizes by powers of
// two, the second level splits each power of two into 32 lists. Not thread-safe: the
// owner serialises calls.
#include <cstddef>

namespace tlsf
{
struct Control;

// Builds the control structure and one free block over [memory, memory + bytes).
// Null when the region is too small to hold anything.
Control* Create(void* memory, size_t bytes);
void Destroy(Control* control);

// Null when no free block is large enough. Alignment is a power of two.
void* AllocateAligned(Control* control, size_t align, size_t size);
void Free(Control* control, void* p);
// Resizes inside the region (in place when the following block is free and large
// enough); null when there is no room, and the old block then stays valid.
void* Reallocate(Control* control, void* p, size_t size, size_t align);
// The usable size of a block (at least the requested size).
size_t BlockSize(const void* p);
// Whether p is the start of a block in use inside this region.
bool IsUsedBlock(const Control* control, const void* p);

// Verifies the block chain and the free lists; true when consistent.
bool Check(const Control* control);
typedef void (*Walker)(void* p, size_t size, bool used, void* user);
void Walk(const Control* control, Walker walker, void* user);

// Smallest region Create accepts, and the bookkeeping bytes at its start.
size_t ControlSize();
} // namespace tlsf
