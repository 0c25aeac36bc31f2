#pragma once
// System.IO.FileStream: a file opened by mode, access and sharing, with a write buffer of
// bufferSize bytes. Reads and writes go to the file at the stream's own position, so the
// descriptor's offset never matters. Sharing is an advisory lock on the open file: no
// sharing takes it exclusively, any other choice shared, and a lock held elsewhere (another
// stream of this process included) refuses the open with IOException.
#include "cilnat/System/IO.h"

namespace System::IO
{
enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};

enum class FileAccess : int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};

enum class FileShare : int32_t
{
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    Delete = 4,
    Inheritable = 16,
};

class FileStream : public Stream
{
    CIL_CLASS(FileStream, Stream)
public:
    FileStream() {}
    // Raises the class library's exceptions for a bad argument or a refused open
    // (FileNotFoundException, DirectoryNotFoundException, UnauthorizedAccessException,
    // IOException).
    static cilnat::Ref<FileStream> New(cilnat::Ref<String> path, FileMode mode, FileAccess access, FileShare share,
                                       int32_t bufferSize);
    static cilnat::Ref<FileStream> New(cilnat::Ref<String> path, FileMode mode);

    CIL_OVERRIDE_METHOD(public, bool, get_CanRead, ()) { return _handle >= 0 && _canRead; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanSeek, ()) { return _handle >= 0; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanWrite, ()) { return _handle >= 0 && _canWrite; }
    CIL_OVERRIDE_METHOD(public, int64_t, get_Length, ());
    CIL_OVERRIDE_METHOD(public, int64_t, get_Position, ());
    CIL_OVERRIDE_METHOD(public, void, set_Position, (int64_t value));
    CIL_OVERRIDE_METHOD(public, int32_t, Read, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, int64_t, Seek, (int64_t offset, SeekOrigin origin));
    CIL_OVERRIDE_METHOD(public, void, SetLength, (int64_t value));
    // Hands the buffered bytes to the system.
    CIL_OVERRIDE_METHOD(public, void, Flush, ());
    // With flushToDisk, also waits until the system has the file's data on the disk (fsync).
    CIL_VIRTUAL_METHOD(public, void, Flush, (bool flushToDisk));
    // Writes out the buffer and closes the file. A failed write still closes it, then raises.
    CIL_OVERRIDE_METHOD(public, void, Close, ());
    CIL_METHOD(public, cilnat::Ref<String>, get_Name, ()) { return _path; }
    CIL_PROPERTY(Name, get_Name, );

    // A stream nobody closed gives its file back when it is collected (unwritten bytes are lost).
    void Finalize() override;

private:
    void CheckOpen();
    void FlushWriteBuffer();
    void WriteAt(const uint8_t* bytes, int64_t count, int64_t position);

    CIL_FIELD(private, cilnat::Ref<String>, _path);
    CIL_FIELD(private, int32_t, _handle) = -1;   // the descriptor, -1 once closed
    CIL_FIELD(private, bool, _canRead);
    CIL_FIELD(private, bool, _canWrite);
    CIL_FIELD(private, bool, _appending);
    CIL_FIELD(private, int64_t, _position);
    CIL_FIELD(private, int64_t, _appendStart);     // an appending stream never goes below its start
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _writeBuffer);
    CIL_FIELD(private, int32_t, _writeLength);     // buffered bytes, for the file from _writeStart
    CIL_FIELD(private, int64_t, _writeStart);
};
} // namespace System::IO
