#pragma once
// SaveKitPlatformSettings: the per-build defaults of the save kit, as serialized fields of a
// behaviour in the kit's initialisation resource (SaveKitDefaults::ApplyPlatformSettings).
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitPlatformSettings : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitPlatformSettings, TolvaEngine::MonoBehaviour)
public:
    SaveKitPlatformSettings() {}
    CIL_FIELD(public, int32_t, saveLocation) = 1;
    CIL_FIELD(public, int32_t, bufferMode) = 0;
    CIL_FIELD(public, Ref<System::String>, defaultFolderA);
    CIL_FIELD(public, Ref<System::String>, defaultFolderB);
    CIL_FIELD(public, bool, encrypt) = false;
    CIL_FIELD(public, Ref<System::String>, encryptionPassword);
    CIL_FIELD(public, int32_t, encryptionType) = 0;
    CIL_FIELD(public, Ref<System::String>, webUsername);
    CIL_FIELD(public, Ref<System::String>, webPassword);
    CIL_FIELD(public, int32_t, bufferSize) = 4098;
};
} // namespace savekit
