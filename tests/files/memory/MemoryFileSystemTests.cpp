/*
 * Tests an in-memory file system from paths down to byte storage. The fixture gives each test a
 * new file system and drives it through entries that are attached, opened, read or written, and
 * closed. The later tests use the layers beneath directly: MemoryFile for positions and access
 * modes, and the multi-block and single-block data classes for holes, growth, cloning and
 * ownership. Many expected numbers there come from offsets near a block edge or the end of the
 * data, so changing a size means working them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "support/LogCapture.h"

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystem fs{"mem:/"};

    // Attaches the entry to the file system, ready for Open. Nothing is created here, so paths
    // that do not exist work too.
    FileSystemEntry Entry(const char* path)
    {
        FileSystemEntry e;
        CopyPathChecked(e.path, path);
        fs.AttachEntry(e);
        return e;
    }

    bool WriteText(const char* path, const std::string& text, FileAccessMode mode = kFileWrite)
    {
        FileSystemEntry e = Entry(path);
        if (!fs.Open(e, mode, 0))
            return false;
        uint64_t n = 0;
        // The result is worked out before Close, so the entry is closed after a failed or short
        // write as well. Left open, it would keep the file locked for the rest of the test.
        const bool ok = fs.Write(e, text.size(), text.data(), &n) && n == text.size();
        fs.Close(e);
        return ok;
    }

    std::string ReadText(const char* path)
    {
        FileSystemEntry e = Entry(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        if (!fs.Open(e, kFileRead, 0))
            return "<open failed>";
        // Sized and filled with zeros first, so a short read shows up as wrong text in the
        // comparison.
        std::string text(size_t(fs.Size(e)), '\0');
        uint64_t n = 0;
        if (!text.empty())
            fs.ReadAt(e, 0, text.size(), text.data(), &n);
        fs.Close(e);
        return text;
    }

    // Keeps the order Enumerate returned, so the tests check the order as well as the names.
    std::vector<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryInfoList list;
        EXPECT_TRUE(fs.Enumerate(path, list, recursive, flags));
        std::vector<std::string> names;
        for (const FileEntryInfo& info : list)
            names.push_back(info.path);
        return names;
    }
};
}

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndNamesKeepIt)
{
    // The key drops everything up to and including the prefix, surplus and trailing slashes, and
    // upper case.
    EXPECT_EQ(fs.KeyOf("mem:/Save/Game.dat"), "save/game.dat");
    EXPECT_EQ(fs.KeyOf("Save/Dir/"), "save/dir");
    EXPECT_EQ(fs.KeyOf("x mem://A"), "a");
    ASSERT_TRUE(fs.CreateAsDirectory("mem:/A"));
    ASSERT_TRUE(WriteText("mem:/A/B.txt", "payload"));
    EXPECT_EQ(ReadText("mem:/a/b.TXT"), "payload");
    EXPECT_TRUE(fs.Exists("mem:/A/B.TXT"));
    EXPECT_TRUE(fs.IsDirectory("mem:/a"));
    EXPECT_FALSE(fs.IsDirectory("mem:/a/b.txt"));
    // Results follow the form of the query: with the prefix when it was given, without it
    // otherwise. The spelling is the one used at creation, not that of the key.
    EXPECT_EQ(List("mem:/", false), (std::vector<std::string>{"mem:/A"}));
    EXPECT_EQ(List("", true), (std::vector<std::string>{"A", "A/B.txt"}));
    // Differs from the existing file only in case, so it counts as a duplicate and is refused.
    EXPECT_FALSE(fs.CreateAsFile("mem:/a/B.TXT"));
    EXPECT_TRUE(fs.HandlesPath("x/mem:/y"));
    EXPECT_FALSE(fs.HandlesPath("/tmp/y"));
    EXPECT_EQ(fs.ToAbsolutePath("x"), "mem:/x");
    EXPECT_STREQ(fs.GetName(), "Memory");
}

TEST_F(MemoryFileSystemTest, WritersExcludeOtherWritersAndReaders)
{
    ASSERT_TRUE(WriteText("mem:/f", "abc"));
    FileSystemEntry writer = Entry("mem:/f");
    // While this entry is open, a second writer and a reader are both refused. The same reader
    // entry opens after Close, so a refused open leaves it usable.
    ASSERT_TRUE(fs.Open(writer, kFileReadWrite, 0));
    EXPECT_TRUE(fs.IsLocked("mem:/f"));
    FileSystemEntry second = Entry("mem:/f");
    EXPECT_FALSE(fs.Open(second, kFileWrite, 0));
    FileSystemEntry reader = Entry("mem:/f");
    EXPECT_FALSE(fs.Open(reader, kFileRead, 0));
    EXPECT_TRUE(fs.Close(writer));
    EXPECT_FALSE(fs.IsLocked("mem:/f"));
    ASSERT_TRUE(fs.Open(reader, kFileRead, 0));
    fs.Close(reader);
    FileSystemEntry folder = Entry("mem:/");
    EXPECT_FALSE(fs.Open(folder, kFileWrite, 0)) << "a folder cannot be written";
}

TEST_F(MemoryFileSystemTest, OpenModes)
{
    ASSERT_TRUE(WriteText("mem:/f", "0123456789"));
    ASSERT_TRUE(WriteText("mem:/f", "AB", kFileAppend));
    EXPECT_EQ(ReadText("mem:/f"), "0123456789AB");
    // Read-write starts at offset 0, so "xy" replaces "01" and the other ten bytes stay.
    ASSERT_TRUE(WriteText("mem:/f", "xy", kFileReadWrite));
    EXPECT_EQ(ReadText("mem:/f"), "xy23456789AB") << "read-write keeps the contents";
    ASSERT_TRUE(WriteText("mem:/f", "w"));
    EXPECT_EQ(ReadText("mem:/f"), "w") << "write truncates";
    FileSystemEntry e = Entry("mem:/f");
    EXPECT_FALSE(fs.Open(e, FileAccessMode(7), 0));
    EXPECT_EQ(ReadText("mem:/missing"), "<open failed>");
}

TEST_F(MemoryFileSystemTest, CopiesAreIndependent)
{
    ASSERT_TRUE(WriteText("mem:/a", "original"));
    ASSERT_TRUE(fs.Copy("mem:/a", "mem:/b"));
    EXPECT_EQ(ReadText("mem:/b"), "original");
    // First the copy is changed, later the source. If the two share storage, a write on either
    // side has to separate them first.
    ASSERT_TRUE(WriteText("mem:/b", "changed b"));
    EXPECT_EQ(ReadText("mem:/a"), "original");
    ASSERT_TRUE(fs.Copy("mem:/a", "mem:/c"));
    ASSERT_TRUE(WriteText("mem:/a", "changed a"));
    EXPECT_EQ(ReadText("mem:/c"), "original");
    EXPECT_EQ(ReadText("mem:/b"), "changed b");

    // Copying onto itself must not drop the only reference to the data.
    ASSERT_TRUE(fs.Copy("mem:/a", "mem:/A"));
    EXPECT_EQ(ReadText("mem:/a"), "changed a");

    fs.CreateAsDirectory("mem:/folder");
    EXPECT_FALSE(fs.Copy("mem:/a", "mem:/folder")) << "a folder is not overwritten by a file";
    EXPECT_FALSE(fs.Copy("mem:/folder", "mem:/d"));
    EXPECT_FALSE(fs.Copy("mem:/missing", "mem:/d"));
}

TEST_F(MemoryFileSystemTest, DeleteLeavesSiblingsWithTheSamePrefix)
{
    fs.CreateAsDirectory("mem:/a");
    ASSERT_TRUE(WriteText("mem:/a/x", "1"));
    fs.CreateAsDirectory("mem:/a/sub");
    ASSERT_TRUE(WriteText("mem:/a/sub/y", "2"));
    // The next three names begin like the folder but are not below it. In ASCII '-' and '.' come
    // before '/', so "a-b" and "a.txt" sort between "a" and "a/sub", while "ab" sorts after.
    // Matching the bare prefix would delete too much; stopping at the first key that is not a
    // child could delete too little.
    ASSERT_TRUE(WriteText("mem:/a.txt", "3"));
    ASSERT_TRUE(WriteText("mem:/ab", "4"));
    fs.CreateAsDirectory("mem:/a-b");

    EXPECT_FALSE(fs.Delete("mem:/a", false)) << "children without recursive";
    // A refused delete must not have removed part of the tree.
    EXPECT_TRUE(fs.Exists("mem:/a/sub/y"));
    EXPECT_TRUE(fs.Delete("mem:/a", true));
    EXPECT_FALSE(fs.Exists("mem:/a"));
    EXPECT_FALSE(fs.Exists("mem:/a/x"));
    EXPECT_FALSE(fs.Exists("mem:/a/sub/y"));
    EXPECT_EQ(ReadText("mem:/a.txt"), "3");
    EXPECT_EQ(ReadText("mem:/ab"), "4");
    EXPECT_TRUE(fs.IsDirectory("mem:/a-b"));

    // An empty folder next to a same-prefix sibling deletes without recursive.
    fs.CreateAsDirectory("mem:/a-b.d");
    EXPECT_TRUE(fs.Delete("mem:/a-b", false));
    EXPECT_TRUE(fs.Exists("mem:/a-b.d"));
    EXPECT_FALSE(fs.Delete("mem:/", true)) << "the root stays";
    EXPECT_FALSE(fs.Delete("mem:/missing", true));
}

TEST_F(MemoryFileSystemTest, EnumerateListsBelowTheFolder)
{
    fs.CreateAsDirectory("mem:/Dir");
    WriteText("mem:/Dir/one", "");
    WriteText("mem:/Dir/Two.tmp", "");
    fs.CreateAsDirectory("mem:/Dir/Sub");
    WriteText("mem:/Dir/Sub/three", "");
    WriteText("mem:/Dir.txt", "");
    WriteText("mem:/Dirt", "");
    // The order ignores case: one, sub, two. A case-sensitive sort would put "Sub" and "Two.tmp"
    // first. "Dir.txt" and "Dirt" share the prefix but lie outside the folder.
    EXPECT_EQ(List("mem:/dir", false), (std::vector<std::string>{"mem:/Dir/one", "mem:/Dir/Sub", "mem:/Dir/Two.tmp"}));
    EXPECT_EQ(List("dir", true), (std::vector<std::string>{"Dir/one", "Dir/Sub", "Dir/Sub/three", "Dir/Two.tmp"}));
    EXPECT_EQ(List("dir", true, 0x10 | 0x40), (std::vector<std::string>{"Dir/one"})) << "a left-out folder is not descended into";
    EXPECT_EQ(List("dir", true, 0x8), (std::vector<std::string>{"Dir/Sub"}));
    FileEntryInfoList list;
    EXPECT_FALSE(fs.Enumerate("mem:/nothing", list, false, 0));
}

TEST_F(MemoryFileSystemTest, MoveRebasesTheSubtree)
{
    fs.CreateAsDirectory("mem:/Save");
    WriteText("mem:/Save/Game.dat", "game");
    // Another spelling of the folder made above, so there is one tree to move, and "save/slots/1"
    // has to become "backup/slots/1".
    fs.CreateAsDirectory("mem:/save/Slots");
    WriteText("mem:/save/slots/1", "slot");
    FileSystemEntry from = Entry("mem:/Save");
    FileSystemEntry to = Entry("mem:/Backup");
    ASSERT_TRUE(fs.Move(from, to));
    EXPECT_FALSE(fs.Exists("mem:/save"));
    EXPECT_FALSE(fs.Exists("mem:/save/game.dat"));
    EXPECT_EQ(ReadText("mem:/backup/game.dat"), "game");
    EXPECT_EQ(ReadText("mem:/backup/slots/1"), "slot");
    EXPECT_TRUE(fs.IsDirectory("mem:/backup/slots"));

    FileSystemEntry into = Entry("mem:/Backup/slots/inner");
    FileSystemEntry backup = Entry("mem:/Backup");
    EXPECT_FALSE(fs.Move(backup, into)) << "a folder cannot move into itself";
    FileSystemEntry missing = Entry("mem:/none");
    EXPECT_FALSE(fs.Move(missing, to));
}

TEST_F(MemoryFileSystemTest, AttributesAndMiscellany)
{
    WriteText("mem:/f", "x");
    // The first number selects the bits to change and the second gives their new state, so 0x4
    // with 0 clears the bit.
    EXPECT_TRUE(fs.SetAttributes("mem:/f", 0x4, 0x4));
    EXPECT_TRUE(fs.HasAttribute4("mem:/f"));
    EXPECT_TRUE(fs.SetAttributes("mem:/f", 0x4, 0));
    EXPECT_FALSE(fs.HasAttribute4("mem:/f"));
    EXPECT_FALSE(fs.SetAttributes("mem:/none", 1, 1));
    FileSystemEntry e = Entry("mem:/f");
    // False says nothing about the file here; the error left in the entry tells that the query is
    // not supported.
    EXPECT_FALSE(fs.IsReadOnly(e));
    EXPECT_EQ(e.error, kFileErrorNotSupported);
    EXPECT_FALSE(fs.Lock(e, kFileLockExclusive));
    PathString parent;
    fs.CreateAsDirectory("mem:/p");
    // Only the parent has to exist: "q" was never created, yet the call succeeds. It fails for
    // "z", which is missing.
    EXPECT_TRUE(fs.GetParentPath("mem:/p/q", parent));
    EXPECT_EQ(parent, "mem:/p");
    EXPECT_FALSE(fs.GetParentPath("mem:/z/q", parent));
}

TEST(MemoryFile, ReadsAtTheEndAndSeeksFromTheEnd)
{
    MemoryFile file(kMemFile, nullptr, kFileReadWrite);
    uint64_t n = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", &n));
    char buffer[4];
    // Reading exactly at the end succeeds with 0 bytes; one byte further it fails.
    EXPECT_TRUE(file.ReadAt(10, 1, buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(file.ReadAt(11, 1, buffer, &n));
    // From the end the target is size + offset, as for local files.
    EXPECT_TRUE(file.Seek(-4, kSeekEnd));
    EXPECT_EQ(file.Position(), 6u);
    EXPECT_TRUE(file.Seek(0, kSeekEnd));
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_TRUE(file.Seek(5, kSeekEnd)); // beyond the end, as on disk
    EXPECT_EQ(file.Position(), 15u);
    EXPECT_EQ(file.Size(), 10u) << "a seek alone does not grow the file";
    // The target 10 - 11 is below zero, so the seek fails and the position stays at 15. The next
    // seek depends on that: 15 - 7 = 8.
    EXPECT_FALSE(file.Seek(-11, kSeekEnd));
    EXPECT_TRUE(file.Seek(-7, kSeekCurrent));
    EXPECT_EQ(file.Position(), 8u);
    // Only 2 of the 4 bytes are left. That still counts as success, and n tells how many arrived.
    ASSERT_TRUE(file.Read(4, buffer, &n));
    EXPECT_EQ(std::string(buffer, n), "89");
    // A write beyond the end fills the gap with zeros, as on disk.
    ASSERT_TRUE(file.Seek(2, kSeekEnd));
    // The position is 10 + 2 = 12, so bytes 10 and 11 form the gap and the size becomes 13. The
    // expected string is given a length because a literal would otherwise end at its first zero.
    ASSERT_TRUE(file.Write(1, "x", &n));
    EXPECT_EQ(file.Size(), 13u);
    ASSERT_TRUE(file.ReadAt(9, 4, buffer, &n));
    EXPECT_EQ(std::string(buffer, n), std::string("9\0\0x", 4));

    // Several files can work on the same data object, each keeping to its own mode. SetSize counts
    // as a write.
    MemoryFile reader(kMemFile, file.Data(), kFileRead);
    EXPECT_FALSE(reader.Write(1, "x", &n));
    EXPECT_FALSE(reader.SetSize(0));
    MemoryFile writer(kMemFile, file.Data(), kFileWrite);
    EXPECT_FALSE(writer.ReadAt(0, 1, buffer, &n));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.Size(), 0u);
}

TEST(MultiBlocksMemoryFileData, HolesReadAsZeros)
{
    // Blocks hold 8192 bytes. Offset 20000 lies in block 2, which starts at 16384, so the table
    // has three entries but only the last has memory.
    MultiBlocksMemoryFileData* data = TOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 8192);
    EXPECT_EQ(data->Write(20000, 10, "abcdefghij"), 10u);
    EXPECT_EQ(data->Size(), 20010u);
    EXPECT_EQ(data->BlockTableSize(), 3u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));
    // Covers exactly the two missing blocks. The 0xFF fill proves that the read stores zeros and
    // does not just skip the holes.
    std::vector<uint8_t> head(16384, 0xFF);
    EXPECT_EQ(data->Read(0, head.size(), head.data()), 16384u);
    EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](uint8_t b) { return b == 0; }));
    char tail[16] = {};
    EXPECT_EQ(data->Read(20005, 16, tail), 5u);
    EXPECT_EQ(std::string(tail, 5), "fghij");

    // A write across a block boundary and a contiguous view of everything.
    EXPECT_EQ(data->Write(8190, 4, "WXYZ"), 4u);
    void* view = nullptr;
    ASSERT_TRUE(data->LockData(view));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(view) + 8190, 4), "WXYZ");
    EXPECT_EQ(std::string(static_cast<char*>(view) + 20000, 10), "abcdefghij");
    data->UnlockData(view);

    // 9000 bytes need two blocks, 100 need one. After growing again, the read at 8190 covers two
    // bytes of the block that was kept and two of the one that was freed. "WX" lay in the kept
    // block, so freeing blocks is not enough: the bytes past the new end must be cleared too.
    data->SetSize(9000);
    EXPECT_EQ(data->BlockTableSize(), 2u);
    data->SetSize(100);
    EXPECT_EQ(data->BlockTableSize(), 1u) << "the second block is freed";
    data->SetSize(8192 + 100);
    char again[4] = {1, 1, 1, 1};
    EXPECT_EQ(data->Read(8190, 4, again), 4u);
    EXPECT_EQ(std::string(again, 4), std::string(4, '\0')) << "shrunk bytes do not come back";

    MemoryFileData* clone = data->Clone();
    data->Write(0, 3, "new");
    char cloned[3];
    clone->Read(0, 3, cloned);
    EXPECT_EQ(std::string(cloned, 3), std::string("\0\0\0", 3)) << "the clone owns its bytes";
    // The clone is an object of its own and needs its own Release.
    clone->Release();
    data->Release();
}

TEST(SingleBlockMemoryFileData, BorrowedStorageIsNeverReallocated)
{
    uint8_t storage[16];
    memset(storage, '.', sizeof(storage));
    // The last argument tells whether the data takes ownership. With false the array stays the
    // caller's, and a write past its end is cut: 16 - 8 = 8 of the 20 bytes are stored.
    SingleBlockMemoryFileData* data = TOLVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, storage, 16, false);
    EXPECT_EQ(data->Write(8, 20, "ABCDEFGHIJKLMNOPQRST"), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 16), "........ABCDEFGH");
    EXPECT_EQ(data->Write(16, 4, "more"), 0u);
    EXPECT_EQ(data->Write(0, 0, "x"), 0u);
    void* view = nullptr;
    data->LockData(view);
    // The view is the storage itself, not a copy.
    EXPECT_EQ(view, storage);
    data->UnlockData(view);

    // Growing copies into owned storage; the caller's bytes stay as they were.
    data->SetSize(32);
    // This write fits only because SetSize has grown the data. Bytes 16 to 19 were never written,
    // so they read as zeros before "grow".
    EXPECT_EQ(data->Write(20, 4, "grow"), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 16), "........ABCDEFGH");
    char out[32];
    EXPECT_EQ(data->Read(0, 32, out), 32u);
    EXPECT_EQ(std::string(out + 16, 8), std::string("\0\0\0\0grow", 8));
    data->Release();

    // Without a buffer the data starts empty although 4 is passed, and a write can extend it: 6 +
    // 2 = 8 bytes.
    SingleBlockMemoryFileData* owned = TOLVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, 4, false);
    EXPECT_EQ(owned->Size(), 0u);
    EXPECT_EQ(owned->Write(6, 2, "zz"), 2u);
    char gap[8];
    EXPECT_EQ(owned->Read(0, 8, gap), 8u);
    EXPECT_EQ(std::string(gap, 8), std::string("\0\0\0\0\0\0zz", 8)) << "a gap reads as zeros";
    owned->Release();
}

TEST(SingleBlockMemoryFileData, AdoptedBytesAreFreedWithTheData)
{
    void* bytes = TOLVA_MALLOC(kMemFile, 8);
    memcpy(bytes, "adopted!", 8);
    // With true the data takes over the block, so the test must not free it.
    SingleBlockMemoryFileData* data = TOLVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, bytes, 8, true);
    EXPECT_TRUE(data->OwnsStorage());
    MemoryFileData* clone = data->Clone();
    // The original is released first, so the clone's bytes must not depend on its lifetime.
    data->Release();
    char out[8];
    EXPECT_EQ(clone->Read(0, 8, out), 8u);
    EXPECT_EQ(std::string(out, 8), "adopted!");
    clone->Release();
}
