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
// that does not read whole is first kept aside (KeepProgressAside). False, with an error
// logged, when the file could not be written or a stored file that does not read could not be
// kept aside; the stored file is then the one there was.
bool WriteProgress(const ProgressRecords& records);
// Moves the stored file aside as "<file>.corrupt" (numbered when that name is taken, never
// overwritten), with a warning naming the copy. The copy's path; null when there was no file
// or it could not be moved (logged).
cilnat::Ref<System::String> KeepProgressAside();
// Every record but the counts. False, with an error logged and `records` unchanged, when the
// file or one record does not read whole: a record missing, damaged, or not read exactly to
// its end, or weapon levels, area flags or completion table missing or out of range.
bool ReadProgress(ProgressRecords& records);
// The same over a reader of any storage, which it disposes.
bool ReadProgressFrom(cilnat::Ref<savekit::SaveKitReader> reader, ProgressRecords& records);
bool ProgressExists();
void DeleteProgress();
// Whether the save kit could start. When it cannot, the game's data is damaged (the kit and
// the engine have said which object of which file): every function above then fails quietly
// and touches no stored file, which is the player's and not to blame.
bool ProgressStorageStarts();
} // namespace Game
