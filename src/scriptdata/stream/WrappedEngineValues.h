#pragma once
// The engine values a managed wrapper object holds by pointer in its first field (the curve,
// the gradient and the rect offset): how each native value moves through a back end, and how
// it is copied between the wrapper and a temporary.
#include <cstdint>

#include "scripting/runtime/ScriptingRuntime.h"
#include "serialize/transfer/SerializedValueTypes.h"

// TolvaEngine.RectOffset's native record.
struct RectOffsetValue
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

// The native value a wrapper object points at; null for a null wrapper or one without a value.
template<class Native>
Native* WrappedNativeValue(ScriptingObjectPtr wrapper)
{
    return static_cast<Native*>(ScriptingObjectGetCachedPtr(wrapper));
}

// The smallest stream form of each value, for count checks before anything is allocated.
template<class Native>
inline constexpr uint64_t kWrappedValueMinStreamSize = 1;
template<>
inline constexpr uint64_t kWrappedValueMinStreamSize<AnimationCurve> = 16; // key count and three ints
template<>
inline constexpr uint64_t kWrappedValueMinStreamSize<Gradient> = 168;
template<>
inline constexpr uint64_t kWrappedValueMinStreamSize<RectOffsetValue> = 16;
