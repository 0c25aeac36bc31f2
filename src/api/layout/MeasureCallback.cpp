/*
 * Answers a layout node's size request: the node pointer is looked up in the static table, its
 * weak reference is resolved to a delegate, and the delegate's result is copied to the caller's
 * address.
 */
#include "api/layout/MeasureCallback.h"

#include <cstring>
#include <type_traits>

#include "cilnat/NativeFunction.h"

namespace TolvaEngine::CSSLayout
{
using cilnat::Ref;

static_assert(std::is_same_v<cilnat::NativeFunction<MeasureFunction>::Pointer, MeasureFunction::Function>);

void Native::ClassConstructor() { measureFunctions = MeasureFunctionTable::New(); }

Ref<MeasureFunction> Native::GetMeasureFunction(void* node)
{
    Ref<System::WeakReference> reference;
    if (!measureFunctions->TryGetValue(node, reference))
        return nullptr;
    if (!reference->get_IsAlive())
        return nullptr;
    // The target can be collected after the IsAlive test, so the strong reference taken here is
    // tested again.
    Ref<System::Object> target = reference->get_Target();
    if (target.Get() == nullptr || target->GetClass() != cilnat::ClassOf<MeasureFunction>())
        return nullptr;
    return Ref<MeasureFunction>::FromObject(target.Object());
}

void Native::CSSNodeMeasureInvoke(void* node, float width, CSSMeasureMode widthMode, float height, CSSMeasureMode heightMode,
                                  void* returnValueAddress)
{
    Ref<MeasureFunction> function = GetMeasureFunction(node);
    if (function.Get() == nullptr)
        return;
    const MeasureSize size = function->Invoke(node, width, widthMode, height, heightMode);
    // Copies eight bytes, width at offset 0 and height at offset 4, without needing the untyped
    // address to be aligned.
    std::memcpy(returnValueAddress, &size, sizeof(size));
}
} // namespace TolvaEngine::CSSLayout
