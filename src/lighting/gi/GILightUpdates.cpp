/*
 * Turns real-time lights into the records and change keys that the GI kit works with.
 * BuildInputLight fills a record and takes its colour and inner cone from the two helpers above
 * it. ComputeLightKey stands apart and yields a hash, and BuildInputLightFalloffTable samples the
 * engine's falloff curve into a kit table.
 */
#include "lighting/gi/GILightUpdates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/settings/GraphicsSettings.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "lighting/gi/GIInputs.h"
#include "lighting/lights/SharedLightData.h"

Hash128 ComputeLightKey(SharedLightData& light)
{
    const Hash128 giHash = ComputeLightHash(light);
    int32_t bakeType = 0, mixedMode = 0;
    GetLightBakingOutput(light, bakeType, mixedMode);
    // The bake pair is hashed on its own first and then folded in as one 128-bit value; another
    // order or grouping would change the keys.
    Hash128 bake;
    HashValue(bakeType, bake);
    HashValue(mixedMode, bake);
    Hash128 key = giHash;
    HashValue(bake, key);
    return key;
}

ColorRGBAf GetLightGIColor(const SharedLightData& light)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const float bounce = light.bounceIntensity;
    if (graphics != nullptr && graphics->GetLightsUseLinearIntensity())
    {
        const ColorRGBAf& c = light.finalColor;
        return ColorRGBAf(c.r * bounce, c.g * bounce, c.b * bounce, c.a * bounce);
    }
    // Bounce is applied before the gamma curve here, so the result does not scale in proportion to
    // it as in the branch above.
    const float k = light.intensity * bounce;
    return ColorRGBAf(ShaderGammaToLinear(k * light.color.r), ShaderGammaToLinear(k * light.color.g),
                      ShaderGammaToLinear(k * light.color.b), k * light.color.a);
}

float GetSpotInnerAngle(float spotAngleDegrees)
{
    // For 90 degrees, half is π/4 and its tangent 1, so the result is 2 × atan(0.71875), about
    // 1.246 radians or 71.4 degrees.
    const double half = double(spotAngleDegrees) / 360.0 * M_PI;
    return float(2.0 * std::atan(std::tan(half) * 0.71875));
}

bool BuildInputLight(const SharedLightData& light, Enlighten::InputLight& out)
{
    switch (light.type)
    {
    case kLightSpot: out.type = Enlighten::kInputLightSpot; break;
    case kLightDirectional: out.type = Enlighten::kInputLightDirectional; break;
    case kLightPoint: out.type = Enlighten::kInputLightPoint; break;
    default: return false;
    }
    // The type is already written at this point, so a record is complete only when true is
    // returned.
    if (light.bounceIntensity == 0.0f)
        return false;
    const Vector3f position = light.GetPosition();
    const Vector3f forward = light.GetForward();
    const float positionValues[4] = {position.x, position.y, position.z, 1.0f};
    const float directionValues[4] = {forward.x, forward.y, forward.z, 0.0f};
    std::memcpy(out.position, positionValues, sizeof(positionValues));
    std::memcpy(out.direction, directionValues, sizeof(directionValues));
    const ColorRGBAf colour = GetLightGIColor(light);
    const float colourValues[4] = {colour.r, colour.g, colour.b, colour.a};
    std::memcpy(out.colour, colourValues, sizeof(colourValues));
    out.range = light.range;
    out.coneAngle = light.type == kLightSpot ? float(double(light.spotAngle) / 360.0 * 2.0 * M_PI) : 0.0f;
    out.innerAngle = light.type == kLightSpot ? GetSpotInnerAngle(light.spotAngle) : 0.0f;
    // The default goes in first because the light's own table may hold fewer than 16 values; the
    // entries it lacks keep the default.
    Enlighten::BuildDefaultInputLightFalloffTable(out.falloff);
    if (const TolvaInputLightFalloffTable* falloff = light.falloff; falloff != nullptr && falloff->GetValues() != nullptr)
        std::memcpy(out.falloff.values, falloff->GetValues(),
                    sizeof(float) * size_t(std::min<int32_t>(falloff->GetCount(), 16)));
    return true;
}

void BuildInputLightFalloffTable(Enlighten::InputLightFalloffTable& table)
{
    static const float kDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.07142857f};
    table.values[0] = table.values[1] = 0.0f;
    // The distances fall, so later entries lie nearer the light: i = 6 puts LightFalloff(0.0625)
    // into entry 8.
    for (int i = 0; i < 13; ++i)
        table.values[i + 2] = LightFalloff(kDistances[i] * kDistances[i]);
}
