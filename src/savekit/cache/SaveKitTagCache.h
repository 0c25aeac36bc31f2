#pragma once
// The tag position cache: per save file (by its full path) an index from each tag to where
// its record lies, so a reader seeks straight to a record it has seen before. Memory only,
// for the life of the process, on the main thread.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "savekit/cache/SaveKitRecordInfo.h"

namespace savekit
{
class SaveKitFileTagIndex : public System::Object
{
    CIL_CLASS(SaveKitFileTagIndex, System::Object)
public:
    using Entries = System::Collections::Generic::Dictionary<Ref<System::String>, SaveKitRecordInfo>;
    SaveKitFileTagIndex();

    // Under the info's own tag, added or replaced.
    CIL_METHOD(public, void, Set, (SaveKitRecordInfo info));
    CIL_METHOD(public, void, Add, (Ref<System::String> tag, int64_t recordStart, int64_t headerStart, int64_t nextRecord));
    // The stored info; for an absent tag an invalid one with the empty tag.
    CIL_METHOD(public, SaveKitRecordInfo, Get, (Ref<System::String> tag));
    // Present: a copy with the positions replaced (the stored entry stays). Absent: a new
    // valid entry, stored and returned.
    CIL_METHOD(public, SaveKitRecordInfo, Update, (Ref<System::String> tag, int64_t recordStart, int64_t headerStart, int64_t nextRecord));
    CIL_METHOD(public, bool, Remove, (Ref<System::String> tag));
    // The old tag's info under the new tag (its own tag text stays the old one); an absent old
    // tag raises KeyNotFoundException.
    CIL_METHOD(public, void, Rename, (Ref<System::String> oldTag, Ref<System::String> newTag));
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, ToString, ());

    CIL_FIELD(public, Ref<Entries>, entries);
};

class SaveKitTagCache : public System::Object
{
    CIL_CLASS(SaveKitTagCache, System::Object)
    CIL_CLASS_CONSTRUCTOR();
public:
    using Indexes = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<SaveKitFileTagIndex>>;
    // A new empty index under the path, replacing any.
    CIL_STATIC_METHOD(public, Ref<SaveKitFileTagIndex>, Create, (Ref<System::String> path));
    // Null when the path has none.
    CIL_STATIC_METHOD(public, Ref<SaveKitFileTagIndex>, Get, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, Ref<SaveKitFileTagIndex>, GetOrCreate, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, void, Remove, (Ref<System::String> path));
    // Every index with its path, in the dictionary's order. Not named ToString: a static
    // member cannot take the name of the virtual one every object inherits.
    CIL_STATIC_METHOD(public, Ref<System::String>, ToText, ());

    CIL_STATIC_FIELD(public, Ref<Indexes>, indexes);
};
} // namespace savekit
