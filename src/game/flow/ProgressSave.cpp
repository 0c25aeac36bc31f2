/*
 * Saves, loads, sets aside and deletes the player's progress, turning storage exceptions into a
 * logged error and a failure result. Writing first tries to read what is stored, so a damaged save
 * is moved aside before a new one takes its name. Reading fills a local copy, checks it, and only
 * then hands it to the caller. The functions share no state beyond the file itself, and they start
 * by asking whether the save kit is running.
 */
#include "game/flow/ProgressSave.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/Using.h"
#include "game/util/GameText.h"
#include "game/util/RaisedMessage.h"
#include "savekit/api/SaveKit.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitFileUtility.h"

namespace Game
{
using cilnat::Ref;
using savekit::SaveKitFileUtility;
using savekit::SaveKitReader;
using savekit::SaveKitSettings;
using savekit::SaveKitWriter;
using System::String;

namespace
{
constexpr int32_t kProgressWeaponSets = 5;
// The highest weapon level a save may hold; levels run from 0 to this value inclusive.
constexpr int32_t kProgressNotOwned = 4;

Ref<String> ProgressTag(const char* tag) { return String::New(tag); }

// Built anew for each use, but always for the same file, so reading, writing and setting aside
// agree on the path.
Ref<SaveKitSettings> ProgressSettings() { return cilnat::NewObject<SaveKitSettings>(String::New(Text::kProgressFile)); }

void LogProgressError(const char* prefix, const std::string& detail)
{
    TolvaEngine::Debug::LogError(String::New(std::string(prefix) + detail));
}

// What the flow manager indexes without a check: five weapon levels of 0 to 4, the area flags
// and the completion table.
bool Whole(const ProgressRecords& read)
{
    // The areas and the completion table only have to be present; their sizes are not checked
    // here. Weapon levels need exactly five entries, so {0, 4, 2, 4, 1} passes, while four entries
    // or a level of 5 fail.
    if (read.areas == nullptr || read.completion == nullptr || read.weaponLevels == nullptr || read.weaponLevels->Length() != kProgressWeaponSets)
        return false;
    for (int32_t i = 0; i < read.weaponLevels->Length(); ++i)
        if ((*read.weaponLevels)[i] < 0 || (*read.weaponLevels)[i] > kProgressNotOwned)
            return false;
    return true;
}

// The first of "<path>.corrupt", "<path>.corrupt1", ... that names no file.
Ref<String> FreeCorruptPath(Ref<String> path)
{
    const std::string base = path->ToUtf8() + Text::kCorruptSuffix;
    Ref<String> candidate = String::New(base);
    // The number is used only once the bare name is taken: with ".corrupt" and ".corrupt1"
    // present, the loop ends on ".corrupt2".
    for (int32_t n = 1; SaveKitFileUtility::FileExists(candidate); ++n)
        candidate = String::New(base + std::to_string(n));
    return candidate;
}
} // namespace

Ref<String> KeepProgressAside()
{
    // Null also comes back when storage did not start, so a caller that must tell "no file" from
    // "not moved" has to check for the file first, as WriteProgress does.
    if (!ProgressStorageStarts())
        return nullptr;
    try
    {
        Ref<String> path = ProgressSettings()->identifier.fullPath;
        if (!SaveKitFileUtility::FileExists(path))
            return nullptr;
        Ref<String> kept = FreeCorruptPath(path);
        // A move, not a copy: afterwards the normal path is free for a new save.
        SaveKitFileUtility::MoveFile(path, kept);
        TolvaEngine::Debug::LogWarning(String::New(std::string(Text::kProgressKeptAsPrefix) + kept->ToUtf8()));
        return kept;
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogProgressError(Text::kProgressNotKeptAsidePrefix, RaisedMessage(raised));
        return nullptr;
    }
}

bool WriteProgress(const ProgressRecords& records)
{
    if (!ProgressStorageStarts())
        return false;
    try
    {
        Ref<SaveKitSettings> settings = ProgressSettings();
        // A stored save that does not read whole is the player's only copy of that progress:
        // it goes aside before anything replaces it, and without a copy nothing is written.
        ProgressRecords stored;
        // The order of the three tests matters. With no stored file nothing is read or moved; a
        // file that reads well is simply replaced; only an unreadable one is moved, and only a
        // failed move stops the write. The read goes into a throwaway record, so the caller's
        // records are not touched.
        if (SaveKitFileUtility::FileExists(settings->identifier.fullPath) && !ReadProgress(stored) && KeepProgressAside() == nullptr)
        {
            LogProgressError(Text::kProgressUnwrittenPrefix, Text::kStoredProgressNotKeptText);
            return false;
        }
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
        // Using disposes the writer even when a write throws. The commit is the last step, so an
        // exception in any record skips it and lands in the catch below.
        cilnat::Using(writer, [&] {
            writer->Write(records.areas, ProgressTag(Text::kAreasTag));
            writer->Write(records.weaponLevels, ProgressTag(Text::kWeaponLevelsTag));
            writer->Write(records.completion, ProgressTag(Text::kCompletionTag));
            writer->Write(records.coins, ProgressTag(Text::kCoinsTag));
            writer->Write(records.progressLevel, ProgressTag(Text::kProgressLevelTag));
            writer->Write(records.counts, ProgressTag(Text::kCountsTag));
            writer->Write(records.storedValue, ProgressTag(Text::kStoredValueTag));
            writer->Write(records.groupIndex, ProgressTag(Text::kGroupIndexTag));
            writer->Write(records.specialBought, ProgressTag(Text::kSpecialBoughtTag));
            writer->Commit(false);
        });
        return true;
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogProgressError(Text::kProgressUnwrittenPrefix, RaisedMessage(raised));
        return false;
    }
}

bool ReadProgressFrom(Ref<SaveKitReader> reader, ProgressRecords& records)
{
    // Starts as a copy of the caller's records because the counts are not read: the final
    // assignment then leaves the caller's counts as they were.
    ProgressRecords read = records;
    try
    {
        // Each record ends at its terminator: a body that reads short or long is damaged even
        // when what it gave looks like a value.
        cilnat::Using(reader, [&] {
            // The value is read while the argument is evaluated, so the end check runs right after
            // that read and before the next record is looked up.
            auto whole = [&](auto value) {
                reader->CheckRecordEnd();
                return value;
            };
            // Records are looked up by tag, so this order need not match the order they were
            // written in.
            read.coins = whole(reader->Read<int32_t>(ProgressTag(Text::kCoinsTag)));
            read.progressLevel = whole(reader->Read<int32_t>(ProgressTag(Text::kProgressLevelTag)));
            read.groupIndex = whole(reader->Read<int32_t>(ProgressTag(Text::kGroupIndexTag)));
            read.storedValue = whole(reader->Read<int32_t>(ProgressTag(Text::kStoredValueTag)));
            read.specialBought = whole(reader->Read<bool>(ProgressTag(Text::kSpecialBoughtTag)));
            read.areas = whole(reader->ReadArray<bool>(ProgressTag(Text::kAreasTag)));
            read.completion = whole(reader->ReadDictionary<Ref<String>, bool>(ProgressTag(Text::kCompletionTag)));
            read.weaponLevels = whole(reader->ReadArray<int32_t>(ProgressTag(Text::kWeaponLevelsTag)));
        });
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogProgressError(Text::kProgressUnreadablePrefix, RaisedMessage(raised));
        return false;
    }
    // Catches what throws nothing: records that read cleanly but hold a null, a wrong number of
    // weapon levels or a level out of range.
    if (!Whole(read))
    {
        LogProgressError(Text::kProgressUnreadablePrefix, Text::kProgressIncompleteText);
        return false;
    }
    // The only place the caller's records change, reached once all reads and checks have passed.
    records = read;
    return true;
}

bool ReadProgress(ProgressRecords& records)
{
    if (!ProgressStorageStarts())
        return false;
    Ref<SaveKitReader> reader;
    try
    {
        // Creation has its own catch because there is no reader yet for ReadProgressFrom to
        // dispose; from there on that function handles its own exceptions.
        reader = SaveKitReader::Create(ProgressSettings());
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogProgressError(Text::kProgressUnreadablePrefix, RaisedMessage(raised));
        return false;
    }
    return ReadProgressFrom(reader, records);
}

bool ProgressExists()
{
    // False can mean no save, storage that did not start, or a check that threw; only the last is
    // logged.
    if (!ProgressStorageStarts())
        return false;
    try
    {
        return savekit::SaveKit::Exists(String::New(Text::kProgressFile));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogProgressError(Text::kProgressUnreadablePrefix, RaisedMessage(raised));
        return false;
    }
}

void DeleteProgress()
{
    if (!ProgressStorageStarts())
        return;
    try
    {
        savekit::SaveKit::Delete(String::New(Text::kProgressFile));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        // A failed delete is only logged; the caller gets no result to act on.
        LogProgressError(Text::kProgressUndeletedPrefix, RaisedMessage(raised));
    }
}

bool ProgressStorageStarts() { return savekit::SaveKitTypeRegistry::Started(); }
} // namespace Game
