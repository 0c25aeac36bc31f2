/*
 * Builds the default quality levels, reads and writes the level list, brings loaded values into
 * range and pushes the level in use to the textures and the screen. Serialized data passes through
 * Transfer, which also converts older layouts. CheckConsistency then has values to clamp, and
 * AwakeAfterLoad picks the index and applies that level. The level list and the current index are
 * the shared state: GetCurrent and the setters test the index against the list themselves, so an
 * index outside it is tolerated. The setters change only the stored record and push nothing to the
 * textures or the screen.
 */
#include "graphics/quality/QualitySettings.h"

#include <algorithm>
#include <cmath>

#include "graphics/textures/Texture.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/ShellScriptServices.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// Indexed by QualityLevel. Besides naming fresh levels, these replace the names in older six-level
// data during conversion.
const char* const kDefaultLevelNames[kQualityLevelCount] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
// The records of data version 3 and older, one field each, in level order.
const char* const kOldLevelFieldNames[kQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The upper bound is applied last, so it wins if the bounds ever cross; a caller passing size - 1
// needs a non-empty list to get a valid index.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }
} // namespace

// Each call returns a new vector, so callers may modify it or move from it. Fields without a
// column, such as shadowProjection (1) and maximumLODLevel (0), keep the initializers of
// QualitySetting.
std::vector<QualitySetting> MakeDefaultQualityLevels()
{
    // The rows below are filled by position, so the member order here must match them. Swapping
    // two neighbouring integers would still compile and silently exchange their values.
    struct Column
    {
        int32_t pixelLights, shadows, shadowResolution, shadowCascades;
        float shadowDistance;
        int32_t shadowmask, blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool soft, vegetation, probes, billboards;
        float lodBias;
        int32_t raycastBudget;
    };
    // One row per QualityLevel, in enum order. The row at index 3, "High", reads: 2 pixel lights,
    // shadows 2, shadow resolution 1, 2 cascades, distance 40. The first row repeats the values of
    // a fresh QualitySetting, so the two need to change together.
    static const Column kColumns[kQualityLevelCount] = {
        {0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    std::vector<QualitySetting> levels(kQualityLevelCount);
    for (int i = 0; i < kQualityLevelCount; ++i)
    {
        const Column& c = kColumns[i];
        QualitySetting& l = levels[size_t(i)];
        l.name = kDefaultLevelNames[i];
        l.pixelLightCount = c.pixelLights;
        l.shadows = c.shadows;
        l.shadowResolution = c.shadowResolution;
        l.shadowCascades = c.shadowCascades;
        l.shadowDistance = c.shadowDistance;
        l.shadowmaskMode = c.shadowmask;
        l.blendWeights = c.blendWeights;
        l.textureQuality = c.textureQuality;
        l.anisotropicTextures = c.anisotropic;
        l.antiAliasing = c.antiAliasing;
        l.vSyncCount = c.vSync;
        l.softParticles = c.soft;
        l.softVegetation = c.vegetation;
        l.realtimeReflectionProbes = c.probes;
        l.billboardsFaceCameraPosition = c.billboards;
        l.lodBias = c.lodBias;
        l.particleRaycastBudget = c.raycastBudget;
    }
    return levels;
}

// Version 1 stored the vertical sync as a flag "syncToVBL" instead of a count.
template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kMetaHideInEditor);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    // Compiled only for converting transfers. A set flag becomes a count of 1 and a clear one 0,
    // assigned ahead of the regular vSyncCount transfer.
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
}

void QualitySettings::RegisterClass()
{
    ObjectClassDescription description{"QualitySettings", "", kQualitySettingsClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<QualitySettings>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    // List and index are replaced together: kQualityUltra is 5, which is valid only because the
    // new list has six entries.
    m_QualitySettings = MakeDefaultQualityLevels();
    m_CurrentQuality = kQualityUltra;
}

void QualitySettings::CheckConsistency()
{
    // Must come before the index clamp at the end, whose upper bound would be -1 for an empty
    // list.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultQualityLevels()[kQualityHigh]);
    for (QualitySetting& l : m_QualitySettings)
    {
        l.pixelLightCount = std::max(l.pixelLightCount, 0);
        l.shadows = Clamp(l.shadows, 0, 2);
        l.shadowResolution = Clamp(l.shadowResolution, 0, 3);
        l.shadowProjection = Clamp(l.shadowProjection, 0, 1);
        // Leaves only 1, 2 or 4 cascades: 0 becomes 1, 3 drops to 2 and 7 drops to 4.
        l.shadowCascades = l.shadowCascades < 1 ? 1 : l.shadowCascades == 3 ? 2 : std::min(l.shadowCascades, 4);
        // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 6 becomes 4 and 16
        // becomes 8.
        l.antiAliasing = l.antiAliasing < 2 ? 0 : l.antiAliasing < 4 ? 2 : l.antiAliasing < 8 ? 4 : 8;
        if (l.shadowDistance < 0.0f)
            l.shadowDistance = 0.0f;
        if (l.shadowNearPlaneOffset < 0.0f)
            l.shadowNearPlaneOffset = 0.0f;
        // Together with the next test this leaves 1, 2 or 4; a stored 3 goes down to 2.
        l.blendWeights = Clamp(l.blendWeights, 1, 4);
        if (l.blendWeights == 3)
            l.blendWeights = 2;
        l.textureQuality = Clamp(l.textureQuality, 0, 10);
        l.anisotropicTextures = Clamp(l.anisotropicTextures, 0, 2);
        l.vSyncCount = Clamp(l.vSyncCount, 0, 4);
        // The negated comparison also catches NaN, which compares false with everything and would
        // slip through a plain "less than" test.
        if (!(l.lodBias > 0.01f))
            l.lodBias = 0.01f;
        l.maximumLODLevel = Clamp(l.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int32_t(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // The serialized index is handed over as the default for the preference.
    const int32_t stored = GetShellScriptServices().GetPreferenceInt(core::string(kGraphicsQualityPreference), m_CurrentQuality);
    // A stored 9 with six levels gives 5, and a negative value gives 0. An empty list also gives
    // 0, for which GetCurrent returns its fallback record.
    m_CurrentQuality = std::max(0, std::min(stored, int32_t(m_QualitySettings.size()) - 1));
    // No previous level and no screen check: loading sets the texture state but requests no
    // resolution.
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int32_t previousIndex, bool checkScreen)
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    // The LOD group manager reads its bias and maximum level at each culling pass.
    if (!checkScreen || previousIndex < 0 || size_t(previousIndex) >= m_QualitySettings.size())
        return;
    // Both records come from the present list, so passing the current index compares a level with
    // itself and never reaches the screen request.
    const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
    // The screen re-requests its resolution (a request still pending keeps its values).
    if (previous.antiAliasing == level.antiAliasing && previous.vSyncCount == level.vSyncCount)
        return;
    GetScreenManager().RequestCurrentOrPendingResolution();
    if (IVRDevice* device = GetIVRDevice())
        device->ScreenSettingsChanged();
}

// The result refers into the level list, so it must not be kept across a change of that list. An
// invalid index, as after construction while the list is still empty, yields a shared record with
// the "Very Low" values.
const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting kNone;
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return kNone;
    return m_QualitySettings[size_t(m_CurrentQuality)];
}

float QualitySettings::GetShadowDistance() const { return GetCurrent().shadowDistance; }

void QualitySettings::SetShadowDistance(float distance)
{
    // The index is tested here because GetCurrent's fallback is a shared constant that must not be
    // written.
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    m_QualitySettings[size_t(m_CurrentQuality)].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void QualitySettings::SetRealtimeReflectionProbes(bool enabled)
{
    if (m_CurrentQuality >= 0 && size_t(m_CurrentQuality) < m_QualitySettings.size())
        m_QualitySettings[size_t(m_CurrentQuality)].realtimeReflectionProbes = enabled;
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    // A remapping transfer stops after the base class: the fields below are plain values without
    // references to other objects.
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    if constexpr (TransferFunction::kIsConverting)
    {
        // The conversions run from newer to older and add up: version 2 data goes through all
        // three steps, version 4 data only through this one. Of the three defaults only the mobile
        // one is used, starting from 2 ("Medium"). Names are replaced only in a list of exactly
        // six, where index and default name correspond.
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Older data kept one default level per platform family; this player is mobile.
            int32_t standalone = 3, mobile = 2, editor = 0;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = mobile;
            if (m_QualitySettings.size() == kQualityLevelCount)
                for (int i = 0; i < kQualityLevelCount; ++i)
                    m_QualitySettings[size_t(i)].name = kDefaultLevelNames[i];
        }
        // Each old record is read over the default level of the same index, "Fastest" over "Very
        // Low" and so on. The result replaces the whole list, including the names set just above,
        // while the index taken from the mobile default stays.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            std::vector<QualitySetting> levels = MakeDefaultQualityLevels();
            for (int i = 0; i < kQualityLevelCount; ++i)
                transfer.Transfer(levels[size_t(i)], kOldLevelFieldNames[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
                for (QualitySetting& l : levels)
                    l.shadowProjection = 0;
            m_QualitySettings = std::move(levels);
        }
    }
    transfer.Align();
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettings()
{
    GameManager* manager = GetGameManagerByIndex(kQualitySettingsIndex);
    // The class test has to precede the static_cast; an entry of another class gives null like an
    // empty one.
    return (manager != nullptr && manager->Is<QualitySettings>()) ? static_cast<QualitySettings*>(manager) : nullptr;
}

bool GetSoftVegetation()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}
