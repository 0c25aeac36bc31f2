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

#include "PlayerPictures.h"
#include "shell/app/PlayerOptions.h"
#include "support/ProgramRun.h"
#include "support/SampleDescription.h"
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
    // The bundled sample's description without the splash, built here: most tests are of the
    // scene from its first frame.
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        m_Data = BuildSample("sample", ReadSampleDescriptionWithoutSplash());
    }

    // A Data folder of the description under the name.
    std::string BuildSample(const std::string& name, const std::string& description)
    {
        WriteFile(name + ".json", description);
        const std::string data = P(name + "/Data");
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P(name + ".json"), data});
        EXPECT_EQ(built.status, 0) << built.err;
        return data;
    }
    // "taps.json": a tap at one place for each pair of frames (the touch begins on the first,
    // ends on the second).
    void WriteTaps(int x, int y, const std::vector<std::pair<int, int>>& taps)
    {
        std::string events;
        for (const auto& [began, ended] : taps)
            events += std::string(events.empty() ? "" : ",\n") + "{\"frame\": " + std::to_string(began) +
                      ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
                      "}},\n{\"frame\": " + std::to_string(ended) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
        WriteFile("taps.json", "{\"events\": [" + events + "]}");
    }
    // The sample whose main camera clears nothing: what no sprite covers is what was there.
    std::string BuildUnclearedSample()
    {
        std::string description = ReadSampleDescriptionWithoutSplash();
        const std::string clears = "{\"m_ClearFlags\": 2,";
        const size_t at = description.find(clears);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            description.replace(at, clears.size(), "{\"m_ClearFlags\": 4,");
        return BuildSample("uncleared", description);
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
        // and, last, the pictures read back from GL: none without a capture.
        const std::string readBacks = ", glReadPixels calls 0";
        ASSERT_GE(line.size(), readBacks.size()) << line;
        EXPECT_EQ(line.substr(line.size() - readBacks.size()), readBacks) << line;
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
    // scripts, its child count); the coin starts inactive.
    // The sample's player is a kinematic 2D body whose animator holds it in place.
    const std::string player = lines[0].substr(lines[0].find("\"Player\":"));
    EXPECT_EQ(player.rfind("\"Player\":{\"active\":true,\"position\":{\"x\":-4.0,\"y\":0.0,\"z\":0.0},"
                           "\"rotation\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},\"scale\":{\"x\":1.0,\"y\":1.0,\"z\":1.0},"
                           "\"sprite\":\"idle_0\",\"state\":2081823275,"
                           "\"scripts\":[{\"class\":\"DelayedActivator\",\"enabled\":true},{\"class\":\"PositionLogger\",\"enabled\":true}],\"children\":1},"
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
        {
            EXPECT_NEAR(x - before, kAxis * kSpeed * kStep, 1e-5) << "frame " << frame;
        }
        else
        {
            EXPECT_EQ(x, before) << "frame " << frame;
        }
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
    // The trace tells the warning's type, which the console line does not say, on the frame
    // after it was given, and only there.
    EXPECT_NE(lines[0].find(R"({"type":"Warning","message":"-trace-objects: no game object is named \"Ghost\"; it is traced once there is one"}])"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].find("\"problems\""), std::string::npos) << lines[1];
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

// The module class tables look their classes and methods up by name at start-up and log each
// one they miss: the script API defines every one, so neither the sample (with its splash, as it
// ships) nor a test scene's start-up reports any.
TEST_F(TestDriverPlayer, StartUpFindsEveryClassOfTheModuleClassTables)
{
    const std::string shipped = BuildSample("shipped", ReadSampleDescription());
    const std::string sprites = P("sprites/Data");
    const ProgramRun built =
        RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_CAMERA_TEST_DIR "/data/sprites.json", sprites});
    ASSERT_EQ(built.status, 0) << built.err;
    for (const std::string& data : {m_Data, shipped, sprites})
    {
        SCOPED_TRACE(data);
        const ProgramRun player = RunProgram(TOLVA_PLAYER, {"-data", data, "-batchmode", "-null-gfx-device", "-frames", "3"});
        ASSERT_EQ(player.status, 0) << player.err;
        std::vector<std::string> missing;
        for (const std::string& line : Lines(player.out + player.err))
            if (line.find("Unable to find ") != std::string::npos)
                missing.push_back(line);
        EXPECT_EQ(missing, std::vector<std::string>{}) << player.err;
    }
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

// The real OpenGL ES device on Mesa, headless: the test driver clears the back buffer at the
// start of each frame, the cameras draw over it, the present reads the frame back and the
// driver writes it as PNG, from the first frame on (which the shell draws without showing);
// the shell's frame statistics report comes at the 33rd present. The sample's main camera
// clears to its own colour, so that is what shows; with a camera that clears nothing, what no
// sprite covers keeps the test's colour.
TEST_F(TestDriverPlayer, TheClearColourIsUnderTheCamerasAndEveryFrameFromTheFirstIsCaptured)
{
    const std::string uncleared = BuildUnclearedSample();
    const struct
    {
        std::string data;
        const char* name;
        int background[3]; // where no sprite is
    } cases[] = {
        {m_Data, "clearing", {31, 41, 61}}, // the camera's colour (0.12, 0.16, 0.24)
        {uncleared, "uncleared", {10, 200, 30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string frames = P(std::string(c.name) + "-frames");
        const ProgramRun player = RunProgram(
            TOLVA_PLAYER, {"-data", c.data, "-fixed-frame-time", "0.02", "-frames", "40", "-capture-frames", frames, "-clear-color", "10,200,30"});
        if (player.err.find("gfx device intialization failed") != std::string::npos)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        ASSERT_EQ(player.status, 0) << player.err;
        EXPECT_EQ(Count(player.err, "-capture-frames"), 0u) << player.err;
        EXPECT_EQ(Count(player.out, "iPhone Tolva internal profiler stats\n"), 1u) << player.out;
        EXPECT_EQ(Count(player.out, "----------------------------------------\n"), 1u) << player.out;
        size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(frames))
            written += entry.path().extension() == ".png" ? 1 : 0;
        EXPECT_EQ(written, 40u);
        for (const char* name : {"frame-00001.png", "frame-00020.png", "frame-00040.png"})
        {
            SCOPED_TRACE(name);
            Picture picture;
            ASSERT_TRUE(ReadPicture(frames + "/" + name, picture));
            ASSERT_EQ(picture.width, 1334);
            ASSERT_EQ(picture.height, 750);
            // Two places no sprite covers, in the main camera's left half and right half.
            for (const auto& [x, y] : {std::pair{300, 100}, std::pair{900, 600}})
            {
                const uint8_t* p = PixelAt(picture, x, y);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p[i], c.background[i], 2) << x << ", " << y << " channel " << i;
            }
            // The back tile's blue and yellow checks are drawn over it.
            const uint8_t* tile = PixelAt(picture, 150, 290);
            EXPECT_GT(std::abs(int(tile[0]) - c.background[0]) + std::abs(int(tile[2]) - c.background[2]), 100);
        }
    }
}

// The windowed mode on SDL's offscreen video driver (no display server): the display contexts
// are made on the window's EGL display, and the frames are still presented and captured, the
// test's colour where the camera that clears nothing drew no sprite.
TEST_F(TestDriverPlayer, TheWindowedModeRunsWithItsOwnContextAndTheFramesAreStillPresented)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string uncleared = BuildUnclearedSample();
    const ProgramRun player =
        RunProgram(TOLVA_PLAYER, {"-data", uncleared, "-windowed", "-frames", "6", "-capture-frames", P("frames"), "-clear-color", "10,220,30"});
    unsetenv("SDL_VIDEODRIVER");
    if (player.err.find("gfx device intialization failed") != std::string::npos || player.err.find("windowed mode: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << player.err;
    ASSERT_EQ(player.status, 0) << player.err;
    Picture picture;
    ASSERT_TRUE(ReadPicture(P("frames/frame-00006.png"), picture));
    ASSERT_GT(picture.rgba.size(), 4u);
    EXPECT_NEAR(picture.rgba[0], 10, 1);
    EXPECT_NEAR(picture.rgba[1], 220, 1);
    EXPECT_NEAR(picture.rgba[2], 30, 1);
}

// The sample as it ships, with the engine splash: the logo shows 2 s (frames 1 to 101 at
// 0.02 s), the first scene loads behind it and comes in on frame 102 with game time 0; the frame
// after the load does not advance the time since the load, every later one adds 0.02. The
// coin, which a script turns on 2 s after the scene starts, turns on about 100 frames later.
// Touches while the splash shows (its half-second fade included) reach no script: the tap on
// frames 50 to 52 is dropped, the one on frames 150 to 152 is in the scripts' touch list.
TEST_F(TestDriverPlayer, TheFirstSceneStartsWhenTheEngineLogoEndsAndTouchesDuringTheSplashAreDropped)
{
    const std::string shipped = BuildSample("shipped", ReadSampleDescription());
    WriteTaps(100, 200, {{50, 52}, {150, 152}});
    const ProgramRun player = RunProgram(TOLVA_PLAYER, {"-data", shipped, "-batchmode", "-null-gfx-device", "-fixed-frame-time", "0.02",
                                                        "-frames", "260", "-input-script", P("taps.json"), "-trace", P("t.jsonl"),
                                                        "-trace-objects", "Player,Coin"});
    ASSERT_EQ(player.status, 0) << player.err;
    EXPECT_EQ(Count(player.err, "First scene: Assets/Scenes/Sample.tolva (20 game objects)\n"), 1u) << player.err;
    // The names are looked for once the scene is in: both are there.
    EXPECT_EQ(Count(player.err, "-trace-objects: no game object"), 0u) << player.err;
    const std::vector<std::string> lines = Lines(ReadFile("t.jsonl"));
    ASSERT_EQ(lines.size(), 260u);

    constexpr size_t kFirstSceneFrame = 102;
    for (size_t frame = 1; frame < kFirstSceneFrame; ++frame)
        EXPECT_EQ(lines[frame - 1].find("\"Player\""), std::string::npos) << "frame " << frame;
    ASSERT_NE(lines[kFirstSceneFrame - 1].find("\"Player\":{\"active\":true"), std::string::npos) << lines[kFirstSceneFrame - 1];
    EXPECT_EQ(NumberAfter(lines[kFirstSceneFrame - 1], "time"), 0.0);
    EXPECT_EQ(NumberAfter(lines[kFirstSceneFrame], "time"), 0.0);
    for (size_t frame = kFirstSceneFrame + 2; frame <= lines.size(); ++frame)
        EXPECT_NEAR(NumberAfter(lines[frame - 1], "time"), 0.02 * double(frame - kFirstSceneFrame - 1), 1e-6) << "frame " << frame;

    size_t coinOn = 0;
    for (size_t frame = kFirstSceneFrame; frame <= lines.size() && coinOn == 0; ++frame)
        if (lines[frame - 1].find("\"Coin\":{\"active\":true") != std::string::npos)
            coinOn = frame;
    ASSERT_NE(coinOn, 0u);
    EXPECT_NEAR(0.02 * double(coinOn - kFirstSceneFrame), 2.0, 0.05) << "the coin turned on at frame " << coinOn;

    for (size_t frame = 48; frame <= 56; ++frame)
        EXPECT_EQ(TouchesOf(lines[frame - 1]), "") << "frame " << frame;
    const std::string at = R"("position":{"x":100.0,"y":200.0})";
    EXPECT_EQ(TouchesOf(lines[149]), R"({"fingerId":0,"phase":"Began",)" + at + "}");
    EXPECT_EQ(TouchesOf(lines[150]), R"({"fingerId":0,"phase":"Stationary",)" + at + "}");
    EXPECT_EQ(TouchesOf(lines[151]), R"({"fingerId":0,"phase":"Ended",)" + at + "}");
    EXPECT_EQ(TouchesOf(lines[152]), "");
}

// -batchmode on the OpenGL ES device, as `make run` passes it: every frame renders and is
// captured, from frame-00001.png on, with the same pixels as a run without it. In that second
// run a tap on the "Play" button during the splash clicks nothing (frame 150 is still the same),
// and one after it does (the label reads "Clicked").
TEST_F(TestDriverPlayer, BatchModeRendersEveryFrameAndTheButtonTakesOnlyTapsAfterTheSplash)
{
    const std::string shipped = BuildSample("shipped", ReadSampleDescription());
    WriteTaps(667, 375, {{50, 51}, {155, 156}});
    const std::vector<std::string> common = {"-data", shipped, "-fixed-frame-time", "0.02", "-frames", "200"};
    std::vector<std::string> batch = common, tapped = common;
    batch.insert(batch.end(), {"-batchmode", "-capture-frames", P("batch")});
    tapped.insert(tapped.end(), {"-capture-frames", P("tapped"), "-input-script", P("taps.json")});
    for (const std::vector<std::string>* arguments : {&batch, &tapped})
    {
        const ProgramRun player = RunProgram(TOLVA_PLAYER, *arguments);
        if (player.err.find("gfx device intialization failed") != std::string::npos)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        ASSERT_EQ(player.status, 0) << player.err;
        EXPECT_EQ(Count(player.err, "-capture-frames"), 0u) << player.err;
    }
    for (const char* folder : {"batch", "tapped"})
    {
        SCOPED_TRACE(folder);
        size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(P(folder)))
            written += entry.path().extension() == ".png" ? 1 : 0;
        EXPECT_EQ(written, 200u);
        EXPECT_TRUE(std::filesystem::exists(P(std::string(folder) + "/frame-00001.png")));
        EXPECT_TRUE(std::filesystem::exists(P(std::string(folder) + "/frame-00200.png")));
    }

    Picture splash, batchScene, tappedScene, batchLast, tappedLast;
    ASSERT_TRUE(ReadPicture(P("batch/frame-00050.png"), splash));
    ASSERT_TRUE(ReadPicture(P("batch/frame-00150.png"), batchScene));
    ASSERT_TRUE(ReadPicture(P("tapped/frame-00150.png"), tappedScene));
    ASSERT_TRUE(ReadPicture(P("batch/frame-00200.png"), batchLast));
    ASSERT_TRUE(ReadPicture(P("tapped/frame-00200.png"), tappedLast));
    // Frame 50 is the splash's background; frame 150 the scene, the camera's colour beside its
    // sprites.
    const uint8_t* background = PixelAt(splash, 300, 100);
    const uint8_t* camera = PixelAt(batchScene, 300, 100);
    EXPECT_NEAR(camera[0], 31, 2);
    EXPECT_NEAR(camera[1], 41, 2);
    EXPECT_NEAR(camera[2], 61, 2);
    EXPECT_GT(std::abs(int(background[2]) - int(camera[2])), 15) << "the splash covers the scene at frame 50";
    ASSERT_EQ(batchScene.rgba.size(), tappedScene.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < batchScene.rgba.size(); ++i)
        differing += std::abs(int(batchScene.rgba[i]) - int(tappedScene.rgba[i])) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "frame 150 with and without -batchmode, the splash's tap clicking nothing";
    EXPECT_GT(ButtonLabelInkColumns(batchLast), 40);
    EXPECT_GT(ButtonLabelInkColumns(tappedLast), ButtonLabelInkColumns(batchLast) + 40) << "the label reads \"Clicked\" after the second tap";
}
