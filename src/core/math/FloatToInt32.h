#pragma once
// The one conversion of a float (or double) to a 32-bit integer: truncation toward zero, as
// the scripts' target processors convert. NaN gives 0 and values beyond the range give its
// nearest end, where a plain C++ cast would be undefined. Rounding rules round first and
// convert through this.
#include <cstdint>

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
