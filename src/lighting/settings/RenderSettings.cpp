/*
 * Turns a scene's stored lighting values into engine-wide shader state. Apply is the hub: it runs
 * when the active scene's settings awake and again from the active-scene callback, and it
 * overwrites the global properties, fog state, halos, flares and default reflection. The effective
 * ambient probe and the indirect specular colour are derived values, so they lag behind the plain
 * setters until their update methods run. The ambient vectors take a separate path: SetupAmbient
 * writes them from the fields, and Apply does not. InitializeClass connects the callback and
 * CleanupClass disconnects it.
 */
#include "lighting/settings/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/reflections/ReflectionProbes.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/settings/SceneLevelManagers.h"
#include "lighting/shadows/ScreenSpaceShadows.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/settings/PlayerSettings.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
constexpr const char* kSpotCookieResource = "Soft.psd";

// Alpha passes through unchanged, as it is not gamma-encoded. The conversion is unconditional;
// ShaderColor is the variant that depends on the colour space.
ColorRGBAf GammaToLinearRGB(const ColorRGBAf& c)
{
    return ColorRGBAf(ShaderGammaToLinear(c.r), ShaderGammaToLinear(c.g), ShaderGammaToLinear(c.b), c.a);
}

// The colour as the shaders want it: converted to linear when the colour space is linear.
ColorRGBAf ShaderColor(const ColorRGBAf& c)
{
    return IsShaderLinearColorSpace() ? GammaToLinearRGB(c) : c;
}

Vector4f ToVector(const ColorRGBAf& c) { return Vector4f(c.r, c.g, c.b, c.a); }

// None, silently, when the built-in resources have no such texture or it cannot be loaded:
// a missing cookie is no error of the scene's.
Texture2D* FindBuiltinSpotCookie()
{
    // An ID of 0 means there is no such resource, so the object lookup is skipped. The type is
    // checked before the downcast.
    const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), kSpotCookieResource);
    Object* found = id != 0 ? PPtrToObject(id) : nullptr;
    return found != nullptr && found->Is<Texture2D>() ? static_cast<Texture2D*>(found) : nullptr;
}

void SetGlobalTexture(ShaderPropertySheet& sheet, const char* name, const Texture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    sheet.SetTexture(property, texture);
}

// Indices of the built-in shader vectors, looked up by name once so that the per-camera and fog
// writes need no string search.
struct BuiltinVectors
{
    int32_t fogStart = FindBuiltinVectorIndex("tolva_FogStart");
    int32_t fogEnd = FindBuiltinVectorIndex("tolva_FogEnd");
    int32_t fogDensity = FindBuiltinVectorIndex("tolva_FogDensity");
    int32_t fogParams = FindBuiltinVectorIndex("tolva_FogParams");
    int32_t fogColor = FindBuiltinVectorIndex("tolva_FogColor");
    int32_t ambientSky = FindBuiltinVectorIndex("tolva_AmbientSky");
    int32_t ambientEquator = FindBuiltinVectorIndex("tolva_AmbientEquator");
    int32_t ambientGround = FindBuiltinVectorIndex("tolva_AmbientGround");
    int32_t lightModelAmbient = FindBuiltinVectorIndex("glstate_lightmodel_ambient");
    int32_t indirectSpec = FindBuiltinVectorIndex("tolva_IndirectSpecColor");
    int32_t shadowColor = FindBuiltinVectorIndex("tolva_ShadowColor");
};

const BuiltinVectors& Vectors()
{
    // Built on the first call rather than at program start, so the name lookups do not depend on
    // static initialisation order.
    static const BuiltinVectors vectors;
    return vectors;
}
} // namespace

void RenderSettings::OnActiveSceneChanged(int32_t, int32_t newScene)
{
    // Looked up through the new scene's handle and not through GetRenderSettings, so the result
    // does not depend on whether the manager table has been switched yet. A scene without render
    // settings leaves the engine state as it was.
    Object* manager = GetSceneLevelManager(newScene, kRenderSettingsIndex);
    if (manager != nullptr && manager->Is<RenderSettings>())
        static_cast<RenderSettings*>(manager)->Apply();
}

void RenderSettings::InitializeClass()
{
    // The reflection-probe and probe-volume managers and the scene's light-probe view live with
    // the lighting services the cameras ask (the light registry is made on first use).
    InstallLightingLibraryServices();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The check keeps a repeated initialisation from registering the callback twice, which would
    // run Apply twice per scene change.
    if (!callbacks.activeSceneChanged.IsRegistered(&OnActiveSceneChanged))
        callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
    // Transfer asks for "m_AmbientLight" (in its version 1 step) and "m_AmbientIntensity"; these
    // conversions let data stored under the other names answer those requests.
    RegisterFieldNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
}

// Apply reads the white, attenuation and halo textures, so this has to run before the first Apply.
void RenderSettings::PostInitializeClass() { InitializeBuiltinTextures(); }

void RenderSettings::CleanupClass()
{
    // The callback goes first, so that a later scene change cannot reach Apply once the services
    // and textures it uses are gone.
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&OnActiveSceneChanged);
    RemoveLightingLibraryServices();
    // The screen-space shadow pass's material and its one-time message go with the run.
    CleanupScreenSpaceShadows();
    CleanupBuiltinTextures();
}

void RenderSettings::RegisterClass()
{
    ObjectClassDescription description{"RenderSettings",
                                       "",
                                       kRenderSettingsClassID,
                                       false,
                                       false,
                                       &RenderSettings::InitializeClass,
                                       &RenderSettings::PostInitializeClass,
                                       &RenderSettings::CleanupClass};
    description.module = "Core";
    RegisterObjectClass<RenderSettings>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1.0f)
    , m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1.0f)
    , m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1.0f)
    , m_AmbientIntensity(1.0f)
    , m_AmbientMode(kAmbientSkybox)
    , m_SubtractiveShadowColor(0.42f, 0.478f, 0.627f, 1.0f)
    , m_HaloStrength(0.5f)
    , m_FlareStrength(1.0f)
    , m_FlareFadeSpeed(3.0f)
    , m_Fog(false)
    , m_FogMode(kFogExp2)
    , m_FogColor(0.5f, 0.5f, 0.5f, 1.0f)
    , m_LinearFogStart(0.0f)
    , m_LinearFogEnd(300.0f)
    , m_FogDensity(0.01f)
    , m_ReflectionIntensity(1.0f)
    , m_DefaultReflectionMode(0)
    , m_DefaultReflectionResolution(128)
    , m_ReflectionBounces(1)
    , m_IndirectSpecularColor(0.0f, 0.0f, 0.0f, 1.0f)
{
}

// Repeats the constructor's defaults, so the two lists must change together. Unlike the
// constructor it also looks up the built-in spot cookie. It assigns neither the skybox material,
// the sun, the ambient probe nor the generated cubemap, and it pushes nothing to the engine; that
// takes an Apply.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    Texture2D* cookie = FindBuiltinSpotCookie();
    m_SpotCookie.m_InstanceID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    m_HaloTexture.m_InstanceID = 0;
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection.m_InstanceID = 0;
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

int32_t ClosestReflectionResolution(int32_t value)
{
    // After the loop p is the smallest power of two not below the value. For 90, p is 128 and half
    // is 64; the distances are 26 and 38, so 64 wins. For 96 both distances are 32 and the strict
    // comparison picks 128. The arithmetic is 64-bit because p reaches 2^31 for values above 2^30,
    // which an int32_t cannot hold.
    int64_t p = 1;
    while (p < int64_t(value))
        p <<= 1;
    const int64_t half = p / 2;
    const int64_t chosen = (int64_t(value) - half) < (p - int64_t(value)) ? half : p;
    // Zero and negative values leave the loop at p = 1 with half = 0, choose 0 and are raised to
    // 16 here.
    return int32_t(std::clamp<int64_t>(chosen, 16, 2048));
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored data may hold NaN, which a plain clamp would keep.
    m_FogDensity = m_FogDensity >= 0.0f ? std::min(m_FogDensity, 1.0f) : 0.0f;
    m_HaloStrength = m_HaloStrength >= 0.0f ? std::min(m_HaloStrength, 1.0f) : 0.0f;
    m_DefaultReflectionResolution = ClosestReflectionResolution(m_DefaultReflectionResolution);
    // Linear fog divides by end minus start, so the end is kept above the start: a start of 50
    // with an end of 20 becomes 50 to 50.01. SetFog stores its values without this step, which is
    // why ApplyFog guards the division again.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// Settings that awake while another scene is active are not applied here; OnActiveSceneChanged
// does it when their scene takes over.
void RenderSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only the active scene's settings touch the engine.
    if (mode == kDefaultAwakeFromLoadInactive && GetGameManagerByIndex(kRenderSettingsIndex) == this)
        Apply();
}

void RenderSettings::Apply()
{
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    // Per-light and lightmap properties start from fixed defaults, so nothing left in the global
    // sheet by an earlier scene shows through.
    SetGlobalTexture(globals, "_LightTextureB0", GetAttenuationTexture());
    SetGlobalTexture(globals, "_LightTexture0", GetWhiteTexture());
    SetGlobalTexture(globals, "_ShadowMapTexture", GetWhiteTexture());
    globals.SetFloat(GetPropertyID("_LightAsQuad"), 0.0f);
    globals.SetVector(GetPropertyID("_LightPos"), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    globals.SetVector(GetPropertyID("_LightDir"), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    globals.SetVector(GetPropertyID("_LightColor"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    globals.SetVector(GetPropertyID("tolva_Lightmap_HDR"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    globals.SetVector(GetPropertyID("tolva_DynamicLightmap_HDR"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    // Replaces a cookie reference that does not resolve, including an unset one. The field itself
    // is rewritten, so a later Transfer writes out the built-in cookie's ID, or 0 if there is
    // none.
    if (GetSpotCookie() == nullptr)
    {
        Texture2D* cookie = FindBuiltinSpotCookie();
        m_SpotCookie.m_InstanceID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    }
    UpdateEffectiveAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    UpdateCameraHaloAndFlareLayers(kHaloAndFlareLayers);
    if (ReflectionProbes* probes = GetReflectionProbes())
    {
        // Only the reference for the current mode is resolved; the other may be stale or unset
        // without effect.
        const int32_t cubemap = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.m_InstanceID : m_CustomReflection.m_InstanceID;
        probes->SetDefaultReflection(dynamic_instanceID_cast<Texture>(cubemap), m_ReflectionIntensity);
    }
    // This just refreshes the stored colour. The shaders see it at the next SetupAmbient.
    UpdateIndirectSpecularColor();
}

// Three sources are possible: the baked probe scaled by the intensity (skybox mode with a
// material), the baked probe as it is (custom mode), or a probe built from the ambient colours.
// Skybox mode without a material falls through to the colours.
void RenderSettings::UpdateEffectiveAmbientProbe()
{
    if (m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr)
    {
        // The intensity is stored gamma-encoded, so it is made linear before it scales the
        // coefficients. The scaling works on a copy; m_AmbientProbe stays unscaled, so repeated
        // calls do not compound.
        const float intensity = ShaderGammaToLinear(m_AmbientIntensity);
        m_EffectiveAmbientProbe = m_AmbientProbe;
        for (float& c : m_EffectiveAmbientProbe.sh)
            c *= intensity;
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        m_EffectiveAmbientProbe = m_AmbientProbe;
        return;
    }
    // GammaToLinearRGB is used here rather than ShaderColor, so the probe is built from linear
    // colours in either colour space.
    const ColorRGBAf sky = GammaToLinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = GammaToLinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = GammaToLinearRGB(m_AmbientGroundColor);
    // With all three colours equal, the two directional terms below are zero and the probe is
    // uniformly the sky colour.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    // Clearing first matters because the Add calls accumulate. The equator colour forms the base
    // in all directions, and light from above and below adds only the difference to it. That
    // difference may be negative: a sky red of 0.2 over an equator red of 0.5 adds -0.3.
    m_EffectiveAmbientProbe.Clear();
    m_EffectiveAmbientProbe.AddAmbient(equator);
    m_EffectiveAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                                ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, sky.a - equator.a));
    m_EffectiveAmbientProbe.AddDirectionalLight(
        Vector3f(0.0f, -1.0f, 0.0f), ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, ground.a - equator.a));
}

void RenderSettings::ApplyFog()
{
    const bool on = m_Fog && m_FogMode != 0;
    // These values are written when fog is off, so that no fog of an earlier scene stays in the
    // vectors.
    float start = 10000.0f, end = 20000.0f, density = 0.0f, inverseRange = 0.0f;
    Vector4f params(0.0f, 0.0f, 0.0f, 0.0f);
    if (on)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        // The range counts only in linear mode; otherwise it is 0, and so is the inverse. The
        // threshold avoids dividing by a range close to zero.
        const float range = m_FogMode == kFogLinear ? end - start : 0.0f;
        inverseRange = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        // In linear mode z and w make distance * z + w fall from 1 at the start to 0 at the end.
        // With 0 and 300, z is -1/300 and w is 1, so a distance of 150 gives 0.5.
        params = Vector4f(density * 1.2011224f, density * 1.442695f, m_FogMode == kFogLinear ? -inverseRange : 0.0f,
                          m_FogMode == kFogLinear ? end * inverseRange : 0.0f);
    }
    const BuiltinVectors& v = Vectors();
    SetBuiltinVector(v.fogStart, Vector4f(start, start, start, start));
    SetBuiltinVector(v.fogEnd, Vector4f(end, end, end, end));
    SetBuiltinVector(v.fogDensity, Vector4f(density, density, density, density));
    SetBuiltinVector(v.fogParams, params);
    SetBuiltinVector(v.fogColor, ToVector(ShaderColor(m_FogColor)));

    static const int32_t keywords[3] = {GetKeywordIndex("FOG_LINEAR"), GetKeywordIndex("FOG_EXP"), GetKeywordIndex("FOG_EXP2")};
    ShaderPassContext& context = GetDefaultPassContext();
    // Keywords persist in the context, so all three are cleared before one is set; otherwise a
    // change of mode would leave two on.
    for (int32_t keyword : keywords)
        SetKeyword(context, keyword, false);
    // The range check protects the array index, since m_FogMode is a plain integer from stored
    // data or a setter. Mode 3 selects entry 2, FOG_EXP2; a mode outside 1 to 3 sets no keyword.
    if (on && m_FogMode >= kFogLinear && m_FogMode <= kFogExp2)
        SetKeyword(context, keywords[m_FogMode - 1], true);
}

void RenderSettings::ApplyHaloTexture()
{
    // A halo texture that is unset or does not resolve falls back to the built-in one.
    Texture2D* halo = dynamic_instanceID_cast<Texture2D>(m_HaloTexture.m_InstanceID);
    SetGlobalTexture(GetDefaultPassContext().properties, "_HaloFalloff", halo != nullptr ? halo : GetHaloTexture());
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    // Without a skybox the colour is black with alpha 1, whatever the reflection intensity.
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Takes coefficient 0, the constant term, of the unscaled m_AmbientProbe, so the ambient
        // intensity has no influence. A coefficient of 0.5 at reflection intensity 0.5 gives 0.25,
        // which is gamma-encoded afterwards unless the colour space is linear.
        rgb[channel] = m_AmbientProbe.Get(channel, 0) * m_ReflectionIntensity;
        if (!IsShaderLinearColorSpace())
            rgb[channel] = ShaderLinearToGamma(rgb[channel]);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

ColorRGBAf RenderSettings::GetLightModelAmbient() const
{
    // Converted first and halved after; the gamma curve is not linear, so the other order would
    // give a different result.
    const ColorRGBAf sky = ShaderColor(m_AmbientSkyColor);
    return ColorRGBAf(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f);
}

// The colours go out without m_AmbientIntensity, which scales just the skybox probe. The indirect
// specular colour is written unconverted because UpdateIndirectSpecularColor has already put it in
// the shaders' colour space.
void RenderSettings::SetupAmbient() const
{
    const BuiltinVectors& v = Vectors();
    SetBuiltinVector(v.ambientSky, ToVector(ShaderColor(m_AmbientSkyColor)));
    SetBuiltinVector(v.ambientEquator, ToVector(ShaderColor(m_AmbientEquatorColor)));
    SetBuiltinVector(v.ambientGround, ToVector(ShaderColor(m_AmbientGroundColor)));
    SetBuiltinVector(v.lightModelAmbient, ToVector(GetLightModelAmbient()));
    SetBuiltinVector(v.indirectSpec, ToVector(m_IndirectSpecularColor));
    SetBuiltinVector(v.shadowColor, ToVector(ShaderColor(m_SubtractiveShadowColor)));
}

// Takes effect at once, whereas SetFog only stores its values until ApplyFog or Apply runs.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

// Only the active scene's settings reach the lights.
void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    if (GetRenderSettings() == this)
        UpdateCameraHaloAndFlareLayers(kHaloLayersOnly);
}

// On settings that are not active this only stores the value; Apply refreshes the flares when
// their scene takes over.
void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    if (GetRenderSettings() == this)
        UpdateCameraHaloAndFlareLayers(kFlareLayersOnly);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    if (GetRenderSettings() == this)
        UpdateCameraHaloAndFlareLayers(kFlareLayersOnly);
}

// The ID is resolved on each call and no pointer is kept, so callers must handle null. The ambient
// and specular updates take null to mean that there is no skybox.
Material* RenderSettings::GetSkyboxMaterial() const { return dynamic_instanceID_cast<Material>(m_SkyboxMaterial.m_InstanceID); }

Texture2D* RenderSettings::GetSpotCookie() const { return dynamic_instanceID_cast<Texture2D>(m_SpotCookie.m_InstanceID); }

const SharedLightData* RenderSettings::GetSun() const
{
    return LightRegistry::Get().FindSun(m_Sun.m_InstanceID);
}

// Field names, order and alignment steps describe the stored data; a change to them needs a new
// kSerializeVersion and a conversion step below. m_EffectiveAmbientProbe is left out because it is
// rebuilt from the other fields.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // The steps run from oldest to newest and build on each other: version 1 data passes through
    // all of them. Reordering them would change the result.
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 has a single ambient colour, which fills all three fields and selects flat
            // mode.
            ColorRGBAf ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
        // Up to version 4 the flat colour is taken from the equator field, while the code now
        // reads the sky colour in flat mode.
        if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // The intensity is gamma-encoded here because UpdateEffectiveAmbientProbe decodes it
            // again before use.
            if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == 1)
                m_AmbientIntensity = ShaderLinearToGamma(m_AmbientIntensity);
            m_ReflectionIntensity = ShaderLinearToGamma(m_ReflectionIntensity);
        }
        if (transfer.IsVersionSmallerOrEqual(6))
        {
            // Bakes the intensity into the colours, as they are now used without it: 0.25 at
            // intensity 2 becomes 0.5. This uses the intensity as the version 5 step left it.
            for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
                *c = ColorRGBAf(c->r * m_AmbientIntensity, c->g * m_AmbientIntensity, c->b * m_AmbientIntensity, c->a * m_AmbientIntensity);
        }
        // Data up to version 7 holds this colour under another name, so it is read again over the
        // value obtained above.
        if (transfer.IsVersionSmallerOrEqual(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    }
}
// Transfer is a template defined in this source file, so its instantiations have to be made here,
// after the definition.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings()
{
    // The table holds plain GameManager pointers, so the type is checked before the downcast.
    GameManager* manager = GetGameManagerByIndex(kRenderSettingsIndex);
    return manager != nullptr && manager->Is<RenderSettings>() ? static_cast<RenderSettings*>(manager) : nullptr;
}

void UpdateCameraHaloAndFlareLayers(int32_t kind)
{
    // The first argument asks for halos, the second for flares: kind 1 passes true and false, kind
    // 2 false and true, kind 0 true for both.
    LightRegistry::Get().UpdateHalosAndFlares(kind != kFlareLayersOnly, kind != kHaloLayersOnly);
}

