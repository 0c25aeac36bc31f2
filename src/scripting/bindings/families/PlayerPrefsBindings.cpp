// TolvaEngine.PlayerPrefs: the scripts' key-value preferences, kept by the shell's
// preferences store. Keys and values reach the store as UTF-8 (a null string as ""); the
// bindings set no limit on their length. The other value kinds of the managed API are text
// made on the managed side.
#include "player/platform/ShellScriptServices.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
bool PrefsTrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return GetShellScriptServices().SetPreferenceString(ScriptingStringToUtf8(key), ScriptingStringToUtf8(value));
}

ScriptingStringPtr PrefsGetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const core::string text = GetShellScriptServices().GetPreferenceString(ScriptingStringToUtf8(key), ScriptingStringToUtf8(defaultValue));
    return ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size()));
}

bool PrefsHasKey(ScriptingStringPtr key) { return GetShellScriptServices().HasPreference(ScriptingStringToUtf8(key)); }
void PrefsDeleteKey(ScriptingStringPtr key) { GetShellScriptServices().DeletePreference(ScriptingStringToUtf8(key)); }
void PrefsDeleteAll() { GetShellScriptServices().DeleteAllPreferences(); }
void PrefsSave() { GetShellScriptServices().SavePreferences(); }
} // namespace

void RegisterPlayerPrefsBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.PlayerPrefs::HasKey", &PrefsHasKey);
    registrar.Add("TolvaEngine.PlayerPrefs::TrySetSetString", &PrefsTrySetSetString);
    registrar.Add("TolvaEngine.PlayerPrefs::GetString", &PrefsGetString);
    registrar.Add("TolvaEngine.PlayerPrefs::DeleteAll", &PrefsDeleteAll);
    registrar.Add("TolvaEngine.PlayerPrefs::DeleteKey", &PrefsDeleteKey);
    registrar.Add("TolvaEngine.PlayerPrefs::Save", &PrefsSave);
}
