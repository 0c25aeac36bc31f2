#pragma once
// The engine's key-value preferences in the standard defaults store. Every key is escaped
// first ("@" becomes "_"), so keys that differ only there name one entry. Values are written
// as strings; reads check the stored kind and answer the default for anything else.
#include <cstdint>

#include "core/callbacks/CallbackArray.h"
#include "core/strings/String.h"

namespace PlayerPrefs
{
core::string EscapeKey(const core::string& key);
bool SetString(const core::string& key, const core::string& value);
// The stored integer; the default for a missing key or a value that is not an integer
// (strings, reals and booleans alike).
int32_t GetInt(const core::string& key, int32_t defaultValue);
core::string GetString(const core::string& key, const core::string& defaultValue);
bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
// Removes every key the store lists.
void DeleteAll();
// Writes the store; false (reported) when it could not be written.
bool Sync();
// What scripts' delete-all does: callbacks (false), DeleteAll, callbacks (true), Sync.
void DeleteAllFromScripts();
}

// Told false before and true after a delete-all that scripts ask for.
CallbackArrayWithArg<bool>& PlayerPrefsDeleteAllCallbacks();
