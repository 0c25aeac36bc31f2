#include <gtest/gtest.h>

#include <cstring>

#include "player/ManagerTransfer.h"
#include "player/init/PlayerSceneServices.h"
#include "player/settings/BuildSettings.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
std::vector<core::string> Strings(std::initializer_list<const char*> texts)
{
    std::vector<core::string> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

// A build settings record of an old layout: only the scene list.
struct ScenesOnlyBuildSettings
{
    std::vector<core::string> scenes;
    static const char* GetTypeString() { return "BuildSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
    }
};
} // namespace

TEST(BuildSettings, LevelsFollowTheScenesAndOutOfRangeIndicesGiveEmptyNames)
{
    ManagerSample<BuildSettings> sample;
    sample.manager->SetScenes(Strings({"Assets/A.tolva", "Assets/B.tolva", "Assets/C.tolva"}));
    sample.manager->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(3u, sample.manager->GetLevels().size());
    EXPECT_EQ(core::string("level0"), sample.manager->GetLevelPathName(0));
    EXPECT_EQ(core::string("level1"), sample.manager->GetLevelPathName(1));
    EXPECT_EQ(core::string("level2"), sample.manager->GetLevelPathName(2));
    EXPECT_EQ(core::string(""), sample.manager->GetLevelPathName(3));
    EXPECT_EQ(core::string(""), sample.manager->GetLevelPathName(-1));
}

// The scene loader names the level files by the build settings' level list.
TEST(BuildSettings, TheSceneLoaderTakesTheLevelNamesOfTheBuildSettings)
{
    ManagerSample<BuildSettings> sample;
    sample.manager->SetScenes(Strings({"Assets/A.tolva", "Assets/B.tolva"}));
    PlayerSceneServices services;
    SetGameManagerByIndex(kBuildSettingsIndex, sample.manager);
    // Before the load's awake the list is still empty.
    EXPECT_EQ(core::string(""), services.GetLevelPathName(0));
    sample.manager->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(core::string("level0"), services.GetLevelPathName(0));
    EXPECT_EQ(core::string("level1"), services.GetLevelPathName(1));
    EXPECT_EQ(core::string(""), services.GetLevelPathName(2));
    SetGameManagerByIndex(kBuildSettingsIndex, nullptr);
    EXPECT_EQ(core::string(""), services.GetLevelPathName(0));
}

TEST(BuildSettings, SceneBuildIndexByNameShortPathAndFullPath)
{
    ManagerSample<BuildSettings> sample;
    sample.manager->SetScenes(Strings({"Assets/Scenes/Menu.tolva", "Assets/Other/Menu.tolva"}));
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {{"menu", 0}, {"Other/Menu", 1}, {"assets/other/menu.tolva", 1}, {"Menu2", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, sample.manager->GetSceneBuildIndex(core::string(c.name))) << c.name;

    // The scene loader resolves through the same rules while the build settings are loaded.
    SetGameManagerByIndex(kBuildSettingsIndex, sample.manager);
    PlayerSceneServices services;
    EXPECT_EQ(2, services.GetSceneCount());
    EXPECT_EQ(core::string("Assets/Other/Menu.tolva"), services.GetScenePath(1));
    EXPECT_EQ(core::string(""), services.GetScenePath(2));
    EXPECT_EQ(1, services.GetSceneIndex("Other/Menu"));
    EXPECT_EQ(0, services.GetSceneIndex("Scenes/Menu.tolva"));
    SetGameManagerByIndex(kBuildSettingsIndex, nullptr);
    EXPECT_EQ(0, services.GetSceneCount());
    EXPECT_EQ(-1, services.GetSceneIndex("menu"));
}

TEST(BuildSettings, CompleteAndShortScenePaths)
{
    EXPECT_EQ(core::string("Assets/Scenes/Menu.tolva"), CompleteScenePath(core::string("Scenes/Menu")));
    EXPECT_EQ(core::string("assets/Menu.TOLVA"), CompleteScenePath(core::string("assets/Menu.TOLVA")));
    EXPECT_EQ(core::string("Scenes/Menu"), GetShortScenePath(core::string("Assets/Scenes/Menu.tolva")));
    EXPECT_EQ(core::string("Other/v1.2/Menu"), GetShortScenePath(core::string("Other/v1.2/Menu")));
}

TEST(BuildSettings, DataOlderThanFiveIsRefusedWithoutEndingTheProcess)
{
    const struct
    {
        const char* version;
        bool accepted;
    } cases[] = {{"5.0.0a1", true}, {"2017.3.1f1", true}, {"4.7.2f1", false}, {"", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ManagerSample<BuildSettings> written;
        written.manager->SetVersion(c.version);
        written.manager->GetGraphicsAPIs().push_back(11);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(written, bytes));

        ManagerSample<BuildSettings> read;
        LogCapture log;
        // The whole object's data counts as read either way.
        EXPECT_TRUE(ReadFromBytes(read, bytes));
        if (c.accepted)
        {
            EXPECT_EQ(nullptr, read.manager->GetLoadFailure());
            EXPECT_EQ(1u, read.manager->GetGraphicsAPIs().size());
            EXPECT_EQ(0u, log.Count("Incompatible build settings."));
        }
        else
        {
            EXPECT_STREQ("Incompatible build settings.", read.manager->GetLoadFailure());
            // Nothing after the version texts is taken from such data.
            EXPECT_EQ(0u, read.manager->GetGraphicsAPIs().size());
            EXPECT_EQ(1u, log.Count("Incompatible build settings."));
        }
    }
}

TEST(BuildSettings, AConvertingReadWithoutAVersionKeepsTheOldDefaultAndIsRefused)
{
    ScenesOnlyBuildSettings old;
    old.scenes = Strings({"Assets/Old.tolva"});
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));

    ManagerSample<BuildSettings> read;
    LogCapture log;
    ReadFromBytesConverting(read, tree, bytes);
    EXPECT_EQ(core::string("1.6.0"), read.manager->GetVersion());
    EXPECT_EQ(1u, read.manager->GetScenes().size());
    EXPECT_STREQ("Incompatible build settings.", read.manager->GetLoadFailure());
    EXPECT_EQ(1u, log.Count("Incompatible build settings."));
}

TEST(BuildSettings, ClassHashesReadSortedWithNoTypeFirst)
{
    ManagerSample<BuildSettings> written;
    written.manager->SetVersion("2017.3.1f1");
    Hash128 a, b, c;
    a.u64[0] = 5;
    b.u64[0] = 1;
    c.u64[1] = 9;
    written.manager->GetRuntimeClassHashes() = {{TypeOf<TimeManager>(), a}, {nullptr, b}, {TypeOf<InputManager>(), c}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(written, bytes));
    ManagerSample<BuildSettings> read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    const auto& hashes = read.manager->GetRuntimeClassHashes();
    ASSERT_EQ(3u, hashes.size());
    EXPECT_EQ(nullptr, hashes[0].type);
    EXPECT_EQ(b, hashes[0].hash);
    for (size_t i = 1; i < hashes.size(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(hashes[i - 1].type), reinterpret_cast<uintptr_t>(hashes[i].type));

    // A class ID no class of this program has reads as the placeholder for that ID.
    int32_t unknown = 99001;
    // The first pair's class ID: before three 20-byte pairs, the empty script hashes and the
    // empty graphics API list.
    const size_t at = bytes.size() - 4 - 4 - 3 * 20;
    int32_t stored = 0;
    memcpy(&stored, bytes.data() + at, 4);
    ASSERT_EQ(TypeOf<TimeManager>()->persistentTypeID, stored);
    memcpy(bytes.data() + at, &unknown, 4);
    ManagerSample<BuildSettings> placeholder;
    ASSERT_TRUE(ReadFromBytes(placeholder, bytes));
    bool found = false;
    for (const auto& h : placeholder.manager->GetRuntimeClassHashes())
        found = found || (h.type != nullptr && h.type->persistentTypeID == unknown);
    EXPECT_TRUE(found);
}

TEST(BuildSettings, TheFourteenFlagBytesTakeSixteen)
{
    ManagerSample<BuildSettings> sample;
    sample.manager->hasClusterRendering = true;
    sample.manager->isEmbedded = true;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // Four empty lists (16 bytes) and the GUID (16) come first.
    const uint8_t flags[16] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0};
    ASSERT_GE(bytes.size(), 52u);
    EXPECT_EQ(0, memcmp(flags, bytes.data() + 32, 16));
    int32_t versionLength = 0;
    memcpy(&versionLength, bytes.data() + 48, 4);
    EXPECT_EQ(5, versionLength);
    EXPECT_EQ(0, memcmp("1.6.0", bytes.data() + 52, 5));
}

TEST(BuildSettings, TransfersConform)
{
    ManagerSample<BuildSettings> sample;
    sample.manager->SetVersion("2017.3.1f1");
    sample.manager->SetScenes(Strings({"Assets/Scenes/Menu.tolva", "Assets/Scenes/Level1.tolva"}));
    sample.manager->GetEnabledVRDevices() = Strings({"None"});
    sample.manager->GetBuildGUID() = GUID(1, 2, 3, 4);
    Hash128 h;
    h.u64[0] = 42;
    sample.manager->GetRuntimeClassHashes() = {{TypeOf<TimeManager>(), h}};
    sample.manager->GetScriptHashes() = {{h, h}};
    sample.manager->GetGraphicsAPIs().push_back(16);
    sample.manager->GetGraphicsAPIs().push_back(11);
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}
