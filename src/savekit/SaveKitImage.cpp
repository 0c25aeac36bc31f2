#include "savekit/SaveKitImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "savekit/api/SaveKit.h"
#include "savekit/autosave/SaveKitObjectSaver.h"
#include "savekit/autosave/SaveKitSavedMember.h"
#include "savekit/autosave/SaveKitSavedObject.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/cache/SaveKitRecordInfo.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/crypto/SaveKitCipher.h"
#include "savekit/crypto/SaveKitMD5.h"
#include "savekit/crypto/SaveKitObfuscator.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/format/SaveKitHeader.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/reflection/SaveKitReflection.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitComponentSerializers.h"
#include "savekit/serializers/SaveKitEngineObjectSerializers.h"
#include "savekit/serializers/SaveKitEngineValueSerializers.h"
#include "savekit/serializers/SaveKitObjectSerializer.h"
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"
#include "savekit/serializers/SaveKitSceneSaverSerializer.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "savekit/settings/SaveKitPlatformSettings.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/sheet/SaveKitSpreadsheet.h"
#include "savekit/storage/SaveKitDirectoryUtility.h"
#include "savekit/storage/SaveKitFileStorage.h"
#include "savekit/storage/SaveKitFileUtility.h"
#include "savekit/storage/SaveKitMemoryStorage.h"
#include "savekit/storage/SaveKitPrefsStorage.h"
#include "savekit/storage/SaveKitResourcesStorage.h"
#include "savekit/storage/SaveKitStorage.h"
#include "savekit/web/SaveKitWeb.h"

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

    // The record stream: format, registry, serializers, writer and reader.
    image.ValueType<SaveKitHeader>(space, "SaveKitHeader");
    image.Class<SaveKitFormatException>(space, "SaveKitFormatException");
    image.Class<SaveKitTypeRegistry>(space, "SaveKitTypeRegistry", staticClass);
    image.Class<SaveKitInit>(space, "SaveKitInit");
    image.Class<SaveKitTypeSerializer>(space, "SaveKitTypeSerializer", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<SaveKitBoolSerializer>(space, "SaveKitBoolSerializer");
    image.Class<SaveKitByteSerializer>(space, "SaveKitByteSerializer");
    image.Class<SaveKitSByteSerializer>(space, "SaveKitSByteSerializer");
    image.Class<SaveKitCharSerializer>(space, "SaveKitCharSerializer");
    image.Class<SaveKitShortSerializer>(space, "SaveKitShortSerializer");
    image.Class<SaveKitUShortSerializer>(space, "SaveKitUShortSerializer");
    image.Class<SaveKitIntSerializer>(space, "SaveKitIntSerializer");
    image.Class<SaveKitUIntSerializer>(space, "SaveKitUIntSerializer");
    image.Class<SaveKitLongSerializer>(space, "SaveKitLongSerializer");
    image.Class<SaveKitULongSerializer>(space, "SaveKitULongSerializer");
    image.Class<SaveKitFloatSerializer>(space, "SaveKitFloatSerializer");
    image.Class<SaveKitDoubleSerializer>(space, "SaveKitDoubleSerializer");
    image.Class<SaveKitStringSerializer>(space, "SaveKitStringSerializer");
    image.Class<SaveKitDecimalSerializer>(space, "SaveKitDecimalSerializer");
    image.Class<SaveKitEnumSerializer>(space, "SaveKitEnumSerializer");
    image.Class<SaveKitDateTimeSerializer>(space, "SaveKitDateTimeSerializer");
    image.Class<SaveKitVector2Serializer>(space, "SaveKitVector2Serializer");
    image.Class<SaveKitVector3Serializer>(space, "SaveKitVector3Serializer");
    image.Class<SaveKitVector4Serializer>(space, "SaveKitVector4Serializer");
    image.Class<SaveKitQuaternionSerializer>(space, "SaveKitQuaternionSerializer");
    image.Class<SaveKitColorSerializer>(space, "SaveKitColorSerializer");
    image.Class<SaveKitColor32Serializer>(space, "SaveKitColor32Serializer");
    image.Class<SaveKitRectSerializer>(space, "SaveKitRectSerializer");
    image.Class<SaveKitBoundsSerializer>(space, "SaveKitBoundsSerializer");
    image.Class<SaveKitMatrix4x4Serializer>(space, "SaveKitMatrix4x4Serializer");
    image.Class<SaveKitBoneWeightSerializer>(space, "SaveKitBoneWeightSerializer");
    image.Class<SaveKitGradientAlphaKeySerializer>(space, "SaveKitGradientAlphaKeySerializer");
    image.Class<SaveKitGradientColorKeySerializer>(space, "SaveKitGradientColorKeySerializer");
    image.Class<SaveKitGradientSerializer>(space, "SaveKitGradientSerializer");
    image.Class<SaveKitAudioClipSerializer>(space, "SaveKitAudioClipSerializer");
    image.Class<SaveKitTexture2DSerializer>(space, "SaveKitTexture2DSerializer");
    image.Class<SaveKitMeshSerializer>(space, "SaveKitMeshSerializer");
    image.Class<SaveKitMaterialSerializer>(space, "SaveKitMaterialSerializer");
    image.Class<SaveKitSpriteSerializer>(space, "SaveKitSpriteSerializer");
    image.Class<SaveKitObjectSerializer>(space, "SaveKitObjectSerializer");
    image.Class<SaveKitTextureSerializer>(space, "SaveKitTextureSerializer");
    image.Class<SaveKitTransformSerializer>(space, "SaveKitTransformSerializer");
    image.Class<SaveKitSceneSaverSerializer>(space, "SaveKitSceneSaverSerializer");
    image.Class<SaveKitBoxColliderSerializer>(space, "SaveKitBoxColliderSerializer");
    image.Class<SaveKitCapsuleColliderSerializer>(space, "SaveKitCapsuleColliderSerializer");
    image.Class<SaveKitSphereColliderSerializer>(space, "SaveKitSphereColliderSerializer");
    image.Class<SaveKitPolygonCollider2DSerializer>(space, "SaveKitPolygonCollider2DSerializer");
    image.Class<SaveKitMeshColliderSerializer>(space, "SaveKitMeshColliderSerializer");
    image.Class<SaveKitWriter>(space, "SaveKitWriter");
    image.Class<SaveKitReader>(space, "SaveKitReader");
    image.Class<SaveKitLoadedData>(space, "SaveKitLoadedData");
    image.Class<SaveKitReflection>(space, "SaveKitReflection", staticClass);

    // Auto-save of scene objects.
    image.Class<SaveKitSavedMember>(space, "SaveKitSavedMember");
    image.Class<SaveKitSavedComponent>(space, "SaveKitSavedComponent");
    image.Class<SaveKitSavedObject>(space, "SaveKitSavedObject");
    image.Class<SaveKitPrefabList>(space, "SaveKitPrefabList");
    image.Class<SaveKitSceneSaver>(space, "SaveKitSceneSaver");
    image.Class<SaveKitObjectSaver>(space, "SaveKitObjectSaver");
    image.Class<SaveKitPeriodicSave>(space, "SaveKitPeriodicSave");

    // The static entry points.
    image.Class<SaveKit>(space, "SaveKit", staticClass);
    image.Class<SaveKitSpreadsheetRow>(space, "SaveKitSpreadsheetRow");
    image.Class<SaveKitSpreadsheet>(space, "SaveKitSpreadsheet");

    // Web storage.
    RegisterSaveKitWebClasses(image);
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
