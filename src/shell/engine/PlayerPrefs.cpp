/*
 * Keeps preferences in the standard user defaults, turning a caller's key into its stored name the
 * same way for reads, writes and removals. Setting or deleting a single key does not synchronize
 * the store; that is left to Sync, which the script-side delete calls itself.
 */
#include "shell/engine/PlayerPrefs.h"

#include "apple/UserDefaults.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/PlatformStrings.h"

namespace
{
CallbackArrayWithArg<bool>* gDeleteAllCallbacks = nullptr;
}

core::string PlayerPrefs::EscapeKey(const core::string& key)
{
    core::string escaped(key, key.get_memory_label());
    // "a@b" becomes "a_b", so both spellings reach the same entry.
    for (char& c : escaped)
        if (c == '@')
            c = '_';
    return escaped;
}

namespace
{
std::string StoreKey(const core::string& key)
{
    return EngineStringToPlatformString(PlayerPrefs::EscapeKey(key));
}
} // namespace

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    GetStandardUserDefaults().SetObject(StoreKey(key), PropertyList::String(EngineStringToPlatformString(value)));
    return true;
}

int32_t PlayerPrefs::GetInt(const core::string& key, int32_t defaultValue)
{
    // A missing key or another type, such as the string "5", gives the default; nothing is
    // converted.
    const PropertyList value = GetStandardUserDefaults().GetObject(StoreKey(key));
    // Only integer numbers count; the value is read as a 32-bit integer.
    return value.Is(PropertyList::kInteger) ? int32_t(value.AsInteger()) : defaultValue;
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    const PropertyList value = GetStandardUserDefaults().GetObject(StoreKey(key));
    return value.Is(PropertyList::kString) ? PlatformStringToEngineString(value.AsString()) : core::string(defaultValue);
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    return !GetStandardUserDefaults().GetObject(StoreKey(key)).Is(PropertyList::kNone);
}

void PlayerPrefs::DeleteKey(const core::string& key)
{
    GetStandardUserDefaults().RemoveObject(StoreKey(key));
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& defaults = GetStandardUserDefaults();
    // These names come from the store itself, so they are used unescaped, and entries written by
    // other code go too.
    for (const auto& entry : defaults.GetDictionaryRepresentation())
        defaults.RemoveObject(entry.first);
}

bool PlayerPrefs::Sync()
{
    return GetStandardUserDefaults().Synchronize();
}

CallbackArrayWithArg<bool>& PlayerPrefsDeleteAllCallbacks()
{
    if (gDeleteAllCallbacks == nullptr)
        gDeleteAllCallbacks = new CallbackArrayWithArg<bool>(); // lives to process end
    return *gDeleteAllCallbacks;
}

void PlayerPrefs::DeleteAllFromScripts()
{
    // Listeners hear false while the values still exist and true once they are gone. Sync comes
    // last so that anything they write back in the second round is included.
    PlayerPrefsDeleteAllCallbacks().Invoke(false);
    DeleteAll();
    PlayerPrefsDeleteAllCallbacks().Invoke(true);
    Sync();
}
