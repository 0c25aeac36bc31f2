#pragma once
// GraphicsSettings: the project-wide rendering choices (manager-table entry 6, class ID 30):
// the shader of each built-in rendering feature, the always-included and preloaded shaders,
// the default sprite material, the scriptable pipeline, three tier records, the shader
// defines of each compiler platform, the transparency sort defaults and the two light
// colour flags. This library holds the data model, the defaults and the serialized form;
// the render manager and the shader warm-up join with the cameras' render loops.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector3f.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializeTraits.h"

#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

class Object;
class ShaderVariantCollection;
template<> inline const char* ObjectReferenceField<ShaderVariantCollection>::GetTypeString() { return "PPtr<ShaderVariantCollection>"; }

inline constexpr int32_t kGraphicsSettingsClassID = 30;

// One built-in feature's shader; mode 0 turns the feature off.
struct BuiltinShaderSettings
{
    ObjectReferenceField<Shader> m_Shader;
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

enum BuiltinShaderType : int
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferredLighting = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

// One graphics tier's rendering options (16 bytes in the stream).
struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
        transfer.Transfer(enableLPPV, "enableLPPV");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};

// A keyword set of 32 bits, stored as an array of one unsigned int ("fixed_bitset").
struct ShaderKeywordBits
{
    uint32_t bits = 0;
};

template<>
struct SerializeTraits<ShaderKeywordBits> : SerializeTraitsContainer<ShaderKeywordBits, uint32_t>
{
    static constexpr bool kAllowTypeMismatch = false;
    static const char* GetTypeString() { return "fixed_bitset"; }
    template<class TransferFunction>
    static void Transfer(ShaderKeywordBits& data, TransferFunction& transfer)
    {
        std::vector<uint32_t> words(1, data.bits);
        transfer.TransferSTLStyleArray(words, true, 0);
        if constexpr (TransferFunction::kIsReading)
            data.bits = words.empty() ? 0u : words[0];
    }
};

// The build-time shader defines of one shader compiler platform.
struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    ShaderKeywordBits defines[3];

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(shaderPlatform, "shaderPlatform");
        transfer.Transfer(defines[0], "defines_Tier1");
        transfer.Transfer(defines[1], "defines_Tier2");
        transfer.Transfer(defines[2], "defines_Tier3");
    }
};

enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

class GraphicsSettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
public:
    static constexpr int kSerializeVersion = 12;
    static constexpr int kTierCount = 3;

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);

    // The defaults of the reset slot: every mode 1, no preloaded shaders, zeroed tiers, the
    // default sort, both light flags off. Shader references, the always-included list, the
    // sprite material, the pipeline and the define list stay as they are.
    void ResetWithDefaults() override;

    // Any other type than the eight gives "m_Deferred".
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const TierGraphicsSettings& GetTierSettings(int tier) const { return m_TierSettings[tier < 0 || tier >= kTierCount ? 0 : tier]; }
    // Out-of-range tiers change nothing.
    void SetTierSettings(int tier, const TierGraphicsSettings& settings)
    {
        if (tier >= 0 && tier < kTierCount)
            m_TierSettings[tier] = settings;
    }
    int32_t GetCustomRenderPipeline() const { return m_CustomRenderPipeline.m_InstanceID; }
    // Also makes it the pipeline asset that default materials are asked of.
    void SetCustomRenderPipeline(int32_t instanceID);
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    const std::vector<ObjectReferenceField<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    const std::vector<ObjectReferenceField<ShaderVariantCollection>>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    const dynamic_array<PlatformShaderDefines>& GetShaderDefinesPerShaderCompiler() const { return m_ShaderDefinesPerShaderCompiler; }
    void SetShaderDefinesPerShaderCompiler(const dynamic_array<PlatformShaderDefines>& defines)
    {
        m_ShaderDefinesPerShaderCompiler = defines;
    }

    // The default 2D material (instance ID): 0 with the flag set; otherwise the scriptable
    // pipeline's own when it gives one, else "m_SpritesDefaultMaterial".
    int32_t GetSpritesDefaultMaterial(bool flag) const;
    // Copies into the active defines the first entry for the running device's shader compiler
    // platform; without one they stay as they are.
    void SelectShaderDefinesForPlatform();
    const PlatformShaderDefines& GetActivePlatformDefines() const { return m_ActivePlatformDefines; }
    // Hands every preloaded collection that exists, in order, to the warm-up; missing ones
    // are skipped.
    typedef void (*CollectionWarmUp)(Object& collection, void* userData);
    void WarmUpPreloadedShaders(CollectionWarmUp warmUp, void* userData) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // A loaded light flag that differs from the current value is stored and every light
    // refreshed.
    template<class TransferFunction>
    void TransferLightFlag(TransferFunction& transfer, bool& flag, const char* name);

    // In memory motion vectors come before depth-normals; the stream has them the other way.
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<ObjectReferenceField<Shader>> m_AlwaysIncludedShaders;
    std::vector<ObjectReferenceField<ShaderVariantCollection>> m_PreloadedShaders;
    ObjectReferenceField<Material> m_SpritesDefaultMaterial;
    ObjectReferenceField<MonoBehaviour> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_ActivePlatformDefines;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    bool m_LightsUseLinearIntensity;
    bool m_LightsUseColorTemperature;
};

// Entry 6 of the manager table; null while none is loaded.
GraphicsSettings* GetGraphicsSettings();

// Where a feature keeps the material of its built-in shader, by instance ID so that a
// destroyed material reads as none.
struct BuiltinShaderMaterialSlot
{
    int32_t instanceID = 0;
    Material* Get() const;
};

// The one way a feature turns its built-in setting into a material: null without a shader;
// null with the error "This custom render path shader needs to have at least %i passes."
// when the shader's active sub-shader has fewer passes (the slot keeps what it held);
// otherwise the slot gets a hidden material of the shader (made once, re-pointed at a new
// shader) and the shader is returned. The mode is the feature's own test.
Shader* GetBuiltinShaderMaterial(const BuiltinShaderSettings& setting, BuiltinShaderMaterialSlot& slot,
                                 int32_t minimumPasses);
// A feature's material for this use: its setting in the loaded graphics settings goes through
// GetBuiltinShaderMaterial, then the feature takes whatever its slot holds, so one that drew
// with an earlier shader goes on with that material when the new one has too few passes.
Material* GetBuiltinFeatureMaterial(int type, BuiltinShaderMaterialSlot& slot, int32_t minimumPasses);

// Every loaded light refreshes its shared data.
void RefreshAllLights();
