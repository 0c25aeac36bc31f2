#pragma once
// RenderSettings: a scene's fog, ambient light, skybox, halo, flare and default reflection
// (class ID 104, manager-table entry 25 for the active scene). The active scene's settings are
// pushed into the engine-wide shader state when they awake as that scene's manager and each
// time another scene becomes active; the render loops then write the ambient values per camera.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "graphics/textures/Cubemap.h"
#include "lighting/settings/LightingTransferTypes.h"
#include "objects/managers/GameManager.h"
#include "shaders/material/Material.h"

struct SharedLightData;

class Texture2D;
struct ShaderPassContext;

inline constexpr int32_t kRenderSettingsClassID = 104;

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

enum FogMode : int32_t
{
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

class RenderSettings : public LevelGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
public:
    static constexpr int kSerializeVersion = 8;

    RenderSettings(MemLabelId label, ObjectCreationMode mode);

    // Installs the lighting services and listens for active-scene changes.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    // The new active scene's render settings become the engine's.
    static void OnActiveSceneChanged(int32_t previousScene, int32_t newScene);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes every setting into the engine (built-in vectors, global keywords and properties,
    // the cameras' halo and flare layers, the default reflection).
    void Apply();
    void UpdateEffectiveAmbientProbe();
    void ApplyFog();
    void ApplyHaloTexture();
    void UpdateIndirectSpecularColor();
    // The ambient built-in vectors; the render loops call it before drawing a camera.
    void SetupAmbient() const;

    void SetUseFog(bool fog);
    bool GetUseFog() const { return m_Fog; }
    int32_t GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetEffectiveAmbientProbe() const { return m_EffectiveAmbientProbe; }
    const ColorRGBAf& GetSubtractiveShadowColor() const { return m_SubtractiveShadowColor; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // The value of "glstate_lightmodel_ambient": the converted sky colour times 0.5.
    ColorRGBAf GetLightModelAmbient() const;
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }

    Material* GetSkyboxMaterial() const;
    Texture2D* GetSpotCookie() const;
    // The light "m_Sun" names when the light registry holds it (lights register under their
    // owner's instance ID), else the registry's main light; null when neither exists.
    const SharedLightData* GetSun() const;

    // Plain setters for code and tests; none applies anything by itself.
    void SetAmbientColors(const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
    {
        m_AmbientSkyColor = sky;
        m_AmbientEquatorColor = equator;
        m_AmbientGroundColor = ground;
    }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    void SetSkyboxMaterial(int32_t instanceID) { m_SkyboxMaterial.m_InstanceID = instanceID; }
    void SetHaloTexture(int32_t instanceID) { m_HaloTexture.m_InstanceID = instanceID; }
    void SetSun(int32_t instanceID) { m_Sun.m_InstanceID = instanceID; }
    void SetFog(bool fog, int32_t mode, float start, float end, float density)
    {
        m_Fog = fog;
        m_FogMode = mode;
        m_LinearFogStart = start;
        m_LinearFogEnd = end;
        m_FogDensity = density;
    }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    // The halo and flare values; each change refreshes the lights' halos or flares.
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    void SetDefaultReflectionResolution(int32_t resolution) { m_DefaultReflectionResolution = resolution; }
    void SetReflectionIntensity(float intensity) { m_ReflectionIntensity = intensity; }
    // Mode 0 reflects the generated skybox cubemap, any other mode the custom one.
    void SetDefaultReflection(int32_t mode, int32_t customInstanceID, int32_t generatedInstanceID)
    {
        m_DefaultReflectionMode = mode;
        m_CustomReflection.m_InstanceID = customInstanceID;
        m_GeneratedSkyboxReflection.m_InstanceID = generatedInstanceID;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    ColorRGBAf m_SubtractiveShadowColor;
    SphericalHarmonicsL2 m_EffectiveAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    ObjectReferenceField<Texture2D> m_SpotCookie;
    ObjectReferenceField<Texture2D> m_HaloTexture;
    ObjectReferenceField<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    ObjectReferenceField<Cubemap> m_CustomReflection;
    ObjectReferenceField<Cubemap> m_GeneratedSkyboxReflection;
    ObjectReferenceField<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// Entry 25 of the manager table; null while the active scene has none.
RenderSettings* GetRenderSettings();

// The power of two nearest the value (a tie goes up), within 16..2048.
int32_t ClosestReflectionResolution(int32_t value);

// Kind 0 refreshes every light's halo and then its flare, kind 1 only halos, kind 2 only
// flares. The cameras' halo and flare layers keep nothing of the strengths: the halos and
// flare entries of the lights carry them, so refreshing the lights refreshes every camera.
inline constexpr int32_t kHaloAndFlareLayers = 0;
inline constexpr int32_t kHaloLayersOnly = 1;
inline constexpr int32_t kFlareLayersOnly = 2;
void UpdateCameraHaloAndFlareLayers(int32_t kind);

