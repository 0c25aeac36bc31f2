#pragma once
// The float rules every value type of the script API shares: System.Single's hash and Equals
// as the value types' identity uses them, and the one conversion of a float to a 32-bit
// integer.
#include <cstdint>
#include <cstring>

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

// Float (or double) to int32 by truncation, as the scripts' target processors convert: NaN
// gives 0 and values beyond the range give its nearest end, where a plain C++ cast would be
// undefined.
inline int32_t FloatToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    if (value <= -2147483649.0)
        return INT32_MIN;
    return int32_t(value);
}
} // namespace api
