#pragma once
// The per-object lighting steps of the render loops: binding an object's baked and real-time
// lightmaps, selecting the shadow-mask channel of the light being drawn and binding its
// shadow mask. They write the built-in texture slots and vectors of the loop's device and the
// keywords of the pass context the next pass applies; main thread only. Each takes the
// loop's LightmapSetupContext (MakeLightmapSetupContext), made once when the loop starts.
#include <cstdint>

#include "camera/lighting/LightmapSetupContext.h"
#include "core/math/Vector4f.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "lighting/settings/LightmapSettings.h"

// Texture dimension codes and the names messages print for them.
const char* GetTextureDimensionName(int32_t dimension);

// One built-in texture slot of the device: texture ID, its dimension, the slot's declared
// dimension (1 takes any), a further word and a flag.
class TexEnv
{
public:
    explicit TexEnv(BuiltinTexEnvValue& slot) : m_Slot(slot) {}

    // Stores the texture even when its dimension does not match the slot's (which is logged).
    // The slot is written whole before the check, so the message's call leaves nothing to
    // write after it.
    void SetTextureInfo(int32_t textureID, int32_t dimension, int32_t furtherWord, int32_t flagArgument, const char* propertyName)
    {
        m_Slot.values[0] = textureID;
        m_Slot.values[1] = dimension;
        m_Slot.values[3] = furtherWord;
        m_Slot.values[4] = flagArgument == 1 ? 1 : 0;
        const int32_t declared = m_Slot.values[2];
        if ((textureID != 0 || dimension != 0) && declared != kAnyDimension && declared != dimension)
            ReportDimensionMismatch(dimension, declared, propertyName);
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

// The context of a loop drawing with these lightmap tables on the current device and white
// texture.
LightmapSetupContext MakeLightmapSetupContext(const LightmapSettingsSharedData& data);

// The render loops run SetupLightmaps and SetupShadowMaskForLight for every object drawn, and
// a call with its register saves costs about as much as the step itself: their common path
// is inline (below). The names it writes come from a table looked up once, the device and the
// white texture from the loop's context; only the mismatch message is reached through a call.
namespace lightmap_setup_detail
{
struct SetupNames
{
    SetupNames();

    int32_t lightmap, lightmapInd, shadowMask, dynamicLightmap, dynamicDirectionality;
    int32_t occlusionMaskSelector;
    // The five keywords are built-in ones, whose indices are fixed and lie in the first word
    // of a keyword set: each step switches its keywords with one write of that word, as a row
    // of single-bit updates of one word waits on each previous store.
    uint64_t shadowMixing, shadowsShadowMask;
    // "LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON" and "DIRLIGHTMAP_COMBINED" together, and the ones of
    // them on by LightmapKeywordCase.
    uint64_t lightmapKeywords;
    uint64_t lightmapKeywordsOn[8];
    int32_t lightmapHDR, dynamicLightmapHDR;
};

// Made with the first context (MakeLightmapSetupContext), so the steps, which take one, find
// the table made.
extern const SetupNames* gNames;
const SetupNames& MakeNames();
inline const SetupNames& Names() { return *gNames; }

inline const LightmapSettingsSharedData& LightmapTables(const LightmapSetupContext& setup)
{
    return *static_cast<const LightmapSettingsSharedData*>(setup.lightmaps);
}

// Sets the keywords of `mask` that are in `on` and clears the others.
inline void SwitchKeywords(ShaderPassContext& context, uint64_t mask, uint64_t on)
{
    uint64_t& word = context.keywords.words[0];
    word = (word & ~mask) | on;
}

inline uint64_t BitIf(bool on, uint64_t bit) { return on ? bit : 0; }

// Which lightmaps an object has, and whether the lightmaps are directional, as 0..7.
inline uint32_t LightmapKeywordCase(bool baked, bool realtime, bool directional)
{
    return uint32_t(baked) | uint32_t(realtime) << 1 | uint32_t(directional) << 2;
}

inline void Bind2D(BuiltinShaderParamValues& values, int32_t slot, int32_t textureID, const char* name)
{
    TexEnv(values.texEnvs[slot]).SetTextureInfo(textureID, 2, 0, 0, name);
}

// Writes the selector; answers which of "SHADOWS_SHADOWMASK" and "LIGHTMAP_SHADOW_MIXING" are on.
inline uint64_t SelectOcclusionMask(const SetupNames& n, BuiltinShaderParamValues& values, bool usesShadowMixing, const ShadowMaskLight& light)
{
    if (!light.IsShadowMaskLight())
    {
        values.vectors[n.occlusionMaskSelector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        return BitIf(light.lightBakeMode != 0, n.shadowMixing);
    }
    if (light.occlusionMaskChannel >= 0 && light.occlusionMaskChannel <= 3)
    {
        // Read whole from a table: a vector built by writing one lane of a zeroed one and then
        // copied out makes the copy wait until both writes are done (the copy cannot be
        // forwarded from them), a stall longer than the rest of the per-object set-up.
        static const Vector4f kSelectors[4] = {Vector4f(1.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 1.0f, 0.0f, 0.0f),
                                               Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 1.0f)};
        values.vectors[n.occlusionMaskSelector] = kSelectors[light.occlusionMaskChannel];
    }
    return n.shadowsShadowMask | BitIf(usesShadowMixing, n.shadowMixing);
}

// Binds the slot; the caller switches "SHADOWS_SHADOWMASK" to shadowMaskLight.
inline void BindShadowMask(const SetupNames& n, const LightmapSetupContext& setup, bool shadowMaskLight, uint16_t bakedIndex)
{
    int32_t texture = shadowMaskLight ? LightmapTables(setup).GetBakedEntry(bakedIndex).textures[2] : 0;
    if (texture == 0)
        texture = setup.whiteTextureID;
    Bind2D(*setup.builtins, n.shadowMask, texture, "tolva_ShadowMask");
}
} // namespace lightmap_setup_detail

// Indices above 0xFFFD mean no lightmap; indices past a table bind texture ID 0.
__attribute__((always_inline)) inline void SetupLightmaps(const LightmapSetupContext& setup, uint16_t bakedIndex, uint16_t realtimeIndex,
                                                          ShaderPassContext& context)
{
    using namespace lightmap_setup_detail;
    const SetupNames& n = Names();
    const LightmapSettingsSharedData& data = LightmapTables(setup);
    const bool baked = IsLightmapIndex(bakedIndex);
    const bool realtime = IsLightmapIndex(realtimeIndex);
    SwitchKeywords(context, n.lightmapKeywords,
                   n.lightmapKeywordsOn[LightmapKeywordCase(baked, realtime, data.m_LightmapsMode == kDirectionalLightmapsMode)]);
    if (!baked && !realtime)
        return;
    BuiltinShaderParamValues& values = *setup.builtins;
    if (baked)
    {
        const LightmapTextureEntry& entry = data.GetBakedEntry(bakedIndex);
        Bind2D(values, n.lightmap, entry.textures[0], "tolva_Lightmap");
        Bind2D(values, n.lightmapInd, entry.textures[1], "tolva_LightmapInd");
    }
    if (realtime)
    {
        const LightmapTextureEntry& entry = data.GetRealtimeEntry(realtimeIndex);
        Bind2D(values, n.dynamicLightmap, entry.textures[0], "tolva_DynamicLightmap");
        if (data.m_LightmapsMode != kNonDirectionalLightmapsMode)
            Bind2D(values, n.dynamicDirectionality, entry.textures[1], "tolva_DynamicDirectionality");
    }
    values.stateDirty = true;
}

void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context);
void SetupOcclusionMaskSelector(const LightmapSetupContext& setup, bool usesShadowMixing, const ShadowMaskLight& light,
                                ShaderPassContext& context);
void BindShadowMaskTexture(const LightmapSetupContext& setup, bool shadowMaskLight, uint16_t bakedIndex, ShaderPassContext& context);

// SetupOcclusionMaskSelector followed by BindShadowMaskTexture.
__attribute__((always_inline)) inline void SetupShadowMaskForLight(const LightmapSetupContext& setup, bool usesShadowMixing,
                                                                   const ShadowMaskLight& light, uint16_t bakedIndex,
                                                                   ShaderPassContext& context)
{
    using namespace lightmap_setup_detail;
    const SetupNames& n = Names();
    BuiltinShaderParamValues& values = *setup.builtins;
    // The selector step's "SHADOWS_SHADOWMASK" is the one the binding step sets again.
    SwitchKeywords(context, n.shadowsShadowMask | n.shadowMixing, SelectOcclusionMask(n, values, usesShadowMixing, light));
    BindShadowMask(n, setup, light.IsShadowMaskLight(), bakedIndex);
    values.stateDirty = true;
}
