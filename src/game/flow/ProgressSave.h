#pragma once
// The flow manager's progress as its save holds it: nine tagged records in one file, written
// through one writer and one commit, so a save is either all new or all old, and read back in
// full before anything in memory changes.
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/String.h"

namespace savekit
{
class SaveKitReader;
}

namespace Game
{
struct ProgressRecords
{
    cilnat::Ref<cilnat::Array<bool>> areas;
    cilnat::Ref<cilnat::Array<int32_t>> weaponLevels;
    cilnat::Ref<System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, bool>> completion;
    int32_t coins = 0;
    int32_t progressLevel = 0;
    // Written, never read back.
    cilnat::Ref<cilnat::Array<int32_t>> counts;
    int32_t storedValue = 0;
    int32_t groupIndex = 0;
    bool specialBought = false;
};

// Replaces the stored records with these nine, in save order, without merging. A stored file
// that does not read is first moved aside as "<file>.corrupt" (numbered when that name is
// taken, never overwritten). False, with an error logged, when the file could not be written;
// the stored file is then the one there was.
bool WriteProgress(const ProgressRecords& records);
// Every record but the counts. False, with an error logged and `records` unchanged, when the
// file or one record does not read.
bool ReadProgress(ProgressRecords& records);
// The same over a reader of any storage, which it disposes.
bool ReadProgressFrom(cilnat::Ref<savekit::SaveKitReader> reader, ProgressRecords& records);
bool ProgressExists();
void DeleteProgress();
} // namespace Game
