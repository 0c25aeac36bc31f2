/*
 * Checks the File class, with its cursor, its retried open and its close, and the free helpers
 * that work on paths. Most tests use real files in a temporary folder, where relative names
 * resolve against the current directory, m_Root. Two in-memory handlers, mounted for single tests,
 * supply what a disk does not give on demand: opens that fail a set number of times and closes
 * that fail. They record the calls they receive, and the tests compare these records after the
 * calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../FilesTestSupport.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/File.h"
#include "support/LogCapture.h"

namespace
{
// A handler whose opens fail until a given attempt, recording when each attempt came.
class FlakyHandler : public MemoryFileSystem
{
public:
    FlakyHandler() : MemoryFileSystem("flaky:") {}
    bool HandlesPath(const char* path) override { return IsAbsolutePath(path); }
    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override
    {
        attempts.push_back(std::chrono::steady_clock::now());
        // The attempt is recorded before it is judged, so failed and successful ones both count.
        // With succeedOnAttempt at 4, the counts 1, 2 and 3 fail and the fourth opens.
        if (int(attempts.size()) < succeedOnAttempt)
            return false;
        return MemoryFileSystem::Open(entry, mode, flags);
    }
    int succeedOnAttempt = 1;
    std::vector<std::chrono::steady_clock::time_point> attempts;
};

// A handler whose closes fail and that records the paths its entry queries receive.
class RecordingHandler : public MemoryFileSystem
{
public:
    RecordingHandler() : MemoryFileSystem("rec:") {}
    bool Close(FileSystemEntry& entry) override
    {
        // The file is really closed and only the result is turned into a failure, so nothing stays
        // open behind the test.
        MemoryFileSystem::Close(entry);
        return false;
    }
    bool IsLocked(const char* path) override
    {
        lockedQueries.push_back(path);
        // True for any path, so a true from IsFileLocked shows that the query came here.
        return true;
    }
    bool SetAttributes(const char* path, uint32_t mask, uint32_t value) override
    {
        attributeWrites.push_back(path);
        return MemoryFileSystem::SetAttributes(path, mask, value);
    }
    std::vector<std::string> lockedQueries;
    std::vector<std::string> attributeWrites;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}
}

class FileTest : public TempFolderTest
{
};

TEST_F(FileTest, WriteThenReadKeepsThePosition)
{
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open("data.bin", kFileWrite));
    EXPECT_EQ(file.Path(), "data.bin");
    EXPECT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    // The file was written under a relative name and is read by its full path, which ties the
    // relative name to m_Root.
    ASSERT_TRUE(file.Open(P("data.bin"), kFileRead));
    EXPECT_EQ(file.GetLength(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(file.ReadAtCursor(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(file.Position(), 3u);
    // Read takes its own offset but moves the cursor too: 4 + 4 = 8, no matter that it stood at 3.
    EXPECT_EQ(file.Read(4, 4, buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(file.Position(), 8u);
    EXPECT_EQ(file.Read(8, 8, buffer), 2u) << "a read past the end returns what is there";
    // Only 2 of the 8 requested bytes exist, so the cursor stops at 8 + 2 = 10 and not at 16.
    EXPECT_EQ(file.Position(), 10u);
}

TEST_F(FileTest, OpenWithoutRetryTriesOnce)
{
    FlakyHandler flaky;
    flaky.succeedOnAttempt = 2;
    ASSERT_TRUE(GetFileSystem()->MountHandler(&flaky));
    // Creating the file does not pass through the overridden Open, which the attempt count of 1
    // below depends on.
    flaky.CreateAsFile("flaky:/f");
    File file;
    EXPECT_FALSE(file.Open("flaky:/f", kFileRead));
    EXPECT_EQ(flaky.attempts.size(), 1u);
    EXPECT_FALSE(file.IsOpen());
    GetFileSystem()->UnmountHandler(&flaky);
}

TEST_F(FileTest, OpenRetriesEveryFifthOfASecondUpToFiveAttempts)
{
    FlakyHandler flaky;
    flaky.succeedOnAttempt = 4;
    ASSERT_TRUE(GetFileSystem()->MountHandler(&flaky));
    flaky.CreateAsFile("flaky:/f");
    File file;
    EXPECT_TRUE(file.Open("flaky:/f", kFileRead, File::kRetryOpen));
    ASSERT_EQ(flaky.attempts.size(), 4u);
    for (size_t i = 1; i < flaky.attempts.size(); ++i)
        EXPECT_GE(Seconds(flaky.attempts[i - 1], flaky.attempts[i]), 0.195) << i;
    file.Close();

    // succeedOnAttempt is compared with the number of recorded attempts, so the old ones must go
    // first. The target of 100 lies beyond the limit, and the open gives up after five.
    flaky.attempts.clear();
    flaky.succeedOnAttempt = 100;
    EXPECT_FALSE(file.Open("flaky:/f", kFileRead, File::kRetryOpen));
    EXPECT_EQ(flaky.attempts.size(), 5u);
    GetFileSystem()->UnmountHandler(&flaky);
}

TEST_F(FileTest, RetriedOpenFindsAFileThatAppearsLater)
{
    const std::string path = P("late.txt");
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        WriteFile("late.txt", "here");
    });
    const auto start = std::chrono::steady_clock::now();
    File file;
    const bool opened = file.Open(path, kFileRead, File::kRetryOpen);
    // Taken before the join, so that waiting for the writer thread does not count as time spent in
    // the open.
    const double elapsed = Seconds(start, std::chrono::steady_clock::now());
    // The thread uses locals by reference and must end before they do; destroying a std::thread
    // that is still joinable would terminate the process.
    writer.join();
    EXPECT_TRUE(opened);
    // Attempts at 0, 0.2, 0.4 fail; the fourth, at 0.6 s, finds the file.
    EXPECT_GE(elapsed, 0.59);
}

TEST_F(FileTest, DirectoryHelpers)
{
    EXPECT_FALSE(PathExists(""));
    WriteFile("f.txt", "text file");
    EXPECT_TRUE(PathExists("f.txt"));
    EXPECT_TRUE(FileExists("f.txt"));
    EXPECT_FALSE(DirectoryExists("f.txt"));
    EXPECT_EQ(GetFileLength("f.txt"), 9u);
    EXPECT_TRUE(CreateDirectory("d"));
    EXPECT_TRUE(CreateDirectory("d")) << "an existing directory counts";
    EXPECT_FALSE(CreateDirectory("f.txt")) << "a file is in the way";
    EXPECT_FALSE(FileExists("d"));
    EXPECT_TRUE(CreateFileIfMissing("d/new"));
    // A file that already exists counts as success; a directory of that name, as in the next
    // check, does not.
    EXPECT_TRUE(CreateFileIfMissing("d/new"));
    EXPECT_FALSE(CreateFileIfMissing("d"));
    EXPECT_TRUE(CreateDirectoryIfMissing("x/y/z", true));
    // Without the flag the missing parent "p" is not created, so the call fails.
    EXPECT_FALSE(CreateDirectoryIfMissing("p/q", false));
    EXPECT_TRUE(DirectoryExists("x/y/z"));
    EXPECT_TRUE(DeleteFileOrDirectory("d/new", false));
    // The first call removed the file, and deleting something that is not there reports false.
    EXPECT_FALSE(DeleteFileOrDirectory("d/new", false));
    EXPECT_TRUE(DeletePathRecursive("x"));
    EXPECT_FALSE(PathExists("x"));

    PathString text;
    ASSERT_TRUE(ReadTextFile(text, "f.txt"));
    EXPECT_EQ(text, "text file");
    // A failed read must leave the caller's text as it was.
    PathString untouched("keep");
    EXPECT_FALSE(ReadTextFile(untouched, "missing.txt"));
    EXPECT_EQ(untouched, "keep");
    char part[4] = {};
    // Offset 5 plus 4 bytes ends exactly at the file's length of 9, which is still allowed.
    EXPECT_TRUE(ReadFromFile(P("f.txt"), part, 5, 4));
    EXPECT_EQ(std::string(part, 4), "file");
    // Offset 8 plus 4 would end at 12 of 9 bytes. This helper then fails, unlike File::Read, which
    // returns the part that exists.
    EXPECT_FALSE(ReadFromFile(P("f.txt"), part, 8, 4)) << "past the end";
}

TEST_F(FileTest, CreateDirectoryRecursive)
{
    ASSERT_TRUE(CreateDirectory("a"));
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c"));
    EXPECT_TRUE(DirectoryExists("a/b"));
    EXPECT_TRUE(DirectoryExists("a/b/c"));
    WriteFile("a/file", "");
    // A file blocks the way both as a parent and, in the next check, as the last component.
    EXPECT_FALSE(CreateDirectoryRecursive("a/file/c"));
    EXPECT_FALSE(CreateDirectoryRecursive("a/file"));
    // A single component has an empty parent; it is still created.
    EXPECT_TRUE(CreateDirectoryRecursive("solo"));
    EXPECT_TRUE(DirectoryExists(P("solo")));
    EXPECT_TRUE(CreateDirectoryRecursive(P("deep/er/still")));
    EXPECT_TRUE(DirectoryExists("deep/er/still"));
}

// A failed close is reported with the file's path, and the file is closed all the same.
TEST_F(FileTest, FailedCloseIsLoggedWithThePathAndStillCloses)
{
    RecordingHandler handler;
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    handler.CreateAsFile("rec:/f");
    File file;
    ASSERT_TRUE(file.Open("rec:/f", kFileRead));
    // Created after the open, so that the close alone accounts for the single captured line.
    LogCapture capture;
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("Closing file rec:/f"), std::string::npos) << capture.Text();
    EXPECT_EQ(capture.Levels(), std::vector<int>{0});
    GetFileSystem()->UnmountHandler(&handler);
}

// The lock query takes the path as given; the attribute write makes it absolute first.
TEST_F(FileTest, LockQueryAndAttributeWriteReachTheEntry)
{
    // The handler claims every path that holds its prefix, relative ones too.
    RecordingHandler handler;
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    EXPECT_TRUE(IsFileLocked("sub/rec:/f"));
    SetFileAttributes("sub/rec:/f", 1, 1);
    EXPECT_EQ(handler.lockedQueries, std::vector<std::string>{"sub/rec:/f"});
    // The absolute form still contains the prefix, so the same handler is chosen for it.
    EXPECT_EQ(handler.attributeWrites, std::vector<std::string>{m_Root + "/sub/rec:/f"});
    GetFileSystem()->UnmountHandler(&handler);
}

TEST_F(FileTest, FailedCreateDirectoryPrintsTheReason)
{
    // A plain file in the parent's place makes the creation fail. The message names the full path,
    // although a relative one was passed.
    WriteFile("blocker", "");
    LogCapture capture;
    EXPECT_FALSE(CreateDirectory("blocker/sub"));
    EXPECT_EQ(capture.Text(), "CreateDirectory '" + P("blocker/sub") + "' failed:  (current dir: " + m_Root + ")\n");
}

TEST_F(FileTest, DirectoryContentsInTheThreeModes)
{
    CreateDirectory("dir");
    WriteFile("dir/b", "");
    WriteFile("dir/a", "");
    CreateDirectory("dir/sub");
    WriteFile("dir/sub/deep", "");
    PathSet relative;
    ASSERT_TRUE(GetDirectoryContents("dir", relative));
    // The default mode gives paths relative to the current directory. "dir/sub/deep" is absent
    // because the listing does not descend into folders.
    EXPECT_EQ(relative, (PathSet{"dir/a", "dir/b", "dir/sub"}));
    PathSet toBase;
    GetDirectoryContents("dir", 0, toBase, kContentsRelativeToBasePath, P("dir"));
    // Measured from the given base, the same three entries lose their "dir/" part.
    EXPECT_EQ(toBase, (PathSet{"a", "b", "sub"}));
    PathSet listed;
    // The flag drops "sub", and as listed the paths keep their full form.
    GetDirectoryContents("dir", kEnumerateSkipDirectories, listed, kContentsAsListed);
    EXPECT_EQ(listed, (PathSet{P("dir/a"), P("dir/b")}));
}
