/*
 * Keeps the process-wide starting values for settings objects. The class constructor fills in
 * built-in values, ApplyPlatformSettings can replace them with those of a behaviour, and settings
 * made later read the statics. The preferences-only platform is checked both when a behaviour is
 * applied and when the location is asked for, so a stored file location has no effect there
 * through GetDefaultSaveLocation.
 */
#include "savekit/settings/SaveKitDefaults.h"

#include "api/runtime/Application.h"
#include "savekit/settings/SaveKitPlatformSettings.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
using System::String;

void SaveKitDefaults::ClassConstructor()
{
    saveLocation = SaveKitSettings::kFile;
    bufferMode = SaveKitSettings::kWholeBuffer;
    defaultFolderA = String::Empty();
    defaultFolderB = String::Empty();
    encrypt = false;
    encryptionPassword = String::Empty();
    encryptionType = 0;
    webUsername = String::Empty();
    webPassword = String::Empty();
    webFilename = String::Empty();
    bufferSize = 4098;
}

int32_t SaveKitDefaults::GetDefaultSaveLocation()
{
    return TolvaEngine::Application::get_platform() == kPreferencesOnlyPlatform ? SaveKitSettings::kPreferences
                                                                                 : int32_t(saveLocation);
}

// Stores the value as given; on the preferences-only platform GetDefaultSaveLocation still answers
// kPreferences.
void SaveKitDefaults::SetDefaultSaveLocation(int32_t location) { saveLocation = location; }

// The behaviour must exist, and its texts replace the defaults even when they are null or empty.
void SaveKitDefaults::ApplyPlatformSettings(Ref<SaveKitPlatformSettings> platformSettings)
{
    const int32_t location = platformSettings->saveLocation;
    saveLocation = TolvaEngine::Application::get_platform() == kPreferencesOnlyPlatform ? SaveKitSettings::kPreferences : location;
    bufferMode = platformSettings->bufferMode;
    defaultFolderA = platformSettings->defaultFolderA;
    defaultFolderB = platformSettings->defaultFolderB;
    encrypt = platformSettings->encrypt;
    encryptionPassword = platformSettings->encryptionPassword;
    encryptionType = platformSettings->encryptionType;
    webUsername = platformSettings->webUsername;
    webPassword = platformSettings->webPassword;
    bufferSize = platformSettings->bufferSize;
}
} // namespace savekit
