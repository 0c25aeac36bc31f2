#pragma once
// TolvaEngine.Touch: one finger on the screen as the engine's touch input fills it. The record
// is the first 68 bytes of the engine's touch slot, so its layout is fixed field by field.
#include "api/math/Vector2.h"

namespace TolvaEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

struct Touch
{
    CIL_VALUE_TYPE(Touch)
    CIL_FIELD(internal, int32_t, m_FingerId) = 0;
    CIL_FIELD(internal, Vector2, m_Position);
    CIL_FIELD(internal, Vector2, m_RawPosition);
    CIL_FIELD(internal, Vector2, m_PositionDelta);
    CIL_FIELD(internal, float, m_TimeDelta) = 0.0f;
    CIL_FIELD(internal, int32_t, m_TapCount) = 0;
    CIL_FIELD(internal, TouchPhase, m_Phase) = TouchPhase::Began;
    CIL_FIELD(internal, TouchType, m_Type) = TouchType::Direct;
    CIL_FIELD(internal, float, m_Pressure) = 0.0f;
    CIL_FIELD(internal, float, m_maximumPossiblePressure) = 0.0f;
    CIL_FIELD(internal, float, m_Radius) = 0.0f;
    CIL_FIELD(internal, float, m_RadiusVariance) = 0.0f;
    CIL_FIELD(internal, float, m_AltitudeAngle) = 0.0f;
    CIL_FIELD(internal, float, m_AzimuthAngle) = 0.0f;

public:
    Touch() = default;
    CIL_METHOD(public, int32_t, get_fingerId, () const) { return m_FingerId; }
    CIL_METHOD(public, Vector2, get_position, () const) { return m_Position; }
    CIL_METHOD(public, int32_t, get_tapCount, () const) { return m_TapCount; }
    CIL_METHOD(public, TouchPhase, get_phase, () const) { return m_Phase; }
    CIL_METHOD(public, TouchType, get_type, () const) { return m_Type; }
    CIL_PROPERTY(fingerId, get_fingerId, );
    CIL_PROPERTY(position, get_position, );
    CIL_PROPERTY(tapCount, get_tapCount, );
    CIL_PROPERTY(phase, get_phase, );
    CIL_PROPERTY(type, get_type, );
};
static_assert(sizeof(Touch) == 68, "Touch is the first 68 bytes of the engine's touch slot");
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Touch, m_TapCount, 32)
CIL_ASSERT_OFFSET(TolvaEngine::Touch, m_Phase, 36)
CIL_ASSERT_OFFSET(TolvaEngine::Touch, m_Type, 40)
CIL_ASSERT_OFFSET(TolvaEngine::Touch, m_AzimuthAngle, 64)
