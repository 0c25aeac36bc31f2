// Existence, deletion, renaming and listing by identifier, on files and preference entries,
// with and without tags, and identifiers that name no save.
#include <filesystem>

#include "SaveKitTestWorld.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKit;
using OpStrings = std::vector<std::string>;

class SaveKitOperationTest : public SaveKitTest
{
protected:
    // Records a, b and c in "ops.sav", in that stream order; the bytes of each record.
    void StoreThree()
    {
        SaveKit::Save<int32_t>(3, S("ops.sav?tag=c"));
        SaveKit::Save(S("bee"), S("ops.sav?tag=b"));
        SaveKit::Save<int32_t>(1, S("ops.sav?tag=a"));
        const std::vector<uint8_t> all = ReadFile(Path());
        Ref<savekit::SaveKitReader> reader = savekit::SaveKitReader::Create(S("ops.sav"));
        while (reader->NextRecord())
            records.emplace_back(all.begin() + reader->current.recordStart, all.begin() + reader->current.nextRecord);
        reader->Dispose();
        ASSERT_EQ(records.size(), 3u);
    }
    static std::string Path() { return P() + "/ops.sav"; }
    static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    static OpStrings Texts(Ref<SaveKit::Strings> strings)
    {
        OpStrings out;
        for (const Ref<System::String>& s : *strings)
            out.push_back(Utf8(s));
        return out;
    }
    std::vector<std::vector<uint8_t>> records;
};

TEST_F(SaveKitOperationTest, ExistsByLocationTagAndPathKind)
{
    StoreThree();
    std::filesystem::create_directories(P() + "/saves");
    TheWorld().prefs["pref.sav"] = "fgFhCgAAAP9WCKjiAQAAAHs=";   // record a: int 1
    TheWorld().resources["levels/data"] = records[0];
    struct ExistsCase
    {
        const char* identifier;
        bool expected;
    };
    const ExistsCase cases[] = {
        {"ops.sav", true},
        {"ops.sav?tag=b", true},
        {"ops.sav?tag=z", false},       // the file lacks the tag
        {"none.sav", false},
        {"none.sav?tag=a", false},
        {"saves/", true},
        {"other/", false},
        {"http://127.0.0.1:9/x.sav?tag=a", false},   // no request is made
        {"pref.sav?location=prefs", true},
        {"pref.sav?location=prefs&tag=a", true},
        {"pref.sav?location=prefs&tag=b", false},
        {"nokey.sav?location=prefs", false},
        {"levels/data.bytes?location=resources", true},
        {"levels/data.bytes?location=resources&tag=a", true},
        {"levels/data.bytes?location=resources&tag=b", false},
        {"levels/none.bytes?location=resources", false},
    };
    for (const ExistsCase& c : cases)
        EXPECT_EQ(SaveKit::Exists(S(c.identifier)), c.expected) << c.identifier;
    EXPECT_TRUE(TheWorld().errors.empty()) << TheWorld().errors[0];
}

TEST_F(SaveKitOperationTest, DeletingTagsKeepsEveryOtherRecordByteForByte)
{
    StoreThree();
    const std::vector<uint8_t> whole = ReadFile(Path());
    SaveKit::Delete(S("ops.sav?tag=z"));   // not stored: the same records again
    EXPECT_EQ(ReadFile(Path()), whole);
    SaveKit::Delete(S("ops.sav?tag=b"));
    EXPECT_EQ(ReadFile(Path()), Join({records[0], records[2]}));
    SaveKit::Delete(S("ops.sav?tag=a"));
    EXPECT_EQ(ReadFile(Path()), records[2]);
}

TEST_F(SaveKitOperationTest, RenamingATagKeepsTheOtherRecordsAndTheBody)
{
    StoreThree();
    SaveKit::Rename(S("ops.sav?tag=b"), S("anything.sav?tag=bb"));
    const std::vector<uint8_t> renamed = ReadFile(Path());
    // The record's marker, its new tag, then its length and body as they were.
    std::vector<uint8_t> expected = records[1];
    expected.erase(expected.begin() + 1, expected.begin() + 3);   // 01 'b'
    expected.insert(expected.begin() + 1, {0x02, 'b', 'b'});
    EXPECT_EQ(renamed, Join({records[0], expected, records[2]}));
    EXPECT_EQ(Utf8(SaveKit::Load<Ref<System::String>>(S("ops.sav?tag=bb"))), "bee");
    EXPECT_FALSE(FileExists(P() + "/anything.sav"));

    // A tag that is not stored renames nothing and leaves every record.
    SaveKit::Rename(S("ops.sav?tag=q"), S("ops.sav?tag=r"));
    EXPECT_EQ(ReadFile(Path()), renamed);
}

// A damaged record met on the way stops a tag's deletion or renaming before anything is
// committed: the stored bytes stay as they were.
TEST_F(SaveKitOperationTest, AMalformedStreamStopsATagDeleteOrRenameBeforeAnyCommit)
{
    StoreThree();
    std::vector<uint8_t> damaged = ReadFile(Path());
    damaged[3] = 0xff;   // record a's length, far past the end
    damaged[4] = 0xff;
    damaged[5] = 0xff;
    damaged[6] = 0x7f;
    WriteFile(Path(), damaged);
    const std::function<void()> calls[] = {
        [] { SaveKit::Delete(S("ops.sav?tag=b")); },
        [] { SaveKit::Rename(S("ops.sav?tag=b"), S("ops.sav?tag=bb")); },
    };
    for (const auto& call : calls)
    {
        EXPECT_EQ(RaisedBy(call), "SaveKitFormatException");
        EXPECT_EQ(ReadFile(Path()), damaged);
    }
}

TEST_F(SaveKitOperationTest, WholeFilesFoldersAndEntries)
{
    StoreThree();
    SaveKit::CacheFile(S("ops.sav"));
    ASSERT_NE(savekit::SaveKitTagCache::Get(S(Path())).Get(), nullptr);
    SaveKit::Rename(S("ops.sav"), S("moved/ops2.sav"));
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_EQ(ReadFile(P() + "/moved/ops2.sav"), Join({records[0], records[1], records[2]}));
    SaveKit::CacheFile(S("moved/ops2.sav"));
    SaveKit::Delete(S("moved/ops2.sav"));
    EXPECT_FALSE(FileExists(P() + "/moved/ops2.sav"));
    EXPECT_EQ(savekit::SaveKitTagCache::Get(S(P() + "/moved/ops2.sav")).Get(), nullptr);

    WriteFile(P() + "/dir/inner.sav", {1});
    SaveKit::Delete(S("dir/"));
    EXPECT_FALSE(FileExists(P() + "/dir"));

    TheWorld().prefs["p.sav"] = "AQ==";
    SaveKit::Rename(S("p.sav?location=prefs"), S("q.sav?location=prefs"));
    EXPECT_EQ(TheWorld().prefs.count("p.sav"), 0u);
    EXPECT_EQ(TheWorld().prefs["q.sav"], "AQ==");
    SaveKit::Delete(S("q.sav?location=prefs"));
    EXPECT_EQ(TheWorld().prefs.count("q.sav"), 0u);
    EXPECT_TRUE(TheWorld().errors.empty()) << TheWorld().errors[0];

    // The preferences hold no folders: logged, nothing deleted.
    TheWorld().prefs["kept"] = "AQ==";
    SaveKit::Delete(S("folder/?location=prefs"));
    EXPECT_EQ(TheWorld().errors.size(), 1u);
    EXPECT_EQ(TheWorld().prefs.count("kept"), 1u);
}

TEST_F(SaveKitOperationTest, ListingGivesNamesOnlyAndTagsInStreamOrder)
{
    StoreThree();
    WriteFile(P() + "/list/one.sav", {1});
    std::filesystem::create_directories(P() + "/list/sub");
    EXPECT_EQ(Texts(SaveKit::GetFiles(S("list/"))), (OpStrings{"one.sav"}));
    EXPECT_EQ(Texts(SaveKit::GetFolders(S("list/"))), (OpStrings{"sub"}));
    EXPECT_EQ(Texts(SaveKit::GetFiles(S("list/"), S("*.txt"))), (OpStrings{}));
    EXPECT_EQ(Texts(SaveKit::GetTags(S("ops.sav"))), (OpStrings{"a", "b", "c"}));
    EXPECT_TRUE(TheWorld().errors.empty());
    EXPECT_EQ(RaisedBy([] { SaveKit::GetFiles(S("absent/")); }), "System.IO.DirectoryNotFoundException");
}

// What the kit cannot do at a location, or without a folder path, is logged as an error and
// the operation goes on as far as it can.
TEST_F(SaveKitOperationTest, RefusalsAreLoggedAndTheOperationGoesOn)
{
    namespace t = savekit::text;
    StoreThree();
    WriteFile(P() + "/list/one.sav", {1});
    TheWorld().resources["levels/data"] = records[0];
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"a resource without the kit's extension",
         [] { EXPECT_TRUE(SaveKit::Exists(S("levels/data.txt?location=resources"))); },
         {std::string(t::kResourceExtensionMessage) + "levels/data.txt"}},
        {"deleting a resource",
         [] { SaveKit::Delete(S("levels/data.bytes?location=resources")); },
         {t::kResourcesNoDeleteMessage}},
        {"renaming a resource",
         [] { SaveKit::Rename(S("levels/data.bytes?location=resources"), S("levels/moved.bytes?location=resources")); },
         {t::kResourcesNoRenameMessage}},
        {"renaming a preferences folder",
         [] { SaveKit::Rename(S("folder/?location=prefs"), S("other/?location=prefs")); },
         {t::kPreferencesNoFoldersMessage}},
        {"listing the preferences",
         [] { EXPECT_EQ(Texts(SaveKit::GetFiles(S("list/?location=prefs"))), (OpStrings{"one.sav"})); },
         {t::kListingLocationMessage}},
        {"listing the resources",
         [] { EXPECT_EQ(Texts(SaveKit::GetFolders(S("list/?location=resources"))), (OpStrings{})); },
         {t::kListingLocationMessage}},
        {"listing without a folder path",
         [] { EXPECT_EQ(Texts(SaveKit::GetFiles(S("list/one.sav"))), (OpStrings{"one.sav"})); },
         {t::kListingFolderMessage}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TheWorld().errors.clear();
        c.call();
        EXPECT_EQ(TheWorld().errors, c.errors);
    }
    EXPECT_EQ(TheWorld().resources["levels/data"], records[0]);
    EXPECT_EQ(ReadFile(Path()), Join({records[0], records[1], records[2]}));
}

TEST_F(SaveKitOperationTest, EmptyIdentifierTouchesNothing)
{
    StoreThree();
    WriteFile(P() + "/saves/keep.sav", {7});
    Ref<savekit::SaveKitSettings> base = cilnat::NewObject<savekit::SaveKitSettings>(S("ops.sav?tag=a"));
    const std::function<void()> calls[] = {
        [] { EXPECT_FALSE(SaveKit::Exists(S(""))); },
        [] { SaveKit::Delete(S("")); },
        [] { SaveKit::Delete(Ref<System::String>()); },
        [&] { SaveKit::Delete(S(""), base); },
        [] { SaveKit::Rename(S(""), S("elsewhere/")); },
        [] { SaveKit::Rename(S("ops.sav"), S("")); },
    };
    for (const auto& call : calls)
    {
        TheWorld().errors.clear();
        call();
        EXPECT_EQ(TheWorld().errors.size(), 1u);
    }
    EXPECT_EQ(ReadFile(Path()), Join({records[0], records[1], records[2]}));
    EXPECT_EQ(ReadFile(P() + "/saves/keep.sav"), (std::vector<uint8_t>{7}));
    EXPECT_FALSE(FileExists(P() + "/elsewhere"));

    // An explicit folder still deletes.
    SaveKit::Delete(S("saves/"));
    EXPECT_FALSE(FileExists(P() + "/saves"));
}

TEST_F(SaveKitOperationTest, DefaultFolderDeletesEverythingStoredThere)
{
    const int32_t location = savekit::SaveKitDefaults::GetDefaultSaveLocation();
    TheWorld().prefs["not the kit's"] = "x";
    savekit::SaveKitDefaults::SetDefaultSaveLocation(savekit::SaveKitSettings::kPreferences);
    SaveKit::DeleteDefaultFolder();
    savekit::SaveKitDefaults::SetDefaultSaveLocation(location);
    EXPECT_TRUE(TheWorld().prefs.empty());

    StoreThree();
    WriteFile(P() + "/saves/keep.sav", {7});
    SaveKit::DeleteDefaultFolder();
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_FALSE(FileExists(P() + "/saves"));
    std::filesystem::create_directories(P());
}

TEST_F(SaveKitOperationTest, TagInBytes)
{
    StoreThree();
    Ref<Bytes> bytes = MakeBytes(ReadFile(Path()));
    EXPECT_TRUE(SaveKit::TagExistsInBytes(S("c"), bytes));
    EXPECT_FALSE(SaveKit::TagExistsInBytes(S("d"), bytes));
    EXPECT_FALSE(SaveKit::TagExistsInBytes(S("c"), Bytes::New(0)));
}
} // namespace
} // namespace SaveKitTests
