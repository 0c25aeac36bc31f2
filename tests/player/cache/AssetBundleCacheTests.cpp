/*
 * Exercises a cache of entry folders on real files, from the text of the info files up to
 * indexing, expiry, eviction and locking. Tests lay out entries on disk first, then open a cache
 * on the folder, because reading the index is what discovers entries and deletes expired ones.
 * After that the in-memory list, ordered by last access, decides what is evicted. Most tests
 * compare three views that must agree: the entry list, the used bytes and the files left on disk.
 * Locks are real file locks, so a second holder can be played within one process.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player/cache/AssetBundleCache.h"
#include "support/LogCapture.h"
#include "CacheTestSupport.h"

namespace
{
// Caches are reference counted, so the handle gives up its one reference instead of deleting the
// object.
struct ReleaseCache
{
    void operator()(AssetBundleCache* cache) const { AssetBundleCache::Release(cache); }
};
typedef std::unique_ptr<AssetBundleCache, ReleaseCache> CacheHandle;

// Whole seconds, the unit of the times in the info files, so a written time can be compared
// directly with two calls around it.
uint64_t Now()
{
    return uint64_t(time(nullptr));
}

// 2100-01-01: past the end of 32-bit times.
constexpr uint64_t kAfter2038 = 4102444800ull;
} // namespace

class AssetBundleCacheTest : public CacheFolderTest
{
protected:
    void SetUp() override
    {
        CacheFolderTest::SetUp();
        // The folder has to exist before a cache opens it, since the cache does not create it. A
        // test that wants a missing folder changes m_Folder afterwards and before MakeCache.
        m_Folder = m_CacheRoot + "/Test";
        std::filesystem::create_directories(m_Folder);
    }

    // Returns a cache that is configured but has read nothing yet, which leaves room to mark
    // entries in use before the index read can expire them.
    CacheHandle MakeCache(int64_t maximumBytes = INT64_MAX, bool readOnly = false)
    {
        CacheHandle cache(AssetBundleCache::Create(kMemDefault));
        cache->SetName("Test");
        cache->SetPath(m_Folder.c_str());
        cache->SetMaximumBytes(maximumBytes);
        cache->SetReadOnly(readOnly);
        return cache;
    }

    CacheHandle IndexedCache(int64_t maximumBytes = INT64_MAX)
    {
        CacheHandle cache = MakeCache(maximumBytes);
        // True asks for the full index. The read has to be waited for before the entries or used
        // bytes are looked at.
        cache->StartIndexRead(true);
        cache->WaitForIndexRead();
        EXPECT_TRUE(cache->IsIndexReady());
        return cache;
    }

    // An entry folder of the test cache with one file of `size` bytes and, for a time above 0,
    // an info file naming that file.
    void MakeEntry(const std::string& name, size_t size, uint64_t time)
    {
        WriteSized("Library/TolvaCache/Test/" + name + "/data.bin", size);
        // Time 0 leaves the entry without an info file: its size is then the data alone and its
        // time is unknown, which sorts before every known time.
        if (time > 0)
        {
            TextStringList names;
            names.push_back("data.bin");
            ASSERT_TRUE(AssetBundleCache::WriteInfoFile(Path(name), names, time));
        }
    }

    // The length of the info file MakeEntry writes.
    static int64_t InfoBytes(uint64_t time) { return int64_t(("-1\n" + std::to_string(time) + "\n1\ndata.bin\n").size()); }

    // Path names an entry as the cache's own calls take it and follows m_Folder; Rel names it for
    // the file helpers and stays with Test even when a test points m_Folder elsewhere.
    core::string Path(const std::string& name) const { return core::string((m_Folder + "/" + name).c_str()); }
    std::string Rel(const std::string& name) const { return "Library/TolvaCache/Test/" + name; }

    static std::vector<std::string> Paths(const AssetBundleCache& cache)
    {
        // Keeps the cache's order, so comparing the result checks the order of eviction as well as
        // the contents.
        std::vector<std::string> paths;
        for (const AssetBundleCache::Entry& e : cache.GetEntries())
            paths.push_back(S(e.path));
        return paths;
    }

    std::string m_Folder;
};

struct InfoCase
{
    const char* text;
    // False passes no list to the parser, which then needs a third line but does not read the
    // names.
    bool withNames;
    bool result;
    // The time expected even when the parse fails: it is stored as soon as the second line is
    // read, before the count and names are checked.
    uint64_t time;
    std::vector<std::string> names;
};

TEST(AssetBundleCacheInfo, ParsesEntryInfoText)
{
    // Shows whether the time was written at all: a text refused at its first line, or ending after
    // it, must leave 77 in place.
    const uint64_t kUnset = 77;
    const InfoCase cases[] = {
        {"-1\n1700000000\n2\na\nb\n", true, true, 1700000000, {"a", "b"}},
        {"-1\n1700000000\n2\na\nb\nc\n", true, true, 1700000000, {"a", "b"}},  // further lines ignored
        {"-1\n\n\n1700000000\n\n1\n\na\n", true, true, 1700000000, {"a"}},     // empty lines skipped
        {"-1\n1700000000\n3\na\nb\n", true, false, 1700000000, {"a", "b"}},     // a name short
        {"-1\n1700000000\n0\n", true, true, 1700000000, {}},                     // an empty list reads back
        {"-1\n1700000000\n-2\na\n", true, false, 1700000000, {}},                // a negative count
        {"-1\n1700000000\n4000000000\na\n", true, false, 1700000000, {"a"}},     // no huge list
        {"-1\n1700000000\n2\na\nb\n", false, true, 1700000000, {}},
        {"-1\n1700000000\n", false, false, 1700000000, {}},                      // no third line
        {"-1\n", false, false, kUnset, {}},
        {"5\n1700000000\n1\na\n", true, false, kUnset, {}},                      // first line not negative
        {"0\n1700000000\n1\na\n", true, false, kUnset, {}},
        {"x\n1700000000\n1\na\n", true, false, kUnset, {}},
        {"", true, false, kUnset, {}},
        {"\n\n", true, false, kUnset, {}},
        {"-7junk\n12abc\n1\na\n", true, true, 12, {"a"}},                        // leading numbers count
        {"-1\n4102444800\n1\na\n", true, true, kAfter2038, {"a"}},               // past 2038
        {"-1\n-5\n1\na\n", true, true, 0, {"a"}},                                // a wrapped time is unknown
        {"-1\n99999999999999999999999\n1\na\n", true, true, uint64_t(INT64_MAX), {"a"}},
    };
    for (const InfoCase& c : cases)
    {
        uint64_t time = kUnset;
        TextStringList names;
        // A leftover name proves that the parser empties the list first; otherwise the row with a
        // count of 0 would read back "stale".
        names.push_back("stale");
        const bool result = AssetBundleCache::ParseInfoFile(c.text, &time, c.withNames ? &names : nullptr);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
        // Names are compared only after a successful parse; what a failed one leaves in the list
        // is not part of the contract checked here.
        if (c.withNames && c.result)
        {
            std::vector<std::string> got;
            for (const core::string& n : names)
                got.push_back(S(n));
            EXPECT_EQ(got, c.names) << c.text;
        }
    }
    // Both outputs are optional, so a caller can use the parser just to ask whether a text is a
    // valid info file.
    EXPECT_TRUE(AssetBundleCache::ParseInfoFile("-1\n5\n1\na\n", nullptr, nullptr));
}

TEST_F(AssetBundleCacheTest, InfoFilesRoundTripIncludingTimesAfter2038)
{
    // WriteInfoFile does not create the entry folder, so it has to be there first.
    std::filesystem::create_directories(m_Folder + "/e");
    TextStringList names;
    names.push_back("one");
    names.push_back("two");
    ASSERT_TRUE(AssetBundleCache::WriteInfoFile(Path("e"), names, 1700000000));
    EXPECT_EQ(ReadFile(Rel("e/__info")), "-1\n1700000000\n2\none\ntwo\n") << "times before 2038 read as before";

    // 4102444800 is above 2147483647, the largest signed 32-bit value; squeezed into one it would
    // turn into -192522496 and the entry would look ancient.
    ASSERT_TRUE(AssetBundleCache::WriteInfoFile(Path("e"), names, kAfter2038));
    EXPECT_EQ(ReadFile(Rel("e/__info")), "-1\n4102444800\n2\none\ntwo\n");
    uint64_t time = 0;
    TextStringList read;
    EXPECT_TRUE(AssetBundleCache::ReadInfoFile(Path("e"), &time, &read));
    EXPECT_EQ(time, kAfter2038);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(S(read[1]), "two");

    // Without a time the writer uses now.
    const uint64_t before = Now();
    // An empty list is valid and written with a count of 0. The list read into still holds two
    // names from before, so finding it empty shows that reading replaces its contents.
    ASSERT_TRUE(AssetBundleCache::WriteInfoFile(Path("e"), TextStringList()));
    EXPECT_TRUE(AssetBundleCache::ReadInfoFile(Path("e"), &time, &read));
    EXPECT_GE(time, before);
    EXPECT_LE(time, Now());
    EXPECT_TRUE(read.empty());

    // Names that could not be read back are refused and the file is left as it was.
    TextStringList broken;
    // A line break would split one name into two lines, and the reader skips empty lines, so an
    // empty name would leave the list one short of its count.
    broken.push_back("a\nb");
    EXPECT_FALSE(AssetBundleCache::WriteInfoFile(Path("e"), broken, 1));
    broken[0] = "";
    EXPECT_FALSE(AssetBundleCache::WriteInfoFile(Path("e"), broken, 1));
    // The refused writes carried time 1, so a time not below `before` shows that the earlier file
    // is still there.
    EXPECT_TRUE(AssetBundleCache::ReadInfoFile(Path("e"), &time, &read));
    EXPECT_GE(time, before);

    EXPECT_FALSE(AssetBundleCache::WriteInfoFile(Path("missing"), names, 1)) << "the folder is not made";
    EXPECT_FALSE(AssetBundleCache::ReadInfoFile(Path("missing"), &time, &read));
}

TEST_F(AssetBundleCacheTest, IndexHoldsEveryFolderWithBytesAndItsVersion)
{
    WriteSized(Rel("x/a.bin"), 10);
    WriteSized(Rel("x/sub/b.bin"), 5);
    WriteSized(Rel("item@7/c.bin"), 1);
    WriteSized(Rel("a@b@12/c.bin"), 1);
    WriteSized(Rel("empty/nothing.bin"), 0);
    WriteSized(Rel("onlyFolders/deeper/d.bin"), 2);
    WriteSized(Rel("fiveFirst/d.bin"), 3);
    WriteFile(Rel("fiveFirst/__info"), "5\n1700000000\n1\nd.bin\n");
    WriteSized(Rel("looseFile.bin"), 100); // directly in the cache folder: not an entry
    // The link leads back to its own ancestor. A walk that followed it would go round through x
    // again and add entries beyond the six expected.
    std::filesystem::create_directory_symlink(m_Folder + "/x", m_Folder + "/x/sub/loop");

    CacheHandle cache = IndexedCache();
    std::map<std::string, AssetBundleCache::Entry> byPath;
    for (const AssetBundleCache::Entry& e : cache->GetEntries())
        byPath[S(e.path)] = e;
    // x, x/sub, item@7, a@b@12, onlyFolders/deeper and fiveFirst. The folder `empty` is absent
    // because its only file has no bytes.
    ASSERT_EQ(byPath.size(), 6u);
    EXPECT_EQ(byPath[m_Folder + "/x"].size, 10);
    EXPECT_EQ(byPath[m_Folder + "/x/sub"].size, 5);
    EXPECT_EQ(byPath[m_Folder + "/item@7"].version, 7);
    EXPECT_EQ(byPath[m_Folder + "/a@b@12"].version, 12) << "the text after the last at sign";
    EXPECT_EQ(byPath[m_Folder + "/x"].version, 0);
    EXPECT_EQ(byPath[m_Folder + "/onlyFolders/deeper"].size, 2);
    // Uses count() because operator[] would insert the missing path and hide its absence.
    EXPECT_EQ(byPath.count(m_Folder + "/onlyFolders"), 0u) << "no bytes of its own";
    EXPECT_EQ(byPath[m_Folder + "/fiveFirst"].time, 0u) << "a first line of 5 is not an info file";
    // The info text is 2 + 11 + 2 + 6 = 21 bytes, on top of 3 bytes of data.
    EXPECT_EQ(byPath[m_Folder + "/fiveFirst"].size, 3 + 21) << "the info file counts";
    // 43 bytes: a nested folder's bytes count once, under that folder, and the loose file's 100
    // are left out.
    EXPECT_EQ(cache->GetUsedBytes(), 10 + 5 + 1 + 1 + 2 + 24);
}

TEST_F(AssetBundleCacheTest, IndexIsOrderedByLastAccessAndExpiresOldEntries)
{
    const uint64_t now = Now();
    MakeEntry("recent", 4, now - 10);
    MakeEntry("older", 4, now - 100);
    MakeEntry("noInfo", 4, 0);
    // 1000 seconds after the start of 1970 is far older than the expiration delay, so this entry
    // expires unless something holds it.
    MakeEntry("expired", 4, 1000);
    MakeEntry("expiredInUse", 4, 1000);
    MakeEntry("expiredLocked", 4, 1000);
    MakeEntry("expiredParent", 4, 1000);
    // The child is recent, yet it lies inside an expired folder and goes with it.
    MakeEntry("expiredParent/child", 4, now - 5);
    HoldLock(Rel("expiredLocked/data.bin"));

    CacheHandle cache = MakeCache();
    // Has to come before the index read, which deletes expired entries that nobody holds.
    ASSERT_TRUE(cache->MarkEntryInUse(Path("expiredInUse")));
    cache->StartIndexRead(true);
    cache->WaitForIndexRead();

    EXPECT_FALSE(Exists(Rel("expired")));
    EXPECT_FALSE(Exists(Rel("expiredParent")));
    EXPECT_TRUE(Exists(Rel("expiredInUse/data.bin"))) << "a user holds it";
    EXPECT_TRUE(Exists(Rel("expiredLocked/data.bin"))) << "another holder locked a file in it";
    // Oldest first: the unknown time counts as 0, then the two entries at 1000 that could not be
    // deleted, then the recent ones.
    const std::vector<std::string> expected = {m_Folder + "/noInfo", m_Folder + "/expiredInUse",
                                               m_Folder + "/expiredLocked", m_Folder + "/older",
                                               m_Folder + "/recent"};
    EXPECT_EQ(Paths(*cache), expected) << "the nested folder of a deleted entry is not indexed";
    // Five data files of 4 bytes make 20. An info file with time 1000 is 3 + 5 + 2 + 9 = 19 bytes,
    // and noInfo adds none.
    EXPECT_EQ(cache->GetUsedBytes(), 5 * 4 + InfoBytes(now - 10) + InfoBytes(now - 100) + 2 * InfoBytes(1000));

    // Moving an entry: a time equal to others goes after them.
    cache->UpdateEntryTimestamp(Path("recent"), 1000);
    // noInfo leaves the front for the very end, while the path not in the index changes nothing
    // and adds no entry.
    cache->UpdateEntryTimestamp(Path("noInfo"), now);
    cache->UpdateEntryTimestamp(Path("unknown"), 1);
    const std::vector<std::string> moved = {m_Folder + "/expiredInUse", m_Folder + "/expiredLocked",
                                            m_Folder + "/recent", m_Folder + "/older", m_Folder + "/noInfo"};
    EXPECT_EQ(Paths(*cache), moved);
    cache->ReleaseEntryInUse(Path("expiredInUse"));
}

TEST_F(AssetBundleCacheTest, RootInfoFileRecordsExpiryAndOldestEntry)
{
    {
        // The inner scopes close each cache before its root file is replaced for the next opening.
        CacheHandle empty = IndexedCache();
        const int64_t expiry = empty->GetExpirationTime();
        // The cache took its own time slightly before this call, so the bound allows 5 seconds of
        // slack.
        EXPECT_GE(expiry, int64_t(Now()) + AssetBundleCache::kDefaultExpirationDelay - 5);
        // The root file holds the expiry, a 1 and the time of the oldest entry, which is 0 when
        // there is none.
        EXPECT_EQ(ReadFile(Rel("__info")), std::to_string(expiry) + "\n1\n0\n");
    }
    // The next opening takes the expiry from the file.
    WriteFile(Rel("__info"), "1234\n1\n0\n");
    const uint64_t now = Now();
    MakeEntry("a", 3, now - 50);
    MakeEntry("b", 3, now - 20);
    {
        CacheHandle cache = IndexedCache();
        // 1234 lies long in the past and is still taken as it stands; only the call with true
        // below moves the expiry forward.
        EXPECT_EQ(cache->GetExpirationTime(), 1234);
        // Opening rewrote the third line from 0 to the time of `a`, the older of the two entries.
        EXPECT_EQ(ReadFile(Rel("__info")), "1234\n1\n" + std::to_string(now - 50) + "\n");
        cache->WriteRootInfoFile(true);
        EXPECT_GT(cache->GetExpirationTime(), int64_t(Now()));
    }
    // Without index building only the expiry is read.
    WriteFile(Rel("__info"), "-1\n");
    {
        CacheHandle cache = MakeCache();
        // With false the cache is ready at once, so there is nothing to wait for, and the root
        // file is not rewritten.
        cache->StartIndexRead(false);
        EXPECT_TRUE(cache->IsIndexReady());
        EXPECT_EQ(cache->GetExpirationTime(), -1);
        EXPECT_TRUE(cache->GetEntries().empty());
        EXPECT_EQ(ReadFile(Rel("__info")), "-1\n");
    }
}

TEST_F(AssetBundleCacheTest, ReadOnlyCacheAndMissingFolderWriteNoRootFile)
{
    MakeEntry("a", 3, Now());
    {
        CacheHandle cache = MakeCache(INT64_MAX, true);
        cache->StartIndexRead(true);
        cache->WaitForIndexRead();
        EXPECT_EQ(cache->GetEntries().size(), 1u);
        // Even an explicit request to renew the file writes nothing in a read-only cache, though
        // its index was read normally.
        cache->WriteRootInfoFile(true);
    }
    EXPECT_FALSE(Exists(Rel("__info")));

    m_Folder = m_CacheRoot + "/Missing";
    CacheHandle missing = IndexedCache();
    EXPECT_TRUE(missing->GetEntries().empty());
    EXPECT_FALSE(Exists("Library/TolvaCache/Missing")) << "the cache never makes its own folder";
}

TEST_F(AssetBundleCacheTest, EmptyPathIndexesNothing)
{
    // An empty folder path must not stand for the current directory, whose folders would be
    // indexed and expired.
    MakeEntry("expired", 4, 1000);
    // Puts an expired entry where an empty path would lead if it were resolved against the current
    // directory, so a mistake would delete it.
    GetFileSystem()->SetCurrentDirectory(m_Folder.c_str());
    // Made without MakeCache so that the path stays unset.
    CacheHandle cache(AssetBundleCache::Create(kMemDefault));
    cache->SetMaximumBytes(100);
    cache->StartIndexRead(true);
    cache->WaitForIndexRead();
    EXPECT_TRUE(cache->GetEntries().empty());
    EXPECT_TRUE(Exists(Rel("expired/data.bin")));
    EXPECT_FALSE(Exists(Rel("__info")));
    EXPECT_FALSE(Exists(Rel("expired/__lock")));
    EXPECT_EQ(S(cache->GetEntryPath("e", false)), "");
    EXPECT_FALSE(cache->MarkEntryInUse(""));
    // With no entries the whole limit of 100 is available.
    EXPECT_EQ(cache->GetAvailableSpace(), 100);
}

TEST_F(AssetBundleCacheTest, FreeSpaceDeletesOldestUnheldEntriesFirst)
{
    // Without info files the sizes are the data alone; the ages are set afterwards, so that
    // the order of age is not the order of names.
    const std::pair<const char*, size_t> entries[] = {{"a", 20}, {"b", 20}, {"c", 20}, {"d_inuse", 30}, {"e_locked", 30}};
    // Sizes add up to 3 * 20 + 2 * 30 = 120, which is 20 over the limit the cache gets below.
    for (const auto& [name, size] : entries)
        MakeEntry(name, size, 0);
    HoldLock(Rel("e_locked/data.bin"));
    CacheHandle cache = IndexedCache(100);
    // Reading the index does not evict down to the limit; that is left to FreeSpace.
    ASSERT_EQ(cache->GetUsedBytes(), 120);
    // Makes the two entries that cannot be deleted the oldest, so eviction has to step over both
    // to reach c. Such old times do no harm here, as the index read is already over.
    cache->UpdateEntryTimestamp(Path("e_locked"), 100);
    cache->UpdateEntryTimestamp(Path("d_inuse"), 200);
    cache->UpdateEntryTimestamp(Path("c"), 300);
    cache->UpdateEntryTimestamp(Path("b"), 400);
    cache->UpdateEntryTimestamp(Path("a"), 500);
    ASSERT_TRUE(cache->MarkEntryInUse(Path("d_inuse")));

    // Being 20 bytes over the limit reads as 0, not as a negative amount.
    EXPECT_EQ(cache->GetAvailableSpace(), 0);
    EXPECT_TRUE(cache->FreeSpace(0));
    EXPECT_TRUE(cache->FreeSpace(1));
    EXPECT_TRUE(Exists(Rel("e_locked/data.bin")));
    EXPECT_TRUE(Exists(Rel("d_inuse/data.bin")));
    EXPECT_FALSE(Exists(Rel("c"))) << "the oldest entry nobody holds";
    EXPECT_TRUE(Exists(Rel("b")));
    EXPECT_TRUE(Exists(Rel("a")));
    EXPECT_EQ(cache->GetUsedBytes(), 100);

    // From 100 used bytes, deleting b leaves 20 available, short of 30; deleting a as well leaves
    // 40.
    EXPECT_TRUE(cache->FreeSpace(30)) << "b frees 20, a another 20";
    EXPECT_FALSE(Exists(Rel("b")));
    EXPECT_FALSE(Exists(Rel("a")));
    EXPECT_EQ(cache->GetUsedBytes(), 60);

    // The request is larger than the limit itself, and failing it must leave the held entries both
    // indexed and on disk.
    EXPECT_FALSE(cache->FreeSpace(1000)) << "only held entries are left";
    const std::vector<std::string> left = {m_Folder + "/e_locked", m_Folder + "/d_inuse"};
    EXPECT_EQ(Paths(*cache), left);

    cache->ReleaseEntryInUse(Path("d_inuse"));
    // 60 used bytes leave 40 available, one short of 41. The released entry is now the oldest
    // deletable one, and its 30 bytes bring that to 70.
    EXPECT_TRUE(cache->FreeSpace(41));
    EXPECT_FALSE(Exists(Rel("d_inuse")));
    EXPECT_EQ(cache->GetAvailableSpace(), 70);
}

TEST_F(AssetBundleCacheTest, FreeingAFolderDropsTheEntriesNestedInIt)
{
    MakeEntry("x", 10, 0);
    MakeEntry("x/sub", 5, 0);
    MakeEntry("y", 10, 0);
    CacheHandle cache = IndexedCache(25);
    ASSERT_EQ(cache->GetUsedBytes(), 25);
    // x alone frees only 10 of the 11 bytes asked for. Unless the nested 5 were counted too, y
    // would be deleted as well.
    EXPECT_TRUE(cache->FreeSpace(11)) << "x took x/sub with it: 15 bytes";
    EXPECT_EQ(cache->GetUsedBytes(), 10);
    const std::vector<std::string> left = {m_Folder + "/y"};
    EXPECT_EQ(Paths(*cache), left);
    EXPECT_TRUE(Exists(Rel("y/data.bin")));
}

TEST_F(AssetBundleCacheTest, AvailableSpaceIgnoresAFailedDiskQuery)
{
    m_Folder = m_CacheRoot + "/Missing";
    CacheHandle cache = MakeCache(100);
    // Capturing starts before the query, so the message from the failed call is the whole text.
    LogCapture capture;
    EXPECT_EQ(cache->GetAvailableSpace(), 100);
    EXPECT_EQ(capture.Text(), "statvfs failed with errno=2; path was " + m_Folder + "\n");
    // The limit is inclusive: exactly 100 bytes fit, 101 do not, and there is no entry to delete
    // for them.
    EXPECT_TRUE(cache->FreeSpace(100));
    EXPECT_FALSE(cache->FreeSpace(101));
}

TEST_F(AssetBundleCacheTest, AvailableSpaceIsLoweredToTheDisk)
{
    // With the largest possible limit only the free space of the disk can bring the result down.
    CacheHandle cache = IndexedCache(INT64_MAX);
    const int64_t available = cache->GetAvailableSpace();
    EXPECT_LT(available, INT64_MAX) << "the disk has less free space than the limit";
    EXPECT_GT(available, 0);
}

TEST_F(AssetBundleCacheTest, SizesOfSeveralGibibytesStayPositive)
{
    // 3221225472 bytes do not fit a signed 32-bit size, which would show them as -1073741824.
    const int64_t kThreeGiB = int64_t(3) << 30;
    WriteSized(Rel("big/sparse.bin"), 0);
    std::filesystem::resize_file(P(Rel("big/sparse.bin")), uint64_t(kThreeGiB)); // sparse: no disk used
    CacheHandle cache = IndexedCache();
    ASSERT_EQ(cache->GetEntries().size(), 1u);
    EXPECT_EQ(cache->GetEntries()[0].size, kThreeGiB);
    EXPECT_EQ(cache->GetUsedBytes(), kThreeGiB);
    cache->SetMaximumBytes(int64_t(4) << 30);
    // 4 GiB less the 3 used leaves 1 GiB; the result may be lower when the disk has less room.
    EXPECT_LE(cache->GetAvailableSpace(), int64_t(1) << 30);
}

TEST_F(AssetBundleCacheTest, EntryPathsStayInsideTheCache)
{
    CacheHandle cache = MakeCache();
    EXPECT_EQ(S(cache->GetEntryPath("item", false)), m_Folder + "/item");
    EXPECT_FALSE(Exists(Rel("item")));
    EXPECT_EQ(S(cache->GetEntryPath("item/deep", true)), m_Folder + "/item/deep");
    EXPECT_TRUE(std::filesystem::is_directory(P(Rel("item/deep"))));
    // These names are empty, climb out of the cache folder or stand for the folder itself
    // ("a/../.." ends up above it). Asking for creation checks that a refused name makes no folder
    // either.
    for (const char* name : {"", "..", "../Other", "a/../..", "."})
        EXPECT_EQ(S(cache->GetEntryPath(name, true)), "") << name;
    EXPECT_FALSE(Exists("Library/TolvaCache/Other"));
}

TEST_F(AssetBundleCacheTest, EntriesInUseAreLockedForOtherHolders)
{
    std::filesystem::create_directories(m_Folder + "/e");
    CacheHandle cache = MakeCache();
    EXPECT_FALSE(cache->MarkEntryInUse(Path("missing")));
    ASSERT_TRUE(cache->MarkEntryInUse(Path("e")));
    // Marking twice succeeds but does not count: the single release below already frees the entry.
    EXPECT_TRUE(cache->MarkEntryInUse(Path("e"))) << "held already";
    // flock locks belong to the open file, not to the process, so a second open of the same lock
    // file conflicts with the cache's as another process would.
    const int fd = open(P(Rel("e/__lock")).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    cache->ReleaseEntryInUse(Path("e"));
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    // The test gives its own lock back, otherwise the cache could not mark the entry again.
    flock(fd, LOCK_UN);
    ASSERT_TRUE(cache->MarkEntryInUse(Path("e")));
    cache.reset(); // destruction lets go of held entries
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST_F(AssetBundleCacheTest, ReferencesAndSerialNumbers)
{
    CacheHandle a = MakeCache();
    CacheHandle b = MakeCache();
    // Numbers are handed out one by one as caches are created, so two made in a row differ by 1.
    EXPECT_EQ(b->GetSerialNumber(), a->GetSerialNumber() + 1);
    EXPECT_EQ(a->GetMemoryLabel(), kMemDefault);
    // No index has been read, so the expiry still has its starting value rather than one from a
    // root file.
    EXPECT_EQ(a->GetExpirationTime(), AssetBundleCache::kInitialExpirationTime);
    // 150 days of 86400 seconds.
    EXPECT_EQ(a->GetExpirationDelay(), 12960000);
    a->Retain();
    // Gives back only the reference added by Retain; the handle keeps the first one and releases
    // it at the end of the test.
    AssetBundleCache::Release(a.get()); // one holder left: still alive
    EXPECT_EQ(S(a->GetName()), "Test");
}
