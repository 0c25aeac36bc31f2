// The time and input managers load from the global managers file through the persistent
// manager, and the load path's after-load step repairs what would stall the frame.
#include <gtest/gtest.h>

#include <cstring>

#include "core/logging/Log.h"

#include "files/preload/PreloadData.h"
#include "player/ManagerTransfer.h"
#include "player/PersistentPlayerTest.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
// Writes small serialized files from objects built in memory, destroys those objects, then loads
// the files back through the persistent manager and checks what lands in the global manager slots.
// One test covers the later load with a time and an input manager, the other the early load with
// build settings of two versions. Both rely on the originals being gone before the load, so that
// whatever a getter returns came from the file. The fixture destroys the loaded objects before the
// base teardown, since the slots outlive a single test.
class GlobalManagersLoadTest : public PersistentPlayerTest
{
protected:
    void TearDown() override
    {
        // One vector gathers the results of all five searches, and destruction starts only after
        // the last search.
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(TypeOf<TimeManager>(), loaded, false);
        Object::FindObjectsOfType(TypeOf<InputManager>(), loaded, false);
        Object::FindObjectsOfType(TypeOf<PreloadData>(), loaded, false);
        Object::FindObjectsOfType(TypeOf<PlayerSettings>(), loaded, false);
        Object::FindObjectsOfType(TypeOf<BuildSettings>(), loaded, false);
        for (Object* o : loaded)
            DestroySingleObject(o);
        EXPECT_EQ(nullptr, GetTimeManager());
        EXPECT_EQ(nullptr, GetInputManager());
        // Loaded player settings set the logger's stack-trace modes.
        ResetStackTraceLogTypes();
        PersistentPlayerTest::TearDown();
    }
};
} // namespace

TEST_F(GlobalManagersLoadTest, StoredClocksAndAxesFillTheirSlotsRepaired)
{
    // A stored fixed timestep of 0 (read raw, so nothing has repaired it yet).
    TimeManager* time = MakePlayerObject<TimeManager>();
    // The view reads the 16 bytes straight into the manager, so the zero step survives to be
    // written out.
    ManagerView<TimeManager> timeView{time};
    std::vector<uint8_t> stored(16);
    const float values[4] = {0.0f, 0.25f, 1.0f, 0.03f};
    memcpy(stored.data(), values, 16);
    ASSERT_TRUE(ReadFromBytes(timeView, stored));
    ASSERT_EQ(0.0f, time->GetFixedDeltaTime());
    InputManager* input = MakePlayerObject<InputManager>();
    input->GetAxes().resize(2);
    input->GetAxes()[1].positiveButton = KeyNameToCode("joystick 4 button 2");

    SerializedFileBuilder managers;
    // An object's id in the file is its slot index plus one, while the load mask below uses the
    // bare index: slot 5 would be id 6 and bit 5.
    managers.AddObject(input, kInputManagerIndex + 1);
    managers.AddObject(time, kTimeManagerIndex + 1);
    Write("globalgamemanagers", managers);
    PreloadData* preload = MakePlayerObject<PreloadData>();
    SerializedFileBuilder assets;
    assets.AddObject(preload, 1);
    Write("globalgamemanagers.assets", assets);
    DestroySingleObject(time);
    DestroySingleObject(input);
    DestroySingleObject(preload);

    LogCapture log;
    // An empty string means success; a failed load returns its message.
    EXPECT_EQ("", LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets",
                                                  (1u << kTimeManagerIndex) | (1u << kInputManagerIndex)));
    TimeManager* loadedTime = GetTimeManager();
    ASSERT_NE(nullptr, loadedTime) << log.Text();
    // The stored 0 comes back as 1e-4, while the valid 0.25 beside it is unchanged.
    EXPECT_EQ(1e-4f, loadedTime->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, loadedTime->GetMaximumDeltaTime());
    // The inverse has to follow the repaired step, about 10000, not the stored zero.
    EXPECT_EQ(1.0f / 1e-4f, loadedTime->GetFixedClock().m_InvDeltaTime);
    InputManager* loadedInput = GetInputManager();
    ASSERT_NE(nullptr, loadedInput);
    ASSERT_EQ(2u, loadedInput->GetAxes().size());
    // The test sets only this axis's button, never its name.
    EXPECT_STREQ("Vertical", loadedInput->GetAxes()[1].GetName().c_str());
    EXPECT_STREQ("joystick 4 button 2", KeyCodeToName(loadedInput->GetAxes()[1].positiveButton));
}

TEST_F(GlobalManagersLoadTest, OldBuildSettingsFailTheEarlyLoadWithTheirOwnText)
{
    // The first version is refused outright; the second passes that check and stops at the
    // graphics settings, which the file doesn't hold.
    const struct
    {
        const char* version;
        const char* failure; // the start of the returned text
    } cases[] = {{"4.7.2f1", "Incompatible build settings."}, {"2017.3.1f1", "Failed to load GraphicsSettings"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        PlayerSettings* player = MakePlayerObject<PlayerSettings>();
        InputManager* input = MakePlayerObject<InputManager>();
        BuildSettings* build = MakePlayerObject<BuildSettings>();
        build->SetVersion(c.version);
        SerializedFileBuilder managers;
        managers.AddObject(player, kPlayerSettingsIndex + 1);
        managers.AddObject(input, kInputManagerIndex + 1);
        managers.AddObject(build, kBuildSettingsIndex + 1);
        Write("globalgamemanagers", managers);
        for (Object* o : std::initializer_list<Object*>{player, input, build})
            DestroySingleObject(o);

        LogCapture log;
        const std::string failure = LoadEarlyGlobalGameManagers("globalgamemanagers");
        // Searching backwards from position 0 can match only there, so this tests the start of the
        // text.
        EXPECT_EQ(0u, failure.rfind(c.failure, 0)) << failure;
        EXPECT_EQ(std::string(c.failure) == "Incompatible build settings." ? 1u : 0u, log.Count("Incompatible build settings."));
        EXPECT_EQ(0u, log.Count("Mismatched serialization")) << log.Text();
        // The build settings stay loaded even though the load failed, so the loop must clear the
        // slots itself.
        ASSERT_NE(nullptr, GetBuildSettings());
        for (int slot : {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex})
        {
            if (GameManager* m = GetGameManagerByIndex(slot))
                DestroySingleObject(m);
        }
        // The next case rewrites the same file name, so the old manager and the cached file
        // handles go before a new manager is created.
        ReleasePersistentManager();
        GetAsyncReadManager()->CloseAllCachedFiles();
        CreatePersistentManager();
    }
}
