/*
 * Gives a reader or writer its stream over a save file, in memory or directly on disk as the
 * buffer mode says. Writing leaves the save itself alone: new content gathers in memory or in a
 * temporary file until Commit hands the stream to CommitSaveFile.
 */
#include "savekit/storage/SaveKitFileStorage.h"

#include "cilnat/System/IO/File.h"
#include "cilnat/System/IO/FileStream.h"
#include "savekit/SaveKitText.h"
#include "savekit/storage/SaveKitFileCommit.h"

namespace savekit
{
using namespace System::IO;
using System::String;

SaveKitFileStorage::SaveKitFileStorage(Ref<SaveKitSettings> settings, bool forWriting)
{
    this->settings = settings;
    const bool streamed = settings->bufferMode == SaveKitSettings::kStreamed;
    const Ref<String> fullPath = settings->identifier.fullPath;
    if (!forWriting)
    {
        stream = streamed ? Ref<Stream>(FileStream::New(fullPath, FileMode::Open, FileAccess::ReadWrite, FileShare::None,
                                                        settings->bufferSize))
                          : Ref<Stream>(MemoryStream::New(File::ReadAllBytes(fullPath)));
        return;
    }
    if (!streamed)
    {
        stream = MemoryStream::New();
        return;
    }
    Ref<String> folder = settings->identifier.GetFolderPath();
    if (!String::IsNullOrEmpty(folder) && !Directory::Exists(folder))
        Directory::CreateDirectory(folder);
    // Create empties a temporary file left by an earlier writer. Read access is needed because the
    // commit may copy this stream into another file, and the path must stay the one CommitSaveFile
    // renames.
    stream = FileStream::New(fullPath + text::kTemporarySuffix, FileMode::Create, FileAccess::ReadWrite, FileShare::None,
                             settings->bufferSize);
}

void SaveKitFileStorage::Commit() { CommitSaveFile(*settings, stream); }

bool SaveKitFileStorage::HasExistingData() { return File::Exists(settings->identifier.fullPath); }
} // namespace savekit
