/*
 * Assembles the settings for one operation: first the shared defaults, then whatever the
 * identifier's options override. The other constructors build on the one without arguments, and
 * Clone gives a copy whose changes stay off the caller's object. The mesh flags also travel as
 * bytes, where the form given out has a leading count that the form taken in must come without.
 */
#include "savekit/settings/SaveKitSettings.h"

#include <string>

#include "api/logging/Debug.h"
#include "savekit/SaveKitText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitDefaults.h"

namespace savekit
{
using System::String;
using Bytes = cilnat::Array<uint8_t>;

// ResetDefaults leaves the buffer size alone, so TakeDefaults has to supply it.
SaveKitSettings::SaveKitSettings()
{
    TakeDefaults();
    ResetDefaults();
}

SaveKitSettings::SaveKitSettings(Ref<String> identifierText) : SaveKitSettings()
{
    identifier = SaveKitIdentifier(identifierText, *this, true);
}

SaveKitSettings::SaveKitSettings(int32_t location) : SaveKitSettings() { saveLocation = location; }

void SaveKitSettings::TakeDefaults()
{
    saveLocation = SaveKitDefaults::GetDefaultSaveLocation();
    bufferSize = SaveKitDefaults::bufferSize;
}

void SaveKitSettings::ResetDefaults()
{
    if (!SaveKitTypeRegistry::initialised)
        SaveKitTypeRegistry::Init();
    saveLocation = SaveKitDefaults::GetDefaultSaveLocation();
    bufferMode = SaveKitDefaults::bufferMode;
    encrypt = SaveKitDefaults::encrypt;
    encryptionPassword = SaveKitDefaults::encryptionPassword;
    encryptionType = SaveKitDefaults::encryptionType;
    webUsername = SaveKitDefaults::webUsername;
    webPassword = SaveKitDefaults::webPassword;
    webFilename = SaveKitDefaults::webFilename;
}

Ref<SaveKitSettings> SaveKitSettings::Clone()
{
    Ref<SaveKitSettings> clone = cilnat::NewObject<SaveKitSettings>();
    // Copies the identifier by value. A field added to the class needs a line here, or the clone
    // silently has the constructor's value for it.
    clone->identifier = identifier;
    clone->saveLocation = saveLocation;
    clone->bufferMode = bufferMode;
    clone->encrypt = encrypt;
    clone->encryptionPassword = encryptionPassword;
    clone->encryptionType = encryptionType;
    clone->webUsername = webUsername;
    clone->webPassword = webPassword;
    clone->webFilename = webFilename;
    clone->saveNormals = saveNormals;
    clone->saveUV = saveUV;
    clone->saveUV2 = saveUV2;
    clone->saveTangents = saveTangents;
    clone->saveSubmeshes = saveSubmeshes;
    clone->saveSkinWeights = saveSkinWeights;
    clone->saveColors = saveColors;
    clone->meshFlagCount = meshFlagCount;
    clone->appendMode = appendMode;
    clone->bufferSize = SaveKitDefaults::bufferSize;
    return clone;
}

Ref<SaveKitSettings> SaveKitSettings::CloneWithIdentifier(Ref<String> identifierText)
{
    Ref<SaveKitSettings> clone = Clone();
    // Parsing against the clone sends the options there, and the clone still holds the old tag for
    // Parse to pick up.
    clone->identifier = SaveKitIdentifier(identifierText, *clone, true);
    return clone;
}

bool SaveKitSettings::IsImagePath()
{
    if (identifier.extension.Get() == nullptr)
        return false;
    const std::string extension = identifier.extension->ToLower()->ToUtf8();
    for (const char* image : text::kImageExtensions)
        if (extension == image)
            return true;
    return false;
}

Ref<Bytes> SaveKitSettings::GetMeshSettingsBytes()
{
    // With all flags on and the count at its initial value, the bytes are 7, 1, 1, 1, 1, 1, 1, 1.
    Ref<Bytes> bytes = Bytes::New(8);
    const bool flags[7] = {saveNormals, saveUV, saveUV2, saveTangents, saveSubmeshes, saveSkinWeights, saveColors};
    (*bytes)[0] = meshFlagCount;
    for (int32_t i = 0; i < 7; ++i)
        (*bytes)[i + 1] = flags[i] ? 1 : 0;
    return bytes;
}

void SaveKitSettings::SetMeshSettingsFromBytes(Ref<Bytes> bytes)
{
    const int32_t count = bytes->Length();
    // The first four flags come together or not at all: three bytes change nothing, five set the
    // flags up to the submeshes and keep the rest. Eight bytes still set the first six before the
    // error is logged.
    if (count > 3)
    {
        saveNormals = (*bytes)[0] != 0;
        saveUV = (*bytes)[1] != 0;
        saveUV2 = (*bytes)[2] != 0;
        saveTangents = (*bytes)[3] != 0;
    }
    if (count > 4)
        saveSubmeshes = (*bytes)[4] != 0;
    if (count > 5)
        saveSkinWeights = (*bytes)[5] != 0;
    if (count == 7)
        saveColors = (*bytes)[6] != 0;
    if (count > 7)
        TolvaEngine::Debug::LogError(String::New(text::kMeshSettingsMessage) + count);
}
} // namespace savekit
