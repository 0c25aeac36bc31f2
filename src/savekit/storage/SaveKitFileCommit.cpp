#include "savekit/storage/SaveKitFileCommit.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/File.h"
#include "cilnat/System/IO/FileStream.h"
#include "cilnat/System/IO/Path.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"

namespace savekit
{
using namespace System::IO;
using System::String;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
SaveKitCommitHook gCommitHook = nullptr;

void Reached(SaveKitCommitStep step)
{
    if (gCommitHook != nullptr)
        gCommitHook(step);
}

// Copies source from position `from` to its end into out, in bufferSize chunks. The first
// chunk the commit writes is handed to the system at once, so a process that dies during the
// write leaves a cut temporary file (never a cut save).
void CopyChunks(Ref<Stream> source, int64_t from, Ref<FileStream> out, Ref<Bytes> buffer, bool& firstWritten)
{
    source->set_Position(from);
    for (int32_t n; (n = source->Read(buffer, 0, buffer->Length())) > 0;)
    {
        out->Write(buffer, 0, n);
        if (!firstWritten)
        {
            firstWritten = true;
            out->Flush();
            Reached(SaveKitCommitStep::WritingTemporary);
        }
    }
}

// The written bytes of a writer that kept them in memory, in two writes: the first buffer,
// handed to the system at once (see CopyChunks), then all the rest.
void WriteWhole(Ref<Stream> source, Ref<FileStream> out, int32_t bufferSize, bool& firstWritten)
{
    const int64_t length = source->get_Length();
    if (length > INT32_MAX)
        cilnat::RaiseNew<IOException>("Stream was too long.");
    Ref<Bytes> bytes = Bytes::New(int32_t(length));
    source->set_Position(0);
    for (int32_t done = 0, n; done < bytes->Length(); done += n)
        if ((n = source->Read(bytes, done, bytes->Length() - done)) == 0)
            cilnat::RaiseNew<EndOfStreamException>("Unable to read beyond the end of the stream.");
    const int32_t first = bytes->Length() < bufferSize ? bytes->Length() : bufferSize;
    if (first == 0)
        return;
    out->Write(bytes, 0, first);
    if (!firstWritten)
    {
        firstWritten = true;
        out->Flush();
        Reached(SaveKitCommitStep::WritingTemporary);
    }
    out->Write(bytes, first, bytes->Length() - first);
}

Ref<FileStream> OpenStored(Ref<String> fullPath, int32_t bufferSize)
{
    return FileStream::New(fullPath, FileMode::Open, FileAccess::Read, FileShare::None, bufferSize);
}

// The whole new content into the commit file, synced to disk.
void WriteCommitFile(SaveKitSettings& settings, Ref<Stream> written, Ref<String> commitPath)
{
    const Ref<String> fullPath = settings.identifier.fullPath;
    Ref<FileStream> out = FileStream::New(commitPath, FileMode::Create, FileAccess::Write, FileShare::None, settings.bufferSize);
    Ref<Bytes> buffer = Bytes::New(settings.bufferSize);
    bool firstWritten = false;
    // Disposing of a stream closes it.
    cilnat::Using(out, [&] {
        if (settings.appendMode == SaveKitSettings::kAppend && File::Exists(fullPath))
        {
            Ref<FileStream> stored = OpenStored(fullPath, settings.bufferSize);
            cilnat::Using(stored, [&] { CopyChunks(stored, 0, out, buffer, firstWritten); });
        }
        if (settings.bufferMode == SaveKitSettings::kStreamed)
            CopyChunks(written, 0, out, buffer, firstWritten);
        else
            WriteWhole(written, out, settings.bufferSize, firstWritten);
        if (settings.appendMode != SaveKitSettings::kReplace && settings.appendMode != SaveKitSettings::kAppend)
        {
            // The written bytes over the start of the stored ones: the stored bytes past them follow.
            Ref<FileStream> stored = OpenStored(fullPath, settings.bufferSize);
            cilnat::Using(stored, [&] {
                if (stored->get_Length() > written->get_Length())
                    CopyChunks(stored, written->get_Length(), out, buffer, firstWritten);
            });
        }
        out->Flush(true);
    });
    Reached(SaveKitCommitStep::TemporarySynced);
}

// The rename reaches the disk only with its folder.
void SyncFolder(Ref<String> fullPath)
{
    Ref<String> folder = Path::GetDirectoryName(fullPath);
    const std::string path = String::IsNullOrEmpty(folder) ? std::string(".") : folder->ToUtf8();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        cilnat::RaiseFileError(errno, path);
    if (::fsync(fd) != 0)
    {
        const int error = errno;
        ::close(fd);
        cilnat::RaiseFileError(error, path);
    }
    ::close(fd);
}

// Removes a temporary file after a failure; a second failure must not hide the first.
void RemoveQuietly(Ref<String> path)
{
    // A path the system cannot take names no file this commit made.
    if (path->View().find(u'\0') != std::u16string_view::npos)
        return;
    const std::string native = path->ToUtf8();
    ::unlink(native.c_str());
}
// Removes what a killed commit or writer left at the path, unless a live stream holds it.
void RemoveStale(Ref<String> path)
{
    if (!File::Exists(path))
        return;
    Ref<FileStream> probe;
    try
    {
        probe = FileStream::New(path, FileMode::Open, FileAccess::Read, FileShare::None, 1);
    }
    catch (const cilnat::CilnatExceptionWrapper&)
    {
        return;   // in use, or gone meanwhile
    }
    RemoveQuietly(path);
    probe->Close();
}
} // namespace

void SetSaveKitCommitHook(SaveKitCommitHook hook) { gCommitHook = hook; }

void CommitSaveFile(SaveKitSettings& settings, Ref<Stream> written)
{
    const Ref<String> fullPath = settings.identifier.fullPath;
    const Ref<String> temporaryPath = fullPath + text::kTemporarySuffix;
    const Ref<String> commitPath = fullPath + text::kCommitSuffix;
    const bool streamed = settings.bufferMode == SaveKitSettings::kStreamed;
    try
    {
        Ref<String> folder = settings.identifier.GetFolderPath();
        if (!String::IsNullOrEmpty(folder) && !Directory::Exists(folder))
            Directory::CreateDirectory(folder);
        if (streamed && settings.appendMode == SaveKitSettings::kReplace)
        {
            // The writer's own temporary file already is the whole new content.
            Ref<FileStream> file = cilnat::Cast<FileStream>(written);
            file->Flush();
            Reached(SaveKitCommitStep::WritingTemporary);
            file->Flush(true);
            Reached(SaveKitCommitStep::TemporarySynced);
            File::Move(temporaryPath, fullPath, true);
            RemoveStale(commitPath);
        }
        else
        {
            WriteCommitFile(settings, written, commitPath);
            File::Move(commitPath, fullPath, true);
            if (streamed)
                File::Delete(temporaryPath);
            else
                RemoveStale(temporaryPath);
        }
        Reached(SaveKitCommitStep::Renamed);
        SyncFolder(fullPath);
    }
    catch (...)
    {
        RemoveQuietly(commitPath);
        if (streamed)
            RemoveQuietly(temporaryPath);
        throw;
    }
}
} // namespace savekit
