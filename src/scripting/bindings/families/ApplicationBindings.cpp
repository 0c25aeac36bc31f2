// TolvaEngine.Application and TolvaEngine.SystemInfo: what the scripts may ask about the
// running application and the device. The device's name and model come from the shell.
#include "files/async/AsyncReadManager.h"
#include "objects/base/Object.h"
#include "player/loop/PlayerLoop.h"
#include "player/platform/ShellScriptServices.h"
#include "player/settings/PlayerSettings.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The runtime platform code the scripts compare against for this build.
constexpr int32_t kRuntimePlatform = 8;
// Handed out unchanged by GetTolvaVersion, so scripts that compare or parse the version see
// exactly this text.
constexpr const char* kTolvaVersion = "2017.3.1f1";
// SystemInfo: the operating-system family "other" and the handheld device type.
constexpr int32_t kOperatingSystemFamilyOther = 0;
constexpr int32_t kDeviceTypeHandheld = 1;

// Asked afresh on each call, unlike the constant answers around it, so the result can change while
// the program runs.
bool GetIsPlaying() { return IsGameWorldRunning(); }
// A constant answer: script branches that depend on isEditor being true are not taken here.
bool GetIsEditor() { return false; }
int32_t GetPlatform() { return kRuntimePlatform; }
bool GetRunInBackground() { return PlayerSettings::GetRunInBackground(); }
// Passes only a character pointer, so the path must be zero-terminated, which c_str() guarantees.
ScriptingObjectPtr GetPersistentDataPathString() { return ScriptingStringNew(GetPersistentDataPath().c_str()); }
ScriptingObjectPtr GetTolvaVersion() { return ScriptingStringNew(kTolvaVersion); }
// The number goes on unchecked, zero and negative values included, so their meaning is decided by
// SetTargetFrameRate.
void SetTargetFrameRateForScript(int32_t framesPerSecond) { SetTargetFrameRate(framesPerSecond); }

int32_t GetOperatingSystemFamily() { return kOperatingSystemFamilyOther; }
int32_t GetDeviceType() { return kDeviceTypeHandheld; }
// Passes the byte count along with the pointer, so the end of the text comes from the string's own
// size and not from a search for a terminator.
ScriptingObjectPtr NewDeviceString(const core::string& text) { return ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size())); }
// The shell is asked on every call and nothing is kept here, so a changed name shows up the next
// time a script reads it.
ScriptingObjectPtr GetDeviceNameString() { return NewDeviceString(GetShellScriptServices().GetDeviceName()); }
ScriptingObjectPtr GetDeviceModelString() { return NewDeviceString(GetShellScriptServices().GetDeviceModel()); }
} // namespace

// Each entry ties a managed method, written as class, two colons and method, to a native function.
// Properties are registered by their get_ and set_ accessors. The functions added here take no
// object argument because the members are static.
void RegisterApplicationBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Application::get_isPlaying", &GetIsPlaying);
    registrar.Add("TolvaEngine.Application::get_isEditor", &GetIsEditor);
    registrar.Add("TolvaEngine.Application::get_platform", &GetPlatform);
    registrar.Add("TolvaEngine.Application::get_runInBackground", &GetRunInBackground);
    registrar.Add("TolvaEngine.Application::get_persistentDataPath", &GetPersistentDataPathString);
    registrar.Add("TolvaEngine.Application::get_tolvaVersion", &GetTolvaVersion);
    registrar.Add("TolvaEngine.Application::set_targetFrameRate", &SetTargetFrameRateForScript);

    registrar.Add("TolvaEngine.SystemInfo::get_operatingSystemFamily", &GetOperatingSystemFamily);
    registrar.Add("TolvaEngine.SystemInfo::get_deviceType", &GetDeviceType);
    registrar.Add("TolvaEngine.SystemInfo::get_deviceName", &GetDeviceNameString);
    registrar.Add("TolvaEngine.SystemInfo::get_deviceModel", &GetDeviceModelString);
}
