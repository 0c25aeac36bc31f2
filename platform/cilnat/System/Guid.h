#pragma once
// System.Guid with the class library's field layout and text forms ("D", "N", "B", "P").
#include <cstdint>

#include "cilnat/Class.h"

namespace System
{
class String;

struct Guid
{
    CIL_VALUE_TYPE(Guid)
    CIL_FIELD(internal, int32_t, _a);
    CIL_FIELD(internal, int16_t, _b);
    CIL_FIELD(internal, int16_t, _c);
    CIL_FIELD(internal, uint8_t, _d);
    CIL_FIELD(internal, uint8_t, _e);
    CIL_FIELD(internal, uint8_t, _f);
    CIL_FIELD(internal, uint8_t, _g);
    CIL_FIELD(internal, uint8_t, _h);
    CIL_FIELD(internal, uint8_t, _i);
    CIL_FIELD(internal, uint8_t, _j);
    CIL_FIELD(internal, uint8_t, _k);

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
