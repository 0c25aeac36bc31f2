/*
 * Keeps a 32-bit weak handle in a pointer-sized field, where null means there is no handle. The
 * constructor fills the field, the target accessors read it on each call, and Finalize gives the
 * handle back.
 */
#include "cilnat/System/WeakReference.h"

#include <cstdint>

#include "cilnat/Runtime.h"

namespace System
{
namespace
{
uint32_t HandleOf(void* field) { return uint32_t(reinterpret_cast<uintptr_t>(field)); }
} // namespace

WeakReference::WeakReference(cilnat::Ref<Object> target, bool trackResurrection)
{
    isLongReference = trackResurrection;
    uint32_t handle = cilnat::NewWeakHandle(target.Object());
    // The handle table is full: the reference behaves as one whose target is gone.
    gcHandle = handle != UINT32_MAX ? reinterpret_cast<void*>(uintptr_t(handle)) : nullptr;
}

cilnat::Ref<Object> WeakReference::get_Target()
{
    if (gcHandle == nullptr)
        return nullptr;
    return cilnat::Ref<Object>::FromObject(cilnat::HandleTarget(HandleOf(gcHandle)));
}

void WeakReference::set_Target(cilnat::Ref<Object> value)
{
    if (gcHandle != nullptr)
        cilnat::SetWeakHandleTarget(HandleOf(gcHandle), value.Object());
}

void WeakReference::Finalize()
{
    // The field is cleared before the handle is freed, so a repeated call frees nothing and later
    // target reads return null.
    void* handle = gcHandle;
    gcHandle = nullptr;
    if (handle != nullptr)
        cilnat::FreeHandle(HandleOf(handle));
}
} // namespace System
