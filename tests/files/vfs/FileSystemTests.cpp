/*
 * Checks how paths are routed to file system handlers, how entries and accessors behave once a
 * handler is chosen, and how a player data archive is put in front of the device. In-memory
 * handlers stand in for real ones, so a test can tell by pointer or by content which handler
 * answered. The archive tests install a table of three functions; the create function leaves its
 * result in a global, and a second global decides whether the mount step succeeds. Handlers that
 * live on a test's stack are unmounted before the test ends, because the file system is reached
 * through a global accessor and outlives them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../FilesTestSupport.h"
#include "files/local/LocalFileSystem.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/HandlerChain.h"
#include "files/vfs/IFile.h"
#include "support/LogCapture.h"

namespace
{
// Stands in for the platform's "res:" handler: claims its prefix, never resolves relative paths.
class PrefixHandler : public MemoryFileSystem
{
public:
    explicit PrefixHandler(const char* prefix) : MemoryFileSystem(prefix) {}
    // Claiming follows the handler's own absolute path test, so a name such as "level0" is left to
    // the root handler.
    bool HandlesPath(const char* path) override { return IsAbsolutePath(path); }
};

// Stands in for the archive file system: files below the data folder, read-only.
class FakeArchive : public MemoryFileSystem
{
public:
    explicit FakeArchive(const char* mountPoint) : MemoryFileSystem(mountPoint) {}
    // Claims a path only while something is stored under it, so unknown paths go on to the next
    // handler.
    bool HandlesPath(const char* path) override { return Exists(path); }
    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override
    {
        // A write, or a read of something not stored here, fails before the base class is reached.
        // That false is what lets the chain try the device next.
        if (mode != kFileRead || !Exists(entry.path))
            return false;
        return MemoryFileSystem::Open(entry, mode, flags);
    }
    const char* GetName() override { return "Archive"; }
};

// Set by CreateFake and does not own the archive, which is freed through DestroyFake. It must not
// be used once the file system that mounted the archive is destroyed.
FakeArchive* gLastArchive = nullptr;
// Result of MountFake. False imitates an archive whose handler can be created but whose mount
// fails.
bool gMountResult = true;

// Ignores the memory label and allocates with plain new, which DestroyFake matches with plain
// delete.
FileSystemHandler* CreateFake(MemLabelId, const char* mountPoint)
{
    gLastArchive = new FakeArchive(mountPoint);
    return gLastArchive;
}
bool MountFake(FileSystemHandler*, const char*) { return gMountResult; }
void DestroyFake(FileSystemHandler* archive, MemLabelId) { delete archive; }

// Filled by position: create, mount, destroy. Static storage keeps the address given to
// SetPlayerDataArchiveSupport valid in every test.
const PlayerDataArchiveSupport kFakeSupport = {&CreateFake, &MountFake, &DestroyFake};

// Failures come back as marker texts instead of assertions, so the comparison in the calling test
// shows whether the open or the read went wrong.
std::string ReadAll(const char* path)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileRead))
        return "<open failed>";
    std::string text(size_t(accessor.Size()), '\0');
    uint64_t n = 0;
    // An empty file skips the read and yields an empty string. Otherwise a short read counts as a
    // failure, even if the call itself succeeds.
    if (!text.empty() && (!accessor.ReadAt(0, text.size(), text.data(), &n) || n != text.size()))
        return "<read failed>";
    return text;
}
}

class FileSystemTest : public TempFolderTest
{
};

namespace
{
// Writes to the handler directly, past any chain, so two handlers can hold different bytes under
// one path. A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
void PutFile(MemoryFileSystem& fs, const char* path, const std::string& bytes)
{
    FileSystemEntry entry;
    CopyPathChecked(entry.path, path);
    ASSERT_TRUE(fs.Open(entry, kFileWrite, 0));
    uint64_t written = 0;
    ASSERT_TRUE(fs.Write(entry, bytes.size(), bytes.data(), &written));
    fs.Close(entry);
}
}

// The chain asks its handlers from the last added to the first: a yes ends the search, the
// queries about one path go to the first handler that has it, listings come from all, and
// an entry it opens belongs to the handler that opened it.
TEST(HandlerChainRules, LastAddedFirstAndQueriesGoToTheHandlerThatHasThePath)
{
    // Both handlers use the same prefix, so only the order of adding can decide between them. The
    // contents differ in length, "device" with 6 bytes and "ar" with 2, so a size alone tells who
    // answered.
    MemoryFileSystem device("chain:");
    MemoryFileSystem archive("chain:");
    PutFile(device, "chain:/deviceonly", "abc");
    PutFile(device, "chain:/both", "device");
    PutFile(archive, "chain:/both", "ar");
    ASSERT_TRUE(device.CreateAsDirectory("chain:/folder"));
    HandlerChain chain;
    chain.Add(&device);
    chain.Add(&archive);
    EXPECT_STREQ(chain.GetName(), "Chain");

    struct SizeCase
    {
        const char* path;
        uint64_t size;
        bool exists;
        bool directory;
    };
    const SizeCase cases[] = {
        {"chain:/both", 2, true, false},      // the archive, added last, has it
        {"chain:/deviceonly", 3, true, false}, // only the device has it
        {"chain:/folder", 0, true, true},
        {"chain:/missing", 0, false, false},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileSystemEntry entry;
        CopyPathChecked(entry.path, c.path);
        // The entry has only a path and was never opened, so the chain has to find the size by
        // asking its handlers.
        EXPECT_EQ(chain.Size(entry), c.size);
        EXPECT_EQ(chain.Exists(c.path), c.exists);
        EXPECT_EQ(chain.IsDirectory(c.path), c.directory);
    }

    FileSystemEntry opened;
    CopyPathChecked(opened.path, "chain:/both");
    ASSERT_TRUE(chain.Open(opened, kFileRead, 0));
    // The open puts the archive, not the chain, into both handler fields, so later reads go
    // straight to it.
    EXPECT_EQ(opened.handler, &archive);
    EXPECT_EQ(opened.accessorHandler, &archive);
    char bytes[8] = {};
    uint64_t n = 0;
    // Asks for 8 bytes of a 2 byte file: the read still succeeds and n reports the 2 that were
    // there.
    EXPECT_TRUE(opened.accessorHandler->ReadAt(opened, 0, sizeof(bytes), bytes, &n));
    EXPECT_EQ(std::string(bytes, size_t(n)), "ar");
    EXPECT_FALSE(chain.ReadAt(opened, 0, sizeof(bytes), bytes, &n)) << "the chain never serves an open entry itself";
    // The chain reports success for a close, but the entry belongs to the archive, so the archive
    // is asked to close it as well.
    EXPECT_TRUE(chain.Close(opened));
    archive.Close(opened);

    FileSystemEntry deviceOnly;
    CopyPathChecked(deviceOnly.path, "chain:/deviceonly");
    ASSERT_TRUE(chain.Open(deviceOnly, kFileRead, 0));
    EXPECT_EQ(deviceOnly.handler, &device);
    device.Close(deviceOnly);

    EXPECT_TRUE(chain.CreateAsFile("chain:/fresh"));
    EXPECT_TRUE(archive.Exists("chain:/fresh")) << "the handler added last takes the new file";
    EXPECT_FALSE(device.Exists("chain:/fresh"));
    EXPECT_FALSE(chain.Touch("chain:/both"));

    FileEntryInfoList list;
    EXPECT_TRUE(chain.Enumerate("chain:", list, false, 0));
    int both = 0;
    for (const FileEntryInfo& info : list)
        both += std::string(info.path).find("both") != std::string::npos;
    EXPECT_EQ(both, 2) << "every handler lists into the same list";
}

TEST_F(FileSystemTest, HandlersAreAskedLastMountedFirstWithTheRootAsFallback)
{
    FileSystem* fs = GetFileSystem();
    // Equal prefixes make both handlers claim "res:/icon", which leaves the mount order to decide.
    PrefixHandler first("res:");
    PrefixHandler second("res:");
    ASSERT_TRUE(fs->MountHandler(&first));
    ASSERT_TRUE(fs->MountHandler(&second));
    EXPECT_EQ(fs->FindHandlerForPath("res:/icon"), &second);
    EXPECT_EQ(fs->FindHandlerForPath("/tmp/elsewhere"), fs->GetRootHandler());
    // Without an archive the root is the local file system itself and not a chain around it.
    EXPECT_EQ(fs->FindHandlerForPath("/tmp/elsewhere"), static_cast<FileSystemHandler*>(fs->GetLocalFileSystem()));

    // A refused mount must not store the handler again. Otherwise the single unmount of first
    // below would leave a second record, and the last lookup would still return it instead of the
    // root.
    EXPECT_FALSE(fs->MountHandler(&first)) << "mounting twice";
    EXPECT_FALSE(fs->MountHandler(nullptr));
    ASSERT_TRUE(fs->UnmountHandler(&second));
    EXPECT_FALSE(fs->UnmountHandler(&second)) << "not mounted any more";
    EXPECT_EQ(fs->FindHandlerForPath("res:/icon"), &first);
    ASSERT_TRUE(fs->UnmountHandler(&first));
    EXPECT_EQ(fs->FindHandlerForPath("res:/icon"), fs->GetRootHandler());
}

TEST_F(FileSystemTest, AbsolutePathsLeaveMountedPrefixesAlone)
{
    FileSystem* fs = GetFileSystem();
    PrefixHandler res("res:");
    ASSERT_TRUE(fs->MountHandler(&res));
    // The mounted handler recognises its prefix as absolute, so the current directory is not put
    // in front. "level0" has no such handler and is joined to m_Root.
    EXPECT_EQ(fs->ToAbsolutePath("res:/Data/x"), "res:/Data/x");
    EXPECT_TRUE(fs->IsAbsolutePath("res:/Data/x"));
    EXPECT_EQ(fs->ToAbsolutePath("level0"), m_Root + "/level0");
    EXPECT_FALSE(fs->IsAbsolutePath("level0"));
    EXPECT_TRUE(fs->IsAbsolutePath("/abs"));
    fs->UnmountHandler(&res);
}

TEST_F(FileSystemTest, PathsOf1040CharactersAreRefusedNotCut)
{
    LogCapture capture;
    // The limit counts the terminating zero: 1040 leaves room for 1039 characters.
    const std::string longest(kMaxPathLength - 1, 'a');
    // The slash replaces the first letter, so the length stays 1 + 1038 = 1039, the longest path
    // that fits.
    FileSystemEntry fits(("/" + longest.substr(1)).c_str());
    EXPECT_EQ(strlen(fits.path), kMaxPathLength - 1);
    EXPECT_NE(fits.handler, nullptr);

    // The first 1039 characters name an existing file; the long path must not reach it.
    std::string prefix = m_Root + "/";
    // Pads with 'f' to exactly 1039 characters whatever the length of m_Root; the added "g" then
    // makes 1040, the shortest length that is refused.
    const std::string existing = prefix + std::string(kMaxPathLength - 1 - prefix.size(), 'f');
    const std::string tooLong = existing + "g";
    FileSystemEntry refused(tooLong.c_str());
    // A refused path leaves the entry with neither text nor handler, and operations on it return
    // false instead of acting on a shortened name.
    EXPECT_EQ(refused.handler, nullptr);
    EXPECT_STREQ(refused.path, "");
    EXPECT_FALSE(refused.Exists());
    EXPECT_FALSE(refused.CreateAsFile());
    EXPECT_TRUE(capture.Contains("Path is too long (1040 characters, at most 1039 allowed)"));

    FileAccessor accessor;
    // 1043 characters, opened for writing: cutting the path here would create or overwrite a
    // different file.
    EXPECT_FALSE(accessor.OpenPath((tooLong + "hhh").c_str(), kFileWrite));
}

TEST_F(FileSystemTest, CurrentDirectoryRefusesOverlongPaths)
{
    LogCapture capture;
    FileSystem* fs = GetFileSystem();
    const std::string tooLong(kMaxPathLength, 'x');
    // The setter returns the directory in force after the call, so a refusal shows as the old
    // value.
    EXPECT_EQ(fs->SetCurrentDirectory(tooLong.c_str()), m_Root);
    EXPECT_EQ(fs->GetCurrentDirectory(), m_Root);
    EXPECT_TRUE(capture.Contains("Cannot set the current directory: the path is too long (1040 characters, at most 1039 allowed)"));
}

TEST_F(FileSystemTest, AccessorCloseWithoutOpenSucceeds)
{
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close());
    FileAccessor failed;
    EXPECT_FALSE(failed.OpenPath(P("missing").c_str(), kFileRead));
    EXPECT_TRUE(failed.Close()) << "the failed open left nothing to close";
}

TEST_F(FileSystemTest, EntryCopiesShareTheHandlerButNotTheOpenFile)
{
    FileSystemEntry entry(P("a").c_str());
    // Only a marker that is not null; it is no real open file. It shows that a copy starts with
    // file and error cleared while path and handler are taken over.
    entry.file = &entry;
    entry.error = 9;
    FileSystemEntry copy(entry);
    EXPECT_STREQ(copy.path, entry.path);
    EXPECT_EQ(copy.handler, entry.handler);
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_EQ(copy.error, 0);
    // The marker is removed before the entry is destroyed, so it cannot be taken for an open file.
    entry.file = nullptr;
    // Backslashes are turned into slashes when an entry takes a path.
    FileSystemEntry back("C:\\dir\\file");
    EXPECT_STREQ(back.path, "C:/dir/file");
}

TEST_F(FileSystemTest, MissingPlayerDataArchiveIsNotAnError)
{
    LogCapture capture;
    // With support installed, the missing file is the only reason for the mount to fail. That case
    // logs nothing and leaves the local file system as root.
    SetPlayerDataArchiveSupport(&kFakeSupport);
    FileSystem* fs = GetFileSystem();
    EXPECT_FALSE(fs->MountPlayerDataArchive(m_Root.c_str(), P("data.tolva3d").c_str()));
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(fs->GetRootHandler(), static_cast<FileSystemHandler*>(fs->GetLocalFileSystem()));
    // The support table is shared by the whole process, so it is removed for the tests that
    // follow.
    SetPlayerDataArchiveSupport(nullptr);
}

TEST_F(FileSystemTest, WithoutArchiveSupportTheMountFailsLoudly)
{
    LogCapture capture;
    SetPlayerDataArchiveSupport(nullptr);
    // This time the file exists, so the mount gets as far as the loading message and then fails
    // for want of a support table.
    WriteFile("data.tolva3d", "archive");
    EXPECT_FALSE(GetFileSystem()->MountPlayerDataArchive(m_Root.c_str(), P("data.tolva3d").c_str()));
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Loading player data from " + P("data.tolva3d"));
    EXPECT_EQ(lines[1], "Failed to install Player data archive: " + P("data.tolva3d") + "!");
}

// Runs on its own file system: after the archive is mounted the root stays a chain.
TEST(FileSystemArchive, ArchiveFilesTakePrecedenceOverTheDevice)
{
    DestroyFileSystem();
    CreateFileSystem();
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tolva-archive-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    FileSystem* fs = GetFileSystem();
    fs->SetCurrentDirectory(root.c_str());
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before the mount looks for them.
    std::ofstream(root + "/data.tolva3d") << "x";
    std::ofstream(root + "/both.txt") << "disk";
    std::ofstream(root + "/diskonly.txt") << "only on disk";

    SetPlayerDataArchiveSupport(&kFakeSupport);
    LogCapture capture;
    ASSERT_TRUE(fs->MountPlayerDataArchive(root.c_str(), (root + "/data.tolva3d").c_str()));
    EXPECT_EQ(capture.Lines().at(0), "Loading player data from " + root + "/data.tolva3d");
    ASSERT_NE(gLastArchive, nullptr);
    EXPECT_STREQ(fs->GetRootHandler()->GetName(), "Chain");
    EXPECT_EQ(fs->FindHandlerForPath((root + "/unclaimed").c_str()), fs->GetRootHandler());

    {
        // Put a file into the archive.
        FileSystemEntry e((root + "/both.txt").c_str());
        // The qualified call skips FakeArchive::Open, which would refuse the write. Going through
        // fs would not help either, as the archive does not claim a path it does not hold yet.
        gLastArchive->MemoryFileSystem::Open(e, kFileWrite, 0);
        uint64_t n = 0;
        gLastArchive->Write(e, 7, "archive", &n);
        gLastArchive->Close(e);
    }
    EXPECT_EQ(ReadAll((root + "/both.txt").c_str()), "archive");
    EXPECT_EQ(ReadAll((root + "/diskonly.txt").c_str()), "only on disk");

    // Writing the archive's file falls through to the device.
    {
        FileAccessor writer;
        // The archive returns false for kFileWrite, so the chain goes on to the local handler,
        // which opens the file on disk.
        ASSERT_TRUE(writer.OpenPath((root + "/both.txt").c_str(), kFileWrite));
        EXPECT_STREQ(writer.Entry().handler->GetName(), "Local");
        uint64_t n = 0;
        EXPECT_TRUE(writer.Write(3, "new", &n));
    }
    // Reads with a plain stream, past the file system: ReadAll would get the archive's copy. The
    // writer's scope has ended by now.
    std::ifstream disk(root + "/both.txt");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string onDisk((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, "new");

    // Listings come from every handler, so a name in both is listed twice.
    {
        FileEntryInfoList list;
        FileSystemEntry folder(root.c_str());
        EXPECT_TRUE(fs->Enumerate(folder, list, false, 0));
        int both = 0;
        for (const FileEntryInfo& info : list)
            both += std::string(info.path).find("both.txt") != std::string::npos;
        EXPECT_EQ(both, 2);
    }

    // A second mount reuses the archive handler; a failing archive mount is reported.
    gMountResult = false;
    capture.Clear();
    EXPECT_FALSE(fs->MountPlayerDataArchive(root.c_str(), (root + "/data.tolva3d").c_str()));
    EXPECT_EQ(capture.Lines().back(), "Failed to install Player data archive: " + root + "/data.tolva3d!");
    gMountResult = true;

    // The file system is destroyed while the support table is still installed; only then are the
    // table and the pointer to the archive cleared.
    DestroyFileSystem();
    SetPlayerDataArchiveSupport(nullptr);
    gLastArchive = nullptr;
    CreateFileSystem();
    std::filesystem::remove_all(root);
}

// A lock taken with an accessor lends the accessor the locked file: it reads through it but,
// never marked open, does not close it; the entry keeps the file until it releases the lock.
TEST_F(FileSystemTest, ALockLendsTheLockedFileToTheAccessorWithoutGivingItAway)
{
    WriteFile("held", "xyz");
    FileSystemEntry entry(P("held").c_str());
    {
        FileAccessor accessor;
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
        EXPECT_EQ(accessor.Entry().file, entry.file);
        char bytes[4] = {};
        uint64_t n = 0;
        EXPECT_TRUE(accessor.ReadAt(0, 3, bytes, &n));
        EXPECT_EQ(std::string(bytes, size_t(n)), "xyz");
    }
    EXPECT_NE(entry.file, nullptr) << "the accessor's end leaves the entry's file open";
    EXPECT_TRUE(IsFileLocked(P("held")));
    // Releasing needs no accessor, since the entry itself holds the locked file.
    EXPECT_TRUE(entry.Lock(kFileLockRelease, nullptr));
    EXPECT_FALSE(IsFileLocked(P("held")));
    FileSystemEntry unhandled;
    FileAccessor unused;
    EXPECT_FALSE(unhandled.Lock(kFileLockExclusive, &unused)) << "an entry without a handler cannot lock";
}

TEST_F(FileSystemTest, EntriesOverMemoryReadTheCallersBytes)
{
    char bytes[] = "hello memory";
    // The length 12 leaves out the terminating zero. Such an entry has an accessorHandler for its
    // bytes but no handler for its path.
    FileSystemEntry entry = CreateEntryForMemory(kMemFile, kFileRead, bytes, 12, false);
    EXPECT_EQ(entry.handler, nullptr);
    ASSERT_NE(entry.accessorHandler, nullptr);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileRead));
    EXPECT_EQ(accessor.Size(), 12u);
    char out[6] = {};
    uint64_t n = 0;
    ASSERT_TRUE(accessor.ReadAt(6, 6, out, &n));
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(out, 6), "memory");
    // Six back from the end of 12 bytes gives position 6, the start of "memory".
    EXPECT_TRUE(accessor.Seek(-6, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 6u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_STREQ(bytes, "hello memory") << "borrowed bytes stay untouched";
    // Path operations have no handler to go to.
    EXPECT_FALSE(entry.Exists());
}
