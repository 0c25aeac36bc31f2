/*
 * Keeps the one foundation in a file-level pointer and points the simulation library's allocation
 * hooks at its allocator for as long as it exists. The hooks read that pointer on each call
 * without a null check, so create sets it before installing them and release clears it only after
 * taking them out.
 */
#include "physics3d/Foundation.h"

#include <LinearMath/btAlignedAllocator.h>

namespace physics3d
{
namespace
{
Foundation* g_Foundation = nullptr;

// The simulation library's own allocations route to the foundation's allocator while one
// exists.
void* KitAlignedAlloc(size_t size, int alignment)
{
    (void)alignment; // the allocator answers 16-byte aligned memory, all the library asks
    return g_Foundation->getAllocator().allocate(size, "kit", __FILE__, __LINE__);
}

void KitAlignedFree(void* pointer)
{
    g_Foundation->getAllocator().deallocate(pointer);
}

void* KitAlloc(size_t size)
{
    return KitAlignedAlloc(size, 16);
}
} // namespace

Foundation::Foundation(AllocatorCallback& allocator, ErrorCallback& errors)
    : m_Allocator(allocator)
    , m_Errors(errors)
{
}

Foundation* Foundation::create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (version != kKitVersion)
    {
        // Goes straight to the caller's callback: with no foundation made here, no error mask
        // applies.
        errors.reportError(kErrorInvalidParameter, "Foundation: wrong kit version", __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Foundation != nullptr)
    {
        errors.reportError(kErrorInvalidOperation, "Foundation: a foundation already exists", __FILE__, __LINE__);
        return nullptr;
    }
    g_Foundation = new Foundation(allocator, errors);
    btAlignedAllocSetCustom(&KitAlloc, &KitAlignedFree);
    btAlignedAllocSetCustomAligned(&KitAlignedAlloc, &KitAlignedFree);
    return g_Foundation;
}

Foundation* Foundation::get()
{
    return g_Foundation;
}

void Foundation::release()
{
    // Null puts the library's default allocators back. Library memory obtained through the hooks
    // must be freed before this, or the default free would receive a pointer it never handed out.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    g_Foundation = nullptr;
    delete this;
}

void Foundation::report(ErrorCode code, const char* message, const char* file, int line)
{
    if ((m_ErrorMask & code) != 0)
        m_Errors.reportError(code, message, file, line);
}
} // namespace physics3d
