#pragma once
// System.Convert: Base64 and the numeric conversions with the class library's rounding
// (halves to even) and overflow checks.
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace System
{
struct Convert
{
    static cilnat::Ref<String> ToBase64String(cilnat::Ref<Array> bytes);
    static cilnat::Ref<String> ToBase64String(cilnat::Ref<Array> bytes, int32_t offset, int32_t length);
    // White space is skipped; FormatException for a bad length or character.
    static cilnat::Ref<Array> FromBase64String(cilnat::Ref<String> text);
    static int32_t ToInt32(double value);   // rounds halves to even; OverflowException
    static int32_t ToInt32(cilnat::Ref<String> text);
    static double ToDouble(cilnat::Ref<String> text);
    static cilnat::Ref<String> ToString(int32_t value, int32_t toBase);
};
} // namespace System
