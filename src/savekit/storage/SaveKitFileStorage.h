#pragma once
// SaveKitFileStorage: a save file at the identifier's full path. Reading takes the whole file
// into memory (buffer mode 0) or streams it (1). Writing goes to memory (0) or to the
// temporary file beside the save (1); the commit replaces the save in one rename.
#include "savekit/storage/SaveKitStorage.h"

namespace savekit
{
class SaveKitFileStorage : public SaveKitStorage
{
    CIL_CLASS(SaveKitFileStorage, SaveKitStorage)
public:
    SaveKitFileStorage() {}
    CIL_CONSTRUCTOR(public, SaveKitFileStorage, (Ref<SaveKitSettings> settings, bool forWriting));
    CIL_OVERRIDE_METHOD(public, void, Commit, ());
    CIL_OVERRIDE_METHOD(public, bool, HasExistingData, ());
};
} // namespace savekit
