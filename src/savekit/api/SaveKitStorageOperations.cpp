// SaveKit's storage operations by settings: existence, deletion, renaming and listing, by
// save location and by whether the identifier names a tag.
#include "api/assets/Resources.h"
#include "api/assets/TextAsset.h"
#include "api/logging/Debug.h"
#include "api/prefs/PlayerPrefs.h"
#include "cilnat/System/IO/File.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/storage/SaveKitDirectoryUtility.h"
#include "savekit/storage/SaveKitFileUtility.h"
#include "savekit/storage/SaveKitResourcesStorage.h"

namespace savekit
{
using System::String;
using TolvaEngine::Debug;
using TolvaEngine::PlayerPrefs;

namespace
{
void OpsLogError(const char* message) { Debug::LogError(String::New(message)); }

// An empty identifier parses to the persistent data folder itself: no operation may take it
// for a save to test, delete or move.
bool NamesNoSave(const SaveKitSettings& settings)
{
    if (!String::IsNullOrEmpty(settings.identifier.rawIdentifier))
        return false;
    OpsLogError(text::kEmptyIdentifierMessage);
    // Already logged, so callers simply return.
    return true;
}

// Gives null when the loaded asset is not a TextAsset as well as when there is none, so callers
// need a single null test for both.
Ref<TolvaEngine::TextAsset> LoadResource(const SaveKitSettings& settings)
{
    SaveKitResourcesStorage::CheckExtension(settings.identifier);
    Ref<TolvaEngine::Object> asset =
        TolvaEngine::Resources::Load(settings.identifier.GetResourcePath(), System::TypeOps::Of<TolvaEngine::TextAsset>());
    return cilnat::As<TolvaEngine::TextAsset>(asset);
}

// Opens a reader on the stored data. Exists calls it only after the file or preference key is
// known to be there, through the short-circuit of its && tests.
bool TagExistsInStored(Ref<SaveKitSettings> settings)
{
    return SaveKit::Reading(settings, [&](Ref<SaveKitReader> reader) { return reader->TagExists(settings->GetTag()); });
}

// Each entry cut to the text after its last '/' or '\'.
Ref<SaveKit::Strings> NamesOnly(Ref<SaveKit::Strings> paths)
{
    // The entries are replaced in the array that was passed in, and that same array is returned.
    for (Ref<String>& path : *paths)
    {
        const std::u16string_view view = path->View();
        // For "saves/a.dat" the last separator is at 5, so Substring(6) leaves "a.dat". A name
        // without a separator stays as it is, and a path that ends in one becomes the empty
        // string.
        const size_t cut = view.find_last_of(u"/\\");
        if (cut != std::u16string_view::npos)
            path = path->Substring(int32_t(cut + 1));
    }
    return paths;
}

// The two checks are independent, so one call can log both messages. Neither stops the listing
// that follows.
void CheckListing(const SaveKitSettings& settings)
{
    if (settings.saveLocation == SaveKitSettings::kPreferences || settings.saveLocation == SaveKitSettings::kResources)
        OpsLogError(text::kListingLocationMessage);
    if (!settings.identifier.IsFolder())
        OpsLogError(text::kListingFolderMessage);
}
} // namespace

bool SaveKit::Exists(Ref<String> identifier) { return Exists(SettingsFor(identifier)); }
bool SaveKit::Exists(Ref<String> identifier, Ref<SaveKitSettings> settings) { return Exists(SettingsFor(identifier, settings)); }

bool SaveKit::Exists(Ref<SaveKitSettings> settings)
{
    if (NamesNoSave(*settings))
        return false;
    const SaveKitIdentifier& id = settings->identifier;
    switch (settings->saveLocation)
    {
    case SaveKitSettings::kResources:
    {
        // Loaded once for both questions: without a tag the asset's presence is the answer, with
        // one its bytes are searched in memory.
        Ref<TolvaEngine::TextAsset> asset = LoadResource(*settings);
        if (!id.HasTag())
            return asset.Get() != nullptr;
        return asset.Get() != nullptr && TagExistsInBytes(settings->GetTag(), asset->get_bytes());
    }
    case SaveKitSettings::kPreferences:
        if (!id.HasTag())
            return PlayerPrefs::HasKey(id.relativePath);
        return PlayerPrefs::HasKey(id.relativePath) && TagExistsInStored(settings);
    // Takes files and every other location without a case of its own. The order matters: a URL is
    // answered false without being contacted, and a tag is looked for before the folder and plain
    // file tests, which would ignore it.
    default:
        if (id.IsURL())
            return false;
        if (id.HasTag())
            return SaveKitFileUtility::FileExists(id.fullPath) && TagExistsInStored(settings);
        if (id.IsFolder())
            return SaveKitDirectoryUtility::Exists(id.GetFolderPath());
        return SaveKitFileUtility::FileExists(id.fullPath);
    }
}

void SaveKit::Delete(Ref<String> identifier) { Delete(SettingsFor(identifier)); }
void SaveKit::Delete(Ref<String> identifier, Ref<SaveKitSettings> settings) { Delete(SettingsFor(identifier, settings)); }

void SaveKit::Delete(Ref<SaveKitSettings> settings)
{
    if (NamesNoSave(*settings))
        return;
    // Logged without a return. For an identifier without a tag, neither location branch below
    // matches kResources, so nothing is deleted.
    if (settings->saveLocation == SaveKitSettings::kResources)
        OpsLogError(text::kResourcesNoDeleteMessage);
    const SaveKitIdentifier& id = settings->identifier;
    // A tag means one record inside a save, so this must come before the branches that delete the
    // whole file or key. With records a, b and c stored, deleting b writes no new record, marks b
    // as written, and the merge copies only a and c.
    if (id.HasTag())
    {
        // The merge of the commit keeps every stored record but those of the tag.
        Writing(settings, true, [&](Ref<SaveKitWriter> writer) { writer->MarkTagWritten(settings->GetTag()); });
        return;
    }
    // The tag index goes with the data it describes; otherwise a later save at the same path could
    // be read by the old positions.
    SaveKitTagCache::Remove(id.fullPath);
    if (settings->saveLocation == SaveKitSettings::kFile)
        DeleteFileOrFolder(settings);
    else if (settings->saveLocation == SaveKitSettings::kPreferences)
    {
        if (id.IsFolder())
            OpsLogError(text::kPreferencesNoFoldersMessage);
        else if (id.IsFile())
            PlayerPrefs::DeleteKey(id.relativePath);
    }
}

// A file or folder that does not exist is passed over in silence, so deleting twice is harmless.
// The true asks for the folder's contents to go too.
void SaveKit::DeleteFileOrFolder(Ref<SaveKitSettings> settings)
{
    const SaveKitIdentifier& id = settings->identifier;
    if (id.IsFile() && SaveKitFileUtility::FileExists(id.fullPath))
        SaveKitFileUtility::DeleteFile(id.fullPath);
    else if (id.IsFolder() && SaveKitDirectoryUtility::Exists(id.fullPath))
        SaveKitDirectoryUtility::Delete(id.fullPath, true);
}

void SaveKit::DeleteDefaultFolder()
{
    // DeleteAll clears every PlayerPrefs key of the application, including those that were not
    // written through this kit. The other branch goes through Delete, so the index entry for the
    // folder's path is dropped as well.
    if (SaveKitDefaults::GetDefaultSaveLocation() == SaveKitSettings::kPreferences)
        PlayerPrefs::DeleteAll();
    else
        Delete(SaveKitIdentifier::GetDefaultFolder() + text::kDefaultFolderSuffix);
}

void SaveKit::Rename(Ref<String> from, Ref<String> to) { Rename(SettingsFor(from), SettingsFor(to)); }
void SaveKit::Rename(Ref<String> from, Ref<String> to, Ref<SaveKitSettings> settings)
{
    // Two separate clones of the one template, so both ends share its location and differ in their
    // identifier.
    Rename(SettingsFor(from, settings), SettingsFor(to, settings));
}

void SaveKit::Rename(Ref<SaveKitSettings> from, Ref<SaveKitSettings> to)
{
    // Either end being empty stops the call before anything is opened or moved. When from is
    // empty, to is not tested, so one message is logged.
    if (NamesNoSave(*from) || NamesNoSave(*to))
        return;
    if (from->saveLocation == SaveKitSettings::kResources)
        OpsLogError(text::kResourcesNoRenameMessage);
    const SaveKitIdentifier& id = from->identifier;
    // The tag of from decides the kind of rename. A tag rename stays within the stored data of
    // from; to supplies only the new tag, and its path is not used.
    if (id.HasTag())
    {
        // Without the tag nothing is committed: the empty stream would replace every record.
        Writing(from, false, [&](Ref<SaveKitWriter> writer) { return writer->RenameTag(from->GetTag(), to->GetTag()); });
        return;
    }
    // Neither index describes what the two paths hold after the move.
    SaveKitTagCache::Remove(id.fullPath);
    // An index kept for the target would describe data the move replaces.
    SaveKitTagCache::Remove(to->identifier.fullPath);
    if (from->saveLocation == SaveKitSettings::kFile)
        MoveFileOrFolder(from, to);
    else if (from->saveLocation == SaveKitSettings::kPreferences)
    {
        if (id.IsFolder())
            OpsLogError(text::kPreferencesNoFoldersMessage);
        else if (id.IsFile())
        {
            // Read, then delete, then set. If both paths are the same key, the value is put back
            // by the last step; deleting last would lose it. A value already under the target key
            // is overwritten.
            Ref<String> stored = PlayerPrefs::GetString(id.relativePath);
            PlayerPrefs::DeleteKey(id.relativePath);
            PlayerPrefs::SetString(to->identifier.relativePath, stored);
        }
    }
}

void SaveKit::MoveFileOrFolder(Ref<SaveKitSettings> from, Ref<SaveKitSettings> to)
{
    const SaveKitIdentifier& id = from->identifier;
    if (id.IsFolder())
    {
        // A source folder that does not exist leaves the target untouched.
        if (SaveKitDirectoryUtility::Exists(id.GetFolderPath()))
            SaveKitDirectoryUtility::Move(id.GetFolderPath(), to->identifier.GetFolderPath());
    }
    else if (id.IsFile() && SaveKitFileUtility::FileExists(id.fullPath))
    {
        // The target's folder is made first so that the file has somewhere to land. An empty
        // folder path means there is none to create.
        Ref<String> folder = to->identifier.GetFolderPath();
        if (!String::IsNullOrEmpty(folder) && !SaveKitDirectoryUtility::Exists(folder))
            SaveKitFileUtility::CreateFolder(folder);
        SaveKitFileUtility::MoveFile(id.fullPath, to->identifier.fullPath);
    }
}

Ref<SaveKit::Strings> SaveKit::GetFiles(Ref<String> identifier) { return GetFiles(SettingsFor(identifier)); }
Ref<SaveKit::Strings> SaveKit::GetFiles(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return GetFiles(SettingsFor(identifier, settings));
}
Ref<SaveKit::Strings> SaveKit::GetFiles(Ref<String> identifier, Ref<String> searchPattern)
{
    return GetFiles(SettingsFor(identifier), searchPattern);
}
Ref<SaveKit::Strings> SaveKit::GetFiles(Ref<SaveKitSettings> settings) { return GetFiles(settings, String::New(text::kMatchAllPattern)); }

Ref<SaveKit::Strings> SaveKit::GetFiles(Ref<SaveKitSettings> settings, Ref<String> searchPattern)
{
    CheckListing(*settings);
    // The directory utility's entries may carry their path; callers get bare names, so they must
    // add the folder again before opening one.
    return NamesOnly(SaveKitDirectoryUtility::GetFiles(settings->identifier.GetFolderPath(), searchPattern));
}

Ref<SaveKit::Strings> SaveKit::GetFolders(Ref<String> identifier) { return GetFolders(SettingsFor(identifier)); }
Ref<SaveKit::Strings> SaveKit::GetFolders(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return GetFolders(SettingsFor(identifier, settings));
}

Ref<SaveKit::Strings> SaveKit::GetFolders(Ref<SaveKitSettings> settings)
{
    CheckListing(*settings);
    return NamesOnly(SaveKitDirectoryUtility::GetDirectories(settings->identifier.GetFolderPath()));
}

Ref<SaveKit::Strings> SaveKit::GetTags(Ref<String> identifier) { return GetTags(SettingsFor(identifier)); }
Ref<SaveKit::Strings> SaveKit::GetTags(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return GetTags(SettingsFor(identifier, settings));
}

Ref<SaveKit::Strings> SaveKit::GetTags(Ref<SaveKitSettings> settings)
{
    // ToArray runs inside the lambda, while the reader is still open, so the array that comes back
    // does not depend on it.
    return Reading(settings, [](Ref<SaveKitReader> reader) { return Ref<Strings>::FromObject(reader->GetTags()->ToArray().Object()); });
}

bool SaveKit::TagExistsInBytes(Ref<String> tag, Ref<Bytes> bytes)
{
    // The memory location goes with a reader made straight on the bytes, so no identifier is
    // needed and no file or preference key is looked up.
    Ref<SaveKitSettings> memory = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(bytes, memory);
    // Using disposes the reader even when TagExists throws, and passes its answer on.
    return cilnat::Using(reader, [&] { return reader->TagExists(tag); });
}
} // namespace savekit
