// The save kit's initialisation prefab end to end (tests/game/data/savekit_init.json): the
// prefab "SaveKitInit" with the kit's two behaviours, named among the build's resources.
// Copied in the player, its behaviour wakes and removes its own copy in the frame it was
// made, while the copy of a plain prefab stays.
#include <gtest/gtest.h>

#include <algorithm>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
class SaveKitInitPlayer : public GamePlayerTest
{
};

} // namespace

TEST_F(SaveKitInitPlayer, TheInitialisationPrefabsCopyRemovesItself)
{
    const TracedRun r = BuildAndRun("savekit_init.json", 3, "KitSpawner");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    std::vector<std::string> spawned = LinesStartingWith(r.run.err, "spawn ");
    std::sort(spawned.begin(), spawned.end());
    EXPECT_EQ(spawned, (std::vector<std::string>{"spawn Marker(Clone)", "spawn SaveKitInit(Clone)"}));
    ASSERT_EQ(r.frames.size(), 3u);
    for (const rapidjson::Document& frame : r.frames)
    {
        ASSERT_TRUE(frame.HasMember("clones"));
        const rapidjson::Value& clones = frame["clones"];
        ASSERT_TRUE(clones.HasMember("Marker(Clone)")) << frame["frame"].GetInt();
        EXPECT_EQ(clones["Marker(Clone)"].GetInt(), 1);
        EXPECT_FALSE(clones.HasMember("SaveKitInit(Clone)")) << frame["frame"].GetInt();
    }
}
} // namespace GameTests
