#pragma once
// The file storage's commit. The new content (what writing it over the save in place would
// leave: the written bytes, the stored bytes and then the written ones when appending, or the
// written bytes over the start of the stored ones) goes to a file beside the save, is synced
// to disk, renamed over the save and the folder synced. Whenever the process dies, the save
// is the previous one or the new one, never a cut one. A failure removes the temporaries,
// leaves the save as it was and raises the class library's exception.
#include "cilnat/System/IO.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
// The points of a commit a test may stop the process at.
enum class SaveKitCommitStep
{
    WritingTemporary,   // part of the new content is in the temporary file
    TemporarySynced,    // the whole new content is on disk, the save not yet replaced
    Renamed,            // the save is the new content; the folder is not yet synced
};
using SaveKitCommitHook = void (*)(SaveKitCommitStep step);
// Called at each step; tests only (null, the default, calls nothing).
void SetSaveKitCommitHook(SaveKitCommitHook hook);

// written is the writer's stream: a memory stream (buffer mode 0) or the file stream on the
// temporary path (buffer mode 1).
void CommitSaveFile(SaveKitSettings& settings, Ref<System::IO::Stream> written);
} // namespace savekit
