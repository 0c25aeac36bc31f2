// Settings objects: their defaults, clones and the mesh flag bytes.
#include "SaveKitTestWorld.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitPlatformSettings.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitDefaults;
using savekit::SaveKitSettings;

class SaveKitSettingsTest : public SaveKitTest
{
};

TEST_F(SaveKitSettingsTest, ClonesKeepTheTagAndTakeTheBufferSizeFromTheDefaults)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S("a.dat?tag=first&encrypt=true"));
    settings->bufferSize = 100;
    settings->saveUV2 = false;
    settings->appendMode = 1;
    Ref<SaveKitSettings> clone = settings->Clone();
    EXPECT_EQ(clone->bufferSize, 4098);
    EXPECT_FALSE(clone->saveUV2);
    EXPECT_EQ(clone->appendMode, 1);
    EXPECT_TRUE(clone->encrypt);
    EXPECT_EQ(Utf8(clone->GetTag()), "first");

    Ref<SaveKitSettings> other = settings->CloneWithIdentifier(S("b.dat"));
    EXPECT_EQ(Utf8(other->GetTag()), "first") << "no tag option: the tag stays";
    EXPECT_EQ(Utf8(other->identifier.fullPath), P() + "/b.dat");
    EXPECT_EQ(Utf8(settings->CloneWithIdentifier(S("b.dat?tag=second"))->GetTag()), "second");
    EXPECT_EQ(Utf8(settings->GetTag()), "first") << "the original is unchanged";
}

TEST_F(SaveKitSettingsTest, MeshSettingsBytes)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>();
    EXPECT_EQ(Hex(ToVector(settings->GetMeshSettingsBytes())), "07 01 01 01 01 01 01 01");

    struct FlagCase
    {
        std::vector<uint8_t> bytes;
        const char* expected;   // the seven flags after the call, from all set
        bool logged;
    };
    const FlagCase cases[] = {
        {{0, 0, 0, 0}, "07 00 00 00 00 01 01 01", false},
        {{0, 0, 0}, "07 01 01 01 01 01 01 01", false},
        {{0, 2, 0, 0, 0, 0, 0}, "07 00 01 00 00 00 00 00", false},
        {{0, 0, 0, 0, 0, 0}, "07 00 00 00 00 00 00 01", false},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "07 00 00 00 00 00 00 01", true},
    };
    for (const FlagCase& c : cases)
    {
        SCOPED_TRACE(Hex(c.bytes));
        ResetWorld();
        Ref<SaveKitSettings> s = cilnat::NewObject<SaveKitSettings>();
        s->SetMeshSettingsFromBytes(MakeBytes(c.bytes));
        EXPECT_EQ(Hex(ToVector(s->GetMeshSettingsBytes())), c.expected);
        const std::vector<std::string> errors =
            c.logged ? std::vector<std::string>{std::string(savekit::text::kMeshSettingsMessage) + std::to_string(c.bytes.size())}
                     : std::vector<std::string>{};
        EXPECT_EQ(TheWorld().errors, errors);
    }
}

TEST_F(SaveKitSettingsTest, DefaultsComeFromThePlatformSettingsAndThePlatform)
{
    Ref<SaveKitSettings> plain = cilnat::NewObject<SaveKitSettings>(S("x"));
    EXPECT_EQ(plain->saveLocation, 1);
    EXPECT_EQ(Utf8(plain->encryptionPassword), "") << "no password is built in";
    EXPECT_EQ(Utf8(plain->webPassword), "");

    Ref<savekit::SaveKitPlatformSettings> platform = cilnat::NewObject<savekit::SaveKitPlatformSettings>();
    EXPECT_EQ(platform->bufferSize, 4098);
    platform->saveLocation = 3;
    platform->bufferMode = 1;
    platform->encrypt = true;
    platform->encryptionPassword = S("from the description");
    platform->webUsername = S("u");
    platform->webPassword = S("w");
    platform->bufferSize = 512;
    SaveKitDefaults::webFilename = S("kept");
    SaveKitDefaults::ApplyPlatformSettings(platform);
    Ref<SaveKitSettings> configured = cilnat::NewObject<SaveKitSettings>(S("x"));
    EXPECT_EQ(configured->saveLocation, 3);
    EXPECT_EQ(configured->bufferMode, 1);
    EXPECT_TRUE(configured->encrypt);
    EXPECT_EQ(Utf8(configured->encryptionPassword), "from the description");
    EXPECT_EQ(Utf8(configured->webUsername), "u");
    EXPECT_EQ(Utf8(configured->webPassword), "w");
    EXPECT_EQ(Utf8(configured->webFilename), "kept");
    EXPECT_EQ(configured->bufferSize, 512);

    TheWorld().platform = 17;
    SaveKitDefaults::ApplyPlatformSettings(platform);
    EXPECT_EQ(cilnat::NewObject<SaveKitSettings>(S("x"))->saveLocation, 0) << "the preferences-only platform";

    // Back to the defaults for the other tests.
    TheWorld().platform = 8;
    Ref<savekit::SaveKitPlatformSettings> fresh = cilnat::NewObject<savekit::SaveKitPlatformSettings>();
    fresh->encryptionPassword = System::String::Empty();
    fresh->webUsername = System::String::Empty();
    fresh->webPassword = System::String::Empty();
    fresh->defaultFolderA = System::String::Empty();
    fresh->defaultFolderB = System::String::Empty();
    SaveKitDefaults::ApplyPlatformSettings(fresh);
    SaveKitDefaults::webFilename = System::String::Empty();
    EXPECT_EQ(cilnat::NewObject<SaveKitSettings>(S("x"))->bufferSize, 4098);
}
} // namespace
} // namespace SaveKitTests
