/*
 * Stateless numeric helpers over int32_t, int64_t, float and double. Many forward straight to the
 * <cmath> function, so NaN, infinity and domain results are whatever that function gives. Integer
 * Abs, Sign for doubles and the Round overloads are only declared here, while Min, Max and Clamp
 * are templates that compare directly.
 */
#pragma once
// System.Math: the class library's rounding (to even by default), sign and overflow rules.
#include <cmath>
#include <cstdint>

namespace System
{
// Decides exact halves: 2.5 rounds to 2 with ToEven and to 3 with AwayFromZero.
enum class MidpointRounding : int32_t
{
    ToEven = 0,
    AwayFromZero = 1,
};

struct Math
{
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double E = 2.7182818284590452354;

    static int32_t Abs(int32_t v);    // OverflowException for Int32.MinValue
    static int64_t Abs(int64_t v);
    static float Abs(float v) { return std::fabs(v); }
    static double Abs(double v) { return std::fabs(v); }
    template<class T>
    static T Min(T a, T b)
    {
        // Comparisons with NaN are false, so a NaN in b already falls through to the return of b
        // below. Testing a as well makes NaN win from either side.
        if constexpr (std::is_floating_point_v<T>)
        {
            if (a != a)
                return a;
        }
        return a < b ? a : b;
    }
    template<class T>
    static T Max(T a, T b)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (a != a)
                return a;
        }
        return a > b ? a : b;
    }
    template<class T>
    static T Clamp(T value, T min, T max)
    {
        // Expects min <= max. A NaN value fails both tests and comes back unchanged.
        return value < min ? min : (value > max ? max : value);
    }
    static int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
    static int32_t Sign(double v);   // ArithmeticException for NaN
    static double Round(double v);   // halves to even
    static double Round(double v, int32_t digits);
    static double Round(double v, MidpointRounding mode);
    static double Round(double v, int32_t digits, MidpointRounding mode);
    static double Floor(double v) { return std::floor(v); }
    static double Ceiling(double v) { return std::ceil(v); }
    static double Truncate(double v) { return std::trunc(v); }
    static double Sqrt(double v) { return std::sqrt(v); }
    static double Pow(double x, double y) { return std::pow(x, y); }
    static double Exp(double v) { return std::exp(v); }
    static double Log(double v) { return std::log(v); }
    static double Log(double v, double base) { return std::log(v) / std::log(base); }
    static double Log10(double v) { return std::log10(v); }
    static double Sin(double v) { return std::sin(v); }
    static double Cos(double v) { return std::cos(v); }
    static double Tan(double v) { return std::tan(v); }
    static double Asin(double v) { return std::asin(v); }
    static double Acos(double v) { return std::acos(v); }
    static double Atan(double v) { return std::atan(v); }
    static double Atan2(double y, double x) { return std::atan2(y, x); }
    // The quotient is rounded to the nearest integer, not truncated, so the result can be
    // negative: for 5 and 3 it is 5 - 3 * 2 = -1.
    static double IEEERemainder(double x, double y) { return std::remainder(x, y); }
};
} // namespace System
