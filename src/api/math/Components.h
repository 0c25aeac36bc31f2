#pragma once
// What the float value types (vectors, quaternions) share, over a value whose floats sit in
// declaration order: the indexer, the identity of Equals and GetHashCode, and the text form.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "api/math/FloatRules.h"
#include "cilnat/Class.h"

namespace System
{
class String;
}

namespace api
{
[[noreturn]] void RaiseComponentIndex(const char* message);
// TolvaEngine.TextFormat::Format of the format and the components boxed as floats.
cilnat::Ref<System::String> FormatComponents(const char* format, std::initializer_list<float> components);

namespace detail
{
template<class V>
constexpr int32_t ComponentCount()
{
    static_assert(std::is_standard_layout_v<V> && sizeof(V) % sizeof(float) == 0, "a value of floats only");
    return int32_t(sizeof(V) / sizeof(float));
}
template<class V>
float Component(const V& value, int32_t i)
{
    float component;
    std::memcpy(&component, reinterpret_cast<const char*>(&value) + size_t(i) * sizeof(float), sizeof(float));
    return component;
}
} // namespace detail

// Component index (0 x, 1 y, ...); IndexOutOfRangeException with the type's message for any
// other index, the value left unchanged.
template<class V>
float ComponentAt(const V& value, int32_t index, const char* message)
{
    if (uint32_t(index) >= uint32_t(detail::ComponentCount<V>()))
        RaiseComponentIndex(message);
    return detail::Component(value, index);
}

template<class V>
void SetComponentAt(V& value, int32_t index, float component, const char* message)
{
    if (uint32_t(index) >= uint32_t(detail::ComponentCount<V>()))
        RaiseComponentIndex(message);
    std::memcpy(reinterpret_cast<char*>(&value) + size_t(index) * sizeof(float), &component, sizeof(float));
}

// Equals(object) of the value types: false unless other is exactly a boxed V; then the
// components in order with System.Single's Equals (NaN equals NaN), up to the first difference.
template<class V>
bool ComponentsEqual(const V& value, cilnat::Ref<System::Object> other)
{
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<V>())
        return false;
    const V& boxed = cilnat::Unbox<V>(other);
    for (int32_t i = 0; i < detail::ComponentCount<V>(); ++i)
        if (!FloatEquals(detail::Component(value, i), detail::Component(boxed, i)))
            return false;
    return true;
}

// GetHashCode of the value types: h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1) over the component
// hashes, on signed integers with arithmetic shifts.
inline int32_t CombineHashes(std::initializer_list<float> components)
{
    static constexpr int kShift[4] = {0, 2, -2, -1};
    int32_t hash = 0;
    int i = 0;
    for (float c : components)
    {
        int32_t h = FloatHash(c);
        hash ^= kShift[i] >= 0 ? int32_t(uint32_t(h) << kShift[i]) : h >> -kShift[i];
        ++i;
    }
    return hash;
}
} // namespace api
