#pragma once
// The shell's services that the script bindings reach and no engine subsystem owns: the
// preferences store, the device's name and model, and the native records behind the
// scripts' notification handles. The shell installs its implementation at start-up; until
// then the Null services keep no preferences (a value to store is refused, reads answer the
// default), name no device and hold no notification records.
//
// Main thread only.
#include <cstdint>

#include "core/strings/String.h"

class ShellScriptServices
{
public:
    virtual ~ShellScriptServices() = default;

    // Keys and values are UTF-8. False when the store refused the value.
    virtual bool SetPreferenceString(const core::string& key, const core::string& value) = 0;
    // The stored text, or the default when the key is absent or holds no text.
    virtual core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) = 0;
    // The stored integer, or the default when the key is absent or holds no integer.
    virtual int32_t GetPreferenceInt(const core::string& key, int32_t defaultValue) = 0;
    virtual bool HasPreference(const core::string& key) = 0;
    virtual void DeletePreference(const core::string& key) = 0;
    // A script's delete-all: the delete-all callbacks are told before (false) and after
    // (true) every key is removed, then the store is saved.
    virtual void DeleteAllPreferences() = 0;
    virtual void SavePreferences() = 0;

    // Empty when the platform gives none.
    virtual core::string GetDeviceName() = 0;
    virtual core::string GetDeviceModel() = 0;

    // Releases what the record of a script's local / remote notification holds, then frees
    // the record. Null records are ignored.
    virtual void DestroyLocalNotification(void* record) = 0;
    virtual void DestroyRemoteNotification(void* record) = 0;
};

class NullShellScriptServices : public ShellScriptServices
{
public:
    bool SetPreferenceString(const core::string&, const core::string&) override { return false; }
    core::string GetPreferenceString(const core::string&, const core::string& defaultValue) override { return defaultValue; }
    int32_t GetPreferenceInt(const core::string&, int32_t defaultValue) override { return defaultValue; }
    bool HasPreference(const core::string&) override { return false; }
    void DeletePreference(const core::string&) override {}
    void DeleteAllPreferences() override {}
    void SavePreferences() override {}
    core::string GetDeviceName() override { return core::string(); }
    core::string GetDeviceModel() override { return core::string(); }
    void DestroyLocalNotification(void*) override {}
    void DestroyRemoteNotification(void*) override {}
};

ShellScriptServices& GetShellScriptServices();
// Null restores the Null services.
void SetShellScriptServices(ShellScriptServices* services);
