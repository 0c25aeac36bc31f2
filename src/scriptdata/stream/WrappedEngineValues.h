#pragma once
// The engine values a managed wrapper object holds by pointer in its first field (the curve,
// the gradient, the rect offset and the GUI style): how each native value moves through a back end, and how
// it is copied between the wrapper and a temporary.
#include <cstdint>
#include <type_traits>

#include "core/containers/dynamic_array.h"
#include "imgui/GUIStyle.h"
#include "imgui/RectOffset.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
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

// A value read for a wrapper field goes into the field's wrapper (made and stored when the
// field is null); a style then hears of the read.
template<class Native>
void StoreReadWrappedValue(const SerializationCommandData& command, const ManagedTransferState& state, const Native& value)
{
    ScriptingObjectPtr wrapper = GetOrCreateFieldObject(command, state, true);
    CopyNativeValueToScript(wrapper, value);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        CallGUIStyleAfterDeserialize(wrapper);
}

// Values back into an array of wrappers: the view gets an array of values.size() elements (a
// new one when its length differs), missing wrappers are made and element i takes value i.
// False when no array could be made.
template<class Native>
bool CopyNativeValuesToScript(const SerializationCommandData& command, const dynamic_array<Native>& values, ScriptArrayView& view)
{
    if (!ResizeScriptArrayView(command, view, int32_t(values.size())))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
    {
        ScriptingObjectPtr* element = ScriptingArrayRefElementPtr(view.array, uint32_t(i));
        if (*element == nullptr)
            *element = NewConstructedObject(command.valueClass);
        CopyNativeValueToScript(*element, values[i]);
    }
    return true;
}

// Values read for an array of wrappers: copied in as above; styles hear of the read only once
// every one of them holds its values.
template<class Native>
void StoreReadWrappedValues(const SerializationCommandData& command, const dynamic_array<Native>& values, ScriptArrayView& view)
{
    if (!CopyNativeValuesToScript(command, values, view))
        return;
    if constexpr (std::is_same_v<Native, GUIStyle>)
        for (size_t i = 0; i < values.size(); ++i)
            CallGUIStyleAfterDeserialize(*ScriptingArrayRefElementPtr(view.array, uint32_t(i)));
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
