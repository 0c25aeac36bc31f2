// The game on damaged copies of its own Data folder: every file the title and the hub read,
// cut to half its length, eight bytes of its middle inverted, emptied and removed, one damage
// a run, with a player's save in its data home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "game/util/GameText.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::DamagedData
{
namespace
{
namespace fs = std::filesystem;

enum class Damage
{
    Truncated,
    Flipped,
    Emptied,
    Removed,
};
const char* DamageName(Damage damage)
{
    switch (damage)
    {
    case Damage::Truncated: return "truncated";
    case Damage::Flipped: return "8 bytes flipped";
    case Damage::Emptied: return "emptied";
    case Damage::Removed: return "removed";
    }
    return "";
}

std::vector<char> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void Apply(Damage damage, const fs::path& path, const std::vector<char>& whole)
{
    std::vector<char> bytes = whole;
    switch (damage)
    {
    case Damage::Truncated: bytes.resize(whole.size() / 2); break;
    case Damage::Flipped:
        for (size_t i = whole.size() / 2 - 4; i < whole.size() / 2 + 4 && i < bytes.size(); ++i)
            bytes[i] = char(~bytes[i]);
        break;
    case Damage::Emptied: bytes.clear(); break;
    case Damage::Removed: fs::remove(path); return;
    }
    WriteBytes(path, bytes);
}

// Lines name a file in their own words: "globalgamemanagers" as "GlobalGameManagers",
// "boot.config" as "boot config". Compared in lower case with dots as spaces.
std::string Plain(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return c == '.' ? ' ' : char(std::tolower(c)); });
    return text;
}

// The scenes the route opens: the title (level0), the first-play card (level1) and the hub
// (level2), with their shared assets. The other levels' files are not read.
bool ReadByTheRoute(const std::string& name)
{
    for (const char* prefix : {"level", "sharedassets"})
    {
        const std::string p = prefix;
        if (name.rfind(p, 0) == 0 && name.size() > p.size() && std::isdigit(static_cast<unsigned char>(name[p.size()])))
            return std::stoi(name.substr(p.size())) <= 2;
    }
    return true;
}

// Without these the player cannot start or cannot play: a damage that shows ends the run with
// status 1.
bool NeededToGoOn(const std::string& name)
{
    for (const char* needed : {"globalgamemanagers", "globalgamemanagers.assets", "tolva default resources", "level0",
                               "sharedassets0.assets", "prefabs.assets", "Managed/global-metadata.dat"})
        if (name == needed)
            return true;
    return false;
}

// Play on the title on frame 140: with the save, the hub comes in a few frames later and saves
// the progress it loaded.
const char kPlayToTheHub[] = R"({"events": [
        {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 141, "touch": {"id": 0, "phase": "ended"}}]})";
constexpr int kFrames = 165;
} // namespace

class DamagedDataPlay : public FreshDataHomeTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        FreshDataHomeTest::TearDown();
    }
};

// Each run either ends with status 0 and no error line but those naming the damaged file (a
// sound the run goes on without), or names the file in an error and ends with status 1; a
// file the game cannot go on without that shows its damage always ends the run with status 1.
// The player's save is never moved aside or changed because the game's own files are damaged.
// A damaged prefabs file stops the save kit: the title says the game's data is damaged and no
// game starts. 92 runs of 165 frames, about 30 CPU seconds.
TEST_F(DamagedDataPlay, EachDamagedFileIsNamedOrUnreadAndTheSaveStaysWhereItIs)
{
    const fs::path data = P("Data");
    fs::copy(TOLVA_BUILD_DIR "/game/Data", data, fs::copy_options::recursive);
    const fs::path documents = P("home/tolva3d/Documents");
    SavedProgress progress;
    progress.completedLevels = {"Level1"};
    progress.coins = 3;
    progress.progressLevel = 1;
    ASSERT_TRUE(SaveGameProgress(documents.string(), progress));
    const fs::path save = documents / "game.sav";
    const std::vector<char> goodSave = FileBytes(save);
    ASSERT_FALSE(goodSave.empty());
    WriteFile("play.json", kPlayToTheHub);

    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data))
        if (entry.is_regular_file())
        {
            const std::string name = fs::relative(entry.path(), data).generic_string();
            if (ReadByTheRoute(name))
                files.push_back(name);
        }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);

    const ProgramRun built{0, "", ""};
    // The hub saves the progress it loaded, as it stands after the hub's own start: with the
    // game's data whole, that is the save a run leaves, and a damaged file may leave it so too.
    const TracedRun whole = RunAgain(built, kFrames, "TitleLine", {"-input-script", P("play.json")});
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    ASSERT_EQ(whole.problems, std::vector<std::string>{}) << whole.run.err;
    const std::vector<char> savedByTheHub = FileBytes(save);
    int clean = 0, named = 0;
    for (const std::string& file : files)
    {
        const fs::path path = data / file;
        const std::vector<char> whole = FileBytes(path);
        const std::string shortName = Plain(fs::path(file).filename().string());
        for (const Damage damage : {Damage::Truncated, Damage::Flipped, Damage::Emptied, Damage::Removed})
        {
            SCOPED_TRACE(file + " " + DamageName(damage));
            for (const fs::directory_entry& entry : fs::directory_iterator(documents))
                fs::remove(entry.path());
            WriteBytes(save, goodSave);
            Apply(damage, path, whole);
            const TracedRun r = RunAgain(built, kFrames, "TitleLine", {"-input-script", P("play.json")});
            WriteBytes(path, whole);

            ASSERT_TRUE(r.run.status == 0 || r.run.status == 1) << r.run.status << r.run.out << r.run.err;
            std::vector<std::string> others;
            for (const std::string& problem : r.problems)
                if (Plain(problem).find(shortName) == std::string::npos)
                    others.push_back(problem);
            if (r.run.status == 0)
            {
                EXPECT_EQ(others, std::vector<std::string>{}) << r.run.err;
                EXPECT_TRUE(r.problems.empty() || !NeededToGoOn(file)) << r.run.err;
                clean += r.problems.empty() ? 1 : 0;
            }
            else
            {
                // The failed stage's own line may not name it (the early managers' text names a
                // class), but a line before it does.
                EXPECT_NE(Plain(r.run.err).find(shortName), std::string::npos) << r.run.out << r.run.err;
                ++named;
            }
            EXPECT_EQ(r.run.err.find("could not be read"), std::string::npos) << r.run.err;
            const std::vector<char> left = FileBytes(save);
            EXPECT_TRUE(left == goodSave || left == savedByTheHub) << "the player's save was changed";
            for (const fs::directory_entry& entry : fs::directory_iterator(documents))
                EXPECT_EQ(entry.path().filename(), "game.sav") << "the save was moved aside or copied";

            if (file == "prefabs.assets" && damage != Damage::Flipped)
            {
                // The title stays, telling the player; no game started over the save, which
                // the kit that cannot start leaves as it was.
                EXPECT_EQ(left, goodSave) << "the save was written with the save kit down";
                ASSERT_EQ(r.frames.size(), size_t(kFrames));
                const rapidjson::Document& last = r.frames.back();
                EXPECT_EQ(std::string(last["scene"].GetString()), "Title");
                const rapidjson::Value* line = TracedMember(last, "TitleLine", "text");
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(std::string(line->GetString()), Game::Text::kDataDamagedNotice);
            }
        }
    }
    // Some damages touch nothing the route reads or checks (a byte of a picture), others stop it.
    EXPECT_GT(clean, 0);
    EXPECT_GT(named, 0);
}
} // namespace GameTests::DamagedData
