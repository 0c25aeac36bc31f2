/*
 * Computes the time vectors and writes them into the device's built-in values; SetShaderTimeValues
 * gathers the inputs and WriteShaderTimeValues does the arithmetic, so the latter also works
 * without a device or time manager.
 */
#include "shaders/runtime/ShaderTimeValues.h"

#include <cmath>

#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "player/time/TimeManager.h"

void SetShaderTimeValues(float time)
{
    if (!IsGfxDevice())
        return;
    const TimeManager* timeManager = GetTimeManager();
    // Zero is a real time and is kept; only negative input asks for the level time.
    if (time < 0.0f)
        time = timeManager != nullptr ? float(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    const float delta = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    const float smooth = timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f;
    WriteShaderTimeValues(GetGfxDevice().GetBuiltinParamValues(), time, delta, smooth);
}

void WriteShaderTimeValues(BuiltinShaderParamValues& values, float t, float deltaTime, float smoothDeltaTime)
{
    constexpr float kPi = 3.1415927f;
    auto set = [&](const char* name, const Vector4f& value) {
        int32_t index = -1;
        // A name that is unknown or has an index out of range is skipped, leaving the other
        // vectors unaffected.
        if (FindBuiltinVectorParam(name, &index) && index >= 0 && index < kBuiltinVectorParamCount)
            values.vectors[index] = value;
    };
    set("_Time", Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    set("_SinTime", Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    set("_CosTime", Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    set("_PiTime", Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
                            std::fmod(4.0f * t, kPi)));
    // The lower bound keeps the reciprocals finite: a delta of 0 becomes 0.005 with reciprocal
    // 200, and one of 0.5 becomes 0.2 with reciprocal 5.
    const float d = std::fmin(std::fmax(deltaTime, 0.005f), 0.2f);
    const float s = std::fmin(std::fmax(smoothDeltaTime, 0.005f), 0.2f);
    set("tolva_DeltaTime", Vector4f(d, 1.0f / d, s, 1.0f / s));
    values.stateDirty = true;
}
