/*
 * Checks that a data asset is read whole from the DataAssets folder of a bundle and that its name
 * cannot lead out of that folder. The name rule is tested alone on a table. The fixture test then
 * builds a bundle in a temporary folder and creates assets from real files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "apple/Bundle.h"
#include "apple/DataAsset.h"
#include "support/TempFolder.h"

// The rule looks at whole path parts: ".." between slashes is refused, while "a..b" and "..." are
// ordinary names.
TEST(DataAsset, NamesStayInsideTheCatalog)
{
    struct Case
    {
        const char* name;
        bool acceptable;
    };
    const Case cases[] = {
        {"Level/intro", true}, {"a..b", true},  {"./x", true},   {"..", false},     {"../x", false},
        {"a/../b", false},     {"a/..", false}, {"/etc/x", false}, {"", false},     {"...", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataAsset::IsAcceptableName(c.name), c.acceptable) << c.name;
}

class DataAssetTest : public TempFolderFixture
{
};

TEST_F(DataAssetTest, ReadsTheCatalogFileWhole)
{
    std::filesystem::create_directories(P("Bundle/DataAssets/Level"));
    // The explicit length, one zero byte plus seven letters, keeps the text from ending at its
    // leading zero.
    WriteFile("Bundle/DataAssets/Level/intro", std::string("\x00payload", 8));
    WriteFile("outside", "secret");
    const Bundle bundle(P("Bundle/"));
    EXPECT_EQ(bundle.GetBundlePath(), P("Bundle"));
    Retained<DataAsset> asset = DataAsset::Create(bundle, "Level/intro");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->GetName(), "Level/intro");
    EXPECT_EQ(asset->GetData(), std::string("\x00payload", 8));
    EXPECT_FALSE(DataAsset::Create(bundle, "Level"));
    EXPECT_FALSE(DataAsset::Create(bundle, "missing"));
    // From Bundle/DataAssets this climbs to the file written above, so the refusal is not for want
    // of a file.
    EXPECT_FALSE(DataAsset::Create(bundle, "../../outside"));
    EXPECT_EQ(bundle.GetPathForResource("DataAssets/Level/intro", nullptr), P("Bundle/DataAssets/Level/intro"));
    EXPECT_EQ(bundle.GetPathForResource("embedded", "mobileprovision"), "");
    EXPECT_TRUE(bundle.GetInfoDictionary().AsDictionary().empty());
}
