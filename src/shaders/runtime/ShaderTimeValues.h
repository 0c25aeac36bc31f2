#pragma once
// The built-in time vectors shaders read: "_Time", "_SinTime", "_CosTime", "_PiTime" and
// "tolva_DeltaTime". Written every frame by the player loop and by cameras.
struct BuiltinShaderParamValues;

// A negative time means the time manager's current time plus its level-load offset (the time
// since the level loaded); the deltas are the time manager's.
void SetShaderTimeValues(float time);
// The vectors for time t and the two delta times (each clamped to [0.005, 0.2]); marks the
// built-in values changed.
void WriteShaderTimeValues(BuiltinShaderParamValues& values, float t, float deltaTime, float smoothDeltaTime);
