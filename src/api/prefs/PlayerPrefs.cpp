/*
 * Forwards each preference operation to the engine through a binding held in a function-local
 * static and named by its full managed signature. Nothing is cached on this side, so every read
 * and write is an engine call. Only SetString turns a result into an exception; the other calls
 * hand back the engine's answer as it came.
 */
#include "api/prefs/PlayerPrefs.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

bool PlayerPrefs::TrySetSetString(Ref<System::String> key, Ref<System::String> value)
{
    static constinit api::InternalCall<bool(System::Object*, System::Object*)> set(
        "TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    return set(key.Object(), value.Object());
}

void PlayerPrefs::SetString(Ref<System::String> key, Ref<System::String> value)
{
    // The false result is the only sign of refusal here, and the exception object is made on that
    // path alone.
    if (!TrySetSetString(key, value))
        cilnat::Raise(cilnat::NewObject<PlayerPrefsException>(System::String::New(kRefusedMessage)).Get());
}

Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> get(
        "TolvaEngine.PlayerPrefs::GetString(System.String,System.String)");
    // The default travels with the key, so one call settles both the lookup and the fallback.
    return Ref<System::String>::FromObject(get(key.Object(), defaultValue.Object()));
}

bool PlayerPrefs::HasKey(Ref<System::String> key)
{
    static constinit api::InternalCall<bool(System::Object*)> has("TolvaEngine.PlayerPrefs::HasKey(System.String)");
    return has(key.Object());
}

void PlayerPrefs::DeleteKey(Ref<System::String> key)
{
    static constinit api::InternalCall<void(System::Object*)> remove("TolvaEngine.PlayerPrefs::DeleteKey(System.String)");
    remove(key.Object());
}

void PlayerPrefs::DeleteAll()
{
    static constinit api::InternalCall<void()> removeAll("TolvaEngine.PlayerPrefs::DeleteAll()");
    removeAll();
}

void PlayerPrefs::Save()
{
    static constinit api::InternalCall<void()> save("TolvaEngine.PlayerPrefs::Save()");
    save();
}
} // namespace TolvaEngine
