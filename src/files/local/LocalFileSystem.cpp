/*
 * Carries out file operations with POSIX calls, and adds a variant whose folders and backup
 * attribute come from platform helpers. Open hangs a small heap holder on the entry; reads,
 * writes, seeks and locks go through its descriptor, and Close frees it. Size, SetSize and the
 * attribute calls use the path instead and need no open entry. Recursive deletion and the lock
 * test are built on Enumerate, which lists one directory level or walks the tree. Failures come
 * back as false, zero or an empty path, and the descriptor calls also record most of them in
 * entry.error.
 */
#include "files/local/LocalFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <utime.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathNameUtility.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileSystem.h"

namespace
{
// Empty until SetApplicationPathBuffer fills it; the data and managed folders are derived from it.
// There is no lock, so it has to be set before other threads ask for paths.
char gApplicationPath[kMaxPathLength] = {};

// What an open entry holds: the descriptor, and its file position when this code knows it
// (every read at an offset would otherwise seek first; a sequential reader is already there).
struct OpenDescriptor
{
    int fd;
    int64_t position; // -1: not known (after a write, or a failed seek)
};

OpenDescriptor* Descriptor(FileSystemEntry& entry)
{
    return static_cast<OpenDescriptor*>(entry.file);
}

// Gives -1 both for an entry without a holder and for one whose open failed, so callers need a
// single test.
int DescriptorOf(FileSystemEntry& entry)
{
    OpenDescriptor* holder = Descriptor(entry);
    return holder ? holder->fd : -1;
}

// A signal can interrupt open before it finishes, which is no real failure, so the call is
// repeated. The 0666 matters only with O_CREAT and is narrowed by the process umask.
int OpenRetrying(const char* path, int flags)
{
    int fd;
    do
        fd = open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Resolves links and dot segments. The result is empty when the path does not exist, since
// realpath needs every component to be there.
PathString RealPathOf(const char* path)
{
    char buffer[PATH_MAX];
    if (realpath(path, buffer) == nullptr)
        return PathString();
    return PathString(buffer);
}

// True when `inner` is `outer` or lies below it (both real paths).
bool PathIsOrContains(const PathString& outer, const PathString& inner)
{
    if (outer.empty() || inner.empty())
        return false;
    if (outer == "/")
        return true;
    // The slash test keeps siblings apart: "/a/b" contains "/a/b/c" but not "/a/bc", although both
    // start with the same characters.
    return inner == outer || (inner.size() > outer.size() && strncmp(inner.c_str(), outer.c_str(), outer.size()) == 0 && inner[outer.size()] == '/');
}
}

void SetApplicationPathBuffer(const char* path)
{
    CopyPathChecked(gApplicationPath, path);
}

int32_t FileErrorFromErrno(int err)
{
    switch (err)
    {
        // Read passes 0 at the end of a file, so reaching the end leaves no error in the entry.
        case 0: return kFileErrorNone;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case ENOENT: return kFileErrorNotFound;
        case EXDEV: return kFileErrorAcrossDevices;
        default: return kFileErrorOther;
    }
}

// Allocates a holder even when the open fails, with descriptor -1. A caller that gives up must
// therefore still call Close to free it.
bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t)
{
    int fd;
    switch (mode)
    {
        case kFileWrite: fd = OpenRetrying(entry.path, O_WRONLY | O_CREAT | O_TRUNC); break;
        case kFileReadWrite:
            fd = OpenRetrying(entry.path, O_RDWR);
            // Only a missing file is created; an existing file is never truncated here.
            if (fd < 0 && errno == ENOENT)
                fd = OpenRetrying(entry.path, O_RDWR | O_CREAT);
            break;
        case kFileAppend:
            fd = OpenRetrying(entry.path, O_WRONLY | O_CREAT | O_APPEND);
            if (fd >= 0)
                lseek(fd, 0, SEEK_END);
            break;
        default: fd = OpenRetrying(entry.path, O_RDONLY); break;
    }
    // errno is saved at once, because the Close and the allocation below may overwrite it.
    const int err = fd < 0 ? errno : 0;
    if (entry.file)
    {
        // A second open of the same entry would lose the first descriptor.
        Close(entry);
    }
    OpenDescriptor* holder = static_cast<OpenDescriptor*>(TOLVA_MALLOC(kMemFile, sizeof(OpenDescriptor)));
    holder->fd = fd;
    // An appending descriptor starts as unknown, which makes a later ReadAt seek; the other modes
    // start at byte 0.
    holder->position = mode == kFileAppend ? -1 : 0;
    entry.file = holder;
    AttachEntry(entry);
    entry.error = fd < 0 ? FileErrorFromErrno(err) : kFileErrorNone;
    return entry.error == kFileErrorNone;
}

bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    const OpenDescriptor* holder = Descriptor(entry);
    // After reading 4096 bytes at 0 the position is 4096, so a ReadAt at 4096 goes straight to
    // Read without an lseek. Any code that moves the descriptor must keep position right or set it
    // to -1.
    const bool there = holder != nullptr && holder->position >= 0 && uint64_t(holder->position) == offset;
    if (!there && !Seek(entry, int64_t(offset), kSeekBegin))
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return Read(entry, count, buffer, bytesRead);
}

// May deliver fewer bytes than asked and still return true, so callers check bytesRead. False with
// kFileErrorNone means the end of the file (or a count of 0); false with another error means that
// the read failed.
bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    OpenDescriptor* holder = Descriptor(entry);
    const int fd = holder ? holder->fd : -1;
    if (fd < 0)
        return false;
    ssize_t n;
    do
        n = read(fd, buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    if (n > 0)
    {
        if (holder->position >= 0)
            holder->position += n;
        if (bytesRead)
            *bytesRead = uint64_t(n);
        return true;
    }
    entry.error = FileErrorFromErrno(n < 0 ? errno : 0);
    return false;
}

bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    // The seek is unconditional, as Write leaves the position unknown each time.
    if (!Seek(entry, int64_t(offset), kSeekBegin))
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return Write(entry, count, data, bytesWritten);
}

// Makes one write call, retried only when interrupted. A short write returns true, with the real
// count in bytesWritten.
bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    OpenDescriptor* holder = Descriptor(entry);
    const int fd = holder ? holder->fd : -1;
    if (fd < 0)
        return false;
    // An appending descriptor writes at the end, wherever its position was.
    holder->position = -1;
    ssize_t n;
    do
        n = write(fd, data, size_t(count));
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        entry.error = FileErrorFromErrno(errno);
        return false;
    }
    if (bytesWritten)
        *bytesWritten = uint64_t(n);
    return true;
}

// Can be called repeatedly: without a holder, or with one whose open failed, it returns true.
bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    OpenDescriptor* holder = Descriptor(entry);
    if (holder == nullptr)
        return true;
    const int fd = holder->fd;
    // The holder goes first, so the entry is already detached whatever close reports.
    TOLVA_FREE(kMemFile, holder);
    entry.file = nullptr;
    if (fd < 0)
        return true;
    // close is not repeated on EINTR: the descriptor is gone either way on Linux.
    if (close(fd) == 0)
    {
        entry.error = kFileErrorNone;
        return true;
    }
    entry.error = FileErrorFromErrno(errno);
    return false;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    OpenDescriptor* holder = Descriptor(entry);
    const int fd = holder ? holder->fd : -1;
    if (fd < 0)
        return false;
    int whence = SEEK_SET;
    if (origin == kSeekCurrent)
        whence = SEEK_CUR;
    else if (origin == kSeekEnd)
        whence = SEEK_END;
    // An offset above INT64_MAX arrives here as a negative number, which lseek refuses from the
    // start of the file. A failed seek marks the position unknown, so the next ReadAt seeks again.
    const off_t p = lseek(fd, off_t(offset), whence);
    holder->position = p >= 0 ? int64_t(p) : -1;
    return p >= 0;
}

uint64_t LocalFileSystemPosix::Position(FileSystemEntry& entry)
{
    const int fd = DescriptorOf(entry);
    if (fd < 0)
        return 0;
    // Asks the system rather than the holder, whose position may be -1 after a write. A failed
    // query gives all ones, while an entry that is not open gives 0.
    const off_t p = lseek(fd, 0, SEEK_CUR);
    return p < 0 ? ~uint64_t(0) : uint64_t(p);
}

bool LocalFileSystemPosix::SetSize(FileSystemEntry& entry, uint64_t size)
{
    int r;
    // Truncating by path does not move an open descriptor, so the holder's known position stays
    // true.
    do
        r = truncate(entry.path, off_t(size));
    while (r < 0 && errno == EINTR);
    return r == 0;
}

uint64_t LocalFileSystemPosix::Size(FileSystemEntry& entry)
{
    struct stat st;
    // A missing file and an empty one both give 0.
    if (stat(entry.path, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

PathString LocalFileSystemPosix::HomeDirectory()
{
    // Protects the cached string and keeps callers here from overlapping in getpwuid, which
    // returns shared static storage. The value is returned as a copy. If neither source gives a
    // folder, the cache stays empty and the next call tries again.
    std::lock_guard<std::mutex> lock(m_HomeMutex);
    if (m_HomeDirectory.empty())
    {
        const char* home = getenv("HOME");
        if (home && home[0])
            m_HomeDirectory = home;
        else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            m_HomeDirectory = pw->pw_dir;
    }
    return m_HomeDirectory;
}

PathString LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return PathString(path);
    // With home "/home/u", "~/saves" becomes "/home/u/saves".
    if (path && path[0] == '~')
        return HomeDirectory() + (path + 1);
    FileSystem* fs = GetFileSystem();
    // Relative paths start from the file system's own current directory, which need not be the one
    // getcwd reports.
    return PathJoin(fs ? fs->GetCurrentDirectory() : PathString(), path ? path : "");
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

bool LocalFileSystemPosix::GetParentPath(const char* path, PathString& out)
{
    PathString p(path ? path : "");
    ConvertBackslashesToSlashesInString(p);
    // Trailing slashes go first, otherwise the parent of "/a/b/" would come out as "/a/b" instead
    // of "/a". A bare name such as "a" has no slash left and returns false with out untouched.
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.resize(p.size() - 1);
    const size_t slash = p.rfind('/');
    if (slash == PathString::npos)
        return false;
    out = p.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path) { return PathLastComponentOf(path); }

bool LocalFileSystemPosix::IsDirectory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(const char* path)
{
    struct stat st;
    // lstat looks at the link itself; stat would follow it and never see one.
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileSystemEntry& entry)
{
    struct stat st;
    // Looks at the owner's write bit alone, which is also the bit SetReadOnly gives back. A
    // missing file does not count as read-only.
    return lstat(entry.path, &st) == 0 && (st.st_mode & 0200) == 0;
}

int64_t LocalFileSystemPosix::GetModificationTime(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    return UnixTimeToTicks(int64_t(st.st_mtime));
}

// Tests a lock by trying to take it. For a directory the answer is true as soon as one entry below
// it is locked; links found inside are passed over.
bool LocalFileSystemPosix::IsLocked(const char* path)
{
    if (IsDirectory(path))
    {
        FileEntryInfoList list;
        // Flags 0 leaves hidden files in the list, so their locks count too.
        Enumerate(path, list, false, 0);
        for (const FileEntryInfo& info : list)
        {
            // A link's target lies outside the folder (and a link back up would never end).
            if (info.isSymbolicLink)
                continue;
            if (IsLocked(info.path))
                return true;
        }
        return false;
    }
    // Only regular files take locks; opening a pipe to try would wait for a writer.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FileSystemEntry entry;
    CopyPathChecked(entry.path, path);
    AttachEntry(entry);
    // A file that cannot be opened for reading is reported as locked. Close is still needed to
    // free the holder.
    if (!Open(entry, kFileRead, 0))
    {
        Close(entry);
        return true;
    }
    const int fd = DescriptorOf(entry);
    // flock locks belong to the open file, so this fresh descriptor also conflicts with a lock
    // held elsewhere in the same process. An exclusive request is refused by shared holders too,
    // and LOCK_NB makes it return instead of waiting.
    const bool refused = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(fd, LOCK_UN | LOCK_NB);
    Close(entry);
    return refused;
}

bool LocalFileSystemPosix::SetAttributes(const char*, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(const char* path)
{
    // An existing path is turned away first, because mode "w" would empty the file.
    if (Exists(path))
        return false;
    FILE* f = fopen(path, "w");
    if (f == nullptr)
        return false;
    fclose(f);
    return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(const char* path)
{
    // Creates one level: the parent must exist, and a directory that is already there gives false.
    return mkdir(path, 0755) == 0;
}

// Guards the recursive Delete. With "/home/u/game" as the current directory, "/home/u" and
// "/home/u/game" are protected, while "/home/u/game/tmp" is not.
bool LocalFileSystemPosix::IsProtectedFromRecursiveDelete(const char* path)
{
    PathString p(path ? path : "");
    while (p.size() > 1 && p.back() == '/')
        p.resize(p.size() - 1);
    if (p.empty() || p.find_first_not_of("/") == PathString::npos)
        return true;
    // Comparing real paths catches a link or a ".." that leads to a protected folder.
    const PathString real = RealPathOf(p.c_str());
    if (real.empty())
        return false;  // nothing there to protect
    if (real == "/")
        return true;
    FileSystem* fs = GetFileSystem();
    if (fs)
    {
        const PathString current = fs->GetCurrentDirectory();
        if (!current.empty() && PathIsOrContains(real, RealPathOf(current.c_str())))
            return true;
    }
    char cwd[PATH_MAX];
    // The process directory can differ from the file system's current directory, so both are
    // checked.
    if (getcwd(cwd, sizeof(cwd)) && PathIsOrContains(real, RealPathOf(cwd)))
        return true;
    return false;
}

// Without recursive, a directory goes only if it is empty, as rmdir demands. Results of deleting
// children are not collected: a child that stays makes the final rmdir fail, and that is what the
// caller sees.
bool LocalFileSystemPosix::Delete(const char* path, bool recursive)
{
    if (recursive && IsProtectedFromRecursiveDelete(path))
    {
        ErrorStringMsg("Refusing to delete '%s' recursively: it is empty, the root or contains the current directory",
                       path ? path : "");
        return false;
    }
    if (IsDirectory(path))
    {
        // A link to a directory is removed by unlink and never entered, so the target keeps its
        // contents.
        const bool link = IsSymbolicLink(path);
        if (recursive && !link)
        {
            FileEntryInfoList list;
            // Hidden entries must be listed as well, or rmdir would find the directory not empty.
            Enumerate(path, list, false, 0);
            for (const FileEntryInfo& info : list)
            {
                FileSystemEntry child(info.path);
                // Each child goes to the handler its own path resolves to, which may be another
                // one than this.
                if (child.handler)
                    child.handler->Delete(child.path, true);
            }
        }
        if (!link)
            return rmdir(path) == 0;
    }
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::GetRealPath(const char* path, FileSystemEntry& out)
{
    const PathString real = RealPathOf(path);
    if (real.empty())
        return false;
    return out.Set(real.c_str());
}

// Never waits: a lock held elsewhere gives false at once. A refused request also leaves the entry
// closed. Since Open is called with kFileReadWrite when the entry has no file, locking a missing
// path creates it.
bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, int32_t operation)
{
    if (operation == kFileLockShared || operation == kFileLockExclusive)
    {
        if (entry.file == nullptr && !Open(entry, kFileReadWrite, 0))
        {
            Close(entry);
            return false;
        }
        const int fd = DescriptorOf(entry);
        if (fd >= 0 && flock(fd, (operation == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
            return true;
        Close(entry);
        return false;
    }
    if (operation == kFileLockRelease)
    {
        if (entry.file == nullptr)
            return false;
        // Release ends with Close, so the entry must be opened again before further reads or
        // writes.
        if (flock(DescriptorOf(entry), LOCK_UN) == 0)
            return Close(entry);
        return false;
    }
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileSystemEntry& entry, bool readOnly)
{
    struct stat st;
    if (lstat(entry.path, &st) != 0)
        return false;
    // Read-only takes the write bit from owner, group and others, but writable returns it to the
    // owner alone: 0664 becomes 0444 and then 0644.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | 0200);
    // 07777 drops the file type bits that lstat reports along with the permissions.
    return chmod(entry.path, mode & 07777) == 0;
}

// Writes a temporary file beside the destination and renames it at the end. The same folder keeps
// the rename on one file system, where it replaces the old file in a single step, so a failed copy
// leaves an existing destination as it was.
bool LocalFileSystemPosix::Copy(const char* from, const char* to)
{
    const int source = OpenRetrying(from, O_RDONLY);
    if (source < 0)
        return false;
    struct stat st;
    if (fstat(source, &st) != 0 || S_ISDIR(st.st_mode))
    {
        close(source);
        return false;
    }
    PathString temporaryPath(to);
    temporaryPath += ".copyXXXXXX";
    const int destination = mkstemp(temporaryPath.mutable_data());
    if (destination < 0)
    {
        close(source);
        return false;
    }
    // The copy keeps the source's permission bits.
    fchmod(destination, st.st_mode & 0777);

    bool ok = true;
    const uint64_t size = uint64_t(st.st_size);
    if (size > 0)
    {
        // A 70000-byte file uses a 65536-byte buffer and takes two full reads, of 65536 and 4464
        // bytes.
        const size_t chunk = size < 65536 ? size_t(size) : 65536;
        char* buffer = static_cast<char*>(TOLVA_MALLOC(kMemTempAlloc, chunk));
        uint64_t copied = 0;
        while (ok && copied < size)
        {
            ssize_t n;
            do
                n = read(source, buffer, chunk);
            while (n < 0 && errno == EINTR);
            // The end of the file before size bytes means that the source shrank, which fails the
            // copy.
            if (n <= 0)
            {
                ok = false;
                break;
            }
            ssize_t done = 0;
            // write may take only part of the buffer, so the rest is offered again from where it
            // stopped.
            while (done < n)
            {
                ssize_t w;
                do
                    w = write(destination, buffer + done, size_t(n - done));
                while (w < 0 && errno == EINTR);
                if (w <= 0)
                {
                    ok = false;
                    break;
                }
                done += w;
            }
            copied += uint64_t(done);
        }
        TOLVA_FREE(kMemTempAlloc, buffer);
        ok = ok && copied == size;
    }
    close(source);
    // Some file systems report a delayed write error only at close, so its result decides whether
    // the rename may happen.
    if (close(destination) != 0)
        ok = false;
    if (ok && rename(temporaryPath.c_str(), to) != 0)
        ok = false;
    if (!ok)
        unlink(temporaryPath.c_str());
    return ok;
}

bool LocalFileSystemPosix::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    const PathString source = ToAbsolutePath(from.path);
    const PathString destination = ToAbsolutePath(to.path);
    if (rename(source.c_str(), destination.c_str()) == 0)
    {
        from.error = kFileErrorNone;
        return true;
    }
    // A rename between devices ends as kFileErrorAcrossDevices, which lets the caller tell it from
    // other failures. The error goes into from; to is left alone.
    from.error = FileErrorFromErrno(errno);
    return false;
}

bool LocalFileSystemPosix::ExistsWhenFlagClear(const char* path, uint32_t flag)
{
    // With bit 0 set the answer is false without looking at the disk.
    if (flag & 1)
        return false;
    return Exists(path);
}

namespace
{
// Device and inode together identify a directory whatever path or link led to it.
typedef std::set<std::pair<dev_t, ino_t>> VisitedDirectories;

// Appends each directory before its contents. If a subdirectory cannot be opened the whole walk
// returns false, but the entries found so far stay in the list.
bool EnumerateDirectory(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags, VisitedDirectories& visited)
{
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    PathString base(path);
    if (base.empty() || base.back() != '/')
        base += '/';
    const size_t baseLength = base.size();
    while (dirent* d = readdir(dir))
    {
        const char* name = d->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        // One string serves all names: it is cut back to the folder and its slash before the next
        // name is added.
        base.resize(baseLength);
        base += name;
        if (base.size() >= kMaxPathLength)
        {
            ErrorStringMsg("Skipping '%.64s...' while listing '%s': the path is too long", base.c_str(), path);
            continue;
        }
        struct stat st;
        // stat describes a link's target and lstat the link. A link to a folder is thus both
        // isDirectory and isSymbolicLink, and a dangling link is listed as a file with time 0.
        const bool statOk = stat(base.c_str(), &st) == 0;
        struct stat lst;
        const bool isLink = lstat(base.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        const bool isDirectory = statOk && S_ISDIR(st.st_mode);
        const bool isHidden = name[0] == '.';

        bool skip = false;
        // Hidden entries answer to the hidden flags alone: ".cache" is still listed when just
        // kEnumerateSkipDirectories is set.
        if (isHidden)
            skip = (flags & (isDirectory ? kEnumerateSkipHiddenDirectories : kEnumerateSkipHiddenFiles)) != 0;
        else
            skip = (flags & (isDirectory ? kEnumerateSkipDirectories : kEnumerateSkipFiles)) != 0;
        if (!skip && FileNameMatchesIgnoreFilters(name, isDirectory, flags))
            skip = true;
        // This also passes over the descent below, so a skipped directory's contents are not
        // listed either.
        if (skip)
            continue;

        FileEntryInfo info;
        // The length check above leaves room for the terminating zero that is copied along.
        memcpy(info.path, base.c_str(), base.size() + 1);
        info.modificationTime = statOk ? UnixTimeToTicks(int64_t(st.st_mtime)) : 0;
        info.isDirectory = isDirectory;
        info.isSymbolicLink = isLink;
        info.isHidden = isHidden;
        list.push_back(info);

        // A directory already entered (reached again through a link) is listed but not
        // entered again.
        if (isDirectory && recursive && visited.insert({st.st_dev, st.st_ino}).second)
        {
            if (!EnumerateDirectory(base.c_str(), list, recursive, flags, visited))
            {
                closedir(dir);
                return false;
            }
        }
    }
    closedir(dir);
    return true;
}
}

bool LocalFileSystemPosix::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    VisitedDirectories visited;
    struct stat st;
    // The starting folder counts as visited, so a link back to it is listed but not walked a
    // second time.
    if (stat(path, &st) == 0)
        visited.insert({st.st_dev, st.st_ino});
    return EnumerateDirectory(path, list, recursive, flags, visited);
}

bool LocalFileSystemPosix::Touch(const char* path)
{
    // A null time sets access and modification time to now; a missing file is not created.
    return utime(path, nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(const char* path)
{
    // access follows links, so a dangling link does not exist by this test.
    return path != nullptr && access(path, F_OK) == 0;
}

PathString LocalFileSystemPosix::GetApplicationPath()
{
    return PathString(gApplicationPath);
}

PathString LocalFileSystemPosix::GetApplicationContentsPath()
{
    // For the application path "/opt/game/run" this is "/opt/game", the data path "/opt/game/Data"
    // and the managed path "/opt/game/Data/Managed".
    return PathParent(GetApplicationPath());
}

PathString LocalFileSystemPosix::GetManagedPath()
{
    return PathJoin(GetDataPath(), "Managed");
}

PathString LocalFileSystemPosix::GetDataPath()
{
    return PathJoin(GetApplicationContentsPath(), "Data");
}

PathString LocalFileSystemPosix::GetApplicationFolder()
{
    return GetApplicationPath();
}

PathString LocalFileSystemPosix::GetCachesPath()
{
    const PathString library = GetLibraryPath();
    const PathString caches = PathJoin(library, "Caches");
    // An empty library path would turn this into a relative "Caches" folder, so nothing is created
    // then.
    if (!library.empty())
        CreateDirectory(caches);
    return caches;
}

PathString LocalFileSystemPosix::GetLibraryPath()
{
    return GetUserConfigPath();
}

// Reads HOME on each call and, unlike HomeDirectory, does not fall back to the password database;
// without HOME the path is empty.
PathString LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = getenv("HOME");
    if (home == nullptr)
        return PathString();
    const PathString folder = PathJoin(home, ".config/tolva3d");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        // mkdir makes one level at a time, so the parent comes first; if it already exists the
        // call fails harmlessly. Mode 0700 keeps the folders private to the user.
        mkdir(PathParent(folder).c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs sv;
    if (statvfs(path, &sv) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail leaves out blocks reserved for the superuser, and is counted in units of f_frsize:
    // 1000 blocks of 4096 bytes give 4096000.
    bytes = uint64_t(sv.f_bavail) * uint64_t(sv.f_frsize);
    return true;
}

bool LocalFileSystemiPhone::SetAttributes(const char* path, uint32_t mask, uint32_t value)
{
    const uint32_t kBackupBits = 0x1 | 0x8;
    if ((mask & kBackupBits) == 0)
        return true;
    // Clearing takes effect only when mask holds 0x8. Mask 0x1 with value 0 changes nothing, mask
    // 0x8 with value 0 lifts the exclusion, and mask 0x1 with value 0x1 sets it.
    if ((value & kBackupBits) == 0 && (mask & 0x8) == 0)
        return true;
    return TolvaSetExcludeFromBackup(path, (value & kBackupBits) != 0);
}

PathString LocalFileSystemiPhone::GetApplicationPath()
{
    return TolvaDataBundlePath();
}

PathString LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

PathString LocalFileSystemiPhone::GetCachesPath()
{
    return TolvaCachesPath();
}

PathString LocalFileSystemiPhone::GetLibraryPath()
{
    return TolvaLibraryPath();
}
