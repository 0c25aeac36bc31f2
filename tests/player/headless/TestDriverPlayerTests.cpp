// The player's options for test runs, through the player program as a child process on
// Data folders the data builder makes: the fixed frame time (identical runs, the time
// manager's first frames), the input script's touches reaching the scripts' touch list, the
// trace, the captures on the null device, and the refusals at start-up. Also the command
// line's usage line and exit statuses. Also the engine's start-up lookups of the core
// module's classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "shell/app/PlayerOptions.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number after `"name":` in a trace line.
double NumberAfter(const std::string& line, const std::string& name)
{
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

// The text of the "touches" array of a trace line.
std::string TouchesOf(const std::string& line)
{
    const size_t at = line.find("\"touches\":[");
    // A touch record holds no array: the first "]" ends the list.
    const size_t end = at == std::string::npos ? at : line.find(']', at + 11);
    return at == std::string::npos || end == std::string::npos ? "?" : line.substr(at + 11, end - at - 11);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class TestDriverPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        // The bundled sample's description, built here.
        m_Data = P("sample/Data");
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_SAMPLE_DESCRIPTION, m_Data});
        ASSERT_EQ(built.status, 0) << built.err;
    }

    ProgramRun Player(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"-data", m_Data, "-batchmode", "-null-gfx-device"});
        return RunProgram(TOLVA_PLAYER, arguments);
    }

    std::string m_Data;
};
} // namespace

TEST_F(TestDriverPlayer, FixedFrameTimeRunsGiveIdenticalTracesAndTheTimeManagersFrameTimes)
{
    std::string traces[2];
    for (int run = 0; run < 2; ++run)
    {
        const std::string trace = P("trace" + std::to_string(run) + ".jsonl");
        const ProgramRun player = Player({"-fixed-frame-time", "0.02", "-frames", "100", "-trace", trace, "-trace-objects", "Player,Coin,World"});
        ASSERT_EQ(player.status, 0) << player.out << player.err;
        // The summary gives the CPU time per frame.
        const size_t summary = player.err.find("Ran 100 frames in ");
        ASSERT_NE(summary, std::string::npos) << player.err;
        const std::string line = player.err.substr(summary, player.err.find('\n', summary) - summary);
        EXPECT_NE(line.find(" s, CPU per frame: mean "), std::string::npos) << line;
        EXPECT_NE(line.find(" ms, 99th percentile "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 3), " ms") << line;
        traces[run] = ReadFile("trace" + std::to_string(run) + ".jsonl");
    }
    EXPECT_EQ(traces[0], traces[1]);

    const std::vector<std::string> lines = Lines(traces[0]);
    ASSERT_EQ(lines.size(), 100u);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i + 1) + ",\"time\":", 0), 0u);
        // The first frame after the scene's load does not advance the time, the next one
        // advances by 0.02, and from then on the clock's 0.02 per frame is the frame time.
        EXPECT_NEAR(NumberAfter(lines[i], "time"), 0.02 * double(i), 1e-9);
    }
    EXPECT_EQ(NumberAfter(lines[0], "time"), 0.0);
    // Every named object with its fields, in the order named, then the object fields of the
    // test driver (the player's sprite and its animator's state) and of the game (its
    // scripts); the coin starts inactive.
    // The sample's player is a kinematic 2D body whose animator holds it in place.
    const std::string player = lines[0].substr(lines[0].find("\"Player\":"));
    EXPECT_EQ(player.rfind("\"Player\":{\"active\":true,\"position\":{\"x\":-4.0,\"y\":0.0,\"z\":0.0},"
                           "\"rotation\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},\"scale\":{\"x\":1.0,\"y\":1.0,\"z\":1.0},"
                           "\"sprite\":\"idle_0\",\"state\":2081823275,"
                           "\"scripts\":[{\"class\":\"DelayedActivator\",\"enabled\":true},{\"class\":\"PositionLogger\",\"enabled\":true}]},"
                           "\"Coin\":{\"active\":false,\"position\":{\"x\":-2.5,\"y\":0.5,\"z\":0.0},",
                           0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(",\"World\":{\"active\":true,"), std::string::npos) << lines[0];
}

TEST_F(TestDriverPlayer, ATapReachesTheScriptsTouchListOnItsFrames)
{
    // One tap held from frame 5 to 8, and one begun and ended on frame 3: a touch that
    // begins in a frame reports its end in the next one.
    WriteFile("tap.json", R"({"events": [
        {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 100, "y": 200}},
        {"frame": 8, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 3, "touch": {"id": 1, "phase": "began", "x": 10, "y": 20}},
        {"frame": 3, "touch": {"id": 1, "phase": "ended"}}]})");
    const ProgramRun player = Player({"-fixed-frame-time", "0.02", "-frames", "10", "-input-script", P("tap.json"), "-trace", P("t.jsonl")});
    ASSERT_EQ(player.status, 0) << player.out << player.err;
    const std::vector<std::string> lines = Lines(ReadFile("t.jsonl"));
    ASSERT_EQ(lines.size(), 10u);
    const std::string at100 = R"("position":{"x":100.0,"y":200.0})";
    const std::string expected[] = {
        "",
        "",
        R"({"fingerId":0,"phase":"Began","position":{"x":10.0,"y":20.0}})",
        R"({"fingerId":0,"phase":"Ended","position":{"x":10.0,"y":20.0}})",
        R"({"fingerId":0,"phase":"Began",)" + at100 + "}",
        R"({"fingerId":0,"phase":"Stationary",)" + at100 + "}",
        R"({"fingerId":0,"phase":"Stationary",)" + at100 + "}",
        R"({"fingerId":0,"phase":"Ended",)" + at100 + "}",
        "",
        "",
    };
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(TouchesOf(lines[i]), expected[i]) << "frame " << i + 1;
}

TEST_F(TestDriverPlayer, TheSamplePlayerMovesOnlyWhileTheHorizontalAxisIsPressed)
{
    // The controller's stick pushed fully right before frame 10 and let go before frame 30:
    // the sample's mover steps the player by axis * speed * Time.deltaTime each frame.
    WriteFile("axis.json", R"({"events": [
        {"frame": 10, "joystick": {"element": "leftStick", "x": 1, "y": 0}},
        {"frame": 30, "joystick": {"element": "leftStick", "x": 0, "y": 0}}]})");
    const ProgramRun player =
        Player({"-fixed-frame-time", "0.02", "-frames", "100", "-input-script", P("axis.json"), "-trace", P("t.jsonl"), "-trace-objects", "Player"});
    ASSERT_EQ(player.status, 0) << player.out << player.err;
    const std::vector<std::string> lines = Lines(ReadFile("t.jsonl"));
    ASSERT_EQ(lines.size(), 100u);
    constexpr double kStartX = -4;  // the sample's player
    constexpr double kSpeed = 3;    // its mover's speed
    constexpr double kAxis = 1;     // the stick fully right
    constexpr double kStep = 0.02;  // each frame's delta time from frame 2 on
    double before = kStartX;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const int frame = int(i) + 1;
        const double x = NumberAfter(lines[i].substr(lines[i].find("\"Player\":")), "x");
        if (frame >= 10 && frame < 30)
            EXPECT_NEAR(x - before, kAxis * kSpeed * kStep, 1e-5) << "frame " << frame;
        else
            EXPECT_EQ(x, before) << "frame " << frame;
        before = x;
    }
    EXPECT_NEAR(before, kStartX + 20 * kAxis * kSpeed * kStep, 1e-5);
}

TEST_F(TestDriverPlayer, TestOptionsThatCannotBeHonouredEndStartUpAndUnknownObjectsAreWarnedAbout)
{
    WriteFile("bad.json", R"({"events": [{"frame": 4, "touch": {"id": 0, "phase": "tap", "x": 1, "y": 1}}]})");
    const struct
    {
        std::vector<std::string> arguments;
        std::string line;
    } refusals[] = {
        {{"-input-script", P("bad.json")},
         "tolva-player: the input script " + P("bad.json") +
             " is refused: events[0].touch.phase: must be one of \"began\", \"moved\", \"ended\", \"cancelled\"\n"},
        {{"-input-script", P("none.json")}, "tolva-player: the input script " + P("none.json") + " is refused: cannot be read: No such file or directory\n"},
        {{"-trace", P("no-folder/t.jsonl")}, "tolva-player: the trace file " + P("no-folder/t.jsonl") + " cannot be written: No such file or directory\n"},
    };
    for (const auto& c : refusals)
    {
        SCOPED_TRACE(c.line);
        const ProgramRun player = Player(c.arguments);
        EXPECT_EQ(player.status, 1);
        EXPECT_EQ(player.err, c.line);
        EXPECT_EQ(player.out, "") << "the application never started";
    }

    const ProgramRun warned = Player({"-frames", "2", "-trace", P("t.jsonl"), "-trace-objects", "Player,Ghost"});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(Count(warned.err, "-trace-objects: no game object is named \"Ghost\"; it is traced once there is one"), 1u) << warned.err;
    EXPECT_EQ(warned.err.find("\"Player\""), std::string::npos) << warned.err;
    const std::vector<std::string> lines = Lines(ReadFile("t.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"objects\":{\"Player\":{"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("Ghost"), std::string::npos) << lines[1];
}

TEST_F(TestDriverPlayer, FramesOnTheNullDeviceSayOnceThatNothingIsCapturedWhileTheSoundSystemWritesTheAudio)
{
    const ProgramRun player = Player({"-frames", "5", "-capture-frames", P("frames"), "-capture-audio", P("a.wav")});
    EXPECT_EQ(player.status, 0) << player.err;
    EXPECT_EQ(Count(player.err, "-capture-frames: the null graphics device presents no pictures; no frame is captured\n"), 1u) << player.err;
    EXPECT_EQ(Count(player.err, "-capture-audio"), 0u) << player.err;
    EXPECT_TRUE(std::filesystem::is_directory(P("frames")));
    EXPECT_TRUE(std::filesystem::is_empty(P("frames")));
    EXPECT_TRUE(std::filesystem::exists(P("a.wav")));
}

// The sample's music source loops a 0.1 s, 440 Hz clip of amplitude 0.8 at volume 0.5 through the
// "Music" group, which its mixer's start snapshot sets to -6.0206 dB.
TEST_F(TestDriverPlayer, CapturedAudioHoldsTheRunsLengthOfTheSamplesMusicAtTheOutputRate)
{
    const ProgramRun player = Player({"-fixed-frame-time", "0.0333333333", "-frames", "30", "-capture-audio", P("a.wav")});
    ASSERT_EQ(player.status, 0) << player.err;
    const std::string wav = ReadFile("a.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 | uint32_t(uint8_t(wav[at + 2])) << 16 |
               uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    auto le16 = [&](size_t at) { return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8; };
    const uint32_t format = le16(20);
    const uint32_t channels = le16(22);
    const uint32_t rate = le32(24);
    const uint32_t blockAlign = le16(32);
    const uint32_t bits = le16(34);
    ASSERT_EQ(channels, 2u);
    ASSERT_GT(blockAlign, 0u);
    EXPECT_EQ(rate, 48000u);
    const uint32_t dataBytes = le32(40);
    EXPECT_EQ(dataBytes, wav.size() - 44);
    const size_t frames = dataBytes / blockAlign;
    // 30 frames of 1/30 s, within one block of 1024 samples.
    EXPECT_NEAR(double(frames), 48000.0, 1024.0);

    // From 0.1 s on both channels carry the tone: RMS 0.8 x 0.5 x 0.5 / sqrt(2), within 3 %.
    ASSERT_TRUE((format == 3 && bits == 32) || bits == 16) << "format " << format << ", " << bits << " bits";
    auto sample = [&](size_t frame, uint32_t channel) {
        const size_t at = 44 + frame * blockAlign + channel * bits / 8;
        if (bits == 16)
            return float(int16_t(le16(at))) / 32768.0f;
        const uint32_t raw = le32(at);
        float value = 0.0f;
        std::memcpy(&value, &raw, 4);
        return value;
    };
    const size_t from = rate / 10;
    ASSERT_GT(frames, from + rate / 2);
    const double expected = 0.8 * 0.5 * 0.5 / std::sqrt(2.0);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double sum = 0.0;
        for (size_t f = from; f < frames; ++f)
            sum += double(sample(f, c)) * sample(f, c);
        EXPECT_NEAR(std::sqrt(sum / double(frames - from)), expected, 0.03 * expected) << "channel " << c;
    }
}

// The core module's class table looks its classes up by name at start-up and logs each one it
// misses. The script API defines all of them but a few whose engine side this player lacks
// (asset bundles, script and texture playable outputs, the stand-in of scripts that failed to
// load); exactly those are still reported, each at the table's first build and its rebuild.
TEST_F(TestDriverPlayer, StartUpFindsTheCoreModuleClassesTheScriptApiDefines)
{
    const ProgramRun player = Player({"-frames", "1"});
    ASSERT_EQ(player.status, 0) << player.err;
    const std::string prefix = "Unable to find type [TolvaEngine.CoreModule.dll]TolvaEngine.";
    std::multiset<std::string> missing;
    for (const std::string& line : Lines(player.out + player.err))
        if (const size_t at = line.find(prefix); at != std::string::npos)
            missing.insert(line.substr(at + prefix.size()));
    const std::multiset<std::string> expected = {
        "AssetBundleCreateRequest", "AssetBundleCreateRequest",
        "AssetBundleRequest", "AssetBundleRequest",
        "Experimental.Playables.TexturePlayableOutput", "Experimental.Playables.TexturePlayableOutput",
        "FailedToLoadScriptObject", "FailedToLoadScriptObject",
        "Playables.ScriptPlayableOutput", "Playables.ScriptPlayableOutput",
    };
    EXPECT_EQ(missing, expected) << player.out << player.err;
}

TEST(PlayerCommandLine, HelpUnknownOptionsAndMissingValuesPrintTheUsageLineWithStatusTwo)
{
    const std::string usage = std::string(kPlayerUsageLine) + "\n";
    const struct
    {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, usage, ""},
        {{"-h"}, usage, ""},
        {{"-bogus"}, "", "tolva-player: unknown option '-bogus'\n" + usage},
        {{"-frames"}, "", "tolva-player: -frames needs a value\n" + usage},
        {{"-null-gfx-device", "-data"}, "", "tolva-player: -data needs a value\n" + usage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = RunProgram(TOLVA_PLAYER, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(PlayerCommandLine, WithoutTheNullDeviceTheOpenGLESDeviceStartsWindowlessOrNot)
{
    // The shell's context glue gives the OpenGL ES device Mesa's context, with or without
    // -batchmode: no graphics start-up failure and its advice line are printed.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-frames", "2"}, std::vector<std::string>{"-frames", "2", "-batchmode"}})
    {
        SCOPED_TRACE(arguments.size());
        const ProgramRun run = RunProgram(TOLVA_PLAYER, arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("gfx device intialization failed"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("-null-gfx-device runs without graphics"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("Ran 2 frames in "), std::string::npos) << run.err;
    }
}

namespace
{
struct DecodedPNG
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool DecodePNGFile(const std::string& path, DecodedPNG& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}
} // namespace

// The real OpenGL ES device on Mesa, headless: the test driver clears the back buffer to a
// colour before each present, the present step reads the frame back and the driver writes it
// as PNG; the shell's frame statistics report comes at the 33rd present.
TEST_F(TestDriverPlayer, FortyFramesOnMesaAreCapturedInTheClearColourAndReportedOnce)
{
    const ProgramRun player = RunProgram(TOLVA_PLAYER, {"-data", m_Data, "-frames", "40", "-capture-frames", P("frames"), "-clear-color", "200,40,90"});
    if (player.err.find("gfx device intialization failed") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    ASSERT_EQ(player.status, 0) << player.err;
    EXPECT_EQ(Count(player.err, "-capture-frames"), 0u) << player.err;
    EXPECT_EQ(Count(player.out, "iPhone Tolva internal profiler stats\n"), 1u) << player.out;
    EXPECT_EQ(Count(player.out, "----------------------------------------\n"), 1u) << player.out;

    // The first frame runs while the game view is shown, unpresented; every later one is written.
    EXPECT_FALSE(std::filesystem::exists(P("frames/frame-00001.png")));
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(P("frames")))
        written += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(written, 39u);
    for (const char* name : {"frame-00002.png", "frame-00020.png", "frame-00040.png"})
    {
        SCOPED_TRACE(name);
        DecodedPNG png;
        ASSERT_TRUE(DecodePNGFile(P(std::string("frames/") + name), png));
        ASSERT_GT(png.width, 0u);
        ASSERT_GT(png.height, 0u);
        for (const size_t pixel : {size_t(0), size_t(png.width) * png.height / 2 + png.width / 3, size_t(png.width) * png.height - 1})
        {
            EXPECT_NEAR(png.rgba[pixel * 4 + 0], 200, 1);
            EXPECT_NEAR(png.rgba[pixel * 4 + 1], 40, 1);
            EXPECT_NEAR(png.rgba[pixel * 4 + 2], 90, 1);
        }
    }
}

// The windowed mode on SDL's offscreen video driver (no display server): the window gets its
// OpenGL ES context beside the display contexts, and the frames are still presented and
// captured in the cleared colour.
TEST_F(TestDriverPlayer, TheWindowedModeRunsWithItsOwnContextAndTheFramesAreStillPresented)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const ProgramRun player =
        RunProgram(TOLVA_PLAYER, {"-data", m_Data, "-windowed", "-frames", "6", "-capture-frames", P("frames"), "-clear-color", "10,220,30"});
    unsetenv("SDL_VIDEODRIVER");
    if (player.err.find("gfx device intialization failed") != std::string::npos || player.err.find("windowed mode: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << player.err;
    ASSERT_EQ(player.status, 0) << player.err;
    DecodedPNG png;
    ASSERT_TRUE(DecodePNGFile(P("frames/frame-00006.png"), png));
    ASSERT_GT(png.rgba.size(), 4u);
    EXPECT_NEAR(png.rgba[0], 10, 1);
    EXPECT_NEAR(png.rgba[1], 220, 1);
    EXPECT_NEAR(png.rgba[2], 30, 1);
}
