#pragma once
// SaveKitHeader: a record's header in memory: what the body holds and how it is stored.
#include "cilnat/Class.h"
#include "savekit/format/SaveKitFormat.h"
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
};
} // namespace savekit
