#pragma once
// SaveKitHeader: a record's header in memory: what the body holds and how it is stored.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
struct SaveKitHeader
{
    CIL_VALUE_TYPE(SaveKitHeader)
    CIL_FIELD(public, uint8_t, collectionType) = format::kSingle;
    CIL_FIELD(public, int32_t, keyTypeHash) = 0;
    CIL_FIELD(public, int32_t, valueTypeHash) = 0;
    CIL_FIELD(public, Ref<SaveKitSettings>, settings);   // encrypt and encryptionType as stored

    SaveKitHeader() = default;
    CIL_CONSTRUCTOR(public, SaveKitHeader, (uint8_t collectionType, int32_t keyTypeHash, int32_t valueTypeHash, Ref<SaveKitSettings> settings))
        : collectionType(collectionType), keyTypeHash(keyTypeHash), valueTypeHash(valueTypeHash), settings(settings)
    {
    }

    // The older layout's three header bytes: the collection code, then the old codes of the
    // value and key serializers; 124 for a part that is absent (a single value, no serializer,
    // or a serializer that has no old code).
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetTypeCodeBytes,
                      (uint8_t collectionCode, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer));
    // A readable name of an older header's type for the log: "System.Int32" for a single value,
    // "System.Int32[]" for an array, "Dictionary<System.String, System.Int32>" for a dictionary
    // and "Collection<System.Int32>" for the other collections. A code that names no serializer
    // reads as "unknown type code N".
    CIL_STATIC_METHOD(public, Ref<System::String>, GetTypeDescription, (uint8_t collectionCode, uint8_t valueTypeCode, uint8_t keyTypeCode));
};
} // namespace savekit
