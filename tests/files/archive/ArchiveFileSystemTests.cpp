/*
 * Runs the archive file system against real archives written to a temporary folder: mounting,
 * lookup, listing, reading, and the life of the readers behind open files. The fixture gives each
 * test a new global file system whose current directory is the data folder, and that folder also
 * holds the archive mounted over it. A test usually calls WriteArchive, then
 * MountPlayerDataArchive, and only then uses Archive(), which relies on the mount. Paths go either
 * through the global file system, where archive and disk are chained, or straight to the archive
 * handler when its own answers matter. LogCapture is used where the messages are part of the
 * expected behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ArchiveTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "files/archive/ArchiveFileSystem.h"
#include "files/archive/ArchiveWriter.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "support/LogCapture.h"

using namespace archivetest;

namespace
{
// The terminating zero is left out, so a file's size in the archive equals the length of its text.
std::vector<uint8_t> Text(const char* s)
{
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    // Recreating the file system drops handlers left by an earlier test. The archive support is
    // installed before any test mounts.
    void SetUp() override
    {
        DestroyFileSystem();
        CreateFileSystem();
        InstallArchiveFileSystemSupport();
        data = dir.File("Data");
        std::filesystem::create_directories(data);
        // The returned path is copied into a std::string in the same statement, and TearDown needs
        // it to go back.
        previous = GetFileSystem()->SetCurrentDirectory(data.c_str()).c_str();
        archivePath = data + "/data.tolva3d";
    }
    void TearDown() override
    {
        // The old directory is restored while the current file system still exists, and before the
        // dir member is destroyed, so the process does not stay inside the temporary folder.
        GetFileSystem()->SetCurrentDirectory(previous.c_str());
        DestroyFileSystem();
        CreateFileSystem();
        SetPlayerDataArchiveSupport(nullptr);
    }
    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // file is complete when the next line runs. Binary mode keeps the bytes as given.
    void WriteDiskFile(const std::string& name, const std::string& text)
    {
        std::ofstream(data + "/" + name, std::ios::binary) << text;
    }
    // level0 (archive text), sub/ with b.bin (100 bytes), plus what the test adds.
    void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {},
                      const std::string& path = "")
    {
        // The buffers handed to the writer (level0, hundred and the extras) stay alive until
        // WriteToFile has returned.
        TolvaFSArchiveWriter writer;
        std::vector<uint8_t> level0 = Text("level0 from the archive");
        writer.AddFile("level0", level0.data(), level0.size(), kArchiveNodeSerializedFile);
        // Only "sub" gets a directory node of its own. Extras such as "sub2/c.bin" add just the
        // file, a difference the listing test depends on.
        writer.AddDirectory("sub");
        hundred = MakeData(100, 40);
        writer.AddFile("sub/b.bin", hundred.data(), hundred.size());
        for (const auto& e : extra)
            writer.AddFile(e.first, e.second.data(), e.second.size());
        // A failed assertion here leaves only this helper. The calling test goes on and then fails
        // at its mount.
        ASSERT_TRUE(writer.WriteToFile((path.empty() ? archivePath : path).c_str()));
    }
    // The cast is unchecked, so call this only after a successful mount.
    ArchiveFileSystem* Archive() { return static_cast<ArchiveFileSystem*>(GetFileSystem()->GetArchiveFileSystem()); }
    // Failures come back as marker texts, which then show up in the failing comparison. The
    // handler name is set only once the open has succeeded, so after a failed open it still holds
    // the previous call's value.
    std::string ReadAll(const std::string& path, const char** handlerName = nullptr)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(path.c_str(), kFileRead))
            return "<open failed>";
        if (handlerName)
            *handlerName = accessor.Entry().handler ? accessor.Entry().handler->GetName() : "";
        std::string text(size_t(accessor.Size()), '\0');
        uint64_t n = 0;
        // An empty file returns without a read. A short read counts as a failure, even if ReadAt
        // itself succeeded.
        if (!text.empty() && (!accessor.ReadAt(0, text.size(), text.data(), &n) || n != text.size()))
            return "<read failed>";
        return text;
    }

    TempDir dir;
    std::string data;
    std::string previous;
    std::string archivePath;
    std::vector<uint8_t> hundred;
};
} // namespace

TEST_F(ArchiveFileSystemTest, MountedArchiveShadowsTheDevicesFiles)
{
    WriteArchive();
    WriteDiskFile("level0", "level0 from the disk");
    WriteDiskFile("only-on-disk.txt", "disk only");
    LogCapture log;
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    // Stops the test here if the count differs, because the next line indexes the first entry.
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(log.Lines()[0], "Loading player data from " + archivePath);
    // The root is now a chain that asks the archive first and then the disk, which explains the
    // handler names below.
    EXPECT_STREQ(GetFileSystem()->GetRootHandler()->GetName(), "Chain");

    const char* handler = nullptr;
    EXPECT_EQ(ReadAll(data + "/level0", &handler), "level0 from the archive");
    EXPECT_STREQ(handler, "Archive");
    // Works because SetUp made the data folder the current directory.
    EXPECT_EQ(ReadAll("level0"), "level0 from the archive"); // relative to the data folder
    EXPECT_EQ(ReadAll(data + "/only-on-disk.txt", &handler), "disk only");
    EXPECT_STREQ(handler, "Local");
    std::string b = ReadAll(data + "/sub/b.bin");
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), hundred);

    // Writing is refused by the archive and then done on disk.
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath((data + "/level0").c_str(), kFileWrite));
    EXPECT_STREQ(writer.Entry().handler->GetName(), "Local");
    writer.Close();

    // "sub" exists only inside the archive, so these answers can't come from the disk.
    FileSystemEntry entry((data + "/sub").c_str());
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.IsDirectory());
    EXPECT_EQ(FileSystemEntry((data + "/sub/b.bin").c_str()).Size(), 100u);
}

TEST_F(ArchiveFileSystemTest, MountWithoutAnArchiveOrWithABrokenOne)
{
    // One capture spans both attempts. It is checked to be empty after the first, so the messages
    // counted at the end belong to the second.
    LogCapture log;
    // A missing archive is an ordinary case: the mount answers false, logs nothing and leaves the
    // local handler as the root.
    EXPECT_FALSE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_STREQ(GetFileSystem()->GetRootHandler()->GetName(), "Local");

    ArchiveWriterOptions options;
    // The archive is otherwise well formed and has no files, so the version number alone makes the
    // header unreadable to the mount.
    options.version = 7;
    TolvaFSArchiveWriter writer(options);
    ASSERT_TRUE(writer.WriteToFile(archivePath.c_str()));
    EXPECT_FALSE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    EXPECT_EQ(log.Count("Loading player data from " + archivePath), 1u);
    EXPECT_EQ(log.Count("Unable to read header from archive file: " + archivePath), 1u);
    EXPECT_EQ(log.Count("Failed to install Player data archive: " + archivePath + "!"), 1u) << log.Text();
}

TEST_F(ArchiveFileSystemTest, SecondMountOfTheSamePathIsRefused)
{
    WriteArchive();
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    LogCapture log;
    // The archive's path decides, so a different name prefix does not make the second mount
    // acceptable. Nothing may be left under "again/", and the first mount has to keep working.
    EXPECT_FALSE(Archive()->Mount(archivePath.c_str(), "again/"));
    EXPECT_EQ(Archive()->GetReaderCount(), 1u);
    EXPECT_FALSE(Archive()->Exists((data + "/again/level0").c_str()));
    EXPECT_TRUE(Archive()->Exists((data + "/level0").c_str()));

    // Another archive with a name prefix adds its files under the prefix.
    std::string second = data + "/extra.tolva3d";
    // The same contents under another path. The prefix is put in front of the node names, so
    // "sub/b.bin" is found as "extra/sub/b.bin".
    WriteArchive({}, second);
    EXPECT_TRUE(Archive()->Mount(second.c_str(), "extra/"));
    EXPECT_TRUE(Archive()->Exists((data + "/extra/sub/b.bin").c_str()));
    EXPECT_EQ(Archive()->GetReaderCount(), 2u);
    EXPECT_EQ(Archive()->GetReader(1)->GetOpenCount(), 0); // closed until a file is opened
}

TEST_F(ArchiveFileSystemTest, NodeSeekAndReadEdges)
{
    // Another file is added behind b.bin, so the archive does not end with the file whose end is
    // tested.
    WriteArchive({{"tail.bin", MakeData(10, 41)}});
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    FileSystemEntry entry((data + "/sub/b.bin").c_str());
    // An arbitrary mark that shows whether Open touches the field. A refusal to write must not
    // look like an error, because the chain then goes on to the disk.
    entry.error = 77;
    EXPECT_FALSE(Archive()->Open(entry, kFileWrite, 0));
    EXPECT_FALSE(Archive()->Open(entry, kFileReadWrite, 0));
    EXPECT_EQ(entry.error, 77); // left alone

    FileAccessor file;
    ASSERT_TRUE(file.OpenPath((data + "/sub/b.bin").c_str(), kFileRead));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_TRUE(file.Seek(10, kSeekEnd)); // beyond the end, as on disk
    EXPECT_EQ(file.Position(), 110u);
    // Counted from the end and not from the current 110: 100 - 10 = 90.
    EXPECT_TRUE(file.Seek(-10, kSeekEnd));
    EXPECT_EQ(file.Position(), 90u);
    uint8_t buffer[64];
    uint64_t got = 0;
    ASSERT_TRUE(file.Read(64, buffer, &got));
    EXPECT_EQ(got, 10u); // only what is left of the node
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), std::vector<uint8_t>(hundred.begin() + 90, hundred.end()));
    EXPECT_EQ(file.Position(), 100u);
    EXPECT_TRUE(file.Seek(0, kSeekEnd)); // the end itself is a position
    EXPECT_EQ(file.Position(), 100u);
    EXPECT_TRUE(file.Seek(101, kSeekBegin));
    EXPECT_EQ(file.Position(), 101u);
    // 100 - 101 = -1 lies before the start, so the seek is refused, as is the next one.
    EXPECT_FALSE(file.Seek(-101, kSeekEnd));
    EXPECT_FALSE(file.Seek(-1, kSeekBegin));
    // 101 - 51 = 50, which also proves that the two refused seeks left the position at 101.
    EXPECT_TRUE(file.Seek(-51, kSeekCurrent));
    EXPECT_EQ(file.Position(), 50u);
    // Offset 100, exactly the end, succeeds with 0 bytes, while 101 in the next call fails.
    EXPECT_TRUE(file.ReadAt(100, 10, buffer, &got)); // asks the reader for 0 bytes
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(file.ReadAt(101, 10, buffer, &got));
    EXPECT_FALSE(file.Write(1, buffer, &got));
    EXPECT_TRUE(file.Close());

    // Two accessors on one file keep their own positions.
    FileAccessor a, b;
    ASSERT_TRUE(a.OpenPath((data + "/sub/b.bin").c_str(), kFileRead));
    ASSERT_TRUE(b.OpenPath((data + "/sub/b.bin").c_str(), kFileRead));
    EXPECT_TRUE(a.Seek(30, kSeekBegin));
    EXPECT_EQ(b.Position(), 0u);
    // Both files share the single reader. Its count rises with each open file and is back at 0
    // once both are closed.
    EXPECT_EQ(Archive()->GetReader(0)->GetOpenCount(), 2);
    a.Close();
    b.Close();
    EXPECT_EQ(Archive()->GetReader(0)->GetOpenCount(), 0);
}

// One seek gives one position, and a read there the same bytes, whether the file is served
// from the archive, from disk or from memory: beyond the end included.
TEST_F(ArchiveFileSystemTest, SeeksAndReadsAgreeOnEveryHandler)
{
    WriteArchive();
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    WriteDiskFile("b-on-disk.bin", std::string(hundred.begin(), hundred.end()));
    // Declared before the accessors, so the buffer behind the memory entry is still there when
    // they are destroyed.
    std::vector<uint8_t> memoryBytes = hundred;
    FileAccessor files[3];
    const char* const names[3] = {"archive", "disk", "memory"};
    ASSERT_TRUE(files[0].OpenPath((data + "/sub/b.bin").c_str(), kFileRead));
    ASSERT_TRUE(files[1].OpenPath((data + "/b-on-disk.bin").c_str(), kFileRead));
    FileSystemEntry memoryEntry = CreateEntryForMemory(kMemFile, kFileRead, memoryBytes.data(), memoryBytes.size(), false);
    ASSERT_TRUE(files[2].Open(memoryEntry, kFileRead));
    // Steps build on each other, because each read moves the position on. From the end, -30 gives
    // 70, and reading 16 bytes leads to 86. The next step adds 5 to reach 91, where 9 bytes are
    // left. Inserting or removing a row changes what the following relative and refused steps
    // expect.
    struct Step
    {
        int64_t offset;
        FileOrigin origin;
        bool accepted;
        uint64_t position; // after the step (a refused one leaves it)
        uint64_t bytesRead; // by a 16-byte read there (which moves the position on)
    };
    // The refused rows expect the position left by the read before them: 16, 32, then 48, where
    // -49 would lead to -1. The last row passes an origin outside the named ones, which has to
    // behave like kSeekBegin.
    const Step steps[] = {
        {-10, kSeekEnd, true, 90, 10},    {0, kSeekEnd, true, 100, 0},     {-100, kSeekEnd, true, 0, 16},
        {-30, kSeekEnd, true, 70, 16},    {5, kSeekCurrent, true, 91, 9},  {100, kSeekBegin, true, 100, 0},
        {-1, kSeekEnd, true, 99, 1},      {10, kSeekEnd, true, 110, 0},    {1, kSeekEnd, true, 101, 0},
        {101, kSeekBegin, true, 101, 0},  {5, kSeekCurrent, true, 106, 0}, {-106, kSeekCurrent, true, 0, 16},
        {-101, kSeekEnd, false, 16, 16},  {-1, kSeekBegin, false, 32, 16}, {-49, kSeekCurrent, false, 48, 16},
        {7, FileOrigin(42), true, 7, 16},
    };
    for (int f = 0; f < 3; ++f)
    {
        SCOPED_TRACE(names[f]);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.offset) + " from " + std::to_string(int(step.origin)));
            EXPECT_EQ(files[f].Seek(step.offset, step.origin), step.accepted);
            uint8_t buffer[16] = {};
            // Starts at a value that no step expects, so a handler that reads nothing still has to
            // store 0.
            uint64_t got = 99;
            const uint64_t before = files[f].Position();
            EXPECT_EQ(before, step.position);
            // Whether a read of nothing at or beyond the end counts as done is each handler's
            // own answer; the bytes and the position are the same everywhere.
            const bool done = files[f].Read(16, buffer, &got);
            EXPECT_EQ(got, step.bytesRead);
            if (step.bytesRead > 0)
            {
                EXPECT_TRUE(done);
            }
            // Past the end there is nothing to compare, and the iterators below would leave the
            // vector.
            if (got > 0 && before < hundred.size())
            {
                EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got),
                          std::vector<uint8_t>(hundred.begin() + before, hundred.begin() + before + got));
            }
            EXPECT_EQ(files[f].Position(), before + got);
        }
    }
}

TEST_F(ArchiveFileSystemTest, ListingsFollowWholeSegments)
{
    // The names share the text "sub" with the directory, so a plain prefix comparison would list
    // them as its contents.
    WriteArchive({{"sub2/c.bin", Text("c")}, {"sub-x", Text("x")}, {"subfile", Text("s")}, {"old.tmp", Text("t")}});
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    auto names = [](const FileEntryInfoList& list) {
        std::vector<std::string> out;
        for (const FileEntryInfo& e : list)
            out.push_back(e.path);
        std::sort(out.begin(), out.end());
        return out;
    };
    FileEntryInfoList list;
    // Results take the form of the path asked for: relative here, absolute in the next call, where
    // the trailing slash must not be doubled.
    ASSERT_TRUE(Archive()->Enumerate("sub", list, false, 0));
    EXPECT_EQ(names(list), std::vector<std::string>({"sub/b.bin"}));
    list.clear();
    ASSERT_TRUE(Archive()->Enumerate((data + "/sub/").c_str(), list, true, 0));
    EXPECT_EQ(names(list), std::vector<std::string>({data + "/sub/b.bin"}));
    list.clear();
    ASSERT_TRUE(Archive()->Enumerate(data.c_str(), list, false, 0));
    // Direct children only. "sub" appears because it has a node of its own, while "sub2" is
    // missing because only its file was added.
    EXPECT_EQ(names(list), std::vector<std::string>({data + "/level0", data + "/old.tmp", data + "/sub",
                                                     data + "/sub-x", data + "/subfile"}));
    list.clear();
    // With these flags the recursive listing keeps the directory node and drops all six files.
    ASSERT_TRUE(Archive()->Enumerate(data.c_str(), list, true, 0x8 | 0x40));
    EXPECT_EQ(names(list), std::vector<std::string>({data + "/sub"}));
    list.clear();
    ASSERT_TRUE(Archive()->Enumerate(data.c_str(), list, true, 0x10 | 0x40));
    // The five are level0, sub/b.bin, sub2/c.bin, sub-x and subfile.
    EXPECT_EQ(list.size(), 5u); // files only, without old.tmp
    EXPECT_FALSE(Archive()->Enumerate("sub2", list, false, 0)); // no directory node for it
    EXPECT_FALSE(Archive()->Enumerate("nothing", list, false, 0));

    // Prefixes match whole segments only.
    EXPECT_FALSE(Archive()->HandlesPath((data + "X/level0").c_str()));
    EXPECT_TRUE(Archive()->HandlesPath((data + "/level0").c_str()));
    EXPECT_FALSE(Archive()->Exists((data + "X/level0").c_str()));
    PathString parent;
    // A parent is reported only if the archive has a directory node for it, which "sub" has and
    // "sub2" lacks.
    EXPECT_TRUE(Archive()->GetParentPath((data + "/sub/b.bin").c_str(), parent));
    EXPECT_EQ(std::string(parent.c_str()), data + "/sub");
    EXPECT_FALSE(Archive()->GetParentPath((data + "/sub2/c.bin").c_str(), parent));
}

TEST_F(ArchiveFileSystemTest, UnsafeNodePathsAreRefusedAtMount)
{
    TolvaFSArchiveWriter writer;
    std::vector<uint8_t> bytes = Text("payload");
    // Five names that are absolute or contain empty, "." or ".." segments, and one plain name.
    for (const char* name : {"../escape", "/etc/abs", "a//b", "./x", "a/../b", "ok"})
        writer.AddFile(name, bytes.data(), bytes.size());
    ASSERT_TRUE(writer.WriteToFile(archivePath.c_str()));
    LogCapture log;
    // Bad names cost only their own entries: the mount succeeds and "ok" stays usable.
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    EXPECT_EQ(log.Count("is not a valid file of the archive and is ignored."), 5u) << log.Text();
    EXPECT_TRUE(Archive()->Exists((data + "/ok").c_str()));
    // "etc/abs" is tried as well, to show that the absolute name was dropped and not stored
    // without its leading slash.
    for (const char* name : {"../escape", "etc/abs", "a//b", "./x", "a/../b", "/etc/abs"})
        EXPECT_FALSE(Archive()->Exists((data + "/" + name).c_str())) << name;
    FileEntryInfoList list;
    ASSERT_TRUE(Archive()->Enumerate(data.c_str(), list, true, 0));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ArchiveFileSystemTest, FileWhoseArchiveCannotBeReopenedFailsAtReadAndRecovers)
{
    WriteArchive();
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    std::string moved = dir.File("moved.tolva3d");
    // Renamed after the mount, so the directory is already in memory while the reader, closed
    // since then, no longer finds its file.
    std::filesystem::rename(archivePath, moved);
    LogCapture log;
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath((data + "/level0").c_str(), kFileRead)); // the open does not check
    // Counted before the first read, so the message comes from opening the file. The open succeeds
    // all the same, and the reader's count stays at 0.
    EXPECT_EQ(log.Count("Unable to open archive file: " + archivePath), 1u) << log.Text();
    ArchiveStorageReader* reader = Archive()->GetReader(0);
    EXPECT_EQ(reader->GetOpenCount(), 0);
    char buffer[32];
    uint64_t got = 0;
    EXPECT_FALSE(file.Read(6, buffer, &got));
    EXPECT_EQ(reader->GetOpenCount(), 0);

    std::filesystem::rename(moved, archivePath);
    // The same accessor is used again: the read makes the reader try once more. Getting the first
    // six bytes shows that the failed read did not move the position.
    ASSERT_TRUE(file.Read(6, buffer, &got));
    EXPECT_EQ(std::string(buffer, size_t(got)), "level0");
    EXPECT_EQ(reader->GetOpenCount(), 1);
    file.Close();
    EXPECT_EQ(reader->GetOpenCount(), 0);
}

TEST_F(ArchiveFileSystemTest, OpenFilesKeepTheirReaderAfterTheArchiveFileSystemGoes)
{
    WriteArchive();
    // Built directly and not through the global file system, so the test decides when it is
    // destroyed.
    ArchiveFileSystem* archive = TOLVA_NEW(ArchiveFileSystem, kMemFile)(kMemFile, (data + "/").c_str());
    EXPECT_STREQ(archive->GetMountPoint(), data.c_str()); // without the trailing "/"
    ASSERT_TRUE(archive->Mount(archivePath.c_str(), nullptr));
    FileSystemEntry entry((data + "/sub/b.bin").c_str());
    ASSERT_TRUE(archive->Open(entry, kFileRead, 0));
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    // The entry no longer names the handler that is about to go; the file is used directly.
    entry.file = nullptr;
    entry.handler = nullptr;
    entry.accessorHandler = nullptr;
    ArchiveStorageReader* reader = archive->GetReader(0);
    // One reference is held by the file system and one by the open file. Deleting the file system
    // drops the first, and the file can still read through the second.
    EXPECT_EQ(reader->GetRefCount(), 2);
    TOLVA_DELETE(archive, kMemFile);
    EXPECT_EQ(reader->GetRefCount(), 1);
    uint8_t buffer[100];
    uint64_t got = 0;
    ASSERT_TRUE(file->ReadAt(0, 100, buffer, &got));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got), hundred);
    EXPECT_TRUE(file->IsOpen());
    // The reader pointer must not be used after this call, since the last reference is gone.
    EXPECT_TRUE(file->Close()); // drops the reader's last reference
    EXPECT_FALSE(file->IsOpen());
    TOLVA_DELETE(file, kMemFile);
}

// Without an open file the handler answers from its directory; every modifying operation of
// the read-only archive answers false, and the per-file operations need an open file.
TEST_F(ArchiveFileSystemTest, DirectoryAnswersWithoutAnOpenFileAndReadOnlyRefusals)
{
    WriteArchive();
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    ArchiveFileSystem* archive = Archive();
    // Expected answers for a nested file, a top-level file, a directory and a missing path. The 23
    // bytes are the length of the text WriteArchive stores in level0. A directory and a missing
    // path both have size 0, so only exists tells them apart.
    struct Row
    {
        std::string path;
        uint64_t size;
        bool exists;
        bool directory;
    };
    const Row rows[] = {
        {data + "/sub/b.bin", 100u, true, false},
        {data + "/level0", 23u, true, false},
        {data + "/sub", 0u, true, true},
        {data + "/missing.bin", 0u, false, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.path);
        FileSystemEntry entry(r.path.c_str());
        EXPECT_EQ(r.size, archive->Size(entry));
        EXPECT_EQ(r.exists, archive->Exists(r.path.c_str()));
        EXPECT_EQ(r.directory, archive->IsDirectory(r.path.c_str()));
        // The handler reports no times: even existing files give 0.
        EXPECT_EQ(0, archive->GetModificationTime(r.path.c_str()));
        EXPECT_FALSE(archive->IsSymbolicLink(r.path.c_str()));
        EXPECT_FALSE(archive->CreateAsFile(r.path.c_str()));
        EXPECT_FALSE(archive->CreateAsDirectory(r.path.c_str()));
        EXPECT_FALSE(archive->Delete(r.path.c_str(), false));
        EXPECT_FALSE(archive->DeleteRecursive(r.path.c_str()));
        EXPECT_FALSE(archive->Touch(r.path.c_str()));
        EXPECT_FALSE(archive->Copy(r.path.c_str(), (data + "/copy").c_str()));
        EXPECT_FALSE(archive->SetAttributes(r.path.c_str(), 1, 1));
        EXPECT_FALSE(archive->IsLocked(r.path.c_str()));
        // The whole path comes back, not just the part after the last slash.
        EXPECT_STREQ(r.path.c_str(), archive->GetLastPathComponent(r.path.c_str()));
        // Per-file operations without an open file.
        uint8_t byte = 0;
        uint64_t n = 7;
        // The entry has a path but no file object, so these calls have to fail without using one.
        EXPECT_FALSE(archive->Read(entry, 1, &byte, &n));
        EXPECT_FALSE(archive->ReadAt(entry, 0, 1, &byte, &n));
        EXPECT_FALSE(archive->Seek(entry, 0, kSeekBegin));
        EXPECT_EQ(0u, archive->Position(entry));
        EXPECT_FALSE(archive->Close(entry));
        EXPECT_FALSE(archive->SetSize(entry, 1));
    }
    EXPECT_STREQ("Archive", archive->GetName());
    EXPECT_EQ(data + "/level0", std::string(archive->ToAbsolutePath("level0").c_str()));

    // An open file answers with its own size, and closing clears the entry's error code.
    FileSystemEntry entry((data + "/level0").c_str());
    ASSERT_TRUE(archive->Open(entry, kFileRead, 0));
    EXPECT_EQ(23u, archive->Size(entry));
    EXPECT_FALSE(archive->Write(entry, 1, "x", nullptr));
    // An arbitrary error code, set so that the check after Close shows it being reset.
    entry.error = 5;
    EXPECT_TRUE(archive->Close(entry));
    EXPECT_EQ(entry.error, kFileErrorNone);
    EXPECT_EQ(nullptr, entry.file);
}
