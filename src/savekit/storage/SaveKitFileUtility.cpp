/*
 * Passes file operations to the class library without keeping state, and turns a mode number into
 * the way a stream is opened.
 */
#include "savekit/storage/SaveKitFileUtility.h"

#include "cilnat/System/IO/File.h"

namespace savekit
{
using namespace System::IO;

bool SaveKitFileUtility::FileExists(Ref<System::String> path) { return File::Exists(path); }
void SaveKitFileUtility::DeleteFile(Ref<System::String> path) { File::Delete(path); }
void SaveKitFileUtility::CreateFolder(Ref<System::String> path) { Directory::CreateDirectory(path); }
// No overwrite flag is given, so a destination that already exists makes the move fail.
void SaveKitFileUtility::MoveFile(Ref<System::String> source, Ref<System::String> destination) { File::Move(source, destination); }
Ref<cilnat::Array<uint8_t>> SaveKitFileUtility::ReadAllBytes(Ref<System::String> path) { return File::ReadAllBytes(path); }

Ref<FileStream> SaveKitFileUtility::OpenFileStream(Ref<System::String> path, int32_t mode, int32_t bufferSize)
{
    if (mode == kCreate)
        return FileStream::New(path, FileMode::Create, FileAccess::ReadWrite, FileShare::None, bufferSize);
    // Write access only, as the class library refuses append together with reading.
    if (mode == kAppend)
        return FileStream::New(path, FileMode::Append, FileAccess::Write, FileShare::None, bufferSize);
    // Every other number ends here: mode 2 or -1 raises when the file is missing.
    return FileStream::New(path, FileMode::Open, FileAccess::ReadWrite, FileShare::None, bufferSize);
}
} // namespace savekit
