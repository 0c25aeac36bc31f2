#pragma once
// TolvaEngine.SetupCoroutine: what the engine calls by name to step a coroutine's enumerator
// and to call a script method by name with no or one argument.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class SetupCoroutine : public System::Object
{
    CIL_CLASS(SetupCoroutine, System::Object)
public:
    // One MoveNext, its result stored as one byte (1 or 0) at the address.
    // ArgumentException for address 0.
    CIL_STATIC_METHOD(public, void, InvokeMoveNext,
                      (cilnat::Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress));
    // The public or non-public instance method of that name on the behaviour's class or its
    // bases, with no arguments for a null variable and the variable otherwise.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Object>, InvokeMember,
                      (cilnat::Ref<System::Object> behaviour, cilnat::Ref<System::String> name, cilnat::Ref<System::Object> variable));

private:
    SetupCoroutine() {}
};
} // namespace TolvaEngine
