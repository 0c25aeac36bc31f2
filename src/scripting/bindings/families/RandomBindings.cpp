// TolvaEngine.Random: the scripts' draws from the one process-wide xorshift generator. Every
// draw advances the shared state, so a seeded sequence is the same whichever of these reads it.
#include <cmath>

#include "core/math/Quaternionf.h"
#include "core/math/Random.h"
#include "core/math/Vector3f.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
// The low 23 bits of a step scaled by the float nearest 1/8388607, so both 0 and 1 come up.
float StepUnit(RandomState& random)
{
    return float(random.Next() & 0x7FFFFFu) * (1.0f / 8388607.0f);
}
// 1 - 2U, a value in -1 to 1.
float StepSigned(RandomState& random)
{
    const float u = StepUnit(random);
    return u * -1.0f + (1.0f - u) * 1.0f;
}

float GetValue() { return StepUnit(GetGlobalRandomState()); }

float Range(float min, float max)
{
    const float u = StepUnit(GetGlobalRandomState());
    return u * min + (1.0f - u) * max;
}

// The difference and the remainder are unsigned 32-bit, so the whole int range works.
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t r = GetGlobalRandomState().Next();
    if (min < max)
        return int32_t(uint32_t(min) + r % (uint32_t(max) - uint32_t(min)));
    return int32_t(uint32_t(min) - r % (uint32_t(min) - uint32_t(max)));
}

void InsideUnitSphere(Vector3f* result)
{
    RandomState& random = GetGlobalRandomState();
    const float z = StepSigned(random);
    const float angle = (1.0f - StepUnit(random)) * 6.2831855f;
    const float radius = std::pow(StepUnit(random), 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    *result = Vector3f(s * std::cos(angle) * radius, s * std::sin(angle) * radius, z * radius);
}

void Rotation(Quaternionf* result)
{
    RandomState& random = GetGlobalRandomState();
    Quaternionf q;
    q.x = StepSigned(random);
    q.y = StepSigned(random);
    q.z = StepSigned(random);
    q.w = StepSigned(random);
    const float length = Magnitude(q);
    q = length < 0.00001f ? Quaternionf::identity() : q * (1.0f / length);
    *result = q.w < 0.0f ? -q : q;
}
} // namespace

void RegisterRandomBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Random::get_value", &GetValue);
    registrar.Add("TolvaEngine.Random::Range", &Range);
    registrar.Add("TolvaEngine.Random::RandomRangeInt", &RandomRangeInt);
    registrar.Add("TolvaEngine.Random::INTERNAL_get_insideUnitSphere", &InsideUnitSphere);
    registrar.Add("TolvaEngine.Random::INTERNAL_get_rotation", &Rotation);
}
