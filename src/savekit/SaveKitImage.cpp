#include "savekit/SaveKitImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "savekit/cache/SaveKitRecordInfo.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/crypto/SaveKitCipher.h"
#include "savekit/crypto/SaveKitMD5.h"
#include "savekit/crypto/SaveKitObfuscator.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "savekit/settings/SaveKitPlatformSettings.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitDirectoryUtility.h"
#include "savekit/storage/SaveKitFileStorage.h"
#include "savekit/storage/SaveKitFileUtility.h"
#include "savekit/storage/SaveKitMemoryStorage.h"
#include "savekit/storage/SaveKitPrefsStorage.h"
#include "savekit/storage/SaveKitResourcesStorage.h"
#include "savekit/storage/SaveKitStorage.h"

namespace savekit
{
void RegisterSaveKitClasses(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    const char* const space = "";
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;

    // Settings and identifiers.
    image.ValueType<SaveKitIdentifier>(space, "SaveKitIdentifier");
    image.Class<SaveKitIdentifierCache>(space, "SaveKitIdentifierCache", staticClass);
    image.Class<SaveKitDefaults>(space, "SaveKitDefaults", staticClass);
    image.Class<SaveKitPlatformSettings>(space, "SaveKitPlatformSettings");
    image.Class<SaveKitSettings>(space, "SaveKitSettings");

    // Storages.
    image.Class<SaveKitStorage>(space, "SaveKitStorage", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<SaveKitFileStorage>(space, "SaveKitFileStorage");
    image.Class<SaveKitPrefsStorage>(space, "SaveKitPrefsStorage");
    image.Class<SaveKitResourcesStorage>(space, "SaveKitResourcesStorage");
    image.Class<SaveKitMemoryStorage>(space, "SaveKitMemoryStorage");
    image.Class<SaveKitFileUtility>(space, "SaveKitFileUtility", staticClass);
    image.Class<SaveKitDirectoryUtility>(space, "SaveKitDirectoryUtility", staticClass);

    // Encryption and obfuscation.
    image.Class<SaveKitCipher>(space, "SaveKitCipher");
    image.Class<SaveKitObfuscator>(space, "SaveKitObfuscator", staticClass);
    image.Class<SaveKitMD5>(space, "SaveKitMD5");

    // The tag position cache.
    image.ValueType<SaveKitRecordInfo>(space, "SaveKitRecordInfo");
    image.Class<SaveKitFileTagIndex>(space, "SaveKitFileTagIndex");
    image.Class<SaveKitTagCache>(space, "SaveKitTagCache", staticClass);
}

void RegisterSaveKitImage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cilnat::ImageBuilder image(kSaveKitImageName);
        RegisterSaveKitClasses(image);
    });
}
} // namespace savekit
