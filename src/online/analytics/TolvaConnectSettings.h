#pragma once
// TolvaConnectSettings (class ID 310, game-manager entry 21): the project's cloud-services
// settings. The analytics client reads its test values (URLs that replace the endpoints and
// an initialisation mode) and the ads switch; the other sub-settings are data for modules
// this player does not contain.
#include <cstdint>

#include "core/strings/String.h"
#include "objects/managers/GameManager.h"

class TolvaConnectSettings;

inline constexpr int32_t kTolvaConnectSettingsClassID = 310;

class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(TolvaConnectSettings* owner) { m_Owner = owner; }
    // The URLs keep their values.
    virtual void Reset() = 0;
    virtual void OnOwnerDestroyed() {}

protected:
    TolvaConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = false; }
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_EventUrl;
    core::string m_NativeEventUrl;
    bool m_Enabled = false;
};

class TolvaPurchasingSettings : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = m_TestMode = false; }
    static const char* GetTypeString() { return "TolvaPurchasingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class TolvaAnalyticsSettings : public BaseConnectSettings
{
public:
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    static const char* GetTypeString() { return "TolvaAnalyticsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class TolvaAdsSettings : public BaseConnectSettings
{
public:
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
        m_GameId.clear();
    }
    static const char* GetTypeString() { return "TolvaAdsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = false; }
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
};

class TolvaConnectSettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(TolvaConnectSettings, GlobalGameManager)
public:
    static constexpr int kSubSettingsCount = 5;

    TolvaConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~TolvaConnectSettings() override;

    bool SkipReferenceScan() const override { return true; }
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    int32_t m_TestInitMode = 0;
    CrashReportingSettings m_CrashReportingSettings;
    TolvaPurchasingSettings m_TolvaPurchasingSettings;
    TolvaAnalyticsSettings m_TolvaAnalyticsSettings;
    TolvaAdsSettings m_TolvaAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;

    // In list order: crash reporting, purchasing, analytics, ads, performance reporting.
    BaseConnectSettings* m_SubSettings[kSubSettingsCount];
};

// The settings the global managers file loaded; null when the project has none.
TolvaConnectSettings* GetTolvaConnectSettings();
