#pragma once
// The process's main bundle and standard defaults store. The bundle is the application
// folder of the platform folders (TolvaDataBundlePath: the folder holding the "Data"
// folder, with "Info.plist" and "DataAssets/"); the defaults store is
// "Preferences/<bundle identifier>.plist" under the user's library folder
// (TolvaLibraryPath), with the device-wide values in "Preferences/.GlobalPreferences.plist"
// beside it. Both are made on first use.
#include <string>

class Bundle;
class UserDefaults;

const Bundle& GetMainBundle();
UserDefaults& GetStandardUserDefaults();

// Drops both so that the next use makes them again from the platform folders as they are
// then (tests, which point the folders elsewhere). Earlier references must not be used.
void ResetShellEnvironmentForTests();

// A copy of the text that lives as long as the process (null for an empty text). The shell's
// cached answers are handed out as C strings and never freed, so a reset (tests) never pulls
// one from under a reader.
const char* KeepText(const std::string& text);
