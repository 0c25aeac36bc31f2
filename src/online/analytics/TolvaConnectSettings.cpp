#include "online/analytics/TolvaConnectSettings.h"

#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

template<class TransferFunction>
void TolvaPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template<class TransferFunction>
void TolvaAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

template<class TransferFunction>
void TolvaAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
    transfer.Align();
}

template<class TransferFunction>
void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

void TolvaConnectSettings::RegisterClass()
{
    ObjectClassDescription description{"TolvaConnectSettings", "", kTolvaConnectSettingsClassID, false, true, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<TolvaConnectSettings>(description);
}

TolvaConnectSettings::TolvaConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_SubSettings{&m_CrashReportingSettings, &m_TolvaPurchasingSettings, &m_TolvaAnalyticsSettings, &m_TolvaAdsSettings,
                    &m_PerformanceReportingSettings}
{
    for (BaseConnectSettings* sub : m_SubSettings)
        sub->SetOwner(this);
}

TolvaConnectSettings::~TolvaConnectSettings()
{
    for (BaseConnectSettings* sub : m_SubSettings)
        sub->OnOwnerDestroyed();
}

void TolvaConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* sub : m_SubSettings)
        sub->Reset();
}

template<class TransferFunction>
void TolvaConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_TolvaPurchasingSettings, "TolvaPurchasingSettings");
    transfer.Transfer(m_TolvaAnalyticsSettings, "TolvaAnalyticsSettings");
    transfer.Transfer(m_TolvaAdsSettings, "TolvaAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TolvaConnectSettings)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(TolvaConnectSettings)

TolvaConnectSettings* GetTolvaConnectSettings()
{
    GameManager* manager = GetGameManagerByIndex(kTolvaConnectSettingsIndex);
    return (manager != nullptr && manager->Is<TolvaConnectSettings>()) ? static_cast<TolvaConnectSettings*>(manager) : nullptr;
}
