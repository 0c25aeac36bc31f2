#pragma once
// The engine values a managed wrapper object holds by pointer in its first field (the curve,
// the gradient, the rect offset and the GUI style): how each native value moves through a back end, and how
// it is copied between the wrapper and a temporary.
#include <cstdint>

#include "imgui/GUIStyle.h"
#include "imgui/RectOffset.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "serialize/transfer/SerializedValueTypes.h"

// The native value a wrapper object points at; null for a null wrapper or one without a value.
template<class Native>
Native* WrappedNativeValue(ScriptingObjectPtr wrapper)
{
    return static_cast<Native*>(ScriptingObjectGetCachedPtr(wrapper));
}

// Copies between a wrapper's native value and a temporary: into a wrapper without a value
// nothing is copied; from one, the type's default is taken.
template<class Native>
void CopyNativeValueToScript(ScriptingObjectPtr wrapper, const Native& value)
{
    if (Native* native = WrappedNativeValue<Native>(wrapper))
        *native = value;
}
template<class Native>
void CopyScriptValueToNative(ScriptingObjectPtr wrapper, Native& value)
{
    if (const Native* native = WrappedNativeValue<Native>(wrapper))
        value = *native;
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
// The name's count, eight states, four offsets, the font and the rest.
template<>
inline constexpr uint64_t kWrappedValueMinStreamSize<GUIStyle> = 4 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 8 + 16 + 4;
