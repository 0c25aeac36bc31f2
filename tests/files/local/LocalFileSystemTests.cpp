/*
 * Exercises the POSIX file system class, its iPhone variant and the FileAccessor on top of them
 * against real files in a temporary folder. Paths are built from names relative to that folder,
 * and results are checked both through the tested calls and independently through std::filesystem
 * or the fixture's ReadFile. The tests cover opening, positions, path handling, enumeration,
 * deletion, copying, locks, platform folders and backup marks. Some of them change process-wide
 * state, such as HOME, the current directory or the platform root, and set it again before they
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "../FilesTestSupport.h"
#include "files/local/LocalFileSystem.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"
#include "support/LogCapture.h"

namespace
{
// Turns full paths into names relative to root: with root "/t", "/t/a/b" becomes "a/b". The extra
// 1 drops the slash, so root must not end in one. Sorting is needed because directory listings
// come in no fixed order.
std::vector<std::string> Names(const FileEntryInfoList& list, const std::string& root)
{
    std::vector<std::string> names;
    for (const FileEntryInfo& info : list)
        names.push_back(std::string(info.path).substr(root.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}
}

class LocalFileSystemTest : public TempFolderTest
{
protected:
    LocalFileSystemPosix local;

    // Builds an entry for a path below the test folder and attaches it to the file system under
    // test. Nothing is created on disk, so it also serves for files that must be missing.
    FileSystemEntry Entry(const std::string& relative)
    {
        FileSystemEntry e;
        CopyPathChecked(e.path, P(relative).c_str());
        local.AttachEntry(e);
        return e;
    }
};

TEST_F(LocalFileSystemTest, ErrnoMapsToEntryErrorCodes)
{
    // Different errno values may share a code: EPERM and EACCES both give 9, EISDIR and ENOSPC
    // both give 14.
    const std::pair<int, int32_t> table[] = {
        {0, 0}, {EPERM, 9}, {EACCES, 9}, {ENOENT, 1}, {EXDEV, 10}, {EISDIR, 14}, {ENOSPC, 14},
    };
    for (auto [err, code] : table)
        EXPECT_EQ(FileErrorFromErrno(err), code) << err;
}

TEST_F(LocalFileSystemTest, OpenFailuresSetTheErrorCode)
{
    FileSystemEntry missing = Entry("missing");
    EXPECT_FALSE(local.Open(missing, kFileRead, 0));
    EXPECT_EQ(missing.error, kFileErrorNotFound);
    EXPECT_NE(missing.file, nullptr) << "the descriptor holder is kept even when the open failed";
    // A failed open still needs this Close, because it is what drops the holder and sets the
    // pointer to null.
    EXPECT_TRUE(local.Close(missing));
    EXPECT_EQ(missing.file, nullptr);

    CreateDirectory("dir");
    FileSystemEntry dir = Entry("dir");
    // The system refuses to open a directory for writing with EISDIR, which falls under the
    // general error code.
    EXPECT_FALSE(local.Open(dir, kFileWrite, 0));
    EXPECT_EQ(dir.error, kFileErrorOther);
    local.Close(dir);

    // Root may read a file whatever its permission bits say, so the denial can only be tested as
    // another user.
    if (geteuid() != 0)
    {
        WriteFile("locked", "x");
        std::filesystem::permissions(P("locked"), std::filesystem::perms::none);
        FileSystemEntry denied = Entry("locked");
        EXPECT_FALSE(local.Open(denied, kFileRead, 0));
        EXPECT_EQ(denied.error, kFileErrorAccessDenied);
        local.Close(denied);
    }
}

TEST_F(LocalFileSystemTest, OpenModes)
{
    WriteFile("f", "0123456789");
    {
        FileAccessor rw;
        ASSERT_TRUE(rw.OpenPath(P("f").c_str(), kFileReadWrite));
        uint64_t n = 0;
        // Offset 2, length 2: "23" becomes "ab" and the other eight bytes stay.
        ASSERT_TRUE(rw.WriteAt(2, 2, "ab", &n));
    }
    // Read-write never truncates an existing file.
    EXPECT_EQ(ReadFile("f"), "01ab456789");
    {
        FileAccessor created;
        // Read-write mode also creates a missing file, and leaves no error code behind from
        // finding it absent.
        ASSERT_TRUE(created.OpenPath(P("new").c_str(), kFileReadWrite));
        EXPECT_EQ(created.Entry().error, 0);
    }
    EXPECT_TRUE(std::filesystem::exists(P("new")));
    EXPECT_EQ(std::filesystem::file_size(P("new")), 0u);
    {
        FileAccessor append;
        ASSERT_TRUE(append.OpenPath(P("f").c_str(), kFileAppend));
        // Appending starts at the end of the existing ten bytes, so the write below lands behind
        // them.
        EXPECT_EQ(append.Position(), 10u);
        uint64_t n = 0;
        ASSERT_TRUE(append.Write(1, "!", &n));
    }
    EXPECT_EQ(ReadFile("f"), "01ab456789!");
    {
        FileAccessor write;
        // Plain write mode truncates: the eleven bytes from before are gone and just the two new
        // ones remain.
        ASSERT_TRUE(write.OpenPath(P("f").c_str(), kFileWrite));
        uint64_t n = 0;
        ASSERT_TRUE(write.Write(2, "zz", &n));
        EXPECT_EQ(n, 2u);
    }
    EXPECT_EQ(ReadFile("f"), "zz");
    // A read-only file can still be read with mode 0 and written with mode 2 only when allowed.
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath(P("f").c_str(), kFileRead));
    uint64_t n = 0;
    EXPECT_FALSE(reader.Write(1, "x", &n));
}

TEST_F(LocalFileSystemTest, ReadingAtTheEndFailsWithZeroBytes)
{
    WriteFile("f", "abc");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(P("f").c_str(), kFileRead));
    char buffer[8];
    // Preset to a value no read here can return, so the checks prove that the call itself stores
    // the count.
    uint64_t n = 99;
    // A short read counts as success: 8 bytes are asked for and 3 arrive. Failure is reported once
    // nothing at all can be read, as in the next call.
    EXPECT_TRUE(accessor.Read(8, buffer, &n));
    EXPECT_EQ(n, 3u);
    n = 99;
    EXPECT_FALSE(accessor.Read(8, buffer, &n));
    EXPECT_EQ(n, 0u);
    // Offset 3 equals the file size, so this read starts exactly at the end.
    EXPECT_FALSE(accessor.ReadAt(3, 1, buffer, &n));
}

// Reads at an offset after reads, seeks and writes through one descriptor each land where
// they say, and leave the position just behind the bytes read.
TEST_F(LocalFileSystemTest, ReadsAtOffsetsFollowEveryPositionChange)
{
    WriteFile("f", "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(P("f").c_str(), kFileReadWrite));
    char buffer[4] = {};
    uint64_t n = 0;
    // Reads at an offset and returns just the bytes that arrived. The buffer holds four bytes, so
    // count must not exceed 4.
    const auto readAt = [&](uint64_t offset, uint64_t count) {
        n = 0;
        EXPECT_TRUE(accessor.ReadAt(offset, count, buffer, &n));
        return std::string(buffer, size_t(n));
    };
    EXPECT_EQ(readAt(0, 2), "01");
    EXPECT_EQ(readAt(2, 2), "23");  // where the last read ended
    EXPECT_EQ(accessor.Position(), 4u);
    EXPECT_EQ(readAt(1, 2), "12");  // backwards
    // The read at offset 1 took two bytes and left the position at 3, so a plain read continues
    // with "34".
    ASSERT_TRUE(accessor.Read(2, buffer, &n));
    EXPECT_EQ(std::string(buffer, 2), "34");
    EXPECT_EQ(readAt(5, 2), "56");
    ASSERT_TRUE(accessor.Seek(1, kSeekBegin));
    // The seek put the position at 1, so this read must move to 7 and not continue from the end of
    // the previous read.
    EXPECT_EQ(readAt(7, 1), "7");
    ASSERT_TRUE(accessor.Seek(8, kSeekBegin));
    ASSERT_TRUE(accessor.Write(1, "X", &n));
    // The write moved the position from 8 to 9, so reading at 8 has to step back to see the new
    // byte.
    EXPECT_EQ(readAt(8, 2), "X9");
    ASSERT_TRUE(accessor.Seek(2, kSeekBegin));
    ASSERT_TRUE(accessor.Write(1, "Y", &n));
    // Here the write ends at 3, exactly where the read begins. The read must still return the
    // file's "3", with the position then moving to 4.
    EXPECT_EQ(readAt(3, 1), "3");
    EXPECT_EQ(accessor.Position(), 4u);
    EXPECT_EQ(readAt(0, 4), "01Y3");
}

TEST_F(LocalFileSystemTest, SeekOrigins)
{
    WriteFile("f", std::string(100, 'x'));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(P("f").c_str(), kFileRead));
    // Seeking beyond the end is allowed: 100 + 5 gives 105 without the file growing.
    EXPECT_TRUE(accessor.Seek(5, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 105u);
    EXPECT_TRUE(accessor.Seek(-4, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 96u);
    // Relative to the position just reached: 96 - 6 = 90.
    EXPECT_TRUE(accessor.Seek(-6, kSeekCurrent));
    EXPECT_EQ(accessor.Position(), 90u);
    EXPECT_TRUE(accessor.Seek(7, kSeekBegin));
    EXPECT_EQ(accessor.Position(), 7u);
    EXPECT_TRUE(accessor.Seek(11, FileOrigin(42))) << "unknown origins count from the start";
    EXPECT_EQ(accessor.Position(), 11u);
    // The target would be 100 - 200 = -100. A negative target fails and leaves the position where
    // it was.
    EXPECT_FALSE(accessor.Seek(-200, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 11u);
}

TEST_F(LocalFileSystemTest, ParentPathsAndLastComponents)
{
    // The marker text shows whether a call writes its result or leaves it alone.
    PathString out = "untouched";
    // A trailing slash does not count as an empty last component, so the parent of "/a/b/" is "/a"
    // and not "/a/b".
    EXPECT_TRUE(local.GetParentPath("/a/b/", out));
    EXPECT_EQ(out, "/a");
    // A path directly below the root succeeds with an empty parent, not with "/".
    EXPECT_TRUE(local.GetParentPath("/a", out));
    EXPECT_EQ(out, "");
    out = "untouched";
    // Without a separator there is no parent: the call fails and out keeps its old text.
    EXPECT_FALSE(local.GetParentPath("name", out));
    EXPECT_EQ(out, "untouched");
    // Backslashes count as separators and come out as forward slashes.
    EXPECT_TRUE(local.GetParentPath("c:\\x\\y\\", out));
    EXPECT_EQ(out, "c:/x");

    EXPECT_STREQ(local.GetLastPathComponent("dir\\file"), "file");
    EXPECT_STREQ(local.GetLastPathComponent("plain"), "plain");
    EXPECT_STREQ(local.GetLastPathComponent("/a/b\\c/d"), "d");
}

TEST_F(LocalFileSystemTest, TildeExpandsToTheHomeDirectory)
{
    const char* saved = getenv("HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("HOME", "/home/u", 1);
    // A new instance is used because the home directory is remembered after its first lookup, so
    // HOME has to be set before that.
    LocalFileSystemPosix fresh;
    EXPECT_EQ(fresh.ToAbsolutePath("~/x"), "/home/u/x");
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(fresh.ToAbsolutePath("~/x"), "/home/u/x") << "the home directory is remembered";
    if (saved)
        setenv("HOME", previous.c_str(), 1);
    else
        unsetenv("HOME");
    // A relative path is completed with the current directory, which is the test folder here.
    EXPECT_EQ(fresh.ToAbsolutePath("rel/x"), m_Root + "/rel/x");
    EXPECT_EQ(fresh.ToAbsolutePath("/abs"), "/abs");
    EXPECT_FALSE(fresh.IsAbsolutePath(nullptr));
}

TEST_F(LocalFileSystemTest, EnumerateFilterFlags)
{
    WriteFile(".hidden", "");
    WriteFile("visible", "");
    WriteFile("backup~", "");
    WriteFile("scratch.TMP", "");
    CreateDirectory(".hiddendir");
    CreateDirectory("dir");
    CreateDirectory("CVS");
    WriteFile("dir/inner", "");

    struct Case
    {
        uint32_t flags;
        bool recursive;
        std::vector<std::string> expected;
    };
    // Each flag leaves something out: 0x2 hidden files, 0x4 hidden directories, 0x8 files, 0x10
    // directories, 0x20 hidden names, "CVS" and names ending in "~", and 0x40 the ".TMP" file,
    // whose capitals do not matter. A directory that is left out is not entered either: with 0x10
    // and recursion "dir/inner" is missing. Flags combine, as the last row shows.
    const Case cases[] = {
        {0, false, {".hidden", ".hiddendir", "CVS", "backup~", "dir", "scratch.TMP", "visible"}},
        {0x2, false, {".hiddendir", "CVS", "backup~", "dir", "scratch.TMP", "visible"}},
        {0x4, false, {".hidden", "CVS", "backup~", "dir", "scratch.TMP", "visible"}},
        {0x8, false, {".hidden", ".hiddendir", "CVS", "dir"}},
        {0x10, false, {".hidden", ".hiddendir", "backup~", "scratch.TMP", "visible"}},
        {0x20, false, {"dir", "scratch.TMP", "visible"}},
        {0x40, false, {".hidden", ".hiddendir", "CVS", "backup~", "dir", "visible"}},
        {0x10, true, {".hidden", ".hiddendir", "backup~", "scratch.TMP", "visible"}},
        {0x20 | 0x40, true, {"dir", "dir/inner", "visible"}},
    };
    for (const Case& c : cases)
    {
        FileEntryInfoList list;
        ASSERT_TRUE(local.Enumerate(m_Root.c_str(), list, c.recursive, c.flags));
        EXPECT_EQ(Names(list, m_Root), c.expected) << "flags " << c.flags << " recursive " << c.recursive;
    }

    FileEntryInfoList list;
    // 0x8 removes the files and 0x20 the hidden directory and "CVS", so "dir" alone remains. The
    // root is passed with a trailing slash to check how paths are joined.
    local.Enumerate((m_Root + "/").c_str(), list, false, 0x8 | 0x20);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0].path), m_Root + "/dir") << "no doubled slash";
    EXPECT_TRUE(list[0].isDirectory);
    EXPECT_FALSE(list[0].isHidden);
    EXPECT_GT(list[0].modificationTime, UnixTimeToTicks(0));
    EXPECT_FALSE(local.Enumerate(P("missing").c_str(), list, false, 0));
}

TEST_F(LocalFileSystemTest, EnumerateDoesNotLoopThroughSymbolicLinks)
{
    CreateDirectory("a");
    CreateDirectory("a/b");
    WriteFile("a/b/file", "");
    // "up" points back to an ancestor, so following it would never end. "side" points to a
    // directory that is also reached directly, so following it would list that directory's
    // contents twice.
    ASSERT_EQ(symlink(P("a").c_str(), P("a/b/up").c_str()), 0);
    ASSERT_EQ(symlink(P("a/b").c_str(), P("a/side").c_str()), 0);
    FileEntryInfoList list;
    ASSERT_TRUE(local.Enumerate(P("a").c_str(), list, true, 0));
    const auto names = Names(list, m_Root);
    // Every directory is entered once; links are listed and flagged.
    EXPECT_EQ(names, (std::vector<std::string>{"a/b", "a/b/file", "a/b/up", "a/side"}));
    for (const FileEntryInfo& info : list)
    {
        const bool link = std::string(info.path).ends_with("/up") || std::string(info.path).ends_with("/side");
        EXPECT_EQ(info.isSymbolicLink, link) << info.path;
    }
}

TEST_F(LocalFileSystemTest, RecursiveDelete)
{
    CreateDirectoryRecursive("tree/x/y");
    WriteFile("tree/x/y/f", "1");
    WriteFile("tree/g", "2");
    CreateDirectory("kept");
    WriteFile("kept/precious", "3");
    // The link leads out of the tree to a directory with contents, which a delete that followed
    // links would destroy.
    ASSERT_EQ(symlink(P("kept").c_str(), P("tree/link").c_str()), 0);

    EXPECT_FALSE(local.Delete(P("tree").c_str(), false)) << "rmdir refuses a non-empty directory";
    EXPECT_TRUE(local.Delete(P("tree").c_str(), true));
    EXPECT_FALSE(std::filesystem::exists(P("tree")));
    EXPECT_EQ(ReadFile("kept/precious"), "3") << "a link is removed, not followed";

    // The same rule for a link passed as the path itself: the link goes and its target stays.
    ASSERT_EQ(symlink(P("kept").c_str(), P("dirlink").c_str()), 0);
    EXPECT_TRUE(local.Delete(P("dirlink").c_str(), true));
    EXPECT_TRUE(std::filesystem::exists(P("kept/precious")));
    EXPECT_FALSE(local.Delete(P("missing").c_str(), false));
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRefusesDangerousPaths)
{
    CreateDirectoryRecursive("work/inner");
    WriteFile("work/inner/f", "x");
    // The current directory is placed two levels deep, so that it and its parents can be tried as
    // targets.
    GetFileSystem()->SetCurrentDirectory(P("work/inner").c_str());
    LogCapture capture;
    // Covers the empty path, the root with one and two slashes, the current directory with and
    // without a trailing slash, and two directories above it.
    const std::string refused[] = {"", "/", "//", P("work/inner"), P("work/inner/"), P("work"), m_Root};
    for (const std::string& path : refused)
    {
        EXPECT_FALSE(local.Delete(path.c_str(), true)) << path;
        EXPECT_TRUE(capture.Contains("Refusing to delete '" + path + "' recursively")) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(P("work/inner/f")));
    EXPECT_FALSE(DeletePathRecursive("")) << "an empty path resolves to the current directory";
    EXPECT_TRUE(std::filesystem::exists(P("work/inner/f")));
    GetFileSystem()->SetCurrentDirectory(m_Root.c_str());
    // With the current directory moved out of "work", the same tree may be deleted. The refusal
    // depends on where the process stands, not on the tree.
    EXPECT_TRUE(DeletePathRecursive("work"));
}

TEST_F(LocalFileSystemTest, CopyWritesATemporaryAndRenamesIt)
{
    std::string big(200000, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values, zero included, before it
    // repeats. Text handling or a lost piece would therefore show in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    WriteFile("a", big);
    EXPECT_TRUE(local.Copy(P("a").c_str(), P("b").c_str()));
    EXPECT_EQ(ReadFile("b"), big);

    // Copying a file onto itself leaves it intact.
    EXPECT_TRUE(local.Copy(P("a").c_str(), P("a").c_str()));
    EXPECT_EQ(ReadFile("a"), big);

    WriteFile("empty", "");
    WriteFile("target", "old contents");
    // With no bytes to write, the copy must still replace the target, or the old contents would
    // remain.
    EXPECT_TRUE(local.Copy(P("empty").c_str(), P("target").c_str()));
    EXPECT_EQ(ReadFile("target"), "");
    EXPECT_FALSE(local.Copy(P("missing").c_str(), P("c").c_str()));
    EXPECT_FALSE(std::filesystem::exists(P("c")));
    // The copy does not create missing parent directories.
    EXPECT_FALSE(local.Copy(P("a").c_str(), P("nodir/c").c_str()));

    // No temporary files are left behind.
    size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_Root))
    {
        (void)e;
        ++count;
    }
    // The four are "a", "b", "empty" and "target". The failed copies must not have added anything
    // either.
    EXPECT_EQ(count, 4u);
}

TEST_F(LocalFileSystemTest, MoveAndAttributes)
{
    WriteFile("from", "data");
    FileSystemEntry from = Entry("from");
    FileSystemEntry to = Entry("to");
    EXPECT_TRUE(local.Move(from, to));
    EXPECT_EQ(from.error, 0);
    EXPECT_EQ(ReadFile("to"), "data");
    // The source is gone after the first move, so the second one fails and stores the reason in
    // the source entry.
    EXPECT_FALSE(local.Move(from, to));
    EXPECT_EQ(from.error, kFileErrorNotFound);

    EXPECT_TRUE(local.SetReadOnly(to, true));
    EXPECT_TRUE(local.IsReadOnly(to));
    EXPECT_TRUE(local.SetReadOnly(to, false));
    EXPECT_FALSE(local.IsReadOnly(to));
    EXPECT_GT(local.GetModificationTime(P("to").c_str()), UnixTimeToTicks(1600000000));
    // A missing file reports time 0, not an error code.
    EXPECT_EQ(local.GetModificationTime(P("none").c_str()), 0);
    EXPECT_TRUE(local.Touch(P("to").c_str()));
    // CreateAsFile refuses a path that already exists, so it cannot empty the file by accident.
    EXPECT_FALSE(local.CreateAsFile(P("to").c_str()));
    EXPECT_TRUE(local.CreateAsFile(P("fresh").c_str()));
    EXPECT_TRUE(local.ExistsWhenFlagClear(P("fresh").c_str(), 0));
    // The file exists in both calls, but a nonzero flag makes the answer false.
    EXPECT_FALSE(local.ExistsWhenFlagClear(P("fresh").c_str(), 1));
    EXPECT_EQ(local.Size(to), 4u);
    // Shrinking keeps the front of the file: "data" cut to two bytes is "da".
    EXPECT_TRUE(local.SetSize(to, 2));
    EXPECT_EQ(ReadFile("to"), "da");
}

TEST_F(LocalFileSystemTest, LocksAndLockedFiles)
{
    WriteFile("f", "x");
    EXPECT_FALSE(local.IsLocked(P("f").c_str()));
    FileSystemEntry holder = Entry("f");
    ASSERT_TRUE(local.Lock(holder, kFileLockExclusive));
    // The query also notices a lock that this same process holds.
    EXPECT_TRUE(local.IsLocked(P("f").c_str()));
    EXPECT_TRUE(local.IsLocked(m_Root.c_str())) << "a directory is locked when an entry in it is";
    EXPECT_TRUE(local.Lock(holder, kFileLockRelease));
    // Releasing closes the file that Lock opened, so a second release has nothing to work on and
    // fails.
    EXPECT_EQ(holder.file, nullptr);
    EXPECT_FALSE(local.IsLocked(P("f").c_str()));
    EXPECT_FALSE(local.Lock(holder, kFileLockRelease)) << "nothing open to release";
    EXPECT_FALSE(local.IsLocked(P("missing").c_str()));
}

TEST_F(LocalFileSystemTest, LockQueryNeitherFollowsLinksNorOpensPipes)
{
    std::filesystem::create_directories(P("d/inner"));
    WriteFile("outside", "x");
    std::filesystem::create_directory_symlink(m_Root + "/d", P("d/inner/up")); // a loop
    std::filesystem::create_symlink(P("outside"), P("d/link"));
    // Opening a pipe for reading normally blocks until a writer appears, so a query that opened it
    // would hang the test.
    ASSERT_EQ(mkfifo(P("d/pipe").c_str(), 0600), 0);
    FileSystemEntry holder = Entry("outside");
    ASSERT_TRUE(local.Lock(holder, kFileLockExclusive));
    EXPECT_FALSE(local.IsLocked(P("d").c_str())) << "the locked file is only reached through a link";
    EXPECT_FALSE(local.IsLocked(P("d/pipe").c_str()));
    // A locked file two levels down, reached through real directories, shows that the search does
    // descend and that the false result above came from skipping links.
    WriteFile("d/inner/held", "y");
    FileSystemEntry inner = Entry("d/inner/held");
    ASSERT_TRUE(local.Lock(inner, kFileLockExclusive));
    EXPECT_TRUE(local.IsLocked(P("d").c_str()));
    EXPECT_TRUE(local.Lock(inner, kFileLockRelease));
    EXPECT_TRUE(local.Lock(holder, kFileLockRelease));
}

TEST_F(LocalFileSystemTest, DiskSpaceAndItsFailure)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(local.GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    LogCapture capture;
    EXPECT_FALSE(local.GetAvailableDiskSpace(P("missing").c_str(), bytes));
    // The 2 is ENOENT. The capture starts after the successful call, so the comparison covers the
    // text of the failure alone.
    EXPECT_EQ(capture.Text(), "statvfs failed with errno=2; path was " + P("missing") + "\n");
}

TEST_F(LocalFileSystemTest, DeviceFoldersComeFromTheConfiguredRoot)
{
    SetPlatformFoldersRoot(m_Root.c_str());
    LocalFileSystemiPhone device;
    EXPECT_EQ(device.GetApplicationPath(), m_Root + "/Bundle");
    EXPECT_EQ(device.GetApplicationContentsPath(), m_Root + "/Bundle");
    EXPECT_EQ(device.GetDataPath(), m_Root + "/Bundle/Data");
    EXPECT_EQ(device.GetManagedPath(), m_Root + "/Bundle/Data/Managed");
    EXPECT_EQ(device.GetCachesPath(), m_Root + "/Library/Caches");
    EXPECT_EQ(device.GetLibraryPath(), m_Root + "/Library");
    EXPECT_EQ(TolvaDocumentsPath(), m_Root + "/Documents");
    // Backup exclusion is an extended attribute of the file; flags without a backup bit
    // change nothing and succeed.
    WriteFile("f", "");
    // Not all file systems accept user attributes, so the outcome of this direct call becomes the
    // expected result for the calls below.
    const bool attributes = TolvaSetExcludeFromBackup(P("f").c_str(), true);
    EXPECT_EQ(device.SetAttributes(P("f").c_str(), 0x8, 0x8), attributes);
    EXPECT_TRUE(device.SetAttributes(P("f").c_str(), 0x1, 0));
    EXPECT_TRUE(device.SetAttributes(P("f").c_str(), 0x2, 0x2));
    // Mask bit 8 without values clears the mark: set above, so clearing works once.
    EXPECT_EQ(device.SetAttributes(P("f").c_str(), 0x8, 0), attributes);
    // The mark is already gone, and clearing an absent mark fails.
    EXPECT_FALSE(device.SetAttributes(P("f").c_str(), 0x8, 0));
    SetPlatformFoldersRoot("");
    EXPECT_FALSE(TolvaDataBundlePath().empty());
}

TEST_F(LocalFileSystemTest, PosixFoldersFollowTheApplicationPath)
{
    SetApplicationPathBuffer("/opt/game/Game.app");
    EXPECT_EQ(local.GetApplicationPath(), "/opt/game/Game.app");
    // The contents folder is the parent of the application path, and the data folder is built from
    // it, not from the application path itself.
    EXPECT_EQ(local.GetApplicationContentsPath(), "/opt/game");
    EXPECT_EQ(local.GetDataPath(), "/opt/game/Data");
    EXPECT_EQ(local.GetApplicationFolder(), "/opt/game/Game.app");
    SetApplicationPathBuffer("");
    EXPECT_STREQ(local.GetName(), "Local");
    EXPECT_EQ(local.GetLastErrorText(), "");

    const char* saved = getenv("HOME");
    const std::string previous = saved ? saved : "";
    // Set before the first home lookup of this test's own file system object, since a later change
    // would be ignored.
    setenv("HOME", m_Root.c_str(), 1);
    LogCapture capture;
    // The first request creates the folder and logs that, so the capture has to be in place
    // beforehand.
    EXPECT_EQ(local.GetUserConfigPath(), m_Root + "/.config/tolva3d");
    EXPECT_EQ(capture.Text(), "Creating user config folder: " + m_Root + "/.config/tolva3d\n");
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/.config/tolva3d"));
    EXPECT_EQ(local.GetCachesPath(), m_Root + "/.config/tolva3d/Caches");
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/.config/tolva3d/Caches"));
    if (saved)
        setenv("HOME", previous.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(LocalFileSystemTest, BackupExclusionIsAnExtendedAttribute)
{
    WriteFile("never", "");
    WriteFile("marked", "");
    // Clearing a mark that was never set fails, on every file system.
    EXPECT_FALSE(TolvaSetExcludeFromBackup(P("never").c_str(), false));
    EXPECT_FALSE(TolvaSetExcludeFromBackup(P("missing").c_str(), true));
    // Where attributes are unsupported, marking fails and the rest cannot be tested, so the test
    // is skipped instead of failing.
    if (!TolvaSetExcludeFromBackup(P("marked").c_str(), true))
        GTEST_SKIP() << "no user extended attributes on " << m_Root;
    unsigned char value = 0;
    // getxattr returns the attribute's size: the mark is a single byte, and its value is 1.
    EXPECT_EQ(getxattr(P("marked").c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(TolvaSetExcludeFromBackup(P("marked").c_str(), false));
    // A negative result means the attribute has been removed, not merely set to zero.
    EXPECT_LT(getxattr(P("marked").c_str(), "user.com.apple.MobileBackup", &value, 1), 0);
}
