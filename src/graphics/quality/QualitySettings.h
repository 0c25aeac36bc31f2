#pragma once
// QualitySettings: the project's graphics quality levels and the index of the one in use
// (manager-table entry 11, class ID 47): the levels' data model, the default levels, the
// load-time checks, the serialized form with the conversions of older data, and the step
// that pushes the current level into the texture settings and the screen.
#include <cstdint>
#include <vector>

#include "core/math/Vector3f.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"

inline constexpr int32_t kQualitySettingsClassID = 47;

// One quality level. A fresh record is the "Very Low" level.
struct QualitySetting
{
    static constexpr int kSerializeVersion = 2;

    core::string name = core::string("Very Low");
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0; // declared here, serialized after the four bools
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum QualityLevel : int
{
    kQualityVeryLow = 0,
    kQualityLow,
    kQualityMedium,
    kQualityHigh,
    kQualityVeryHigh,
    kQualityUltra,
    kQualityLevelCount
};

// The six default levels, "Very Low" to "Ultra".
std::vector<QualitySetting> MakeDefaultQualityLevels();

class QualitySettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
public:
    static constexpr int kSerializeVersion = 5;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    // The six default levels; the current one is "Ultra".
    void Reset() override;
    // Loaded values into their ranges, without messages; an empty list gets the "High" level.
    void CheckConsistency() override;
    // Takes the level stored in the "TolvaGraphicsQuality" preference (clamped to the list),
    // then applies it.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Pushes the current level into the textures' anisotropic mode and master limit. With
    // checkScreen, a level whose anti-aliasing or vertical sync differs from the previous
    // one's (previousIndex; -1 for none) makes the screen re-request its resolution.
    void ApplySettings(int32_t previousIndex, bool checkScreen);

    const std::vector<QualitySetting>& GetQualityLevels() const { return m_QualitySettings; }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySetting& GetCurrent() const;
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    float GetShadowDistance() const;
    // Stored in the current level; negative values store 0.
    void SetShadowDistance(float distance);
    // Stored in the current level.
    void SetRealtimeReflectionProbes(bool enabled);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

inline constexpr const char kGraphicsQualityPreference[] = "TolvaGraphicsQuality";

// Entry 11 of the manager table; null while none is loaded.
QualitySettings* GetQualitySettings();
// The soft-vegetation flag of the current level; false while no quality settings are loaded.
bool GetSoftVegetation();
