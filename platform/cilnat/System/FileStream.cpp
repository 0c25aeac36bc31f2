// The file stream over the system's descriptor calls.
#include "cilnat/System/IO/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/File.h"

namespace System::IO
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
// Access picks the base flag and mode adds creation or truncation to it. Append opens like
// OpenOrCreate, without O_APPEND: New finds the end itself and the stream writes at explicit
// positions.
int OpenFlags(FileMode mode, FileAccess access)
{
    int flags = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    switch (mode)
    {
    case FileMode::CreateNew:
        return flags | O_CREAT | O_EXCL;
    case FileMode::Create:
        return flags | O_CREAT | O_TRUNC;
    case FileMode::Open:
        return flags;
    case FileMode::OpenOrCreate:
    case FileMode::Append:
        return flags | O_CREAT;
    case FileMode::Truncate:
        return flags | O_TRUNC;
    }
    return flags;
}

// Checks each argument alone first, then the combinations, so the later tests can rely on values
// within range.
void CheckOpenArguments(FileMode mode, FileAccess access, FileShare share, int32_t bufferSize)
{
    if (int32_t(mode) < int32_t(FileMode::CreateNew) || int32_t(mode) > int32_t(FileMode::Append))
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Enum value was out of legal range.", "mode");
    if (int32_t(access) < int32_t(FileAccess::Read) || int32_t(access) > int32_t(FileAccess::ReadWrite))
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Enum value was out of legal range.", "access");
    // Refuses bits outside the mask: a share of 3 passes, while 8 raises.
    if ((int32_t(share) & ~0x17) != 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Enum value was out of legal range.", "share");
    if (bufferSize <= 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Positive number required.", "bufferSize");
    const bool writes = (int32_t(access) & int32_t(FileAccess::Write)) != 0;
    if (!writes && (mode == FileMode::Truncate || mode == FileMode::CreateNew || mode == FileMode::Create ||
                    mode == FileMode::Append))
        cilnat::RaiseFormat<ArgumentException>("Combining FileMode: %s with FileAccess: Read is invalid.",
                                               mode == FileMode::Truncate    ? "Truncate"
                                               : mode == FileMode::CreateNew ? "CreateNew"
                                               : mode == FileMode::Create    ? "Create"
                                                                             : "Append");
    // Read access was refused just above for Append, so this catches ReadWrite.
    if (mode == FileMode::Append && access != FileAccess::Write)
        cilnat::RaiseNew<ArgumentException>("Append access can be requested only in write-only mode.");
}

[[noreturn]] void RaiseClosed() { cilnat::RaiseNew<ObjectDisposedException>("Cannot access a closed file."); }
} // namespace

// Append gets write-only access because CheckOpenArguments refuses it with any other; the
// remaining modes get both directions.
Ref<FileStream> FileStream::New(Ref<String> path, FileMode mode)
{
    return New(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite, FileShare::Read, 4096);
}

Ref<FileStream> FileStream::New(Ref<String> path, FileMode mode, FileAccess access, FileShare share, int32_t bufferSize)
{
    const std::string native = cilnat::NativePath(path, "path");
    // Has to run before open, which may already create or empty the file. Refused arguments then
    // leave the disk untouched.
    CheckOpenArguments(mode, access, share, bufferSize);

    // O_CLOEXEC keeps the descriptor from passing to programs the process executes. The process's
    // umask reduces the 0666 permissions of a new file.
    const int fd = ::open(native.c_str(), OpenFlags(mode, access) | O_CLOEXEC, 0666);
    if (fd < 0)
        cilnat::RaiseFileError(errno, native);
    struct stat info;
    // A directory can be opened read-only without an error from open, so it is recognised here. No
    // stream owns the descriptor yet, which is why the failure paths close it themselves before
    // raising.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ::close(fd);
        cilnat::RaiseFileError(EISDIR, native);
    }
    // Sharing neither reading nor writing takes an exclusive lock; sharing either one takes a
    // shared lock. LOCK_NB makes a conflict fail at once instead of waiting. The locks are
    // advisory and bind only programs that also use flock.
    const int lockKind = (int32_t(share) & int32_t(FileShare::ReadWrite)) == 0 ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lockKind | LOCK_NB) != 0)
    {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            cilnat::RaiseFormat<IOException>("The process cannot access the file '%s' because it is being used by another process.",
                                             native.c_str());
        cilnat::RaiseFileError(error, native);
    }

    Ref<FileStream> stream = cilnat::NewObject<FileStream>();
    stream->_path = path;
    stream->_handle = fd;
    stream->_canRead = (int32_t(access) & int32_t(FileAccess::Read)) != 0;
    stream->_canWrite = (int32_t(access) & int32_t(FileAccess::Write)) != 0;
    // Appending starts at the current end, which also becomes the lower limit for Seek and
    // SetLength. For a 100-byte file both fields are 100, so seeking to 99 raises and 100 is
    // allowed.
    if (mode == FileMode::Append)
    {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        stream->_appending = true;
        stream->_position = end > 0 ? int64_t(end) : 0;
        stream->_appendStart = stream->_position;
    }
    stream->_writeBuffer = Bytes::New(bufferSize);
    return stream;
}

void FileStream::CheckOpen()
{
    if (_handle < 0)
        RaiseClosed();
}

// Repeats until everything is written, since pwrite may accept only part: if 4 of 10 bytes go out
// at position 50, the next round writes 6 at 54. An interrupted call is retried. The descriptor's
// own offset plays no part; callers pass the position.
void FileStream::WriteAt(const uint8_t* bytes, int64_t count, int64_t position)
{
    while (count > 0)
    {
        const ssize_t written = ::pwrite(_handle, bytes, size_t(count), off_t(position));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            cilnat::RaiseFileError(errno, _path->ToUtf8());
        }
        bytes += written;
        count -= written;
        position += written;
    }
}

void FileStream::FlushWriteBuffer()
{
    if (_writeLength == 0)
        return;
    // The buffer counts as written even when the write fails: a second attempt would only
    // repeat the error (and Close must not raise it twice).
    const int32_t length = _writeLength;
    _writeLength = 0;
    WriteAt(_writeBuffer->Data(), length, _writeStart);
}

// Pending bytes are written first; otherwise the size reported by the system would leave them out.
int64_t FileStream::get_Length()
{
    CheckOpen();
    FlushWriteBuffer();
    struct stat info;
    if (::fstat(_handle, &info) != 0)
        cilnat::RaiseFileError(errno, _path->ToUtf8());
    return int64_t(info.st_size);
}

int64_t FileStream::get_Position()
{
    CheckOpen();
    return _position;
}

void FileStream::set_Position(int64_t value)
{
    if (value < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "value");
    Seek(value, SeekOrigin::Begin);
}

// Moves only _position. Buffered bytes keep their own place in _writeStart, so no flush is needed
// here; the next Write notices the jump and flushes then.
int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    const int64_t target = SeekTarget(offset, origin);
    if (_appending && target < _appendStart)
        cilnat::RaiseNew<IOException>(
            "Unable seek backward to overwrite data that previously existed in a file opened in Append mode.");
    _position = target;
    return target;
}

void FileStream::SetLength(int64_t value)
{
    CheckOpen();
    if (value < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "value");
    if (!_canWrite)
        cilnat::RaiseNew<NotSupportedException>("Stream does not support writing.");
    if (_appending && value < _appendStart)
        cilnat::RaiseNew<IOException>(
            "Unable to truncate data that previously existed in a file opened in Append mode.");
    // Flushing must come before the cut. Bytes still pending beyond the new end would otherwise be
    // written later and lengthen the file again.
    FlushWriteBuffer();
    if (::ftruncate(_handle, off_t(value)) != 0)
        cilnat::RaiseFileError(errno, _path->ToUtf8());
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    if (_position > value)
        _position = value;
}

// Writes pending bytes first so that a read sees them. It makes one successful read and may return
// fewer bytes than asked for, or 0 at the end of the file, so callers needing an exact count must
// loop.
int32_t FileStream::Read(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    CheckOpen();
    if (!_canRead)
        cilnat::RaiseNew<NotSupportedException>("Stream does not support reading.");
    FlushWriteBuffer();
    for (;;)
    {
        const ssize_t n = ::pread(_handle, buffer->Data() + offset, size_t(count), off_t(_position));
        if (n >= 0)
        {
            _position += n;
            return int32_t(n);
        }
        if (errno != EINTR)
            cilnat::RaiseFileError(errno, _path->ToUtf8());
    }
}

// Collects small writes that follow one another and sends the rest straight to the file. With a
// capacity of 4096 and 4000 bytes pending from position 0, writing 200 more flushes the 4000 and
// starts a new buffer at 4000.
void FileStream::Write(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    CheckOpen();
    if (!_canWrite)
        cilnat::RaiseNew<NotSupportedException>("Stream does not support writing.");
    if (count == 0)
        return;
    const int32_t capacity = _writeBuffer->Length();
    // The buffer holds one unbroken range. Pending bytes 0 to 99 continue only at position 100;
    // after a seek to 10 they must go out first.
    const bool continues = _writeLength > 0 && _writeStart + _writeLength == _position;
    if (!continues || _writeLength + count > capacity)
        FlushWriteBuffer();
    if (count >= capacity)
        WriteAt(buffer->Data() + offset, count, _position);   // large writes skip the buffer
    else
    {
        if (_writeLength == 0)
            _writeStart = _position;
        std::memcpy(_writeBuffer->Data() + _writeLength, buffer->Data() + offset, size_t(count));
        _writeLength += count;
    }
    // Reached only when nothing raised, so a failed write leaves the position unchanged.
    _position += count;
}

void FileStream::Flush()
{
    CheckOpen();
    FlushWriteBuffer();
}

// The plain flush hands the bytes to the system; fsync additionally asks for them to reach the
// storage device.
void FileStream::Flush(bool flushToDisk)
{
    Flush();
    if (flushToDisk && ::fsync(_handle) != 0)
        cilnat::RaiseFileError(errno, _path->ToUtf8());
}

// Closing again does nothing, because the handle is already negative.
void FileStream::Close()
{
    if (_handle < 0)
        return;
    // The destructor closes the descriptor after the flush, also when an error unwinds out of it,
    // so a failed last write does not keep the file open or locked.
    struct Closer
    {
        FileStream* stream;
        ~Closer()
        {
            ::close(stream->_handle);   // also drops the lock
            stream->_handle = -1;
        }
    } closer{this};
    FlushWriteBuffer();
}

// Releases only the descriptor and does not write pending bytes. Code that needs them in the file
// must call Flush or Close before letting the stream go.
void FileStream::Finalize()
{
    if (_handle >= 0)
    {
        ::close(_handle);
        _handle = -1;
    }
}
} // namespace System::IO
