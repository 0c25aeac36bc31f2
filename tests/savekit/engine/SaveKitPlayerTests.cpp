// The kit in the player: saves that survive a restart, and a player killed with SIGKILL at
// random moments while it saves every frame, after which the save and the log it appends to
// are whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <rapidjson/document.h>

#include "EngineTestWorld.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "support/ManagedRaise.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

extern char** environ;

namespace SaveKitPlayerTests
{
namespace
{
using cilnat::Ref;
using savekit::SaveKit;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one file of the name anywhere under the folder, or "".
std::string FindFile(const std::string& folder, const std::string& name)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename() == name)
            return entry.path().string();
    return "";
}

std::vector<std::string> ProblemLines(const std::string& err)
{
    std::vector<std::string> problems;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
    {
        // The drawing device's extension list names "GL_KHR_no_error", which is no problem.
        if (line.find("GL_KHR_no_error") != std::string::npos)
            continue;
        for (const char* word : {"Error", "error", "Exception"})
            if (line.find(word) != std::string::npos)
            {
                problems.push_back(line);
                break;
            }
    }
    return problems;
}

class SaveKitPlayerTest : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        // This process reads the player's saves and has no engine resources: the registry
        // starts by its static path.
        savekit::SaveKitInit::Init();
    }
    // Builds the description into Data; true when the builder succeeded.
    bool Build(const std::string& description)
    {
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, description, P("Data")});
        EXPECT_EQ(built.status, 0) << built.err;
        return built.status == 0;
    }
    std::vector<std::string> PlayerArguments(int frames) const
    {
        std::vector<std::string> arguments = {TOLVA_PLAYER, "-data", P("Data"), "-batchmode", "-frames", std::to_string(frames)};
        if (!m_Drawing)
            arguments.push_back("-null-gfx-device");
        return arguments;
    }
    // The environment of this process with XDG_DATA_HOME set to the folder (and, for a run on
    // the drawing device, Mesa's software rasterizer).
    std::vector<std::string> EnvironmentWith(const std::string& dataHome) const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("GALLIUM_DRIVER=", 0) != 0)
                env.emplace_back(*e);
        env.push_back("XDG_DATA_HOME=" + dataHome);
        if (m_Drawing)
            env.emplace_back("GALLIUM_DRIVER=llvmpipe");
        return env;
    }
    // Starts the player with its standard error going to errPath; the child's id.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& dataHome, const std::string& errPath)
    {
        std::vector<std::string> env = EnvironmentWith(dataHome);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(spawned, 0);
        return spawned == 0 ? pid : -1;
    }
    // Runs the player to its end; its exit status, standard error in err.
    int Run(int frames, const std::string& dataHome, std::string& err, const std::vector<std::string>& extra = {})
    {
        const std::string errPath = P("run-err.txt");
        std::vector<std::string> arguments = PlayerArguments(frames);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const pid_t pid = Start(arguments, dataHome, errPath);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        const std::vector<uint8_t> bytes = FileBytes(errPath);
        err.assign(bytes.begin(), bytes.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs on the headless drawing device, where shaders compile, instead of the null device.
    bool m_Drawing = false;
};

TEST_F(SaveKitPlayerTest, SavesSurviveARestartOfThePlayer)
{
    ASSERT_TRUE(Build(std::string(TOLVA_SAVEKIT_DATA_DIR) + "/kit.json"));
    const std::string home = P("home");
    std::filesystem::create_directories(home);
    std::string first, second;
    EXPECT_EQ(Run(10, home, first), 0) << first;
    EXPECT_TRUE(ProblemLines(first).empty()) << first;
    const std::string saved = FindFile(home, "kit.sav");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Run(10, home, second), 0) << second;
    EXPECT_TRUE(ProblemLines(second).empty()) << second;
    EXPECT_NE(second.find("kit 23 True -30"), std::string::npos) << second;
    EXPECT_EQ(first.find("kit "), std::string::npos);

    // The int's record: its header's type hash, the value, the terminator.
    const std::vector<uint8_t> bytes = FileBytes(saved);
    const std::vector<uint8_t> tail = {0xff, 0x56, 0x08, 0xa8, 0xe2, 0x17, 0x00, 0x00, 0x00, 0x7b};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), tail.begin(), tail.end()), bytes.end());
}

// The scene saver saves on quit and loads on start: a first run changes the saved objects and
// makes two prefab copies; the next run starts with what the first one left.
TEST_F(SaveKitPlayerTest, SceneObjectsSavedOnQuitComeBackAtTheNextStart)
{
    ASSERT_TRUE(Build(std::string(TOLVA_SAVEKIT_DATA_DIR) + "/autosave.json"));
    const std::string home = P("home");
    std::filesystem::create_directories(home);
    std::string first, second;
    ASSERT_EQ(Run(30, home, first, {"-fixed-frame-time", "0.02"}), 0) << first;
    EXPECT_TRUE(ProblemLines(first).empty()) << first;
    ASSERT_FALSE(FindFile(home, "autosave.sav").empty()) << first;

    const std::string trace = P("t.jsonl");
    ASSERT_EQ(Run(30, home, second, {"-fixed-frame-time", "0.02", "-trace", trace, "-trace-objects", "A,B2,D"}), 0) << second;
    EXPECT_TRUE(ProblemLines(second).empty()) << second;
    std::ifstream in(trace);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    rapidjson::Document frame;
    frame.Parse(line.c_str());
    ASSERT_TRUE(frame.IsObject() && frame.HasMember("objects")) << line;
    EXPECT_EQ(frame["frame"].GetInt(), 1);
    const rapidjson::Value& objects = frame["objects"];
    ASSERT_TRUE(objects.HasMember("A") && objects.HasMember("B2") && objects.HasMember("D")) << line;
    const rapidjson::Value& position = objects["A"]["position"];
    EXPECT_NEAR(position["x"].GetDouble(), 3.0, 1e-5) << line;
    EXPECT_NEAR(position["y"].GetDouble(), 4.0, 1e-5) << line;
    EXPECT_NEAR(position["z"].GetDouble(), 0.0, 1e-5) << line;
    EXPECT_FALSE(objects["D"]["active"].GetBool()) << line;
    EXPECT_TRUE(objects["B2"]["active"].GetBool()) << line;
    ASSERT_TRUE(frame.HasMember("clones") && frame["clones"].HasMember("P(Clone)")) << line;
    EXPECT_EQ(frame["clones"]["P(Clone)"].GetInt(), 2) << line;
}

// The same scene in a player that ends without the quit message (killed once the probe has
// made its changes) leaves no save: the save above comes from the quit.
TEST_F(SaveKitPlayerTest, APlayerEndedWithoutTheQuitMessageLeavesNoSceneSave)
{
    ASSERT_TRUE(Build(std::string(TOLVA_SAVEKIT_DATA_DIR) + "/autosave.json"));
    const std::string home = P("home");
    std::filesystem::create_directories(home);
    const std::string trace = P("t.jsonl");
    std::vector<std::string> arguments = PlayerArguments(1000000);
    for (const char* extra : {"-fixed-frame-time", "0.02", "-trace", trace.c_str(), "-trace-objects", "A,B2,D"})
        arguments.emplace_back(extra);
    const pid_t pid = Start(arguments, home, P("run-err.txt"));
    ASSERT_GT(pid, 0);
    // The trace is written in blocks: 64 KiB of it is well past the probe's frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto traced = [&] {
        std::error_code missing;
        const uintmax_t size = std::filesystem::file_size(trace, missing);
        return missing ? uintmax_t(0) : size;
    };
    while (traced() < 64 * 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the player ended before the kill";

    // The last whole frame shows the probe's changes: a quit there would have saved them.
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        if (!in.eof())
            last = line;
    rapidjson::Document frame;
    frame.Parse(last.c_str());
    ASSERT_TRUE(frame.IsObject() && frame.HasMember("objects") && frame["objects"].HasMember("A")) << last;
    EXPECT_GT(frame["frame"].GetInt(), 30);
    EXPECT_NEAR(frame["objects"]["A"]["position"]["x"].GetDouble(), 3.0, 1e-5) << last;
    EXPECT_TRUE(frame["objects"].HasMember("B2")) << last;
    EXPECT_TRUE(FindFile(home, "autosave.sav").empty());
}

// A material keeps its textures only on a shader the drawing device compiled, so this runs in
// the player on that device: MaterialProbe writes two materials through the kit's material
// serializer and reads each body into a new material. The 2D textures come back under their
// property names with their size, pixels, sampling settings, offset and scale, all exact (PNG
// keeps 8-bit pixels as they are, and the settings are stored as written); the render texture
// and the cubemap the second material holds are not stored, its count is 0 and it reads back
// with no texture.
TEST_F(SaveKitPlayerTest, MaterialTexturesRoundTripOnACompiledShader)
{
    ASSERT_TRUE(Build(std::string(TOLVA_SAVEKIT_DATA_DIR) + "/material.json"));
    const std::string home = P("home");
    std::filesystem::create_directories(home);
    m_Drawing = true;
    std::string err;
    ASSERT_EQ(Run(3, home, err), 0) << err;
    // The cubemap asset has no pixels, which the loader reports without an error.
    EXPECT_TRUE(ProblemLines(err).empty()) << err;
    EXPECT_NE(err.find("Creating OpenGL ES"), std::string::npos) << err;

    const std::string mainTex = "_MainTex Texture2D 2x2 filter 0 aniso 3 wrap 1 bias 0.5 offset 0.25 0.5 scale 2 3 pixels "
                                "255,0,0,255 0,255,0,255 0,0,255,255 255,255,255,0";
    const std::string detailTex = "_DetailTex Texture2D 3x1 filter 2 aniso 5 wrap 2 bias -1.5 offset 0 0.75 scale 1 0.5 pixels "
                                  "51,102,153,255 0,0,0,255 255,255,255,255";
    const std::vector<std::string> expected = {
        "mat textured set " + mainTex,
        "mat textured set " + detailTex,
        "mat textured k 2",
        "mat textured shader Test/Layered",
        "mat textured got " + mainTex,
        "mat textured got " + detailTex,
        "mat rendered set _MainTex RenderTexture 4x4 filter 1 aniso 1 wrap 1 bias 0 offset 0 0 scale 1 1",
        "mat rendered set _ToonShade Cubemap 0x0 filter 1 aniso 1 wrap 0 bias 0 offset 0 0 scale 1 1",
        "mat rendered k 0",
        "mat rendered shader Test/Layered",
    };
    EXPECT_EQ(LinesStartingWith(err, "mat "), expected) << err;
}

// The frame numbers the player logged as saved, in order.
std::vector<int> SavedFrames(const std::string& errPath)
{
    std::vector<int> frames;
    std::ifstream in(errPath);
    static const std::regex saved("saved ([0-9]+)");
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, saved))
            frames.push_back(std::stoi(match[1]));
    return frames;
}

TEST_F(SaveKitPlayerTest, KilledWhileSavingLeavesWholeFiles)
{
    std::mt19937 random(192);
    std::string description;
    {
        std::ifstream in(std::string(TOLVA_SAVEKIT_DATA_DIR) + "/loop.json");
        description.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int kills = 0;
    for (int bufferMode : {0, 1})
    {
        std::string modeDescription = std::regex_replace(description, std::regex("\"bufferMode\": 0"),
                                                         "\"bufferMode\": " + std::to_string(bufferMode));
        WriteFile("loop.json", modeDescription);
        ASSERT_TRUE(Build(P("loop.json")));
        for (int run = 0; run < 10; ++run)
        {
            SCOPED_TRACE("buffer mode " + std::to_string(bufferMode) + ", run " + std::to_string(run));
            const std::string home = P("home" + std::to_string(bufferMode) + "-" + std::to_string(run));
            std::filesystem::create_directories(home);
            const std::string errPath = home + "-err.txt";
            const pid_t pid = Start(PlayerArguments(1000000), home, errPath);
            ASSERT_GT(pid, 0);
            // Once saving runs, a random moment a little later.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (SavedFrames(errPath).empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the player ended before the kill";
            ++kills;

            const std::vector<int> logged = SavedFrames(errPath);
            ASSERT_FALSE(logged.empty());
            const int last = logged.back();

            // The log: whole 16-byte entries 1 to n, n the last frame logged or the next.
            const std::vector<uint8_t> log = FileBytes(FindFile(home, "loop.log"));
            ASSERT_EQ(log.size() % 16, 0u);
            const int n = int(log.size() / 16);
            EXPECT_TRUE(n == last || n == last + 1) << n << " entries, last logged " << last;
            for (int i = 0; i < n; ++i)
                for (int w = 0; w < 4; ++w)
                {
                    int32_t entry = 0;
                    std::memcpy(&entry, log.data() + 16 * i + 4 * w, 4);
                    ASSERT_EQ(entry, i + 1) << "entry " << i;
                }

            // The save: one whole record of a single frame's bytes, not older than the log.
            const std::string save = FindFile(home, "loop.sav");
            ASSERT_FALSE(save.empty());
            Ref<SaveKit::Strings> tags;
            Ref<cilnat::Array<uint8_t>> block;
            const testsupport::Raised raised = testsupport::Catch([&] {
                tags = SaveKit::GetTags(System::String::New(save));
                block = SaveKit::LoadArray<uint8_t>(System::String::New(save + "?tag=a"));
            });
            ASSERT_EQ(raised.className, "") << raised.message << "; " << FileBytes(save).size() << " bytes in the save";
            ASSERT_EQ(tags->Length(), 1);
            EXPECT_EQ((*tags)[0]->ToUtf8(), "a");
            ASSERT_EQ(block->Length(), 64 * 1024);
            const uint8_t f = (*block)[0];
            for (uint8_t b : *block)
                ASSERT_EQ(b, f);
            EXPECT_TRUE(f == uint8_t(last) || f == uint8_t(last + 1)) << int(f) << " saved, last logged " << last;
            EXPECT_TRUE(f == uint8_t(n) || f == uint8_t(n + 1)) << int(f) << " saved, " << n << " entries";
        }
    }
    EXPECT_EQ(kills, 20);
}
} // namespace
} // namespace SaveKitPlayerTests
