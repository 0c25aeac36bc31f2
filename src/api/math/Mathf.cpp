#include "api/math/Mathf.h"

#include "api/internal/FloatLimits.h"
#include "api/math/FloatRules.h"
#include "api/time/Time.h"

namespace TolvaEngine
{
void Mathf::ClassConstructor()
{
    using TolvaEngineInternal::FloatLimits;
    // The limits are statics another thread's class constructor publishes; reaching them runs
    // or waits for that constructor, which orders its writes before these reads.
    Epsilon = FloatLimits::DenormalsFlushToZero.Get() ? FloatLimits::MinNormal.Get() : FloatLimits::MinDenormal.Get();
}

namespace
{
// The first element, replaced by each later one that beats it; 0 for an empty array.
template<class Beats>
float Extreme(const cilnat::Ref<cilnat::Array<float>>& values, Beats beats)
{
    int32_t length = values->Length();
    if (length == 0)
        return 0.0f;
    float result = (*values)[0];
    for (int32_t i = 1; i < length; ++i)
        if (beats((*values)[i], result))
            result = (*values)[i];
    return result;
}
} // namespace

float Mathf::Min(cilnat::Ref<cilnat::Array<float>> values)
{
    return Extreme(values, [](float a, float b) { return a < b; });
}

float Mathf::Max(cilnat::Ref<cilnat::Array<float>> values)
{
    return Extreme(values, [](float a, float b) { return a > b; });
}

float Mathf::Log(float f, float p)
{
    double quotient = std::log(double(f)) / std::log(double(p));
    return quotient == 0.0 ? 0.0f : float(quotient);
}

double Mathf::RoundHalfToEven(double x)
{
    double integral;
    double fraction = std::modf(x, &integral);
    const bool odd = std::fmod(integral, 2.0) != 0.0;
    if (x >= 0.0)
    {
        if (fraction != 0.5)
            return std::floor(x + 0.5);
        return odd ? integral + 1.0 : integral;
    }
    if (fraction != -0.5)
        return std::ceil(x - 0.5);
    return odd ? integral - 1.0 : integral;
}

int32_t Mathf::CeilToInt(float f) { return FloatToInt32(std::ceil(double(f))); }
int32_t Mathf::FloorToInt(float f) { return FloatToInt32(std::floor(double(f))); }
int32_t Mathf::RoundToInt(float f) { return FloatToInt32(RoundHalfToEven(double(f))); }

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (x + 1.0f + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    float change = current - target;
    float maxChange = maxSpeed * smoothTime;
    if (change > maxChange)
        change = maxChange;
    if (change < -maxChange)
        change = -maxChange;
    float shiftedTarget = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    float output = shiftedTarget + e * (change + temp);
    if ((target - current > 0.0f) == (output > target))
    {
        // Overshot: land on the target and stop. A paused frame (no time passed) stops too,
        // where dividing the zero distance by the zero time would leave NaN in the velocity.
        output = target;
        currentVelocity = deltaTime != 0.0f ? (target - target) / deltaTime : 0.0f;
    }
    else
        currentVelocity = e * (currentVelocity - omega * temp);
    return output;
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::get_deltaTime());
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, INFINITY, Time::get_deltaTime());
}
} // namespace TolvaEngine
