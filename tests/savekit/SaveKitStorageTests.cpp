// The storages: files in both buffer modes, preference entries, resources and memory.
#include <filesystem>

#include "SaveKitTestWorld.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitFileStorage.h"
#include "savekit/storage/SaveKitMemoryStorage.h"
#include "savekit/storage/SaveKitPrefsStorage.h"
#include "savekit/storage/SaveKitStorage.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitSettings;
using savekit::SaveKitStorage;
namespace t = savekit::text;

// Drives each kind of storage through one factory, SaveKitStorage::Create, whose second argument
// is true for writing and false for reading. The settings choose the storage by their save
// location, with the buffer and append modes shaping how a file is written. Writers take bytes
// through their stream, then Commit, then Close; the checks look at the outcome from outside, in
// files on disk, preference entries and logged errors held by the shared test world. That world
// carries state between steps, so tests covering several cases reset it before a case that must
// start from nothing.
class SaveKitStorageTest : public SaveKitTest
{
protected:
    // Writes the bytes through a new writing storage of the settings and commits.
    static Ref<SaveKitStorage> Save(Ref<SaveKitSettings> settings, const std::vector<uint8_t>& bytes)
    {
        Ref<SaveKitStorage> storage = SaveKitStorage::Create(settings, true);
        Ref<Bytes> array = MakeBytes(bytes);
        storage->stream->Write(array, 0, array->Length());
        // Commit comes before Close, while the stream is still open. The caller gets the storage
        // back already closed.
        storage->Commit();
        storage->stream->Close();
        return storage;
    }
    static Ref<SaveKitSettings> Settings(const std::string& identifier, int32_t bufferMode, int32_t appendMode)
    {
        // The constructor also picks a save location from the identifier and the platform, so a
        // test that needs another one assigns it after this call.
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S(identifier));
        settings->bufferMode = bufferMode;
        settings->appendMode = appendMode;
        return settings;
    }
    // Every name in the folder.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives entries in no fixed order; sorting makes the list comparable
        // with an expected one.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SaveKitStorageTest, FileCommitsReplaceAppendAndOverwriteInBothBufferModes)
{
    struct CommitCase
    {
        int32_t appendMode;
        std::vector<uint8_t> stored;    // empty: no file before
        std::vector<uint8_t> written;
        std::vector<uint8_t> expected;
    };
    // Mode 0 replaces the file, mode 1 adds at its end, mode 2 writes over it from the first byte.
    // In mode 2, XY over abcde leaves the tail, XYcde, while XY over the single byte a grows the
    // file to XY.
    const CommitCase cases[] = {
        {0, {'a', 'b'}, {'c', 'd'}, {'c', 'd'}},
        {0, {}, {'c', 'd'}, {'c', 'd'}},
        {1, {'a', 'b'}, {'c', 'd'}, {0x61, 0x62, 0x63, 0x64}},
        {1, {}, {'c', 'd'}, {'c', 'd'}},
        {2, {'a', 'b', 'c', 'd', 'e'}, {'X', 'Y'}, {'X', 'Y', 'c', 'd', 'e'}},
        {2, {'a'}, {'X', 'Y'}, {'X', 'Y'}},
    };
    for (int32_t bufferMode : {0, 1})
        for (const CommitCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "buffer mode " << bufferMode << ", append mode " << c.appendMode << ", stored "
                                            << Hex(c.stored));
            // Each case uses the same path. Without the reset, the append case with no stored file
            // would find the result of the case before it and give more than cd.
            ResetWorld();
            const std::string path = P() + "/saves/game.dat";
            if (!c.stored.empty())
                WriteFile(path, c.stored);
            Save(Settings("saves/game.dat", bufferMode, c.appendMode), c.written);
            EXPECT_EQ(Hex(ReadFile(path)), Hex(c.expected));
            EXPECT_EQ(Names(P() + "/saves"), std::vector<std::string>{"game.dat"}) << "no temporary stays";
        }
}

TEST_F(SaveKitStorageTest, OverwritingAMissingFileRaisesAndStoresNothing)
{
    for (int32_t bufferMode : {0, 1})
    {
        ResetWorld();
        // Listing a folder that doesn't exist throws, so the folder is made here for the check of
        // its names below.
        std::filesystem::create_directories(P() + "/saves");
        // The lambda covers create, write, commit and close together, so the test leaves open
        // which of them raises.
        EXPECT_EQ(RaisedBy([&] { Save(Settings("saves/none.dat", bufferMode, 2), {'x'}); }), "System.IO.FileNotFoundException");
        EXPECT_EQ(Names(P() + "/saves"), std::vector<std::string>{}) << "buffer mode " << bufferMode;
    }
}

TEST_F(SaveKitStorageTest, FileReadsInBothBufferModesAndAMissingFileRaises)
{
    WriteFile(P() + "/r.dat", {1, 2, 3});
    for (int32_t bufferMode : {0, 1})
    {
        Ref<SaveKitStorage> storage = SaveKitStorage::Create(Settings("r.dat", bufferMode, 0), false);
        EXPECT_TRUE(storage->HasExistingData());
        EXPECT_EQ(storage->GetLength(), 3);
        storage->SetPosition(1);
        // From position 1 of three bytes only two remain. Asking for 4 still gives an array of 4,
        // with the last two places zero.
        EXPECT_EQ(Hex(ToVector(storage->ReadBytes(4))), "02 03 00 00") << "a short read leaves zeros";
        // GetBytes returns the whole content from the start, even though the read above left the
        // position at the end.
        EXPECT_EQ(Hex(ToVector(storage->GetBytes())), "01 02 03");
        storage->stream->Close();
        std::string message;
        // Only Create runs in the lambda: a missing file is reported on opening, not on the first
        // read.
        EXPECT_EQ(RaisedBy([&] { SaveKitStorage::Create(Settings("missing.dat", bufferMode, 0), false); }, &message),
                  "System.IO.FileNotFoundException");
        EXPECT_EQ(message, "Could not find file '" + P() + "/missing.dat'.");
    }
}

TEST_F(SaveKitStorageTest, AStreamedWriterKeepsTheStoredFileUntilItCommits)
{
    const std::string path = P() + "/s.dat";
    WriteFile(path, {'o', 'l', 'd'});
    Ref<SaveKitStorage> storage = SaveKitStorage::Create(Settings("s.dat", 1, 0), true);
    Ref<Bytes> bytes = MakeBytes({'n', 'e', 'w', '!'});
    storage->stream->Write(bytes, 0, 4);
    // The flush pushes the bytes out of the stream's buffer, so that the temporary file can be
    // read from disk while the writer is still open.
    storage->stream->Flush();
    EXPECT_EQ(Hex(ReadFile(path)), "6f 6c 64");
    EXPECT_EQ(Hex(ReadFile(path + t::kTemporarySuffix)), "6e 65 77 21");
    storage->Commit();
    storage->stream->Close();
    // Checked after both Commit and Close, so this doesn't tell which of the two puts the new
    // bytes in place.
    EXPECT_EQ(Hex(ReadFile(path)), "6e 65 77 21");
    EXPECT_FALSE(FileExists(path + t::kTemporarySuffix));
}

TEST_F(SaveKitStorageTest, PreferenceEntriesHoldBase64AndAppend)
{
    Ref<SaveKitSettings> settings = Settings("slot/one.sav", 0, 0);
    settings->saveLocation = SaveKitSettings::kPreferences;
    // Unlike a missing file, a missing preference key doesn't raise, so readers have to ask
    // HasExistingData to tell it from stored data.
    Ref<SaveKitStorage> empty = SaveKitStorage::Create(settings, false);
    EXPECT_FALSE(empty->HasExistingData());
    EXPECT_EQ(empty->GetLength(), 0) << "a missing key reads as an empty stream";

    Save(settings, {1, 2});
    EXPECT_EQ(TheWorld().prefs["slot/one.sav"], "AQI=");
    settings->appendMode = 1;
    Save(settings, {3, 4, 5});
    // Appending joins the decoded bytes and encodes them again: 01 02 and 03 04 05 become one run
    // of five bytes, AQIDBAU=. Joining the two texts would give AQI=AwQF, also 8 characters but
    // with padding in the middle, so the length check alone wouldn't notice.
    EXPECT_EQ(TheWorld().prefs["slot/one.sav"], "AQIDBAU=");
    EXPECT_EQ(TheWorld().prefs["slot/one.sav"].size(), 8u);
    Ref<SaveKitStorage> reader = SaveKitStorage::Create(settings, false);
    EXPECT_TRUE(reader->HasExistingData());
    EXPECT_EQ(Hex(ToVector(reader->GetBytes())), "01 02 03 04 05");

    TheWorld().prefs["slot/one.sav"] = "not base64!";
    // The entry is decoded while the storage is being created, so damaged text raises here, before
    // any read.
    EXPECT_EQ(RaisedBy([&] { SaveKitStorage::Create(settings, false); }), "System.FormatException");
}

TEST_F(SaveKitStorageTest, ThePreferencesOnlyPlatformLogsAndUsesThePreferences)
{
    // Must be set before the settings are built, because their constructor already chooses
    // preferences on this platform.
    TheWorld().platform = 17;
    Ref<SaveKitSettings> settings = Settings("p.sav", 0, 0);
    EXPECT_EQ(settings->saveLocation, SaveKitSettings::kPreferences);
    // Forces files against the platform's default. Create then logs one error and returns a
    // preferences storage instead of failing.
    settings->saveLocation = SaveKitSettings::kFile;
    Ref<SaveKitStorage> storage = SaveKitStorage::Create(settings, true);
    EXPECT_TRUE(cilnat::Is<savekit::SaveKitPrefsStorage>(storage));
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{t::kNoFilesMessage});
}

TEST_F(SaveKitStorageTest, ResourcesReadLogWrongExtensionsAndRaiseWhenMissing)
{
    // Resources are keyed without their extension: levels/one.bytes in the settings finds
    // levels/one.
    TheWorld().resources["levels/one"] = {9, 8, 7};
    Ref<SaveKitSettings> settings = Settings("levels/one.bytes", 0, 0);
    settings->saveLocation = SaveKitSettings::kResources;
    Ref<SaveKitStorage> storage = SaveKitStorage::Create(settings, false);
    EXPECT_EQ(Hex(ToVector(storage->GetBytes())), "09 08 07");
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{});
    EXPECT_FALSE(storage->HasExistingData());
    storage->Commit();
    // One message comes from HasExistingData and one from Commit, neither of which raises. The
    // outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(TheWorld().errors, (std::vector<std::string>{t::kResourcesReadOnlyMessage, t::kResourcesReadOnlyMessage}));

    ResetWorld();
    // The reset emptied the error log, so the exact comparison below sees this case's messages
    // only; the resource is set up afresh.
    TheWorld().resources["levels/one"] = {9};
    Ref<SaveKitSettings> text = Settings("levels/one.txt", 0, 0);
    text->saveLocation = SaveKitSettings::kResources;
    EXPECT_EQ(Hex(ToVector(SaveKitStorage::Create(text, false)->GetBytes())), "09") << "a wrong extension goes on";
    // The log names the identifier with its extension, whereas the message for a missing resource
    // below has the name without it.
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{std::string(t::kResourceExtensionMessage) + "levels/one.txt"});

    ResetWorld();
    Ref<SaveKitSettings> missing = Settings("levels/two.bytes", 0, 0);
    missing->saveLocation = SaveKitSettings::kResources;
    // A missing resource is both logged and raised, while a wrong extension is only logged.
    EXPECT_EQ(RaisedBy([&] { SaveKitStorage::Create(missing, false); }), "System.IO.FileNotFoundException");
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{std::string(t::kMissingResourceMessage) + "levels/two"});
}

TEST_F(SaveKitStorageTest, MemoryStoragesGiveTheWrittenBytesBeforeAndAfterCommit)
{
    for (int32_t bufferMode : {0, 1})
    {
        Ref<SaveKitSettings> settings = Settings("m", bufferMode, 0);
        settings->saveLocation = SaveKitSettings::kMemory;
        Ref<SaveKitStorage> storage = SaveKitStorage::Create(settings, true);
        std::vector<uint8_t> written(10000);
        // The cast keeps the low 8 bits, so index 37 gives 259, stored as 3. The pattern repeats
        // only every 256 bytes, which makes most lost or shifted bytes show.
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = uint8_t(i * 7);
        Ref<Bytes> bytes = MakeBytes(written);
        storage->stream->Write(bytes, 0, bytes->Length());
        // Read back with no flush or commit before it: GetBytes must include everything written so
        // far in both buffer modes.
        EXPECT_EQ(ToVector(storage->GetBytes()), written);
        storage->Commit();
        EXPECT_EQ(ToVector(storage->GetBytes()), written);
        // Stays false even after a commit, since the flag doesn't report the bytes this storage
        // itself holds.
        EXPECT_FALSE(storage->HasExistingData());
    }
    // No save location is assigned here; the identifier alone leads to memory.
    EXPECT_TRUE(cilnat::Is<savekit::SaveKitMemoryStorage>(SaveKitStorage::Create(Settings("https://h/x", 0, 0), true)))
        << "a URL is kept in memory";
    EXPECT_EQ(Hex(ToVector(SaveKitStorage::CreateFromBytes(MakeBytes({4, 5}))->GetBytes())), "04 05");
    Ref<SaveKitSettings> unknown = Settings("m", 0, 0);
    unknown->saveLocation = 9;
    // An unknown location gives null rather than an exception, so code that uses the result
    // directly, as Save does, relies on a known location.
    EXPECT_EQ(SaveKitStorage::Create(unknown, true).Get(), nullptr);
}
} // namespace
} // namespace SaveKitTests
