#pragma once
// System.Decimal as stored: a 96-bit integer (lo, mid, hi) and a flags word holding the scale
// (bits 16 to 23) and the sign (bit 31). Only construction from its parts is offered.
#include "cilnat/Class.h"

namespace System
{
struct Decimal
{
    CIL_VALUE_TYPE(Decimal)
    CIL_FIELD(private, int32_t, flags) = 0;
    CIL_FIELD(private, int32_t, hi) = 0;
    CIL_FIELD(private, int32_t, lo) = 0;
    CIL_FIELD(private, int32_t, mid) = 0;

public:
    Decimal() = default;
    // new Decimal(int[] { lo, mid, hi, flags }).
    static Decimal FromBits(int32_t lo, int32_t mid, int32_t hi, int32_t flags)
    {
        Decimal d;
        d.lo = lo;
        d.mid = mid;
        d.hi = hi;
        d.flags = flags;
        return d;
    }
    int32_t Lo() const { return lo; }
    int32_t Mid() const { return mid; }
    int32_t Hi() const { return hi; }
    int32_t Flags() const { return flags; }
};
} // namespace System
