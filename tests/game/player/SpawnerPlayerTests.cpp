// The saved spawner end to end (tests/game/data/spawner.json): touches on its GUI buttons, sent
// by the input script and turned into mouse clicks, make copies; the application pause saves
// them, and the next run on the same data home brings them back; the delete button removes the
// save and the copies.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace GameTests
{
namespace
{
class SpawnerScenePlayer : public FreshDataHomeTest
{
protected:
    std::string SaveFile()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(P("home"), ignored); it != std::filesystem::recursive_directory_iterator();
             it.increment(ignored))
            if (it->path().filename() == "spawner.sav")
                return it->path().string();
        return {};
    }

    // A tap (down on one frame, up on the next) at each frame, at the point counted from the
    // bottom left of the 1334 x 750 screen.
    void WriteTaps(const char* file, const std::vector<int>& frames, int x, int y)
    {
        std::string events;
        for (int frame : frames)
        {
            if (!events.empty())
                events += ",\n";
            events += "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(x) +
                      ", \"y\": " + std::to_string(y) + "}},\n";
            events += "{\"frame\": " + std::to_string(frame + 1) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\", \"x\": " +
                      std::to_string(x) + ", \"y\": " + std::to_string(y) + "}}";
        }
        WriteFile(file, "{\"events\": [\n" + events + "\n]}");
    }
};

int SpawnerClonesAt(const TracedRun& r, int frame) { return TracedClones(r.frames[size_t(frame - 1)])["Copy(Clone)"]; }
} // namespace

TEST_F(SpawnerScenePlayer, ThreeSpawnedCopiesComeBackInTheNextRunAndTheDeleteButtonRemovesTheSave)
{
    // The buttons are 250 x 100 at x 100: the spawn button's centre is 50 below the top, the
    // delete button's 150 below it.
    WriteTaps("spawn.json", {5, 10, 15}, 225, 700);
    const TracedRun first = BuildAndRun("spawner.json", 62, "Spawner", {"-input-script", P("spawn.json")});
    ASSERT_EQ(first.build.status, 0) << first.build.err;
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    EXPECT_TRUE(first.problems.empty()) << first.problems.front();
    ASSERT_EQ(first.frames.size(), 62u);
    EXPECT_EQ(SpawnerClonesAt(first, 4), 0);
    EXPECT_EQ(SpawnerClonesAt(first, 8), 1);
    EXPECT_EQ(SpawnerClonesAt(first, 13), 2);
    EXPECT_EQ(SpawnerClonesAt(first, 18), 3);
    const std::vector<std::string> saved = LinesStartingWith(first.run.err, "copy ");
    ASSERT_EQ(saved.size(), 3u) << first.run.err;
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i].rfind("copy " + std::to_string(i) + " ", 0), 0u) << saved[i];

    const std::string file = SaveFile();
    ASSERT_FALSE(file.empty());
    if (!savekit::SaveKitTypeRegistry::initialised)
        savekit::SaveKitInit::Init();
    EXPECT_EQ(savekit::SaveKit::Load<int32_t>(System::String::New(file + "?tag=count")), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(savekit::SaveKit::Exists(System::String::New(file + "?tag=item" + std::to_string(i)))) << i;

    WriteTaps("delete.json", {5}, 225, 600);
    const TracedRun second = BuildAndRun("spawner.json", 10, "Spawner", {"-input-script", P("delete.json")});
    ASSERT_EQ(second.run.status, 0) << second.run.err;
    EXPECT_TRUE(second.problems.empty()) << second.problems.front();
    // Frame 2's lines: the same copies, in the same order, where the first run left them (to the
    // printed places: the loaded rotation is normalised again, which may move its last digit).
    const std::vector<std::string> loaded = LinesStartingWith(second.run.err, "copy ");
    ASSERT_EQ(loaded.size(), saved.size()) << second.run.err;
    for (size_t i = 0; i < saved.size(); ++i)
    {
        std::istringstream was(saved[i]), is(loaded[i]);
        std::string wasWord, isWord;
        int wasIndex = -1, isIndex = -2;
        was >> wasWord >> wasIndex;
        is >> isWord >> isIndex;
        EXPECT_EQ(isIndex, wasIndex) << loaded[i];
        std::vector<double> wasValues, isValues;
        for (double v; was >> v;)
            wasValues.push_back(v);
        for (double v; is >> v;)
            isValues.push_back(v);
        ASSERT_EQ(isValues.size(), 10u) << loaded[i];
        ASSERT_EQ(wasValues.size(), 10u) << saved[i];
        for (size_t k = 0; k < 10; ++k)
            EXPECT_NEAR(isValues[k], wasValues[k], 1.5e-5) << "copy " << i << " value " << k;
    }
    EXPECT_EQ(SpawnerClonesAt(second, 3), 3);
    EXPECT_EQ(SpawnerClonesAt(second, 9), 0);
    EXPECT_TRUE(SaveFile().empty());

    // Without a save the delete button still removes the copies made since.
    WriteFile("again.json", R"({"events": [
        {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 225, "y": 700}},
        {"frame": 6, "touch": {"id": 0, "phase": "ended", "x": 225, "y": 700}},
        {"frame": 10, "touch": {"id": 0, "phase": "began", "x": 225, "y": 600}},
        {"frame": 11, "touch": {"id": 0, "phase": "ended", "x": 225, "y": 600}}
    ]})");
    const TracedRun third = BuildAndRun("spawner.json", 14, "Spawner", {"-input-script", P("again.json")});
    ASSERT_EQ(third.run.status, 0) << third.run.err;
    EXPECT_TRUE(third.problems.empty()) << third.problems.front();
    EXPECT_TRUE(LinesStartingWith(third.run.err, "copy ").empty());
    EXPECT_EQ(SpawnerClonesAt(third, 8), 1);
    EXPECT_EQ(SpawnerClonesAt(third, 13), 0);
    EXPECT_TRUE(SaveFile().empty());
}

// -random-seed starts the random numbers the spawner places its copies by: one seed places a
// copy where it placed it before, another elsewhere, with a fixed frame time or without.
TEST_F(SpawnerScenePlayer, TheRandomSeedDecidesWhereACopyIsPlaced)
{
    WriteTaps("spawn.json", {5}, 225, 700);
    const ProgramRun build = BuildAndRun("spawner.json", 0, "").build;
    ASSERT_EQ(build.status, 0) << build.err;
    struct Placement
    {
        double x, y;
    };
    auto placedWith = [&](const std::vector<std::string>& options) {
        std::filesystem::remove_all(P("home"));
        std::vector<std::string> extra = {"-input-script", P("spawn.json")};
        extra.insert(extra.end(), options.begin(), options.end());
        const TracedRun r = RunAgain(build, 10, "Copy(Clone)", extra);
        EXPECT_EQ(r.run.status, 0) << r.run.err;
        if (r.frames.size() != 10u)
        {
            ADD_FAILURE() << "traced " << r.frames.size() << " frames";
            return Placement{NAN, NAN};
        }
        const TracedPosition copy = TracedPositions(r.frames[9], {"Copy(Clone)"})["Copy(Clone)"];
        EXPECT_TRUE(copy.present) << "no copy was made";
        return Placement{copy.x, copy.y};
    };
    const Placement seven = placedWith({"-random-seed", "7"});
    const Placement again = placedWith({"-random-seed", "7", "-fixed-frame-time", "0.05"});
    const Placement eight = placedWith({"-random-seed", "8"});
    EXPECT_EQ(again.x, seven.x);
    EXPECT_EQ(again.y, seven.y);
    EXPECT_TRUE(eight.x != seven.x || eight.y != seven.y) << "seeds 7 and 8 placed the copy alike";
}
} // namespace GameTests
