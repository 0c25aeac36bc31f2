// Replacement of the global operator new and delete: everything the standard library
// and third-party code allocate goes through the memory manager under label NewDelete.
// Sanitizer builds keep the runtime's own operators (TOLVA_REPLACE_NEW off).
#if defined(TOLVA_REPLACE_NEW) && TOLVA_REPLACE_NEW

#include <cstdlib>
#include <new>

#include "core/memory/MemoryManager.h"

namespace
{
// A throwing new may not return null: the manager has printed the out-of-memory report
// (or the overflow message), so the process stops here.
inline void* CheckedNew(void* p)
{
    if (__builtin_expect(p == nullptr, 0))
        abort();
    return p;
}

// Every form reports a failure (the out-of-memory report or the overflow message); the
// non-throwing forms then return null.
inline void* NewBlock(size_t size, size_t align, const char* file, int options)
{
    return MemoryAllocate(size, align, kMemNewDelete, options, file, 0);
}
} // namespace

void* operator new(size_t size)
{
    return CheckedNew(NewBlock(size ? size : 4, 16, "Overloaded New", kAllocateOptionNone));
}
void* operator new[](size_t size)
{
    return CheckedNew(NewBlock(size ? size : 4, 16, "Overloaded New[]", kAllocateOptionNone));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, "Overloaded New", kAllocateOptionNone);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, "Overloaded New[]", kAllocateOptionNone);
}
void* operator new(size_t size, std::align_val_t align)
{
    return CheckedNew(NewBlock(size ? size : 4, size_t(align), "Overloaded New", kAllocateOptionNone));
}
void* operator new[](size_t size, std::align_val_t align)
{
    return CheckedNew(NewBlock(size ? size : 4, size_t(align), "Overloaded New[]", kAllocateOptionNone));
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, size_t(align), "Overloaded New", kAllocateOptionNone);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, size_t(align), "Overloaded New[]", kAllocateOptionNone);
}

void operator delete(void* p) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete(void* p, size_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryFree(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryFree(p, kMemNewDelete); }

#endif
