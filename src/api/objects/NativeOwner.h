#pragma once
// The finalizer of a managed object that owns a native one (a curve, a gradient): its cleanup
// binding frees the native object, then System.Object's finalizer runs, also when the cleanup
// raises, whose exception then goes on.
#include "cilnat/System/Object.h"

namespace api
{
template<class Owner>
void FinalizeNativeOwner(Owner& owner, void (Owner::*cleanup)())
{
    try
    {
        (owner.*cleanup)();
    }
    catch (...)
    {
        owner.System::Object::Finalize();
        throw;
    }
    owner.System::Object::Finalize();
}
} // namespace api
