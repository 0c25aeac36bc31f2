#pragma once
// The box layout's measure callback: the engine asks script code for the size of a layout
// node whose size depends on its content. Measure functions are kept per native node, held
// weakly; the engine's entry point is Native::CSSNodeMeasureInvoke. The script API's own
// modules register none, so the table starts (and stays) empty unless other code fills it.
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/WeakReference.h"

namespace TolvaEngine::CSSLayout
{
enum class CSSMeasureMode : int32_t
{
    Undefined = 0,
    Exactly = 1,
    AtMost = 2,
};

// Written at the entry point's result address as two 32-bit floats, width then height.
struct MeasureSize
{
    CIL_VALUE_TYPE(MeasureSize)
    CIL_FIELD(public, float, width) = 0.0f;
    CIL_FIELD(public, float, height) = 0.0f;
};
static_assert(sizeof(MeasureSize) == 8, "a measured size is two floats");

class MeasureFunction
    : public cilnat::TypedDelegate<MeasureFunction, MeasureSize, void*, float, CSSMeasureMode, float, CSSMeasureMode>
{
    CIL_NAMED_DELEGATE(MeasureFunction, MeasureSize, void*, float, CSSMeasureMode, float, CSSMeasureMode)
public:
    // The native form (cilnat::NativeFunction<MeasureFunction>): a measure function made from
    // such a pointer calls it with the same five arguments and gives its size.
    using Function = MeasureSize (*)(void* node, float width, CSSMeasureMode widthMode, float height,
                                     CSSMeasureMode heightMode);
};

class Native : public System::Object
{
    CIL_CLASS(Native, System::Object)
public:
    using MeasureFunctionTable = System::Collections::Generic::Dictionary<void*, cilnat::Ref<System::WeakReference>>;

    // Native node -> weak reference to its measure function.
    CIL_STATIC_FIELD(private, cilnat::Ref<MeasureFunctionTable>, measureFunctions);
    CIL_CLASS_CONSTRUCTOR();

public:
    // The node's measure function: null without an entry, when the reference's target is
    // gone, or when the target is not exactly a MeasureFunction (a derived delegate class
    // gives none). An entry holding a null reference raises NullReferenceException.
    CIL_STATIC_METHOD(internal, cilnat::Ref<MeasureFunction>, GetMeasureFunction, (void* node));
    // Calls the node's measure function and writes its size at returnValueAddress; without
    // a function, returns and writes nothing.
    CIL_STATIC_METHOD(internal, void, CSSNodeMeasureInvoke,
                      (void* node, float width, CSSMeasureMode widthMode, float height, CSSMeasureMode heightMode,
                       void* returnValueAddress));

    // The table, for the code that registers measure functions.
    static cilnat::Ref<MeasureFunctionTable> MeasureFunctions() { return measureFunctions.Get(); }
};
} // namespace TolvaEngine::CSSLayout
