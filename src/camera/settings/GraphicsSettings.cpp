/*
 * Stores the project's rendering choices and passes them to the systems that act on them. Class
 * start-up installs the render manager, the wind step and the walk over preloaded shader
 * collections, and shutdown removes them in reverse order. Reading the settings has effects beyond
 * the fields: the pipeline asset becomes current and a changed light flag refreshes the lights.
 * Rendering features later turn a stored shader into a material through a slot of their own, which
 * keeps its earlier material when the new shader cannot be used.
 */
#include "camera/settings/GraphicsSettings.h"

#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/wind/SpeedTreeWindManager.h"
#include "shaders/variants/ShaderVariantCollection.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "objects/base/ContextLog.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// The settings are looked up at each call instead of being captured at installation, so the walk
// simply visits nothing while none are loaded.
void WalkPreloadedShaderCollections(ShaderCollectionVisit visit, void* userData)
{
    if (const GraphicsSettings* settings = GetGraphicsSettings())
        settings->WarmUpPreloadedShaders(visit, userData);
}

// The render manager, the tree wind step and the shader library's view of the preloaded
// collections live from this class's start-up to its shutdown.
void InitializeGraphicsSettingsClass()
{
    InitializeRenderManager();
    InstallSpeedTreeWindStep();
    SetPreloadedShaderCollectionsWalk(&WalkPreloadedShaderCollections);
}

void CleanupGraphicsSettingsClass()
{
    SetPreloadedShaderCollectionsWalk(nullptr);
    RemoveSpeedTreeWindStep();
    CleanupRenderManager();
}
} // namespace

void GraphicsSettings::RegisterClass()
{
    ObjectClassDescription description{"GraphicsSettings", "", kGraphicsSettingsClassID, false, false,
                                       &InitializeGraphicsSettingsClass, nullptr, &CleanupGraphicsSettingsClass};
    description.module = "Core";
    RegisterObjectClass<GraphicsSettings>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_ShaderDefinesPerShaderCompiler(kMemDynamicArray)
    , m_TransparencySortMode(kTransparencySortDefault)
    , m_TransparencySortAxis(0.0f, 0.0f, 1.0f)
    , m_LightsUseLinearIntensity(false)
    , m_LightsUseColorTemperature(false)
{
}

void GraphicsSettings::ResetWithDefaults()
{
    // Relies on the enum values being contiguous from 0 to 7. A gap would go unnoticed, because
    // GetBuiltinShaderSettings answers an unknown type with m_Deferred.
    for (int type = kBuiltinShaderDeferredShading; type <= kBuiltinShaderLensFlare; ++type)
        GetBuiltinShaderSettings(type).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = kTransparencySortDefault;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

void GraphicsSettings::SetCustomRenderPipeline(int32_t instanceID)
{
    // The field is what gets serialized, while the call below changes the current pipeline asset,
    // so the two have to change together. Transfer does the same after reading the field.
    m_CustomRenderPipeline.m_InstanceID = instanceID;
    SetCurrentRenderPipelineAsset(instanceID);
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    // Deferred shading has no case of its own and is served by the default.
    switch (type)
    {
    case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferredLighting: return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals: return m_DepthNormals;
    case kBuiltinShaderMotionVectors: return m_MotionVectors;
    case kBuiltinShaderLightHalo: return m_LightHalo;
    case kBuiltinShaderLensFlare: return m_LensFlare;
    default: return m_Deferred;
    }
}

int32_t GraphicsSettings::GetSpritesDefaultMaterial(bool flag) const
{
    if (flag)
        return 0;
    if (const Material* pipeline = GetDefaultMaterialFromRenderPipeline(kDefault2DMaterial))
        return pipeline->GetInstanceID();
    return m_SpritesDefaultMaterial.m_InstanceID;
}

void GraphicsSettings::SelectShaderDefinesForPlatform()
{
    // The platform is derived from the device's renderer, so without a device there is nothing to
    // match and the active defines stay unchanged.
    if (!IsGfxDevice())
        return;
    const uint32_t platform = GetShaderCompilerPlatform(GetGfxDevice().GetRenderer());
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
    {
        if (uint32_t(entry.shaderPlatform) == platform)
        {
            // This is a copy, so later edits to the list do not reach the active defines until
            // this method runs again. Returning here makes the first of several matching entries
            // win.
            m_ActivePlatformDefines = entry;
            return;
        }
    }
}

void GraphicsSettings::WarmUpPreloadedShaders(CollectionWarmUp warmUp, void* userData) const
{
    if (warmUp == nullptr)
        return;
    // By index: a warm-up may load objects, but the list itself only changes while loading.
    for (size_t i = 0; i < m_PreloadedShaders.size(); ++i)
    {
        if (Object* collection = PPtrToObject(m_PreloadedShaders[i].m_InstanceID))
            warmUp(*collection, userData);
    }
}

template<class TransferFunction>
void GraphicsSettings::TransferLightFlag(TransferFunction& transfer, bool& flag, const char* name)
{
    if constexpr (TransferFunction::kIsReading)
    {
        // The value is read into a local first so that it can be compared with the current one; a
        // load that brings the same flag then skips the refresh of every light. Starting from the
        // current value means that a transfer which leaves the local alone also counts as no
        // change.
        bool value = flag;
        transfer.Transfer(value, name);
        if (value != flag)
        {
            // Stored before the refresh, so anything the refresh reads from these settings is
            // already the new value.
            flag = value;
            RefreshAllLights();
        }
    }
    else
    {
        transfer.Transfer(flag, name);
    }
}

// The light flags change how every light computes its colour; data of version 10 and older
// predates them, so a converting read of such data turns both off.
template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The calls below fix the order of the fields in the stream, independently of the member order
    // in the class. Moving, adding or removing one changes the serialized format.
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    TransferAlignedArray(transfer, m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    TransferAlignedArray(transfer, m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    // Makes the pipeline that was just read current at once, since reading writes the field
    // directly and does not pass through SetCustomRenderPipeline. Writing leaves the current
    // pipeline alone.
    if constexpr (TransferFunction::kIsReading)
        SetCurrentRenderPipelineAsset(m_CustomRenderPipeline.m_InstanceID);
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    // The stored names count from 1 and the array from 0, so index 0 is Tier1 and index 2 is
    // Tier3.
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    TransferAlignedArray(transfer, m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    TransferLightFlag(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    TransferLightFlag(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Has to follow the two flag transfers, which would otherwise overwrite the result.
        // Version 10 ends with both flags false, while version 11 keeps what was read.
        if (transfer.IsVersionSmallerOrEqual(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    GameManager* manager = GetGameManagerByIndex(kGraphicsSettingsIndex);
    // The index alone does not prove the type, so the class is checked before the static cast; an
    // entry of another class reads as null.
    return (manager != nullptr && manager->Is<GraphicsSettings>()) ? static_cast<GraphicsSettings*>(manager) : nullptr;
}

// ---- Built-in shader materials ------------------------------------------------------------------

Material* BuiltinShaderMaterialSlot::Get() const
{
    return instanceID != 0 ? dynamic_instanceID_cast<Material>(instanceID) : nullptr;
}

Shader* GetBuiltinShaderMaterial(const BuiltinShaderSettings& setting, BuiltinShaderMaterialSlot& slot,
                                 int32_t minimumPasses)
{
    Shader* shader = dynamic_instanceID_cast<Shader>(setting.m_Shader.m_InstanceID);
    if (shader == nullptr)
        return nullptr;
    const RuntimeShader* runtime = shader->GetRuntimeShader();
    // The order of the tests matters: the sub-shader is fetched only once the runtime shader
    // exists and the active index is in range. With two sub-shaders, 0 and 1 pass while -1 and 2
    // fail. A failure of any of these tests ends in the same error about passes.
    const bool enoughPasses = runtime != nullptr && runtime->GetSubShaderCount() > 0 &&
                              runtime->GetActiveSubShaderIndex() >= 0 &&
                              runtime->GetActiveSubShaderIndex() < runtime->GetSubShaderCount() &&
                              runtime->GetSubShader(runtime->GetActiveSubShaderIndex()).GetPassCount() >= minimumPasses;
    if (!enoughPasses)
    {
        // The feature goes on with what its slot holds; the check runs again at the next use.
        LogErrorWithContextFormat(shader, "This custom render path shader needs to have at least %i passes.",
                                  minimumPasses);
        return nullptr;
    }
    // From here there are three cases: an empty slot or a destroyed material leads to a new one, a
    // material of another shader is re-pointed, and one that already uses this shader is left
    // untouched.
    Material* material = slot.Get();
    if (material == nullptr)
    {
        // Hidden and never saved.
        material = Material::CreateMaterial(shader, 61);
        // A failed creation clears the slot, so a stale ID does not linger and the next use tries
        // again. The shader is still returned in that case, so a caller that needs the material
        // must check the slot.
        slot.instanceID = material != nullptr ? material->GetInstanceID() : 0;
    }
    else if (material->GetShaderReference() != shader)
    {
        // The material object and its ID stay the same, so the slot needs no update.
        material->SetShader(shader);
    }
    return shader;
}

Material* GetBuiltinFeatureMaterial(int type, BuiltinShaderMaterialSlot& slot, int32_t minimumPasses)
{
    // The returned shader is ignored because the slot decides the result. If it holds a material
    // made from a 3-pass shader and the setting now names a 1-pass shader where 2 are required,
    // the call logs the error and the older material is returned. The slot is also used as it
    // stands when no settings are loaded.
    if (GraphicsSettings* settings = GetGraphicsSettings())
        GetBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(type), slot, minimumPasses);
    return slot.Get();
}

void RefreshAllLights()
{
    GetLightingServices().RefreshAllLights();
}
