// The headless player as `make run` starts it: on the bundled sample it prints the version
// line, the first scene and the frames it ran, and exits 0; on Data folders the builder makes
// incomplete it prints its stage's line and the shell's, and exits 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Neither a log error nor a warning reached the console.
void ExpectNoErrorOrWarning(const ProgramRun& run)
{
    for (const std::string* text : {&run.out, &run.err})
    {
        EXPECT_EQ(text->find("rror"), std::string::npos) << *text;
        EXPECT_EQ(text->find("arning"), std::string::npos) << *text;
    }
}

class HeadlessPlayerTest : public TempFolderFixture
{
protected:
    // Builds a Data folder from the sample's description with `edit` applied to its text.
    std::string BuildData(const std::string& name, const std::string& from, const std::string& to)
    {
        std::string description = ReadText(TOLVA_SAMPLE_DESCRIPTION);
        if (!from.empty())
        {
            const size_t at = description.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                description.replace(at, from.size(), to);
        }
        const std::string descriptionPath = P(name + ".json");
        std::ofstream(descriptionPath, std::ios::binary) << description;
        const std::string data = P(name + "/Data");
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, descriptionPath, data});
        EXPECT_EQ(built.status, 0) << built.err;
        return data;
    }
};
} // namespace

TEST(HeadlessPlayer, RunsTheSampleFramesAndExitsZero)
{
    // Once as `make run` starts it (the sample found from the program's place), once named.
    for (const bool named : {false, true})
    {
        SCOPED_TRACE(named);
        std::vector<std::string> arguments = {"-frames", "3", "-batchmode"};
        if (named)
            arguments.insert(arguments.begin(), {"-data", TOLVA_SAMPLE_DATA_DIR});
        const ProgramRun run = RunProgram(TOLVA_PLAYER, arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.rfind("Initialize engine version: 2017.3.1f1 (fc1d3344e6ea)\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("First scene: Assets/Scenes/Sample.tolva (5 game objects)\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Ran 3 frames in "), std::string::npos) << run.out;
        ExpectNoErrorOrWarning(run);
    }
}

TEST_F(HeadlessPlayerTest, IncompleteDataFoldersEndStartUpWithStatusOne)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        const char* from; // the sample description's text the case replaces
        const char* to;
        const char* remove; // a file the case removes from the built folder
        const char* stageLine; // "%s" stands for the Data folder
        const char* shellLine;
    } cases[] = {
        {"no-managers-file", "", "", "globalgamemanagers", "No GlobalGameManagers file was found at %s, quitting player!\n",
         "   engine intialization failed\n"},
        {"missing-manager", "{\"class\": \"QualitySettings\"},", "", nullptr,
         "PlayerInitEngineNoGraphics settings: Failed to load QualitySettings (internal index #11).\r\nMost likely data "
         "file is corrupted, or built with mismatching\r\neditor and platform support versions.\n",
         "   engine intialization failed\n"},
        {"old-build-settings", "\"m_Version\": \"2017.3.1f1\"", "\"m_Version\": \"4.7.2f1\"", nullptr,
         "PlayerInitEngineNoGraphics settings: Incompatible build settings.\n", "   engine intialization failed\n"},
        {"no-metadata", "", "", "Managed/global-metadata.dat", nullptr, "   CILNAT intialization failed\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string data = BuildData(c.name, c.from, c.to);
        if (c.remove != nullptr)
        {
            ASSERT_TRUE(fs::remove(data + "/" + c.remove));
        }
        const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "1", "-batchmode"});
        EXPECT_EQ(run.status, 1);
        if (c.stageLine != nullptr)
        {
            std::string stage = c.stageLine;
            const size_t at = stage.find("%s");
            if (at != std::string::npos)
                stage.replace(at, 2, data);
            EXPECT_NE(run.out.find(stage + c.shellLine), std::string::npos) << run.out;
        }
        EXPECT_NE(run.out.find(c.shellLine), std::string::npos) << run.out;
        // Nothing past the failed stage ran.
        EXPECT_EQ(run.out.find("First scene"), std::string::npos) << run.out;
    }
}
