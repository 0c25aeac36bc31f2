#pragma once
// SaveKitMemoryStorage: a save stream in memory; its commit keeps the written bytes as the
// result (the web storage sends them itself).
#include "savekit/storage/SaveKitStorage.h"

namespace savekit
{
class SaveKitMemoryStorage : public SaveKitStorage
{
    CIL_CLASS(SaveKitMemoryStorage, SaveKitStorage)
public:
    // An empty stream and new default settings.
    SaveKitMemoryStorage();
    // An empty stream.
    CIL_CONSTRUCTOR(public, explicit SaveKitMemoryStorage, (Ref<SaveKitSettings> settings));
    // A stream over the bytes.
    CIL_CONSTRUCTOR(public, explicit SaveKitMemoryStorage, (Ref<cilnat::Array<uint8_t>> bytes));
    CIL_OVERRIDE_METHOD(public, void, Commit, ());
    CIL_OVERRIDE_METHOD(public, bool, HasExistingData, ()) { return false; }
    // The result once committed, else the whole stream.
    CIL_OVERRIDE_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetBytes, ());

    CIL_FIELD(public, Ref<cilnat::Array<uint8_t>>, resultBytes);
};
} // namespace savekit
