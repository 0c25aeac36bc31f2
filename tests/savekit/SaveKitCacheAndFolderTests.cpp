// The tag position cache and the directory utilities.
#include <filesystem>

#include "SaveKitTestWorld.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/storage/SaveKitDirectoryUtility.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitDirectoryUtility;
using savekit::SaveKitFileTagIndex;
using savekit::SaveKitRecordInfo;
using savekit::SaveKitTagCache;

// Exercises the tag position index, the store that keeps one index per path, and the folder
// operations on a real disk. The index tests change an index and compare entries as one line of
// text through Describe, so a mismatch shows tag, offsets and validity together. The store is
// reached through static calls keyed by path, so its test clears the path before and after use.
// The folder test works below P() as one chain in which each step needs the disk state left by the
// earlier ones: create, list, move, delete.
class SaveKitTagCacheTest : public SaveKitTest
{
};

// An absent tag reads " 0 0 0 invalid": the leading blank is the separator that follows a tag
// printing as nothing.
std::string Describe(const SaveKitRecordInfo& info)
{
    return Utf8(info.tag) + " " + std::to_string(info.recordStart) + " " + std::to_string(info.headerStart) + " " +
           std::to_string(info.nextRecord) + (info.invalid ? " invalid" : " valid");
}

TEST_F(SaveKitTagCacheTest, IndexEntries)
{
    Ref<SaveKitFileTagIndex> index = SaveKitTagCache::Create(S("/p/one.sav"));
    EXPECT_EQ(Describe(index->Get(S("absent"))), " 0 0 0 invalid");

    index->Add(S("coins"), 0, 5, 40);
    index->Set(SaveKitRecordInfo::Make(S("stage"), 40, 46, 60));
    EXPECT_EQ(Describe(index->Get(S("coins"))), "coins 0 5 40 valid");

    // Update returns an info made from its arguments whether or not it stores it, so the returned
    // value proves nothing; the Get after each call shows what the index holds.
    EXPECT_EQ(Describe(index->Update(S("coins"), 1, 2, 3)), "coins 1 2 3 valid");
    EXPECT_EQ(Describe(index->Get(S("coins"))), "coins 0 5 40 valid") << "an update of a present tag stores nothing";
    EXPECT_EQ(Describe(index->Update(S("new"), 60, 64, 90)), "new 60 64 90 valid");
    EXPECT_EQ(Describe(index->Get(S("new"))), "new 60 64 90 valid");

    index->Rename(S("coins"), S("gold"));
    EXPECT_EQ(Describe(index->Get(S("gold"))), "coins 0 5 40 valid") << "the info keeps its old tag text";
    EXPECT_TRUE(index->Get(S("coins")).invalid);
    // The first rename took the key coins away, so a second one from the same key has no source
    // and raises.
    EXPECT_EQ(RaisedBy([&] { index->Rename(S("coins"), S("silver")); }), "System.Collections.Generic.KeyNotFoundException");

    // The renamed entry is listed last although coins was added first, and the listing prints the
    // key gold, not the tag text coins still held in the info.
    EXPECT_EQ(Utf8(index->ToString()), "  stage: record 40, header 46, next 60\n  new: record 60, header 64, next 90\n"
                                       "  gold: record 0, header 5, next 40\n");
    EXPECT_TRUE(index->Remove(S("new")));
    EXPECT_FALSE(index->Remove(S("new")));
    // An absent tag gives an invalid info, but a null tag raises.
    EXPECT_EQ(RaisedBy([&] { index->Get(nullptr); }), "System.ArgumentNullException");
}

TEST_F(SaveKitTagCacheTest, IndexesPerPath)
{
    // Clearing first makes the null check hold whatever index the path had before.
    SaveKitTagCache::Remove(S("/p/a"));
    EXPECT_EQ(SaveKitTagCache::Get(S("/p/a")).Get(), nullptr);
    Ref<SaveKitFileTagIndex> first = SaveKitTagCache::GetOrCreate(S("/p/a"));
    first->Add(S("t"), 1, 2, 3);
    EXPECT_EQ(SaveKitTagCache::GetOrCreate(S("/p/a")).Get(), first.Get());
    EXPECT_EQ(SaveKitTagCache::Get(S("/p/a")).Get(), first.Get());

    Ref<SaveKitFileTagIndex> replaced = SaveKitTagCache::Create(S("/p/a"));
    // Create replaces the index of a path that already has one, where GetOrCreate returns the
    // existing one. Here first still refers to the old index, so the two addresses can be
    // compared.
    EXPECT_NE(replaced.Get(), first.Get());
    EXPECT_TRUE(replaced->Get(S("t")).invalid) << "a new index is empty";
    replaced->Add(S("t"), 7, 8, 9);
    const std::string listing = Utf8(SaveKitTagCache::ToText());
    // Searched for instead of compared whole, since the text can also list the indexes of other
    // paths.
    EXPECT_NE(listing.find("File /p/a:\n  t: record 7, header 8, next 9\n\n"), std::string::npos) << listing;

    SaveKitTagCache::Remove(S("/p/a"));
    EXPECT_EQ(SaveKitTagCache::Get(S("/p/a")).Get(), nullptr);
    SaveKitTagCache::Remove(S("/p/a"));   // nothing there: nothing happens
}

TEST_F(SaveKitTagCacheTest, DirectoryUtilitiesPassFolderOperationsOn)
{
    const std::string root = P() + "/dirs";
    EXPECT_FALSE(SaveKitDirectoryUtility::Exists(nullptr));
    EXPECT_FALSE(SaveKitDirectoryUtility::Exists(S(root)));
    // One call makes the missing root, a and b, and returns the info of the deepest folder.
    EXPECT_EQ(Utf8(SaveKitDirectoryUtility::CreateDirectory(S(root + "/a/b"))->get_Name()), "b");
    EXPECT_TRUE(SaveKitDirectoryUtility::Exists(S(root + "/a/b")));
    SaveKitDirectoryUtility::CreateDirectory(S(root + "/c"));
    WriteFile(root + "/a/one.sav", {1});
    WriteFile(root + "/a/two.sav", {2});
    WriteFile(root + "/a/note.txt", {3});
    EXPECT_FALSE(SaveKitDirectoryUtility::Exists(S(root + "/a/one.sav"))) << "a file is no folder";

    Ref<SaveKitDirectoryUtility::Strings> files = SaveKitDirectoryUtility::GetFiles(S(root + "/a"), S("*.sav"));
    ASSERT_EQ(files->Length(), 2);
    EXPECT_EQ(Utf8((*files)[0]), root + "/a/one.sav");
    EXPECT_EQ(Utf8((*files)[1]), root + "/a/two.sav");
    // The question mark stands for one character, so t?o.* takes two.sav and leaves one.sav and
    // note.txt.
    EXPECT_EQ(SaveKitDirectoryUtility::GetFiles(S(root + "/a"), S("t?o.*"))->Length(), 1);
    Ref<SaveKitDirectoryUtility::Strings> folders = SaveKitDirectoryUtility::GetDirectories(S(root));
    // Direct children only: a/b exists as well but is not listed.
    ASSERT_EQ(folders->Length(), 2);
    EXPECT_EQ(Utf8((*folders)[0]), root + "/a");
    EXPECT_EQ(Utf8((*folders)[1]), root + "/c");

    std::string message;
    // An existing target folder is refused; the source is not put inside it. The source must
    // survive both failed moves, because the third one moves it.
    EXPECT_EQ(RaisedBy([&] { SaveKitDirectoryUtility::Move(S(root + "/a"), S(root + "/c")); }, &message), "System.IO.IOException");
    EXPECT_EQ(message, "Cannot create '" + root + "/c' because a file or directory with the same name already exists.");
    EXPECT_EQ(RaisedBy([&] { SaveKitDirectoryUtility::Move(S(root + "/a"), S(root + "/a")); }), "System.IO.IOException");
    SaveKitDirectoryUtility::Move(S(root + "/a"), S(root + "/moved"));
    EXPECT_TRUE(FileExists(root + "/moved/two.sav"));

    // The folder still holds b and three files, so a delete that is not recursive raises and
    // leaves it for the recursive one.
    EXPECT_EQ(RaisedBy([&] { SaveKitDirectoryUtility::Delete(S(root + "/moved"), false); }), "System.IO.IOException");
    SaveKitDirectoryUtility::Delete(S(root + "/moved"), true);
    EXPECT_FALSE(FileExists(root + "/moved"));
    EXPECT_EQ(RaisedBy([&] { SaveKitDirectoryUtility::Delete(S(root + "/moved"), true); }), "System.IO.DirectoryNotFoundException");
    EXPECT_EQ(RaisedBy([&] { SaveKitDirectoryUtility::GetFiles(S(root + "/none"), S("*")); }),
              "System.IO.DirectoryNotFoundException");
}
} // namespace
} // namespace SaveKitTests
