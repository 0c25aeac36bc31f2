#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include "cilnat/System/GC.h"

#include <gc/gc.h>

#include "cilnat/System/Exception.h"

namespace System
{
void GC::SuppressFinalize(cilnat::Ref<Object> obj)
{
    if (obj.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "obj");
    // Every managed object starts its own collector block, where its finalizer is registered.
    GC_REGISTER_FINALIZER_NO_ORDER(obj.Get(), nullptr, nullptr, nullptr, nullptr);
}
} // namespace System
