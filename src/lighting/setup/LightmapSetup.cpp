#include "lighting/setup/LightmapSetup.h"

#include "core/logging/Log.h"
#include "gfx/device/BuiltinShaderValues.h"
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
constexpr int32_t kAnyDimension = 1;

// Slot, keyword and vector indices, looked up once.
struct SetupNames
{
    int32_t lightmap = FindBuiltinTexEnvIndex("tolva_Lightmap");
    int32_t lightmapInd = FindBuiltinTexEnvIndex("tolva_LightmapInd");
    int32_t shadowMask = FindBuiltinTexEnvIndex("tolva_ShadowMask");
    int32_t dynamicLightmap = FindBuiltinTexEnvIndex("tolva_DynamicLightmap");
    int32_t dynamicDirectionality = FindBuiltinTexEnvIndex("tolva_DynamicDirectionality");
    int32_t occlusionMaskSelector = FindBuiltinVectorIndex("tolva_OcclusionMaskSelector");
    int32_t lightmapOn = GetKeywordIndex("LIGHTMAP_ON");
    int32_t dirLightmapCombined = GetKeywordIndex("DIRLIGHTMAP_COMBINED");
    int32_t dynamicLightmapOn = GetKeywordIndex("DYNAMICLIGHTMAP_ON");
    int32_t shadowMixing = GetKeywordIndex("LIGHTMAP_SHADOW_MIXING");
    int32_t shadowsShadowMask = GetKeywordIndex("SHADOWS_SHADOWMASK");
    int32_t lightmapHDR = GetPropertyID("tolva_Lightmap_HDR");
    int32_t dynamicLightmapHDR = GetPropertyID("tolva_DynamicLightmap_HDR");
};

const SetupNames& Names()
{
    static const SetupNames names;
    return names;
}

void Bind2D(BuiltinShaderParamValues& values, int32_t slot, int32_t textureID, const char* name)
{
    if (slot < 0 || slot >= kBuiltinTexEnvParamCount)
        return;
    TexEnv(values.texEnvs[slot]).SetTextureInfo(textureID, kDimension2D, 0, 0, name);
    values.stateDirty = true;
}
} // namespace

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "unknown";
}

void TexEnv::SetTextureInfo(int32_t textureID, int32_t dimension, int32_t furtherWord, int32_t flagArgument, const char* propertyName)
{
    m_Slot.values[0] = textureID;
    m_Slot.values[1] = dimension;
    const int32_t declared = m_Slot.values[2];
    if ((textureID != 0 || dimension != 0) && declared != kAnyDimension && declared != dimension)
        ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match", GetTextureDimensionName(dimension),
                       GetTextureDimensionName(declared), propertyName != nullptr ? propertyName : "");
    m_Slot.values[3] = furtherWord;
    m_Slot.values[4] = flagArgument == 1 ? 1 : 0;
}

int32_t TexEnv::GetTextureID() const { return m_Slot.values[0]; }
int32_t TexEnv::GetDimension() const { return m_Slot.values[1]; }

void SetupLightmaps(const LightmapSettingsSharedData& data, uint16_t bakedIndex, uint16_t realtimeIndex, ShaderPassContext& context)
{
    const SetupNames& n = Names();
    const bool baked = IsLightmapIndex(bakedIndex);
    const bool realtime = IsLightmapIndex(realtimeIndex);
    SetKeyword(context, n.dirLightmapCombined, (baked || realtime) && data.m_LightmapsMode == kDirectionalLightmapsMode);
    SetKeyword(context, n.lightmapOn, baked);
    SetKeyword(context, n.dynamicLightmapOn, realtime);
    if (!baked && !realtime)
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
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
    const SetupNames& n = Names();
    if (light.occlusionMaskChannel >= 0 && light.occlusionMaskChannel <= 3)
    {
        Vector4f selector(0.0f, 0.0f, 0.0f, 0.0f);
        (&selector.x)[light.occlusionMaskChannel] = 1.0f;
        SetBuiltinVector(n.occlusionMaskSelector, selector);
    }
    if (light.IsShadowMaskLight())
    {
        SetKeyword(context, n.shadowsShadowMask, true);
        SetKeyword(context, n.shadowMixing, usesShadowMixing);
        return;
    }
    SetBuiltinVector(n.occlusionMaskSelector, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    SetKeyword(context, n.shadowsShadowMask, false);
    SetKeyword(context, n.shadowMixing, light.lightBakeMode != 0);
}

void BindShadowMaskTexture(bool shadowMaskLight, const LightmapSettingsSharedData& data, uint16_t bakedIndex, ShaderPassContext& context)
{
    const SetupNames& n = Names();
    SetKeyword(context, n.shadowsShadowMask, shadowMaskLight);
    int32_t texture = shadowMaskLight ? data.GetBakedEntry(bakedIndex).textures[2] : 0;
    if (texture == 0)
    {
        const Texture2D* white = GetWhiteTexture();
        texture = white != nullptr ? int32_t(white->GetTextureID().m_ID) : 0;
    }
    Bind2D(GetGfxDevice().GetBuiltinParamValues(), n.shadowMask, texture, "tolva_ShadowMask");
}

void SetupShadowMaskForLight(bool usesShadowMixing, const ShadowMaskLight& light, const LightmapSettingsSharedData& data,
                             uint16_t bakedIndex, ShaderPassContext& context)
{
    SetupOcclusionMaskSelector(usesShadowMixing, light, context);
    BindShadowMaskTexture(light.IsShadowMaskLight(), data, bakedIndex, context);
}
