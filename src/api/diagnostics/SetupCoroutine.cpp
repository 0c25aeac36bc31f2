/*
 * Lets the engine drive script code through two static calls: one advances an enumerator and
 * reports through a raw byte, the other wraps an optional value in an argument array and leaves
 * the method lookup to reflection.
 */
#include "api/diagnostics/SetupCoroutine.h"

#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::Reflection::BindingFlags;

void SetupCoroutine::InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        cilnat::RaiseArgument<System::ArgumentException>("IntPtr.Zero is not a valid return value address.", "returnValueAddress");
    *static_cast<uint8_t*>(returnValueAddress) = enumerator->MoveNext() ? 1 : 0;
}

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> behaviour, Ref<System::String> name, Ref<System::Object> variable)
{
    // Stays a null reference when there is no variable, so a null variable always means a call
    // without arguments and cannot be passed on as an explicit null.
    Ref<cilnat::Array<Ref<System::Object>>> args;
    if (variable.Get() != nullptr)
    {
        args = cilnat::Array<Ref<System::Object>>::New(1);
        (*args)[0] = variable;
    }
    // InvokeMethod | NonPublic | Public | Instance: 308.
    const BindingFlags flags = BindingFlags::InvokeMethod | BindingFlags::NonPublic | BindingFlags::Public | BindingFlags::Instance;
    return System::TypeOps::InvokeMember(System::TypeOps::Of(behaviour->GetClass()), name, flags, behaviour,
                                         Ref<System::Array>::FromObject(args.Object()));
}
} // namespace TolvaEngine
