#include "shell/engine/ScriptFacingServices.h"

#include "player/platform/ShellScriptServices.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/NotificationRecords.h"
#include "shell/engine/PlayerPrefs.h"

namespace
{
core::string DeviceTextOrEmpty(const char* text)
{
    return core::string(text != nullptr ? text : "");
}

class ShellScriptFacingServices final : public ShellScriptServices
{
public:
    bool SetPreferenceString(const core::string& key, const core::string& value) override { return PlayerPrefs::SetString(key, value); }
    core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) override
    {
        return PlayerPrefs::GetString(key, defaultValue);
    }
    int32_t GetPreferenceInt(const core::string& key, int32_t defaultValue) override
    {
        return PlayerPrefs::GetInt(key, defaultValue);
    }
    bool HasPreference(const core::string& key) override { return PlayerPrefs::HasKey(key); }
    void DeletePreference(const core::string& key) override { PlayerPrefs::DeleteKey(key); }
    void DeleteAllPreferences() override { PlayerPrefs::DeleteAllFromScripts(); }
    void SavePreferences() override { PlayerPrefs::Sync(); }
    core::string GetDeviceName() override { return DeviceTextOrEmpty(TolvaDeviceName()); }
    core::string GetDeviceModel() override { return DeviceTextOrEmpty(TolvaDeviceModel()); }
    // A handle's finalizer releases what the record holds and clears it; the record itself
    // stays (a received one is still in the received list, and a second handle of the same
    // record finds it cleared instead of freed memory).
    void DestroyLocalNotification(void* record) override { DestroyLocalNotificationRecord(static_cast<LocalNotificationRecord*>(record)); }
    void DestroyRemoteNotification(void* record) override
    {
        DestroyRemoteNotificationRecord(static_cast<RemoteNotificationRecord*>(record));
    }
};

ShellScriptFacingServices gScriptFacingServices;
} // namespace

void InstallScriptFacingServices()
{
    SetShellScriptServices(&gScriptFacingServices);
}

void RemoveScriptFacingServices()
{
    if (&GetShellScriptServices() == &gScriptFacingServices)
        SetShellScriptServices(nullptr);
}
