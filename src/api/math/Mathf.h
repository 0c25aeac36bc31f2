#pragma once
// TolvaEngine.Mathf: the single-precision math functions of scripts. The order of the
// float operations is part of each function's result; the "double" ones convert to double,
// call the C library and convert back.
#include <cmath>

#include "cilnat/Class.h"
#include "cilnat/System/Array.h"

namespace TolvaEngine
{
class Mathf : public System::Object
{
    CIL_CLASS(Mathf, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    // The smallest float Approximately tells from zero, over 8: TolvaEngineInternal.FloatLimits'
    // smallest normal float while denormals flush to zero (always, here).
    CIL_STATIC_FIELD(public, float, Epsilon);

    CIL_STATIC_METHOD(public, float, Sin, (float f)) { return float(std::sin(double(f))); }
    CIL_STATIC_METHOD(public, float, Cos, (float f)) { return float(std::cos(double(f))); }
    CIL_STATIC_METHOD(public, float, Tan, (float f)) { return float(std::tan(double(f))); }
    CIL_STATIC_METHOD(public, float, Acos, (float f)) { return float(std::acos(double(f))); }
    CIL_STATIC_METHOD(public, float, Atan2, (float y, float x)) { return float(std::atan2(double(y), double(x))); }
    CIL_STATIC_METHOD(public, float, Sqrt, (float f)) { return std::sqrt(f); }
    CIL_STATIC_METHOD(public, float, Abs, (float f)) { return std::fabs(f); }
    CIL_STATIC_METHOD(public, float, Min, (float a, float b)) { return a < b ? a : b; }
    // 0 for an empty array; NullReferenceException for null.
    CIL_STATIC_METHOD(public, float, Min, (cilnat::Ref<cilnat::Array<float>> values));
    CIL_STATIC_METHOD(public, int32_t, Min, (int32_t a, int32_t b)) { return a < b ? a : b; }
    CIL_STATIC_METHOD(public, float, Max, (float a, float b)) { return a > b ? a : b; }
    CIL_STATIC_METHOD(public, float, Max, (cilnat::Ref<cilnat::Array<float>> values));
    CIL_STATIC_METHOD(public, int32_t, Max, (int32_t a, int32_t b)) { return a > b ? a : b; }
    CIL_STATIC_METHOD(public, float, Pow, (float f, float p)) { return float(std::pow(double(f), double(p))); }
    CIL_STATIC_METHOD(public, float, Log, (float f, float p));
    CIL_STATIC_METHOD(public, float, Ceil, (float f)) { return float(std::ceil(double(f))); }
    CIL_STATIC_METHOD(public, float, Floor, (float f)) { return float(std::floor(double(f))); }
    // To the nearest integer, halves to the even one.
    CIL_STATIC_METHOD(public, float, Round, (float f)) { return float(RoundHalfToEven(double(f))); }
    CIL_STATIC_METHOD(public, int32_t, CeilToInt, (float f));
    CIL_STATIC_METHOD(public, int32_t, FloorToInt, (float f));
    CIL_STATIC_METHOD(public, int32_t, RoundToInt, (float f));
    // 1 for 0, -0 and above; -1 below and for NaN.
    CIL_STATIC_METHOD(public, float, Sign, (float f)) { return f >= 0.0f ? 1.0f : -1.0f; }
    CIL_STATIC_METHOD(public, float, Clamp, (float value, float min, float max)) { return ClampBetween(value, min, max); }
    CIL_STATIC_METHOD(public, int32_t, Clamp, (int32_t value, int32_t min, int32_t max))
    {
        return ClampBetween(value, min, max);
    }
    // NaN passes through.
    CIL_STATIC_METHOD(public, float, Clamp01, (float value))
    {
        if (value < 0.0f)
            return 0.0f;
        if (value > 1.0f)
            return 1.0f;
        return value;
    }
    CIL_STATIC_METHOD(public, float, Lerp, (float a, float b, float t)) { return a + (b - a) * Clamp01(t); }
    CIL_STATIC_METHOD(public, float, MoveTowards, (float current, float target, float maxDelta))
    {
        if (Abs(target - current) <= maxDelta)
            return target;
        return current + Sign(target - current) * maxDelta;
    }
    CIL_STATIC_METHOD(public, float, SmoothStep, (float from, float to, float t))
    {
        float u = Clamp01(t);
        float s = u * (3.0f * u) + u * (u * (-2.0f * u));
        return to * s + from * (1.0f - s);
    }
    // A critically damped spring towards target whose velocity lives in the caller's variable.
    CIL_STATIC_METHOD(public, float, SmoothDamp,
                      (float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime));
    // With the frame's delta time (TolvaEngine.Time::get_deltaTime).
    CIL_STATIC_METHOD(public, float, SmoothDamp,
                      (float current, float target, float& currentVelocity, float smoothTime, float maxSpeed));
    // Without a speed limit, with the frame's delta time.
    CIL_STATIC_METHOD(public, float, SmoothDamp, (float current, float target, float& currentVelocity, float smoothTime));
    CIL_STATIC_METHOD(public, float, Repeat, (float t, float length))
    {
        return Clamp(t - Floor(t / length) * length, 0.0f, length);
    }
    CIL_STATIC_METHOD(public, float, PingPong, (float t, float length))
    {
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    CIL_STATIC_METHOD(public, float, InverseLerp, (float a, float b, float value))
    {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    // Equal within a millionth of the larger magnitude, or within 8 Epsilon near zero.
    CIL_STATIC_METHOD(public, bool, Approximately, (float a, float b))
    {
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon.Get() * 8.0f);
    }

    // The rounding of Round and RoundToInt: halves to the even integer, in double precision.
    static double RoundHalfToEven(double x);

private:
    Mathf() {}
    // min when value is below it, else max when value is above it, else value.
    template<class T>
    static T ClampBetween(T value, T min, T max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
};
} // namespace TolvaEngine
