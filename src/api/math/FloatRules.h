#pragma once
// The float rules every value type of the script API shares: System.Single's hash and Equals
// as the value types' identity uses them, and (from the core) the one conversion of a float
// to a 32-bit integer.
#include <cstdint>
#include <cstring>

#include "core/math/FloatToInt32.h"

namespace api
{
// System.Single's hash: the float's bit pattern as a signed integer.
inline int32_t FloatHash(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// System.Single's Equals: the == test, except that NaN equals NaN.
inline bool FloatEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}
} // namespace api
