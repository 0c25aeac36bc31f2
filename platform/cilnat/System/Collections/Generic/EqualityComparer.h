/*
 * Chooses at compile time, from the type alone, how a value is hashed, compared for equality and
 * ordered. The hash and equality functions work as a pair for hashed collections: the hash narrows
 * the search and equality decides. Ordering is separate and handles null and NaN itself. The order
 * of the branches matters, since special cases such as bool and char16_t would otherwise be caught
 * by the general integer ones.
 */
#pragma once
// EqualityComparer<T>::Default and Comparer<T>::Default of the class library, as C++
// function objects: the hash codes of the primitive types are the class library's; managed
// objects use their virtual Equals and GetHashCode; strings compare by value.
#include <cstring>
#include <type_traits>

#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace cilnat
{
// The callers in this header filter out null before calling this or CompareOrdinal.
int32_t StringHashCode(const System::String* s);
int32_t CompareOrdinal(const System::String* a, const System::String* b);
}

namespace System::Collections::Generic
{
template<class T>
struct EqualityComparer
{
    // Narrow types spread their bits: char16_t 65 gives 65 | 65 << 16 = 4259905, int8_t -1 gives
    // 255 and int16_t 1 gives 65537. Eight-byte integers fold their halves together, so
    // 0x100000002 gives 2 ^ 1 = 3. Enums hash as their underlying type.
    static int32_t GetHashCode(const T& value)
    {
        if constexpr (cilnat::kIsRef<T>)
        {
            using E = typename T::element_type;
            // Null has no object to ask, so it gets a fixed hash.
            if (value.Object() == nullptr)
                return 0;
            if constexpr (std::is_same_v<E, String>)
                return cilnat::StringHashCode(value.Get());
            else
                return value.Object()->GetHashCode();
        }
        else if constexpr (std::is_same_v<T, bool>)
            return value ? 1 : 0;
        else if constexpr (std::is_same_v<T, char16_t>)
            return int32_t(uint32_t(value) | (uint32_t(value) << 16));
        else if constexpr (std::is_same_v<T, int8_t>)
            return int32_t(value) ^ (int32_t(value) << 8);
        else if constexpr (std::is_same_v<T, int16_t>)
            return int32_t(uint16_t(value)) | int32_t(uint32_t(int32_t(value)) << 16);
        else if constexpr (std::is_enum_v<T>)
            return EqualityComparer<std::underlying_type_t<T>>::GetHashCode(std::underlying_type_t<T>(value));
        else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
            return int32_t(value);
        else if constexpr (std::is_integral_v<T>)
            return int32_t(uint64_t(value)) ^ int32_t(uint64_t(value) >> 32);
        else if constexpr (std::is_same_v<T, float>)
        {
            // 0.0 and -0.0 compare equal but differ in their sign bit, so both must return the
            // same hash.
            if (value == 0)
                return 0;
            int32_t bits;
            // Copies the bit pattern; a cast would convert the number and drop its fraction.
            std::memcpy(&bits, &value, 4);
            return bits;
        }
        else if constexpr (std::is_same_v<T, double>)
        {
            if (value == 0)
                return 0;
            int64_t bits;
            std::memcpy(&bits, &value, 8);
            // Folds both halves in, because simple values such as 1.0 have a low half of zero.
            return int32_t(bits) ^ int32_t(bits >> 32);
        }
        else if constexpr (requires(const T& v) { v.GetHashCode(); })
            return value.GetHashCode();
        else
        {
            // A value type without its own hash: its bytes, 32 bits at a time.
            static_assert(std::is_trivially_copyable_v<T>, "value types are compared as bytes");
            uint32_t h = 0;
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
            // Whole words alone are mixed in. A tail shorter than four bytes does not affect the
            // hash, though Equals still compares it.
            for (size_t i = 0; i + 4 <= sizeof(T); i += 4)
            {
                uint32_t w;
                std::memcpy(&w, p + i, 4);
                // Rotating left by 5 before the exclusive or makes word order count: words 1, 2
                // give 32 ^ 2 = 34, while 2, 1 give 64 ^ 1 = 65.
                h = (h << 5 | h >> 27) ^ w;
            }
            return int32_t(h);
        }
    }

    static bool Equals(const T& a, const T& b)
    {
        if constexpr (cilnat::kIsRef<T>)
        {
            using E = typename T::element_type;
            // Null equals just null, and deciding it here keeps the calls below from running on a
            // null reference.
            if (a.Object() == nullptr || b.Object() == nullptr)
                return a.Object() == b.Object();
            if constexpr (std::is_same_v<E, String>)
                return String::CilEquals(a.Get(), b.Get());
            else
                return a.Object()->Equals(cilnat::Ref<Object>::FromObject(b.Object()));
        }
        else if constexpr (std::is_floating_point_v<T>)
            return a == b || (a != a && b != b);   // NaN equals NaN in Equals
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return a == b;
        else if constexpr (requires(const T& x) { x.Equals(x); })
            return a.Equals(b);
        else
            return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
};

// Comparer<T>::Default: numbers by value, strings ordinally, others by their CompareTo.
template<class T>
struct Comparer
{
    // Rely on the sign of the result, as the string and CompareTo branches pass on what those
    // functions return.
    static int32_t Compare(const T& a, const T& b)
    {
        if constexpr (cilnat::kIsRef<T>)
        {
            // Null sorts before any object, and two nulls are equal.
            if (a.Object() == nullptr)
                return b.Object() == nullptr ? 0 : -1;
            if (b.Object() == nullptr)
                return 1;
            if constexpr (std::is_same_v<typename T::element_type, String>)
                return cilnat::CompareOrdinal(a.Get(), b.Get());
            else
                return a->CompareTo(b);
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            // NaN sorts first, as the class library's CompareTo does.
            if (a < b)
                return -1;
            if (a > b)
                return 1;
            if (a == b)
                return 0;
            // Reached when all three comparisons above failed, which means at least one operand is
            // NaN. NaN differs from itself, so this tests a, and two NaNs count as equal.
            if (a != a)
                return b != b ? 0 : -1;
            // Here b alone is NaN, so a sorts after it.
            return 1;
        }
        else if constexpr (requires(const T& x) { x.CompareTo(x); })
            return a.CompareTo(b);
        else
            return a < b ? -1 : (b < a ? 1 : 0);
    }
};

// KeyValuePair`2: a key and its value, as enumerated from a dictionary.
template<class K, class V>
struct KeyValuePair
{
    // Held by value, so the pair stays usable after the dictionary it came from changes.
    K Key;
    V Value;
};
} // namespace System::Collections::Generic
