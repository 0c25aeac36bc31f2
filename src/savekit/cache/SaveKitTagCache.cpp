/*
 * Remembers where records lie in two levels: a static map leads from a path to that file's index,
 * and the index leads from a tag to its positions. The two levels report a miss differently: an
 * index answers with an info flagged invalid, the cache with null. Infos are handed out as copies,
 * so changing one does not change the index, while the indexes themselves are shared objects, and
 * an entry added through one reference is seen by every holder.
 */
#include "savekit/cache/SaveKitTagCache.h"

#include "savekit/SaveKitText.h"

namespace savekit
{
using System::String;

SaveKitFileTagIndex::SaveKitFileTagIndex() { entries = Entries::New(); }

void SaveKitFileTagIndex::Set(SaveKitRecordInfo info) { entries->Set(info.tag, info); }

void SaveKitFileTagIndex::Add(Ref<String> tag, int64_t recordStart, int64_t headerStart, int64_t nextRecord)
{
    Set(SaveKitRecordInfo::Make(tag, recordStart, headerStart, nextRecord));
}

SaveKitRecordInfo SaveKitFileTagIndex::Get(Ref<String> tag)
{
    SaveKitRecordInfo info;
    if (entries->TryGetValue(tag, info))
        return info;
    // The flag has to be checked before the positions are used, since they are all 0 here.
    return SaveKitRecordInfo::Make(true);
}

SaveKitRecordInfo SaveKitFileTagIndex::Update(Ref<String> tag, int64_t recordStart, int64_t headerStart, int64_t nextRecord)
{
    SaveKitRecordInfo info;
    if (entries->TryGetValue(tag, info))
    {
        // These writes reach only the local copy, so a later Get still gives the positions stored
        // before.
        info.recordStart = recordStart;
        info.headerStart = headerStart;
        info.nextRecord = nextRecord;
        return info;
    }
    info = SaveKitRecordInfo::Make(tag, recordStart, headerStart, nextRecord);
    entries->Set(tag, info);
    return info;
}

bool SaveKitFileTagIndex::Remove(Ref<String> tag) { return entries->Remove(tag); }

void SaveKitFileTagIndex::Rename(Ref<String> oldTag, Ref<String> newTag)
{
    // Reading the old entry first means an absent old tag raises before the index has changed.
    SaveKitRecordInfo info = (*entries)[oldTag];
    // An entry already held under the new tag is replaced.
    entries->Set(newTag, info);
    entries->Remove(oldTag);
}

Ref<String> SaveKitFileTagIndex::ToString()
{
    Ref<String> listing = String::Empty();
    for (auto entry : *entries)
        listing = listing + text::kIndexTagOpen + entry.Key + text::kIndexRecordStart + entry.Value.recordStart +
                  text::kIndexHeaderStart + entry.Value.headerStart + text::kIndexNextRecord + entry.Value.nextRecord +
                  text::kIndexClose;
    return listing;
}

void SaveKitTagCache::ClassConstructor() { indexes = Indexes::New(); }

Ref<SaveKitFileTagIndex> SaveKitTagCache::Create(Ref<String> path)
{
    Ref<SaveKitFileTagIndex> index = cilnat::NewObject<SaveKitFileTagIndex>();
    // Whoever still holds the index replaced here keeps a detached one, and what they add to it no
    // longer shows up through Get.
    indexes->Set(path, index);
    return index;
}

Ref<SaveKitFileTagIndex> SaveKitTagCache::Get(Ref<String> path)
{
    Ref<SaveKitFileTagIndex> index;
    indexes->TryGetValue(path, index);
    return index;
}

Ref<SaveKitFileTagIndex> SaveKitTagCache::GetOrCreate(Ref<String> path)
{
    Ref<SaveKitFileTagIndex> index = Get(path);
    return index.Get() != nullptr ? index : Create(path);
}

void SaveKitTagCache::Remove(Ref<String> path) { indexes->Remove(path); }

Ref<String> SaveKitTagCache::ToText()
{
    Ref<String> listing = String::Empty();
    for (auto entry : *indexes.Get())
        listing = listing + text::kCacheFileOpen + entry.Key + text::kCacheFileMiddle + entry.Value->ToString() +
                  text::kCacheFileClose;
    return listing;
}
} // namespace savekit
