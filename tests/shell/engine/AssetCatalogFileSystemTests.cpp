/*
 * Checks the read-only handler that serves "res:" paths from the bundle's DataAssets folder. The
 * fixture writes two assets and one file outside the catalog, then builds a handler of its own.
 * The tests pass it FileSystemEntry objects, which carry the path, the open file and the last
 * error from call to call. The last test instead mounts the shared handler and reaches an asset
 * through the file system.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../ShellTestSupport.h"
#include "apple/Bundle.h"
#include "apple/Device.h"
#include "shell/engine/AssetCatalogFileSystem.h"
#include "shell/engine/ShellPlatformServices.h"
#include "support/LogCapture.h"

class AssetCatalogTest : public ShellFolderTest
{
protected:
    // The files are written before the handler is made, and TearDown drops the handler before the
    // base fixture goes, so it is not in use while the folders are set up or taken down.
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        // Each byte holds its own index, so a read from offset 90 must begin with the value 90.
        // With 120 bytes the values stay below 128 and fit a signed char.
        std::string bytes(120, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i);
        WriteBundleFile("DataAssets/Level/intro", bytes);
        // A zero-length asset still exists, so existence must not be judged by size.
        WriteBundleFile("DataAssets/empty", "");
        // Written with WriteFile rather than WriteBundleFile: a real file outside the catalog for
        // the refused paths to name.
        WriteFile("secret", "outside");
        handler = std::make_unique<AssetCatalogFileSystemHandler>("res:");
    }
    void TearDown() override
    {
        handler.reset();
        ShellFolderTest::TearDown();
    }

    // Attaches the handler by hand because the fixture's handler is never mounted, so no path
    // lookup would lead to it.
    FileSystemEntry Entry(const char* path)
    {
        FileSystemEntry entry;
        CopyPathChecked(entry.path, path);
        handler->AttachEntry(entry);
        return entry;
    }

    std::unique_ptr<AssetCatalogFileSystemHandler> handler;
};

TEST_F(AssetCatalogTest, NamesPathsAndExistence)
{
    EXPECT_STREQ(handler->GetName(), "AssetCatalog");
    EXPECT_STREQ(handler->AssetNameOf("res:/Level/intro").c_str(), "Level/intro");
    EXPECT_STREQ(handler->AssetNameOf("res:Level/intro").c_str(), "Level/intro");
    EXPECT_STREQ(handler->AssetNameOf("res://Level").c_str(), "Level");
    EXPECT_STREQ(handler->AssetNameOf("re").c_str(), "");
    EXPECT_TRUE(handler->HandlesPath("res:x"));
    EXPECT_FALSE(handler->HandlesPath("resx"));
    EXPECT_TRUE(handler->IsAbsolutePath("res:/a"));
    // The slash is added only in front of a name: "Level/intro" becomes "res:/Level/intro", but
    // the empty path stays "res:".
    EXPECT_STREQ(handler->ToAbsolutePath("Level/intro").c_str(), "res:/Level/intro");
    EXPECT_STREQ(handler->ToAbsolutePath("").c_str(), "res:");
    EXPECT_TRUE(handler->Exists("res:/Level/intro"));
    EXPECT_TRUE(handler->Exists("res:empty"));
    // Level is a real folder, since intro lies in it, but a folder is not an asset.
    EXPECT_FALSE(handler->Exists("res:/Level"));
    EXPECT_FALSE(handler->Exists("res:/missing"));
}

TEST_F(AssetCatalogTest, NamesThatLeaveTheCatalogAreRefused)
{
    // The parent step is tried at the start, in the middle, at the end and alone. "res:Level/.."
    // would only lead back to the catalog's root and is refused all the same.
    const char* refused[] = {"res:../secret", "res:/Level/../../secret", "res:..", "res:/" "..", "res:Level/.."};
    for (const char* path : refused)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(handler->Exists(path));
        FileSystemEntry entry = Entry(path);
        LogCapture capture;
        EXPECT_FALSE(handler->Open(entry, kFileRead, 0));
        // A refused name is told apart by its error code. The empty name below also fails to open
        // but leaves kFileErrorNone.
        EXPECT_EQ(entry.error, kFileErrorNotSupported);
        EXPECT_EQ(entry.file, nullptr);
        EXPECT_EQ(handler->Size(entry), 0u);
    }
    // The prefix alone names the empty asset name: no file, no refusal.
    FileSystemEntry prefix = Entry("res:");
    EXPECT_FALSE(handler->Open(prefix, kFileRead, 0));
    EXPECT_EQ(prefix.error, kFileErrorNone);
}

TEST_F(AssetCatalogTest, SystemsBeforeNineHaveNoCatalog)
{
    struct Case
    {
        const char* version;
        bool opens;
    };
    // The cases sit on both sides of 9.0, with a three-part version among the older ones.
    const Case cases[] = {{"8.4", false}, {"8.4.1", false}, {"9.0", true}, {"11.2", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Device::SetSystemVersion(c.version);
        // Every lookup names the asset in its line: open, the size of a closed file, existence.
        FileSystemEntry entry = Entry("res:/Level/intro");
        const char* line = "Asset catalog file system is since iOS9 (path: \"Level/intro\")";
        {
            // Each lookup gets a capture of its own. With one shared capture, the line logged by
            // Size would also satisfy the checks for Exists and Open on 8.4.
            LogCapture capture;
            EXPECT_EQ(handler->Size(entry), c.opens ? 120u : 0u);
            EXPECT_EQ(capture.Contains(line), !c.opens);
        }
        {
            LogCapture capture;
            EXPECT_EQ(handler->Exists("res:/Level/intro"), c.opens);
            EXPECT_EQ(capture.Contains(line), !c.opens);
        }
        LogCapture capture;
        EXPECT_EQ(handler->Open(entry, kFileRead, 0), c.opens);
        EXPECT_EQ(capture.Contains(line), !c.opens);
        // Close fails on an entry that is not open, so it is only expected to succeed where Open
        // did.
        if (c.opens)
        {
            EXPECT_TRUE(handler->Close(entry));
        }
    }
    // Ends the version override so that it does not reach later tests.
    Device::SetSystemVersion(nullptr);
}

TEST_F(AssetCatalogTest, ReadingSeekingAndSizing)
{
    FileSystemEntry entry = Entry("res:/Level/intro");
    // Both writing modes are refused, and the same entry can still be opened for reading
    // afterwards.
    EXPECT_FALSE(handler->Open(entry, kFileWrite, 0));
    EXPECT_FALSE(handler->Open(entry, kFileReadWrite, 0));
    ASSERT_TRUE(handler->Open(entry, kFileRead, 0));
    EXPECT_EQ(entry.handler, handler.get());
    EXPECT_EQ(handler->Size(entry), 120u);

    // The filler 0x7f is 127, above the asset's highest byte of 119, so an untouched buffer
    // position can be told from one that was read.
    std::vector<char> buffer(200, '\x7f');
    uint64_t count = 999;
    // Only 120 - 90 = 30 of the 100 bytes are left. A short read is a success, the count tells how
    // much arrived, and ReadAt moves the file position to 120.
    EXPECT_TRUE(handler->ReadAt(entry, 90, 100, buffer.data(), &count));
    EXPECT_EQ(count, 30u);
    EXPECT_EQ(buffer[0], char(90));
    EXPECT_EQ(buffer[29], char(119));
    EXPECT_EQ(buffer[30], '\x7f');
    EXPECT_EQ(handler->Position(entry), 120u);
    // Reading past the end also succeeds, with zero bytes, and leaves the position at 200. Seek is
    // stricter and refuses 121.
    EXPECT_TRUE(handler->ReadAt(entry, 200, 10, buffer.data(), &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(handler->Position(entry), 200u);

    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The rows run in order on one file, and a refused seek keeps the position of the row before.
    // kSeekEnd counts backwards: 20 gives 120 - 20 = 100, while -20 would give 140 and is refused.
    // From 100, -101 would give -1 and is refused. An unknown origin succeeds and goes to 0,
    // whatever the offset.
    const Case seeks[] = {
        {20, kSeekEnd, true, 100},   {-20, kSeekEnd, false, 100}, {120, kSeekBegin, true, 120}, {121, kSeekBegin, false, 120},
        {-20, kSeekCurrent, true, 100}, {-101, kSeekCurrent, false, 100}, {5, FileOrigin(9), true, 0}, {0, kSeekEnd, true, 120},
        {121, kSeekEnd, false, 120},
    };
    for (const Case& c : seeks)
    {
        EXPECT_EQ(handler->Seek(entry, c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(handler->Position(entry), c.position) << c.offset << " from " << c.origin;
    }
    // Read works from the current position and advances it by the count: 10 + 4 = 14.
    ASSERT_TRUE(handler->Seek(entry, 10, kSeekBegin));
    EXPECT_TRUE(handler->Read(entry, 4, buffer.data(), &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[0], char(10));
    EXPECT_EQ(handler->Position(entry), 14u);

    // An open file keeps the length it was opened with; a closed one is looked up fresh.
    WriteBundleFile("DataAssets/Level/intro", std::string(50, 'z'));
    EXPECT_EQ(handler->Size(entry), 120u);
    // The error is set beforehand to show that a successful Close clears it, whereas the failing
    // second Close leaves it alone.
    entry.error = kFileErrorOther;
    EXPECT_TRUE(handler->Close(entry));
    EXPECT_EQ(entry.error, kFileErrorNone);
    EXPECT_EQ(handler->Size(entry), 50u);

    entry.error = kFileErrorOther;
    EXPECT_FALSE(handler->Close(entry));
    EXPECT_EQ(entry.error, kFileErrorOther);
    EXPECT_FALSE(handler->Read(entry, 4, buffer.data(), &count));
    EXPECT_FALSE(handler->ReadAt(entry, 0, 4, buffer.data(), &count));
    EXPECT_FALSE(handler->Seek(entry, 0, kSeekBegin));
    EXPECT_EQ(handler->Position(entry), 0u);
}

TEST_F(AssetCatalogTest, OperationsThatWouldChangeOrInspectFilesAreRefused)
{
    FileSystemEntry entry = Entry("res:/Level/intro");
    ASSERT_TRUE(handler->Open(entry, kFileRead, 0));
    uint64_t written = 0;
    EXPECT_FALSE(handler->Write(entry, 1, "x", &written));
    EXPECT_FALSE(handler->WriteAt(entry, 0, 1, "x", &written));
    EXPECT_FALSE(handler->SetSize(entry, 0));
    // Lock is the exception here: it reports success, although IsLocked still answers false below.
    EXPECT_TRUE(handler->Lock(entry, kFileLockExclusive));

    struct Refusal
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. It lets one loop
        // check the result and the error of calls with different parameters.
        bool (*call)(AssetCatalogFileSystemHandler&, FileSystemEntry&);
    };
    const Refusal refusals[] = {
        {"is read-only", [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e) { return h.IsReadOnly(e); }},
        {"set read-only", [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e) { return h.SetReadOnly(e, true); }},
        {"move", [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e) { return h.Move(e, e); }},
        {"real path", [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e) { return h.GetRealPath(e.path, e); }},
        {"entry query", [](AssetCatalogFileSystemHandler& h, FileSystemEntry& e) { return h.Reserved42(e); }},
    };
    for (const Refusal& r : refusals)
    {
        // Cleared each time, so that every call has to set the code itself and cannot pass on the
        // previous one's.
        entry.error = kFileErrorNone;
        EXPECT_FALSE(r.call(*handler, entry)) << r.name;
        EXPECT_EQ(entry.error, kFileErrorNotSupported) << r.name;
    }
    const char* path = "res:/Level/intro";
    PathString parent;
    FileEntryInfoList list;
    EXPECT_FALSE(handler->GetParentPath(path, parent));
    EXPECT_EQ(handler->GetLastPathComponent(path), nullptr);
    EXPECT_FALSE(handler->IsDirectory(path));
    EXPECT_FALSE(handler->IsSymbolicLink(path));
    EXPECT_FALSE(handler->IsLocked(path));
    EXPECT_EQ(handler->GetModificationTime(path), 0);
    EXPECT_FALSE(handler->CreateAsFile(path));
    EXPECT_FALSE(handler->CreateAsDirectory(path));
    EXPECT_FALSE(handler->Delete(path, false));
    // Answers true but removes nothing: the asset still exists at the end of the test.
    EXPECT_TRUE(handler->DeleteRecursive(path));
    EXPECT_FALSE(handler->Copy(path, "res:/copy"));
    EXPECT_FALSE(handler->Enumerate("res:", list, true, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(handler->Touch(path));
    EXPECT_FALSE(handler->SetAttributes(path, 8, 8));
    EXPECT_TRUE(handler->Exists(path));
    EXPECT_TRUE(handler->Close(entry));
}

TEST_F(AssetCatalogTest, MountedHandlerServesResPathsThroughTheFileSystem)
{
    // The second call returns the same object, so callers share one handler and must not treat the
    // result as their own new one.
    AssetCatalogFileSystemHandler* mounted = CreateAssetCatalogFileSystem();
    EXPECT_EQ(CreateAssetCatalogFileSystem(), mounted);
    ASSERT_TRUE(GetFileSystem()->MountHandler(mounted));
    EXPECT_EQ(GetFileSystem()->FindHandlerForPath("res:/Level/intro"), mounted);
    // No AttachEntry here: the entry gets to the handler through its path, which works only while
    // the handler is mounted.
    FileSystemEntry entry("res:/Level/intro");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 120u);
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(mounted));
}
