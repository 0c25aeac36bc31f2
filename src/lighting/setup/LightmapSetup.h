#pragma once
// The per-object lighting steps of the render loops: binding an object's baked and real-time
// lightmaps, selecting the shadow-mask channel of the light being drawn and binding its
// shadow mask. They write the device's built-in texture slots and vectors and the keywords of
// the pass context the next pass applies; main thread only.
#include <cstdint>

#include "core/math/Vector4f.h"
#include "gfx/device/BuiltinShaderValues.h"

class LightmapSettingsSharedData;
struct ShaderPassContext;

// Texture dimension codes and the names messages print for them.
const char* GetTextureDimensionName(int32_t dimension);

// One built-in texture slot of the device: texture ID, its dimension, the slot's declared
// dimension (1 takes any), a further word and a flag.
class TexEnv
{
public:
    explicit TexEnv(BuiltinTexEnvValue& slot) : m_Slot(slot) {}

    // Stores the texture even when its dimension does not match the slot's (which is logged).
    void SetTextureInfo(int32_t textureID, int32_t dimension, int32_t furtherWord, int32_t flagArgument, const char* propertyName)
    {
        m_Slot.values[0] = textureID;
        m_Slot.values[1] = dimension;
        const int32_t declared = m_Slot.values[2];
        if ((textureID != 0 || dimension != 0) && declared != kAnyDimension && declared != dimension)
            ReportDimensionMismatch(dimension, declared, propertyName);
        m_Slot.values[3] = furtherWord;
        m_Slot.values[4] = flagArgument == 1 ? 1 : 0;
    }

    int32_t GetTextureID() const { return m_Slot.values[0]; }
    int32_t GetDimension() const { return m_Slot.values[1]; }

    static constexpr int32_t kAnyDimension = 1;

private:
    static void ReportDimensionMismatch(int32_t dimension, int32_t declared, const char* propertyName);
    BuiltinTexEnvValue& m_Slot;
};

// What the shadow-mask steps need of the light being drawn.
struct ShadowMaskLight
{
    // 0..3, -1 for none.
    int32_t occlusionMaskChannel = -1;
    // Baking output: bake type (1 mixed) and mixed-lighting mode (2 shadow mask).
    int32_t bakeType = 0;
    int32_t mixedLightingMode = 0;
    // Non-zero for an area light, a fully baked light or a mixed light in mode 1.
    int32_t lightBakeMode = 0;

    bool IsShadowMaskLight() const { return bakeType == 1 && mixedLightingMode == 2; }
};

// Indices above 0xFFFD mean no lightmap; indices past a table bind texture ID 0.
void SetupLightmaps(const LightmapSettingsSharedData& data, uint16_t bakedIndex, uint16_t realtimeIndex, ShaderPassContext& context);
void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context);
void SetupOcclusionMaskSelector(bool usesShadowMixing, const ShadowMaskLight& light, ShaderPassContext& context);
void BindShadowMaskTexture(bool shadowMaskLight, const LightmapSettingsSharedData& data, uint16_t bakedIndex, ShaderPassContext& context);
void SetupShadowMaskForLight(bool usesShadowMixing, const ShadowMaskLight& light, const LightmapSettingsSharedData& data,
                             uint16_t bakedIndex, ShaderPassContext& context);
