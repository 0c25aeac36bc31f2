#include "lighting/setup/LightmapSetup.h"

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/settings/LightmapSettings.h"

namespace
{
constexpr int32_t kDimension2D = 2;

// Slot, keyword and vector indices, looked up once. The render loops call these steps for
// every object drawn, so they stay free of name lookups.
struct SetupNames
{
    int32_t lightmap = FindBuiltinTexEnvIndex("tolva_Lightmap");
    int32_t lightmapInd = FindBuiltinTexEnvIndex("tolva_LightmapInd");
    int32_t shadowMask = FindBuiltinTexEnvIndex("tolva_ShadowMask");
    int32_t dynamicLightmap = FindBuiltinTexEnvIndex("tolva_DynamicLightmap");
    int32_t dynamicDirectionality = FindBuiltinTexEnvIndex("tolva_DynamicDirectionality");
    int32_t occlusionMaskSelector = FindBuiltinVectorIndex("tolva_OcclusionMaskSelector");
    // The five keywords are built-in ones, whose indices are fixed and lie in the first word of
    // a keyword set; each step switches its keywords with one write of that word, as a row of
    // single-bit updates of one word waits on each previous store.
    uint64_t lightmapOn = KeywordBit("LIGHTMAP_ON");
    uint64_t dirLightmapCombined = KeywordBit("DIRLIGHTMAP_COMBINED");
    uint64_t dynamicLightmapOn = KeywordBit("DYNAMICLIGHTMAP_ON");
    uint64_t shadowMixing = KeywordBit("LIGHTMAP_SHADOW_MIXING");
    uint64_t shadowsShadowMask = KeywordBit("SHADOWS_SHADOWMASK");
    int32_t lightmapHDR = GetPropertyID("tolva_Lightmap_HDR");
    int32_t dynamicLightmapHDR = GetPropertyID("tolva_DynamicLightmap_HDR");

    static uint64_t KeywordBit(const char* name) { return uint64_t(1) << (uint32_t(GetKeywordIndex(name)) % 64); }
};

const SetupNames* gNames = nullptr;

[[gnu::noinline]] const SetupNames& MakeNames()
{
    static const SetupNames names;
    gNames = &names;
    return names;
}

// The slot and vector names are entries of the device's fixed tables, so the indices are
// always in range.
inline const SetupNames& Names() { return gNames != nullptr ? *gNames : MakeNames(); }

// Sets the keywords of `mask` that are in `on` and clears the others.
inline void SwitchKeywords(ShaderPassContext& context, uint64_t mask, uint64_t on)
{
    uint64_t& word = context.keywords.words[0];
    word = (word & ~mask) | on;
}

inline uint64_t BitIf(bool on, uint64_t bit) { return on ? bit : 0; }

inline void Bind2D(BuiltinShaderParamValues& values, int32_t slot, int32_t textureID, const char* name)
{
    TexEnv(values.texEnvs[slot]).SetTextureInfo(textureID, kDimension2D, 0, 0, name);
}

inline void SetVector(BuiltinShaderParamValues& values, int32_t index, const Vector4f& value) { values.vectors[index] = value; }

// Writes the selector and answers the keywords it switches on, of shadowsShadowMask and shadowMixing.
inline uint64_t SelectOcclusionMask(const SetupNames& n, BuiltinShaderParamValues& values, bool usesShadowMixing, const ShadowMaskLight& light)
{
    if (!light.IsShadowMaskLight())
    {
        SetVector(values, n.occlusionMaskSelector, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
        return BitIf(light.lightBakeMode != 0, n.shadowMixing);
    }
    if (light.occlusionMaskChannel >= 0 && light.occlusionMaskChannel <= 3)
    {
        // Read whole from a table: a vector built by writing one lane of a zeroed one and then
        // copied out makes the copy wait until both writes are done (the copy cannot be
        // forwarded from them), a stall longer than the rest of the per-object set-up.
        static const Vector4f kSelectors[4] = {Vector4f(1.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 1.0f, 0.0f, 0.0f),
                                               Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 1.0f)};
        SetVector(values, n.occlusionMaskSelector, kSelectors[light.occlusionMaskChannel]);
    }
    return n.shadowsShadowMask | BitIf(usesShadowMixing, n.shadowMixing);
}

// Binds the slot; the caller switches "SHADOWS_SHADOWMASK" to shadowMaskLight.
inline void BindShadowMask(const SetupNames& n, BuiltinShaderParamValues& values, bool shadowMaskLight, const LightmapSettingsSharedData& data,
                           uint16_t bakedIndex)
{
    int32_t texture = shadowMaskLight ? data.GetBakedEntry(bakedIndex).textures[2] : 0;
    if (texture == 0)
    {
        const Texture2D* white = GetWhiteTexture();
        texture = white != nullptr ? int32_t(white->GetTextureID().m_ID) : 0;
    }
    Bind2D(values, n.shadowMask, texture, "tolva_ShadowMask");
}
} // namespace

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "unknown";
}

void TexEnv::ReportDimensionMismatch(int32_t dimension, int32_t declared, const char* propertyName)
{
    ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match", GetTextureDimensionName(dimension),
                   GetTextureDimensionName(declared), propertyName != nullptr ? propertyName : "");
}

void SetupLightmaps(const LightmapSettingsSharedData& data, uint16_t bakedIndex, uint16_t realtimeIndex, ShaderPassContext& context)
{
    const SetupNames& n = Names();
    const bool baked = IsLightmapIndex(bakedIndex);
    const bool realtime = IsLightmapIndex(realtimeIndex);
    SwitchKeywords(context, n.dirLightmapCombined | n.lightmapOn | n.dynamicLightmapOn,
                   BitIf((baked || realtime) && data.m_LightmapsMode == kDirectionalLightmapsMode, n.dirLightmapCombined) |
                       BitIf(baked, n.lightmapOn) | BitIf(realtime, n.dynamicLightmapOn));
    if (!baked && !realtime)
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.stateDirty = true;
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
}

void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context)
{
    context.properties.SetVector(Names().lightmapHDR, baked);
    context.properties.SetVector(Names().dynamicLightmapHDR, realtime);
}

void SetupOcclusionMaskSelector(bool usesShadowMixing, const ShadowMaskLight& light, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.stateDirty = true;
    const SetupNames& n = Names();
    SwitchKeywords(context, n.shadowsShadowMask | n.shadowMixing, SelectOcclusionMask(n, values, usesShadowMixing, light));
}

void BindShadowMaskTexture(bool shadowMaskLight, const LightmapSettingsSharedData& data, uint16_t bakedIndex, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.stateDirty = true;
    const SetupNames& n = Names();
    SwitchKeywords(context, n.shadowsShadowMask, BitIf(shadowMaskLight, n.shadowsShadowMask));
    BindShadowMask(n, values, shadowMaskLight, data, bakedIndex);
}

void SetupShadowMaskForLight(bool usesShadowMixing, const ShadowMaskLight& light, const LightmapSettingsSharedData& data,
                             uint16_t bakedIndex, ShaderPassContext& context)
{
    const SetupNames& n = Names();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.stateDirty = true;
    // The selector step's "SHADOWS_SHADOWMASK" is the one the binding step sets again.
    SwitchKeywords(context, n.shadowsShadowMask | n.shadowMixing, SelectOcclusionMask(n, values, usesShadowMixing, light));
    BindShadowMask(n, values, light.IsShadowMaskLight(), data, bakedIndex);
}
