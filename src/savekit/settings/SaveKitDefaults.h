#pragma once
// SaveKitDefaults: the process-wide defaults every new settings object starts from, and the
// per-build values a SaveKitPlatformSettings behaviour carries. The password and the web
// texts are empty until the game's platform settings give them: none is built in.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;
class SaveKitPlatformSettings;

class SaveKitDefaults : public System::Object
{
    CIL_CLASS(SaveKitDefaults, System::Object)
    CIL_CLASS_CONSTRUCTOR();
public:
    // The platform code whose builds keep no files, and those that save beside the program.
    static constexpr int32_t kPreferencesOnlyPlatform = 17;

    CIL_STATIC_FIELD(public, int32_t, saveLocation);
    CIL_STATIC_FIELD(public, int32_t, bufferMode);
    CIL_STATIC_FIELD(public, Ref<System::String>, defaultFolderA);   // platform codes 2 and 7
    CIL_STATIC_FIELD(public, Ref<System::String>, defaultFolderB);   // platform codes 1 and 0
    CIL_STATIC_FIELD(public, bool, encrypt);
    CIL_STATIC_FIELD(public, Ref<System::String>, encryptionPassword);
    CIL_STATIC_FIELD(public, int32_t, encryptionType);
    CIL_STATIC_FIELD(public, Ref<System::String>, webUsername);
    CIL_STATIC_FIELD(public, Ref<System::String>, webPassword);
    CIL_STATIC_FIELD(public, Ref<System::String>, webFilename);
    CIL_STATIC_FIELD(public, int32_t, bufferSize);

    // 0 on the preferences-only platform, else the default save location.
    CIL_STATIC_METHOD(public, int32_t, GetDefaultSaveLocation, ());
    CIL_STATIC_METHOD(public, void, SetDefaultSaveLocation, (int32_t location));
    // Takes every default but the web file name from the behaviour.
    CIL_STATIC_METHOD(public, void, ApplyPlatformSettings, (Ref<SaveKitPlatformSettings> platformSettings));
};
} // namespace savekit
