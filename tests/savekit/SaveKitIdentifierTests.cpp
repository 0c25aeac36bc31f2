// Identifier texts parsed into settings: paths, tags, options and the errors they log.
#include "SaveKitTestWorld.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitIdentifier;
using savekit::SaveKitSettings;

// Builds SaveKitSettings from identifier texts and checks how path, tag and options are taken
// apart and which errors are logged. The table tests call ResetWorld for each row, so the shared
// TheWorld().errors holds only what that row logged, then construct the settings and compare the
// fields. Expected paths start with P where the data path belongs, and WithP puts the real P() in.
// The default folders are statics of SaveKitDefaults, so the platform test that changes them also
// empties them at its end.
struct IdentifierCase
{
    const char* identifier;
    const char* folder;
    const char* filename;
    const char* extension;
    const char* tag;
    const char* relativePath;
    const char* fullPath;   // "P" stands for the persistent data path
    const char* baseFolder;
    int32_t pathType;
    bool isAbsolute;
};

// Replaces only a capital P at the very start: "P/a" becomes p + "/a", while "/tmp/x.dat" comes
// back as it is. An expected path that really begins with a capital P can therefore not be written
// in the tables.
std::string WithP(const std::string& text, const std::string& p)
{
    return text.rfind("P", 0) == 0 ? p + text.substr(1) : text;
}

class SaveKitIdentifierTest : public SaveKitTest
{
};

TEST_F(SaveKitIdentifierTest, PathsTagsAndKindsFollowTheIdentifierText)
{
    // Path type 0 is a file, 1 a folder, recognised by the trailing slash, and 2 a URL. The bare
    // text "http:" is still a relative file, but one more character, as in "http:x", makes it a
    // URL whose full path is the text unchanged. The extension starts at the last dot, so c.tar.gz
    // splits into c.tar and .gz. A leading slash or a drive such as C: makes the path absolute and
    // leaves the base folder empty.
    const IdentifierCase cases[] = {
        {"saves/game.dat?tag=coins", "saves", "game", ".dat", "coins", "saves/game.dat", "P/saves/game.dat", "P", 0, false},
        {"saves/", "saves", "", "", "", "saves/", "P/saves/", "P", 1, false},
        {"/tmp/x.dat", "/tmp", "x", ".dat", "", "/tmp/x.dat", "/tmp/x.dat", "", 0, true},
        {"http:", "", "http:", "", "", "http:", "P/http:", "P", 0, false},
        {"HTTPS://h/x", "HTTPS://h", "x", "", "", "HTTPS://h/x", "HTTPS://h/x", "P", 2, false},
        {"http:x", "", "http:x", "", "", "http:x", "http:x", "P", 2, false},
        {"", "", "", "", "", "P", "P", "P", 1, false},
        {"a?TAG=b", "", "a", "", "b", "a", "P/a", "P", 0, false},
        {"progress.sav?tag=first", "", "progress", ".sav", "first", "progress.sav", "P/progress.sav", "P", 0, false},
        {"a/b/c.tar.gz", "a/b", "c.tar", ".gz", "", "a/b/c.tar.gz", "P/a/b/c.tar.gz", "P", 0, false},
        {"C:/x.dat", "C:", "x", ".dat", "", "C:/x.dat", "C:/x.dat", "", 0, true},
    };
    for (const IdentifierCase& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        ResetWorld();
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S(c.identifier));
        // A reference into the settings object, valid only while settings keeps that object alive.
        const SaveKitIdentifier& id = settings->identifier;
        EXPECT_EQ(Utf8(id.folder), c.folder);
        EXPECT_EQ(Utf8(id.filename), c.filename);
        EXPECT_EQ(Utf8(id.extension), c.extension);
        EXPECT_EQ(Utf8(id.tag), c.tag);
        EXPECT_EQ(Utf8(id.relativePath), WithP(c.relativePath, P()));
        EXPECT_EQ(Utf8(id.fullPath), WithP(c.fullPath, P()));
        EXPECT_EQ(Utf8(id.baseFolder), WithP(c.baseFolder, P()));
        EXPECT_EQ(id.pathType, c.pathType);
        EXPECT_EQ(id.isAbsolute, c.isAbsolute);
        // Unusual texts such as "http:" are parsed without a log entry; errors come from the
        // options.
        EXPECT_EQ(TheWorld().errors, std::vector<std::string>{});
    }
}

TEST_F(SaveKitIdentifierTest, OptionsSetTheSettingsAndBadOnesLogOneErrorEach)
{
    namespace t = savekit::text;
    struct OptionCase
    {
        const char* identifier;
        // The exact messages in order; a refused value gives a fixed text followed by the option's
        // key.
        std::vector<std::string> errors;
        bool encrypt;
        // 1 for xor; 0 for cipher, and also when the option is missing or refused.
        int32_t encryptionType;
        // 0 for prefs, 2 for resources, 3 for memory; 1 is what remains when no valid location is
        // given.
        int32_t saveLocation;
        const char* tag;
        const char* fullPath;
    };
    const std::string oddPieces = t::kOddOptionsMessage;
    // Keys match in any case, but values must match exactly: Encrypt=false is taken, encrypt=TRUE
    // is refused and leaves false. An option text that does not split into pairs is dropped whole:
    // "tag=b&encrypt" gives the three pieces tag, b and encrypt, so even the well-formed tag=b has
    // no effect. The path before the question mark is kept in each of these cases.
    const OptionCase cases[] = {
        {"a?encrypt=true&enctype=xor&location=memory", {}, true, 1, 3, "", "P/a"},
        {"a?Encrypt=false&ENCRYPTIONTYPE=cipher&Location=prefs&tag=t", {}, false, 0, 0, "t", "P/a"},
        {"a?encrypt=TRUE", {std::string(t::kBooleanOptionMessage) + "encrypt"}, false, 0, 1, "", "P/a"},
        {"a?tag=b=c", {oddPieces}, false, 0, 1, "", "P/a"},
        {"a?tag=b&encrypt", {oddPieces}, false, 0, 1, "", "P/a"},
        {"a?b?tag=c", {t::kSeveralQuestionMarksMessage}, false, 0, 1, "", "P/a"},
        {"a?colour=red", {std::string(t::kUnknownOptionMessage) + "colour"}, false, 0, 1, "", "P/a"},
        {"a?enctype=rot13", {std::string(t::kEncryptionTypeMessage) + "enctype"}, false, 0, 1, "", "P/a"},
        {"a?location=cloud", {std::string(t::kLocationMessage) + "location"}, false, 0, 1, "", "P/a"},
        {"a?version=2&location=resources", {}, false, 0, 2, "", "P/a"},
    };
    for (const OptionCase& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        ResetWorld();
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S(c.identifier));
        EXPECT_EQ(TheWorld().errors, c.errors);
        EXPECT_EQ(settings->encrypt, c.encrypt);
        EXPECT_EQ(settings->encryptionType, c.encryptionType);
        EXPECT_EQ(settings->saveLocation, c.saveLocation);
        EXPECT_EQ(Utf8(settings->GetTag()), c.tag);
        EXPECT_EQ(Utf8(settings->identifier.fullPath), WithP(c.fullPath, P()));
    }
}

TEST_F(SaveKitIdentifierTest, SecretOptionsAreTakenAndNeverLogged)
{
    Ref<SaveKitSettings> settings =
        cilnat::NewObject<SaveKitSettings>(S("a?password=s3cret&webuser=ann&webpass=pw2&webname=f&saveuv=x"));
    EXPECT_EQ(Utf8(settings->encryptionPassword), "s3cret");
    EXPECT_EQ(Utf8(settings->webUsername), "ann");
    EXPECT_EQ(Utf8(settings->webPassword), "pw2");
    EXPECT_EQ(Utf8(settings->webFilename), "f");
    // The one error comes from saveuv=x. It is provoked so that the loop below has a message to
    // search; with an empty log the loop would pass without checking anything.
    ASSERT_EQ(TheWorld().errors.size(), 1u) << "the bad mesh flag only";
    for (const std::string& error : TheWorld().errors)
    {
        EXPECT_EQ(error.find("s3cret"), std::string::npos);
        EXPECT_EQ(error.find("pw2"), std::string::npos);
    }
    // A bad value is not echoed either: it may be a password put under the wrong key.
    for (const char* misplaced : {"a?encrypt=s3cret", "a?location=s3cret", "a?enctype=s3cret"})
    {
        // The misplaced values are tried one by one, and the count of exactly one error needs an
        // empty log each time.
        ResetWorld();
        cilnat::NewObject<SaveKitSettings>(S(misplaced));
        // ASSERT leaves the test here if nothing was logged, before errors[0] would read from an
        // empty vector.
        ASSERT_EQ(TheWorld().errors.size(), 1u) << misplaced;
        EXPECT_EQ(TheWorld().errors[0].find("s3cret"), std::string::npos) << misplaced;
    }
    // An option string that fails names no key at all: its password stays unlogged too.
    ResetWorld();
    // The second equals sign makes three pieces, password, s3cret and x, so the text is refused
    // before it can be read as pairs.
    cilnat::NewObject<SaveKitSettings>(S("a?password=s3cret=x"));
    ASSERT_EQ(TheWorld().errors.size(), 1u);
    EXPECT_EQ(TheWorld().errors[0].find("s3cret"), std::string::npos);
}

TEST_F(SaveKitIdentifierTest, PlatformsChooseTheDefaultFolder)
{
    struct PlatformCase
    {
        int32_t platform;
        const char* folderA;
        const char* folderB;
        const char* fullPath;
    };
    // Platform 8 ignores both folders. Platforms 2 and 7 use folder A and never turn to B: the
    // last row for 7 gives the data path although B is /b. Platforms 0 and 1 use folder B.
    // Platform 19 yields the bare file name, without a base folder and without s.
    const PlatformCase cases[] = {
        {8, "/a", "/b", "P/s/x.dat"},   // this build's platform: the persistent data path
        {2, "/a", "/b", "/a/s/x.dat"},  {7, "/a", "", "/a/s/x.dat"}, {7, "", "/b", "P/s/x.dat"},
        {0, "/a", "/b", "/b/s/x.dat"},  {1, "", "/b", "/b/s/x.dat"}, {19, "/a", "/b", "x.dat"},
    };
    for (const PlatformCase& c : cases)
    {
        SCOPED_TRACE(c.platform);
        ResetWorld();
        // Platform and folders are set after the reset and before the settings are built, because
        // the full path is worked out from them when the identifier is parsed.
        TheWorld().platform = c.platform;
        savekit::SaveKitDefaults::defaultFolderA = S(c.folderA);
        savekit::SaveKitDefaults::defaultFolderB = S(c.folderB);
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S("s/x.dat"));
        EXPECT_EQ(Utf8(settings->identifier.fullPath), WithP(c.fullPath, P()));
    }
    // These statics outlive the test; left at /b, they could send relative paths of later tests
    // there.
    savekit::SaveKitDefaults::defaultFolderA = System::String::Empty();
    savekit::SaveKitDefaults::defaultFolderB = System::String::Empty();
}

TEST_F(SaveKitIdentifierTest, PathQueries)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S("/levels/one.bytes"));
    EXPECT_EQ(Utf8(settings->identifier.GetPath(0)), "/levels/one.bytes");
    // A location number outside the known ones gives an empty path and does not raise.
    EXPECT_EQ(Utf8(settings->identifier.GetPath(5)), "");
    EXPECT_EQ(Utf8(settings->identifier.GetFolderPath()), "/levels");
    // The resource path drops both the leading slash and the extension.
    EXPECT_EQ(Utf8(settings->identifier.GetResourcePath()), "levels/one");
    // The .bytes extension counts as an image too, not only picture formats.
    EXPECT_TRUE(settings->IsImagePath());
    Ref<SaveKitSettings> url = cilnat::NewObject<SaveKitSettings>(S("http://h/save"));
    EXPECT_EQ(Utf8(url->identifier.GetPath(0)), "http://h/save") << "a URL is always its full path";
    Ref<SaveKitSettings> relative = cilnat::NewObject<SaveKitSettings>(S("dir/Pic.PNG"));
    // The folder path includes the base folder and has no trailing slash.
    EXPECT_EQ(Utf8(relative->identifier.GetFolderPath()), P() + "/dir");
    // The extension is compared without regard to case, so .PNG passes; .gif is not among the
    // accepted ones.
    EXPECT_TRUE(relative->IsImagePath());
    EXPECT_FALSE(cilnat::NewObject<SaveKitSettings>(S("dir/pic.gif"))->IsImagePath());
}
} // namespace
} // namespace SaveKitTests
