// The bridge joined to the player: the bindings reach it once installed, and results that
// arrive while no scripting runtime runs are dropped (this program starts none).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "files/modules/ModuleCallbacks.h"
#include "graphics/textures/Texture2D.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ShellGameCenter.h"
#include "shell/gamecenter/GameCenterBridge.h"
#include "shell/gamecenter/GameCenterInstall.h"
#include "shell/gamecenter/GameCenterTextures.h"

namespace
{
TEST(GameCenterInstall, BindingsReachTheBridgeAndResultsWithoutARuntimeAreDropped)
{
    GameCenterBridge::ResetForTests();
    std::vector<int32_t> texturesBefore;
    Object::FindAllDerivedObjectIDs(TypeOf<Texture2D>(), texturesBefore, false);
    ShellGameCenter& before = GetShellGameCenter();
    InstallGameCenter();
    ShellGameCenter& installed = GetShellGameCenter();
    EXPECT_NE(&installed, &before);
    EXPECT_EQ(&GetGameCenterScripts(), &GetRuntimeGameCenterScripts());
    EXPECT_EQ(&GetGameCenterTextures(), &GetEngineGameCenterTextures());

    // Without the framework authentication answers at once: into no runtime.
    installed.Authenticate();
    EXPECT_FALSE(installed.IsAuthenticated());
    EXPECT_EQ(installed.GetUserName(), "");
    // The placeholder is an engine texture; without a runtime it has no managed object.
    EXPECT_EQ(installed.GetUserImage(), nullptr);
    const GameCenterTexture placeholder = GameCenterBridge::Instance().UserImage();
    EXPECT_TRUE(GetGameCenterTextures().Exists(placeholder));

    ModuleCallbacks callbacks;
    RegisterGameCenterModule(callbacks);
    PlayerLoopStep previous = GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter];
    GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter] = nullptr;
    callbacks.initialize.Invoke();
    ASSERT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter], nullptr);

    installed.ResetAllAchievements();
    installed.ResetAllAchievements();
    EXPECT_EQ(GameCenterBridge::Instance().GetQueuedCallCount(), 2u);
    CallPlayerLoopSlot(kPlayerLoopSlotGameCenter);
    EXPECT_EQ(GameCenterBridge::Instance().GetQueuedCallCount(), 1u);
    CallPlayerLoopSlot(kPlayerLoopSlotGameCenter);
    CallPlayerLoopSlot(kPlayerLoopSlotGameCenter);
    EXPECT_EQ(GameCenterBridge::Instance().GetQueuedCallCount(), 0u);

    // A leaderboard record: loaded (failing at once without the framework), disposed twice.
    void* record = nullptr;
    installed.LoadLeaderboardScores(record, nullptr, "top", 1, 10, std::nullopt, 0, 2, nullptr);
    EXPECT_NE(record, nullptr);
    EXPECT_FALSE(installed.IsLeaderboardLoading(record));
    installed.DisposeLeaderboard(record);
    EXPECT_EQ(record, nullptr);
    installed.DisposeLeaderboard(record);
    EXPECT_FALSE(installed.IsLeaderboardLoading(record));

    GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter] = previous;
    RemoveGameCenter();
    EXPECT_EQ(&GetShellGameCenter(), &before);
    EXPECT_NE(&GetGameCenterTextures(), &GetEngineGameCenterTextures());
    // The placeholders the test made.
    std::vector<int32_t> textures;
    Object::FindAllDerivedObjectIDs(TypeOf<Texture2D>(), textures, false);
    for (int32_t id : textures)
        if (std::find(texturesBefore.begin(), texturesBefore.end(), id) == texturesBefore.end())
            DestroySingleObject(dynamic_instanceID_cast<Texture2D>(id));
    EXPECT_FALSE(GetEngineGameCenterTextures().Exists(placeholder));
    GameCenterBridge::ResetForTests();
}
} // namespace
