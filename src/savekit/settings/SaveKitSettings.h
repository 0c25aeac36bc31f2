#pragma once
// SaveKitSettings: what one save kit operation works on (where the data lives, which record,
// encryption and format options), from the defaults and an identifier text. A reader and a
// writer that change their settings each take a clone.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace savekit
{
class SaveKitSettings : public System::Object
{
    CIL_CLASS(SaveKitSettings, System::Object)
public:
    // Save locations and buffer modes.
    static constexpr int32_t kPreferences = 0;
    static constexpr int32_t kFile = 1;
    static constexpr int32_t kResources = 2;
    static constexpr int32_t kMemory = 3;
    static constexpr int32_t kWholeBuffer = 0;   // a file goes through memory as one array
    static constexpr int32_t kStreamed = 1;      // a file is streamed, writes go to a temporary file first
    // Append modes.
    static constexpr int32_t kReplace = 0;       // a commit replaces the stored data
    static constexpr int32_t kAppend = 1;        // a commit appends to it

    // The defaults only; the identifier holds no texts.
    SaveKitSettings();
    // The defaults, then the identifier parsed with its options applied; the tag starts empty.
    CIL_CONSTRUCTOR(public, explicit SaveKitSettings, (Ref<System::String> identifierText));
    // The defaults, then the save location; the identifier holds no texts.
    CIL_CONSTRUCTOR(public, explicit SaveKitSettings, (int32_t location));

    CIL_FIELD(public, SaveKitIdentifier, identifier);
    CIL_FIELD(public, int32_t, saveLocation);
    CIL_FIELD(public, int32_t, bufferMode);
    CIL_FIELD(public, bool, encrypt);
    CIL_FIELD(public, Ref<System::String>, encryptionPassword);
    CIL_FIELD(public, int32_t, encryptionType);   // 0 cipher, 1 obfuscation
    CIL_FIELD(public, Ref<System::String>, webUsername);
    CIL_FIELD(public, Ref<System::String>, webPassword);
    CIL_FIELD(public, Ref<System::String>, webFilename);
    // The mesh flags 1 to 7 side by side, then their count (GetMeshSettingsBytes relies on it).
    CIL_FIELD(public, bool, saveNormals) = true;
    CIL_FIELD(public, bool, saveUV) = true;
    CIL_FIELD(public, bool, saveUV2) = true;
    CIL_FIELD(public, bool, saveTangents) = true;
    CIL_FIELD(public, bool, saveSubmeshes) = true;
    CIL_FIELD(public, bool, saveSkinWeights) = true;
    CIL_FIELD(public, bool, saveColors) = true;
    CIL_FIELD(public, uint8_t, meshFlagCount) = 7;
    CIL_FIELD(public, int32_t, appendMode) = kReplace;
    CIL_FIELD(public, int32_t, bufferSize);

    // Save location, buffer mode, encryption and web texts from the defaults.
    CIL_METHOD(public, void, ResetDefaults, ());
    // Everything but the buffer size, which comes from the defaults.
    CIL_METHOD(public, Ref<SaveKitSettings>, Clone, ());
    // A clone naming another identifier; without a tag option the tag stays.
    CIL_METHOD(public, Ref<SaveKitSettings>, CloneWithIdentifier, (Ref<System::String> identifierText));
    CIL_METHOD(public, Ref<System::String>, GetTag, ()) { return identifier.tag; }
    CIL_METHOD(public, void, SetTag, (Ref<System::String> tag)) { identifier.tag = tag; }
    // The extension, lower-cased, is one of the kit's image extensions.
    CIL_METHOD(public, bool, IsImagePath, ());
    // The count, then the seven flags as 1 or 0.
    CIL_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetMeshSettingsBytes, ());
    // The flag bytes without their count; more than 7 bytes log an error and leave flag 7.
    CIL_METHOD(public, void, SetMeshSettingsFromBytes, (Ref<cilnat::Array<uint8_t>> bytes));

private:
    void TakeDefaults();
};
} // namespace savekit
