/*
 * Fills the device's built-in lightmap and shadow-mask slots and switches the matching keywords of
 * the pass context. MakeLightmapSetupContext builds the name table and gathers the built-in
 * values, the white texture ID and the lightmap tables for the steps. Those steps read the table
 * through Names(), which dereferences gNames unchecked, so a context has to be made first.
 * SetLightmapDecodeValues goes through MakeNames() and has no such need.
 */
#include "lighting/setup/LightmapSetup.h"

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/settings/EngineShaderState.h"

namespace lightmap_setup_detail
{
namespace
{
// The remainder drops the word number, so the bit is right for words[0] only while the keyword's
// index is 0 to 63.
uint64_t KeywordBit(const char* name) { return uint64_t(1) << (uint32_t(GetKeywordIndex(name)) % 64); }
} // namespace

// The slot and vector names are entries of the device's fixed tables, so the indices are
// always in range.
SetupNames::SetupNames()
    : lightmap(FindBuiltinTexEnvIndex("tolva_Lightmap")), lightmapInd(FindBuiltinTexEnvIndex("tolva_LightmapInd")),
      shadowMask(FindBuiltinTexEnvIndex("tolva_ShadowMask")), dynamicLightmap(FindBuiltinTexEnvIndex("tolva_DynamicLightmap")),
      dynamicDirectionality(FindBuiltinTexEnvIndex("tolva_DynamicDirectionality")),
      occlusionMaskSelector(FindBuiltinVectorIndex("tolva_OcclusionMaskSelector")), shadowMixing(KeywordBit("LIGHTMAP_SHADOW_MIXING")),
      shadowsShadowMask(KeywordBit("SHADOWS_SHADOWMASK")), lightmapHDR(GetPropertyID("tolva_Lightmap_HDR")),
      dynamicLightmapHDR(GetPropertyID("tolva_DynamicLightmap_HDR"))
{
    const uint64_t lightmapOn = KeywordBit("LIGHTMAP_ON");
    const uint64_t dynamicLightmapOn = KeywordBit("DYNAMICLIGHTMAP_ON");
    const uint64_t dirLightmapCombined = KeywordBit("DIRLIGHTMAP_COMBINED");
    lightmapKeywords = lightmapOn | dynamicLightmapOn | dirLightmapCombined;
    // Directional counts only together with a lightmap: baked and directional is case 1 | 4 = 5
    // and holds two keywords, while directional alone is case 4 and holds none.
    for (int baked = 0; baked < 2; ++baked)
        for (int realtime = 0; realtime < 2; ++realtime)
            for (int directional = 0; directional < 2; ++directional)
                lightmapKeywordsOn[LightmapKeywordCase(baked, realtime, directional)] =
                    BitIf(baked, lightmapOn) | BitIf(realtime, dynamicLightmapOn) | BitIf((baked || realtime) && directional, dirLightmapCombined);
}

const SetupNames* gNames = nullptr;

const SetupNames& MakeNames()
{
    static const SetupNames names;
    // The initializer of this second static publishes the table through gNames once, on the first
    // call; later calls only return it.
    static const SetupNames* const made = gNames = &names;
    return *made;
}
} // namespace lightmap_setup_detail

using namespace lightmap_setup_detail;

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

LightmapSetupContext MakeLightmapSetupContext(const LightmapSettingsSharedData& data)
{
    MakeNames();
    LightmapSetupContext setup;
    setup.builtins = &GetGfxDevice().GetBuiltinParamValues();
    const Texture2D* white = GetWhiteTexture();
    // Without a white texture the ID is 0, and BindShadowMask then falls back to texture ID 0.
    setup.whiteTextureID = white != nullptr ? int32_t(white->GetTextureID().m_ID) : 0;
    setup.lightmaps = &data;
    return setup;
}

void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPassContext& context)
{
    context.properties.SetVector(MakeNames().lightmapHDR, baked);
    context.properties.SetVector(MakeNames().dynamicLightmapHDR, realtime);
}

void SetupOcclusionMaskSelector(const LightmapSetupContext& setup, bool usesShadowMixing, const ShadowMaskLight& light,
                                ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = *setup.builtins;
    const SetupNames& n = Names();
    // The mask names both keywords, so one that SelectOcclusionMask leaves out of its answer is
    // cleared rather than kept from the previous light.
    SwitchKeywords(context, n.shadowsShadowMask | n.shadowMixing, SelectOcclusionMask(n, values, usesShadowMixing, light));
    values.stateDirty = true;
}

void BindShadowMaskTexture(const LightmapSetupContext& setup, bool shadowMaskLight, uint16_t bakedIndex, ShaderPassContext& context)
{
    const SetupNames& n = Names();
    // Only the shadow-mask keyword is in the mask, so the mixing keyword chosen by
    // SetupOcclusionMaskSelector survives this step.
    SwitchKeywords(context, n.shadowsShadowMask, BitIf(shadowMaskLight, n.shadowsShadowMask));
    BindShadowMask(n, setup, shadowMaskLight, bakedIndex);
    setup.builtins->stateDirty = true;
}
