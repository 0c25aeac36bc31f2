#pragma once
// TolvaEngine.Keyframe: one key of a float curve, laid out as the engine's keyframe (time,
// value, in slope, out slope) so key arrays cross to the engine as they are.
#include <cstddef>

#include "cilnat/Class.h"

namespace TolvaEngine
{
struct Keyframe
{
    CIL_VALUE_TYPE(Keyframe)
    CIL_FIELD(private, float, m_Time) = 0.0f;
    CIL_FIELD(private, float, m_Value) = 0.0f;
    CIL_FIELD(private, float, m_InSlope) = 0.0f;
    CIL_FIELD(private, float, m_OutSlope) = 0.0f;

public:
    Keyframe() = default;
    // Both slopes 0.
    CIL_CONSTRUCTOR(public, Keyframe, (float time, float value)) : m_Time(time), m_Value(value) {}
    CIL_CONSTRUCTOR(public, Keyframe, (float time, float value, float inSlope, float outSlope))
        : m_Time(time), m_Value(value), m_InSlope(inSlope), m_OutSlope(outSlope)
    {
    }
    CIL_METHOD(public, float, get_time, () const) { return m_Time; }
    CIL_METHOD(public, void, set_time, (float value)) { m_Time = value; }
    CIL_METHOD(public, float, get_value, () const) { return m_Value; }
    CIL_METHOD(public, void, set_value, (float value)) { m_Value = value; }
    CIL_METHOD(public, float, get_inSlope, () const) { return m_InSlope; }
    CIL_METHOD(public, void, set_inSlope, (float value)) { m_InSlope = value; }
    CIL_METHOD(public, float, get_outSlope, () const) { return m_OutSlope; }
    CIL_METHOD(public, void, set_outSlope, (float value)) { m_OutSlope = value; }
    // Kept for scripts that set it: keys have no slope mode here, so it reads 0.
    CIL_METHOD(public, int32_t, get_slopeMode, () const) { return 0; }
    CIL_METHOD(public, void, set_slopeMode, (int32_t)) {}

    CIL_PROPERTY(time, get_time, set_time);
    CIL_PROPERTY(value, get_value, set_value);
    CIL_PROPERTY(inSlope, get_inSlope, set_inSlope);
    CIL_PROPERTY(outSlope, get_outSlope, set_outSlope);
    CIL_PROPERTY(slopeMode, get_slopeMode, set_slopeMode);
};
static_assert(sizeof(Keyframe) == 16, "Keyframe is time, value, in slope, out slope");
} // namespace TolvaEngine
