#pragma once
// SaveKitResourcesStorage: a save stream read from a text asset among the build's resources;
// it cannot be written.
#include "savekit/storage/SaveKitStorage.h"

namespace savekit
{
class SaveKitResourcesStorage : public SaveKitStorage
{
    CIL_CLASS(SaveKitResourcesStorage, SaveKitStorage)
public:
    SaveKitResourcesStorage() {}
    // Another extension than the kit's resource extension is logged. A missing asset is
    // logged and raises FileNotFoundException.
    CIL_CONSTRUCTOR(public, explicit SaveKitResourcesStorage, (Ref<SaveKitSettings> settings));
    // Logs that resources cannot be written; nothing is stored.
    CIL_OVERRIDE_METHOD(public, void, Commit, ());
    // Logs the same and is false.
    CIL_OVERRIDE_METHOD(public, bool, HasExistingData, ());

    // Logs an error naming the identifier's path when its extension is not the kit's
    // resource extension; the caller goes on either way.
    static void CheckExtension(const SaveKitIdentifier& id);
};
} // namespace savekit
