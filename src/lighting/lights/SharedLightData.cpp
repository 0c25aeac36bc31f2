/*
 * Keeps one light's settings in a reference-counted record and derives from them what shading and
 * culling read. A change starts with UnshareLightData, which clones the record when others hold
 * it; the new settings follow, then UpdateMatrices for the transform and PrecalcDerived for the
 * derived values. The matrices come before PrecalcDerived because the shading record takes its
 * position and direction from them. Further functions apply the rules for visibility, bake mode,
 * shadow resolution, brightness and distance falloff. The falloff table has a count of its own,
 * and a record that holds a table owns one reference to it.
 */
#include "lighting/lights/SharedLightData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/shaderprops/ShaderTextureSource.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/base/ContextLog.h"
#include "objects/base/Object.h"

namespace
{
constexpr char kUnsupportedLightTypeMessage[] = "Unsupported light type";
// The single-precision square of 0.8, where the falloff starts its fade to 0.
constexpr float kFalloffFadeStart = 0.64000005f;
// Must stay 1 minus kFalloffFadeStart, so that LightFalloff has come down to 0 at x = 1 and does
// not jump at the cutoff.
constexpr float kFalloffFadeLength = 0.35999995f;
} // namespace

void GetTextureParameters(const ShaderTextureSource* texture, LightTextureParameters& out)
{
    // Reset first, because out may still describe an earlier texture; a null texture then ends
    // with size 0.
    out = LightTextureParameters();
    if (texture == nullptr)
        return;
    const Vector4f texel = texture->GetShaderTexelSize();
    out.textureID = texture->GetShaderTextureID();
    out.width = int32_t(texel.z);
    out.height = int32_t(texel.w);
    out.dimension = texture->GetShaderTextureDimension();
    out.texelWidth = texel.x;
    out.texelHeight = texel.y;
    out.sampledWidth = texel.z;
    out.sampledHeight = texel.w;
    out.decode = texture->GetShaderHDRDecodeValues(IsShaderLinearColorSpace());
}

SharedLightData* SharedLightData::Create(MemLabelId label)
{
    SharedLightData* data = TOLVA_NEW(SharedLightData, label)();
    data->memLabel = label;
    data->commandBuffers = TOLVA_NEW(RenderEventCommandBuffers, label)(kLightEventCount);
    return data;
}

SharedLightData* SharedLightData::Clone() const
{
    // Create gives the copy a count of 1 and the same memory label, so neither is assigned below.
    // A field added to the struct must be added to this list too, or a cloned light silently falls
    // back to that field's default.
    SharedLightData* copy = Create(memLabel);
    // Every field but the count and the falloff reference is plain data.
    copy->ownerInstanceID = ownerInstanceID;
    copy->color = color;
    copy->cullingMask = cullingMask;
    copy->type = type;
    copy->intensity = intensity;
    copy->bounceIntensity = bounceIntensity;
    copy->range = range;
    copy->areaSize = areaSize;
    copy->spotAngle = spotAngle;
    copy->cookieSize = cookieSize;
    copy->spotCotangent = spotCotangent;
    copy->spotBoundsFactor = spotBoundsFactor;
    copy->renderMode = renderMode;
    copy->bakingOutput = bakingOutput;
    copy->useColorTemperature = useColorTemperature;
    copy->colorTemperature = colorTemperature;
    copy->hasCookie = hasCookie;
    copy->cookie = cookie;
    copy->cookieParameters = cookieParameters;
    copy->shadowType = shadowType;
    copy->shadowStrength = shadowStrength;
    copy->shadowResolution = shadowResolution;
    copy->shadowCustomResolution = shadowCustomResolution;
    copy->shadowBias = shadowBias;
    copy->shadowNormalBias = shadowNormalBias;
    copy->shadowNearPlane = shadowNearPlane;
    copy->drawHalo = drawHalo;
    copy->flare = flare;
    copy->haloHandle = haloHandle;
    copy->haloGeneration = haloGeneration;
    copy->flareHandle = flareHandle;
    copy->flareGeneration = flareGeneration;
    copy->gpuData = gpuData;
    copy->finalColor = finalColor;
    copy->areaRange = areaRange;
    copy->localToWorld = localToWorld;
    copy->worldToLocal = worldToLocal;
    copy->falloff = falloff;
    // Both records now point at the table and each destructor releases it once, so the copy needs
    // a reference of its own; otherwise the first record to die could free the values under the
    // other.
    if (copy->falloff != nullptr)
        copy->falloff->AddRef();
    // The copy takes over this record's buffers; this record keeps copies of them.
    if (commandBuffers != nullptr)
    {
        // Create already gave the copy an empty set. It is freed here because the next line
        // overwrites the pointer to it.
        TOLVA_DELETE(copy->commandBuffers, copy->memLabel);
        copy->commandBuffers = TOLVA_NEW(RenderEventCommandBuffers, memLabel)(*commandBuffers);
    }
    return copy;
}

SharedLightData::~SharedLightData()
{
    if (falloff != nullptr)
        falloff->Release();
    if (commandBuffers != nullptr)
        TOLVA_DELETE(commandBuffers, memLabel);
}

void SharedLightData::Release() const
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes what other threads did with the record before their own release
    // visible here before it is destroyed.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SharedLightData* self = const_cast<SharedLightData*>(this);
        // Read before the delete, because the label is a member of the record being destroyed.
        const MemLabelId label = memLabel;
        TOLVA_DELETE(self, label);
    }
}

SharedLightData& UnshareLightData(SharedLightData*& data)
{
    // A count of 1 means the caller is the sole holder and may change the record in place. With 3
    // holders the copy starts at 1, the old record drops to 2 and its other readers see no change.
    // Pointers taken to the old record before the call do not follow data to the copy.
    if (data->GetRefCount() > 1)
    {
        SharedLightData* copy = data->Clone();
        data->Release();
        data = copy;
    }
    return *data;
}

void SharedLightData::UpdateMatrices(const Vector3f& position, const Quaternionf& rotation)
{
    localToWorld.SetTR(position, rotation);
    InvertMatrix4x4Affine(localToWorld, worldToLocal);
}

float SharedLightData::PrecalcDerived()
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // Comes before ComputeLightGpuData, which starts from finalColor. Without graphics settings
    // the intensity counts as not linear, and the colour temperature then has no effect.
    finalColor = ComputeLightFinalColor(color, intensity, useColorTemperature, colorTemperature,
                                        graphics != nullptr && graphics->GetLightsUseLinearIntensity());
    // Half the cone angle in radians: a spotAngle of 30 gives 15 degrees, about 0.262, hence a
    // cotangent of about 3.73 and a bounds factor of about 1.035.
    const float half = spotAngle * 0.5f / 360.0f * 2.0f * float(M_PI);
    spotCotangent = std::cos(half) / std::sin(half);
    spotBoundsFactor = 1.0f / std::cos(half);
    ComputeLightGpuData(*this, gpuData);
    // A dim area light (intensity below 0.005) reaches nowhere rather than a NaN distance.
    areaRange = std::sqrt(std::max(intensity / 0.005f - 1.0f, 0.0f)) * std::max(areaSize.x, areaSize.y) * 0.5f;
    // Intensity 1 and an area of 1 by 1 give sqrt(200 - 1) × 1 × 0.5, about 7.05. The value is
    // computed for every light type, though GetEffectiveRange uses it just for area lights.
    return areaRange;
}

ColorRGBAf ComputeLightFinalColor(const ColorRGBAf& color, float intensity, bool useColorTemperature, float colorTemperature,
                                  bool linearIntensity)
{
    // Here the intensity is multiplied in before the gamma conversion; the linear branch converts
    // first and multiplies after, so there twice the intensity gives twice the colour.
    if (!linearIntensity)
        return ColorRGBAf(ShaderGammaToLinear(intensity * color.r), ShaderGammaToLinear(intensity * color.g),
                          ShaderGammaToLinear(intensity * color.b), intensity * color.a);
    const ColorRGBAf tint = useColorTemperature ? CorrelatedColorTemperatureToRGB(colorTemperature) : ColorRGBAf(1, 1, 1, 1);
    return ColorRGBAf(tint.r * ShaderGammaToLinear(color.r) * intensity, tint.g * ShaderGammaToLinear(color.g) * intensity,
                      tint.b * ShaderGammaToLinear(color.b) * intensity, tint.a * color.a * intensity);
}

TolvaInputLightFalloffTable::TolvaInputLightFalloffTable(const float* values, int32_t count) : m_Count(std::max(count, 0))
{
    // At least one float is allocated, so a table with count 0 still has a non-null block, and
    // GetValues alone does not tell that it is empty.
    m_Values = static_cast<float*>(TOLVA_MALLOC(kMemGI, sizeof(float) * size_t(std::max(m_Count, 1))));
    if (m_Count > 0)
        std::memcpy(m_Values, values, sizeof(float) * size_t(m_Count));
}

TolvaInputLightFalloffTable::~TolvaInputLightFalloffTable()
{
    // Null when Release has already freed the block.
    if (m_Values != nullptr)
        TOLVA_FREE(kMemGI, m_Values);
}

void TolvaInputLightFalloffTable::Release()
{
    // A Release without an AddRef before it takes the count from 0 to -1 and frees the values too.
    // The table object itself stays; the pointer is set to null so that neither a further Release
    // nor the destructor frees the block twice.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0 && m_Values != nullptr)
    {
        TOLVA_FREE(kMemGI, m_Values);
        m_Values = nullptr;
    }
}

const float* GetFalloffValues(const SharedLightData& light)
{
    return light.falloff != nullptr ? light.falloff->GetValues() : nullptr;
}

void GetLightBakingOutput(const SharedLightData& light, int32_t& bakeType, int32_t& mixedMode)
{
    // Passed on even when the baked output is not valid. GetLightBakeMode uses it only together
    // with bake type 1, which needs a valid output.
    mixedMode = light.bakingOutput.mixedLightingMode;
    if (light.type == kLightArea)
        bakeType = 2;
    else
        bakeType = light.bakingOutput.isBakedValid ? light.bakingOutput.lightmapBakeType : 4;
}

int32_t GetLightBakeMode(const SharedLightData& light)
{
    int32_t bakeType, mixedMode;
    GetLightBakingOutput(light, bakeType, mixedMode);
    if (bakeType == 2)
        return 2;
    // Bake type 1 with any other mixed mode ends as 0, the same answer as a light without valid
    // baked output.
    return bakeType == 1 && mixedMode == 1 ? 1 : 0;
}

bool IsLightShapeValid(const SharedLightData& light)
{
    switch (light.type)
    {
        case kLightPoint:
            return light.range >= 1e-8f;
        case kLightSpot:
            return light.range >= 0.001f && light.spotAngle >= 0.001f;
        default:
            return true;
    }
}

bool IsLightVisible(const SharedLightData& light, uint32_t mask)
{
    // Bake mode 2 covers area lights as well as fully baked ones, so an area light never passes
    // here, whatever its mask and intensity.
    if (GetLightBakeMode(light) == 2 || (light.cullingMask & mask) == 0 || light.intensity < 0.001f)
        return false;
    return IsLightShapeValid(light);
}

int32_t GetLightShadowResolution(const SharedLightData& light, int32_t levelResolution)
{
    return light.shadowResolution != -1 ? light.shadowResolution : levelResolution;
}

int32_t GetLightShadowResolution(const SharedLightData& light)
{
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings the level's resolution counts as 0.
    return GetLightShadowResolution(light, quality != nullptr ? quality->GetCurrent().shadowResolution : 0);
}

int32_t FindBrightestLight(const SharedLightData* const* lights, int32_t count)
{
    int32_t best = -1;
    // Lower than the weight 0 of a black light, so such a light can still be picked when there is
    // nothing brighter.
    float bestWeight = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.renderMode == kLightRenderNotImportant)
            continue;
        float weight = light.GetLuminance();
        // A shadowed light of luminance 1 weighs 16 and so beats an unshadowed one of luminance
        // 10.
        if (light.shadowType != kLightShadowsNone)
            weight *= 16.0f;
        if (weight > bestWeight)
        {
            bestWeight = weight;
            best = i;
        }
    }
    return best;
}

void ComputeLightGpuData(const SharedLightData& light, LightGpuData& out)
{
    ColorRGBAf color = light.finalColor;
    // finalColor is linear, so it is converted back when shading works in gamma space; alpha is
    // left as it is.
    if (!IsShaderLinearColorSpace())
    {
        color.r = ShaderLinearToGamma(color.r);
        color.g = ShaderLinearToGamma(color.g);
        color.b = ShaderLinearToGamma(color.b);
    }
    out.color = color;
    out.range = light.GetEffectiveRange();
    out.type = light.type;
    const Vector3f position = light.GetPosition();
    const Vector3f forward = light.GetForward();
    // The same 25 as in LightFalloff: range 10 gives 0.25, and at distance 2 both 1 / (1 + 0.25 ×
    // 4) and 1 / (1 + 25 × 4 / 100) are 0.5. A range of 0 or less gives 0 instead of a division by
    // zero.
    const float attenuation = light.range > 0.0f ? 25.0f / (light.range * light.range) : 0.0f;
    switch (light.type)
    {
        case kLightSpot:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.attenuation = attenuation;
            out.spot = light.spotAngle;
            break;
        case kLightDirectional:
            // A directional light stores its forward axis as the position, with w = 0 where spot
            // and point lights write 1.
            out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.direction = Vector4f(1, 0, 0, 0);
            out.attenuation = 0.0f;
            out.spot = -1.0f;
            break;
        case kLightPoint:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.direction = Vector4f(1, 0, 0, 0);
            out.attenuation = attenuation;
            out.spot = -1.0f;
            break;
        // Position, direction, attenuation and spot keep what out held before the call.
        case kLightArea:
            break;
        default:
            LogErrorWithContext(dynamic_instanceID_cast<Object>(light.ownerInstanceID), kUnsupportedLightTypeMessage);
            break;
    }
}

float LightFalloff(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFalloffFadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    // At x = 0.82 the fade is half done: 1 / 21.5 is about 0.047, and half of that leaves about
    // 0.023.
    return a * (1.0f - (x - kFalloffFadeStart) / kFalloffFadeLength);
}

void LightFalloff4(const float distancesSquared[4], const float rangesSquared[4], float out[4])
{
    // Where the distance equals the range this still gives 1 / 26, about 0.038, while LightFalloff
    // has reached 0 there.
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + 25.0f * distancesSquared[i] / rangesSquared[i]);
}

float LightRenderModeBias(int32_t renderMode)
{
    if (renderMode == kLightRenderImportant)
        return 1000.0f;
    if (renderMode == kLightRenderNotImportant)
        return -1000.0f;
    // An unknown mode counts as automatic.
    return 0.0f;
}
