#pragma once
// System.Guid with the class library's field layout and text forms ("D", "N", "B", "P").
#include <cstdint>

#include "cilnat/Ref.h"

namespace System
{
class String;

struct Guid
{
    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;

    static Guid NewGuid();   // random, version 4
    static Guid Empty() { return Guid{}; }
    // FormatException for text that is no Guid.
    static Guid Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, Guid& result);
    // The 16 bytes as the class library orders them (a, b and c little endian).
    void ToBytes(uint8_t out[16]) const;
    static Guid FromBytes(const uint8_t bytes[16]);
    cilnat::Ref<String> ToString(const char* format = "D") const;
    bool operator==(const Guid& other) const;
    int32_t GetHashCode() const;
    bool Equals(const Guid& other) const { return *this == other; }
};
} // namespace System
