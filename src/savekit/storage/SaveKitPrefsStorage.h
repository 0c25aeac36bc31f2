#pragma once
// SaveKitPrefsStorage: a save stream as the Base64 text of one preference entry, keyed by the
// identifier's relative path. A missing entry reads as an empty stream.
#include "savekit/storage/SaveKitStorage.h"

namespace savekit
{
class SaveKitPrefsStorage : public SaveKitStorage
{
    CIL_CLASS(SaveKitPrefsStorage, SaveKitStorage)
public:
    SaveKitPrefsStorage() {}
    // A stored value that is no Base64 raises FormatException.
    CIL_CONSTRUCTOR(public, SaveKitPrefsStorage, (Ref<SaveKitSettings> settings, bool forWriting));
    CIL_OVERRIDE_METHOD(public, void, Commit, ());
    CIL_OVERRIDE_METHOD(public, bool, HasExistingData, ());
    // The entry becomes the Base64 text of the bytes.
    CIL_METHOD(public, void, Store, (Ref<cilnat::Array<uint8_t>> bytes));
    // The entry becomes the Base64 text of its bytes followed by these.
    CIL_METHOD(public, void, Append, (Ref<cilnat::Array<uint8_t>> bytes));

private:
    Ref<System::String> Key() { return settings->identifier.relativePath; }
};
} // namespace savekit
