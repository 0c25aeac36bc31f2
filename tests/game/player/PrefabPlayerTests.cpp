// Prefabs end to end (tests/game/data/prefabs.json): a prefab "Shot" with a child "Tip" and a
// script naming that child and the prefab "Spark", copied by a script in the player; and
// Shader.Find over the shader name map with the description's own "Game/SpriteFlash".
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
class PrefabPlayer : public GamePlayerTest
{
protected:
    std::string Description() const
    {
        std::ifstream in(std::string(TOLVA_TEST_DATA_DIR) + "/prefabs.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The description with one text replaced, built into the temporary folder.
    ProgramRun BuildChanged(const std::string& from, const std::string& to)
    {
        std::string description = Description();
        const size_t at = description.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            description.replace(at, from.size(), to);
        WriteFile("changed.json", description);
        return RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P("changed.json"), P("ChangedData")});
    }
};

} // namespace

TEST_F(PrefabPlayer, InstantiateCopiesTheHierarchyAndShaderFindUsesTheNameMap)
{
    const TracedRun r = BuildAndRun("prefabs.json", 5, "Spawner");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    // The copy's script names the copy's own child, and still the other prefab.
    EXPECT_EQ(LinesStartingWith(r.run.err, "spawn "), (std::vector<std::string>{"spawn Shot(Clone) part Shot(Clone) other Spark"}));
    EXPECT_EQ(LinesStartingWith(r.run.err, "shader "),
              (std::vector<std::string>{"shader Game/SpriteFlash found Game/SpriteFlash", "shader Sprites/Default found Sprites/Default",
                                        "shader Game/NoSuchShader null"}));
    ASSERT_FALSE(r.frames.empty());
    const rapidjson::Document& last = r.frames.back();
    ASSERT_TRUE(last.HasMember("clones"));
    ASSERT_TRUE(last["clones"].HasMember("Shot(Clone)"));
    EXPECT_EQ(last["clones"]["Shot(Clone)"].GetInt(), 1);
    EXPECT_EQ(last["clones"].MemberCount(), 1u);
}

TEST_F(PrefabPlayer, NamesThatNoPrefabHasAreRefusedWithTheirPath)
{
    struct Row
    {
        const char* name;
        const char* from;
        const char* to;
        const char* error;  // what the builder's message holds
    };
    const Row rows[] = {
        {"unknown prefab", R"("prefab": "Shot")", R"("prefab": "Shoot")",
         R"(scenes[0].objects[0].components[0].fields.prefab)"},
        {"a prefab's child by its own name from a scene", R"("prefab": "Shot")", R"("prefab": "Tip")",
         R"(no object named "Tip")"},
        {"unknown parent among the prefabs", R"("parent": "Shot")", R"("parent": "Shoot")",
         R"(prefabs[1].parent: no game object named "Shoot" among the prefabs)"},
    };
    TraceEachCase(rows, [&](const Row& row) {
        const ProgramRun built = BuildChanged(row.from, row.to);
        EXPECT_NE(built.status, 0);
        EXPECT_NE(built.err.find(row.error), std::string::npos) << "\n" << built.err;
    });
    // A path from the prefab's root names its child from anywhere.
    const ProgramRun path = BuildChanged(R"("prefab": "Shot")", R"("prefab": "Shot/Tip")");
    EXPECT_EQ(path.status, 0) << path.err;
}
} // namespace GameTests
