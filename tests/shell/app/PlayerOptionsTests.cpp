// The player program's command line: its options and the test options are taken with their
// values, the engine's switches pass, and help, unknown options, missing values and values
// out of range refuse the run with the usage line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shell/app/PlayerOptions.h"

namespace
{
// Runs the parser on a list of arguments written without the program's name. The list is taken by
// value, so adding the name changes only this copy and a caller's table of cases stays as written.
PlayerOptionsStatus Parse(std::vector<const char*> arguments, PlayerOptions& options, std::string& message)
{
    // The name fills the first slot, as in main's argv, and is counted too: {"-frames", "3", "-h"}
    // reaches the parser as four arguments.
    arguments.insert(arguments.begin(), "tolva-player");
    return ParsePlayerOptions(int(arguments.size()), arguments.data(), options, message);
}
} // namespace

// One long command line covers the accepted forms, then an empty one pins the defaults.
TEST(PlayerOptions, OptionsAndTestOptionsAreTakenWithTheirValues)
{
    PlayerOptions options;
    std::string message;
    // An assertion, because the field checks below mean nothing for a refused line. "-BatchMode"
    // shows that case is ignored. The engine's own switches at the end must not count as unknown,
    // and "None" has to be passed over together with -stackTraceLogType, since a bare word is
    // refused by itself.
    ASSERT_EQ(Parse({"-data", "/tmp/x/Data", "-frames", "100", "-BatchMode", "-null-gfx-device", "-fixed-frame-time", "0.02",
                     "-random-seed", "4294967295", "-input-script", "in.json", "-trace", "t.jsonl", "-trace-objects", "Player,Coin",
                     "-trace-objects", "World",
                     "-capture-frames", "frames", "-capture-window", "window", "-capture-frame-list", "130,260-1028", "-capture-frame-list", "2000",
                     "-capture-audio", "a.wav", "-clear-color", "0,128,255", "-force-gfx-st",
                     "-stackTraceLogType", "None",
                     "-debugallocator"},
                    options, message),
              kPlayerOptionsRun)
        << message;
    EXPECT_EQ(options.dataFolder, "/tmp/x/Data");
    EXPECT_EQ(options.frames, 100);
    EXPECT_TRUE(options.batchmode);
    EXPECT_TRUE(options.nullGfxDevice);
    EXPECT_FALSE(options.windowed);
    EXPECT_EQ(options.test.fixedFrameTime, 0.02);
    EXPECT_TRUE(options.test.hasRandomSeed);
    // The largest seed accepted, which needs all 32 bits; a signed 32-bit parse would lose it.
    EXPECT_EQ(options.test.randomSeed, 4294967295u);
    EXPECT_EQ(options.test.inputScript, "in.json");
    EXPECT_EQ(options.test.trace, "t.jsonl");
    // A repeated option adds to the list and does not replace it: "Player,Coin" followed by
    // "World" gives three names in the order given.
    EXPECT_EQ(options.test.traceObjects, (std::vector<std::string>{"Player", "Coin", "World"}));
    EXPECT_EQ(options.test.captureFrames, "frames");
    EXPECT_EQ(options.test.captureWindow, "window");
    ASSERT_EQ(options.test.captureFrameList.size(), 3u);
    // A single number is stored as a range of one frame, so 130 becomes 130 to 130, while 260-1028
    // keeps both ends. The 2000 comes from the second -capture-frame-list and lands behind the
    // first two.
    const uint64_t listed[3][2] = {{130, 130}, {260, 1028}, {2000, 2000}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(options.test.captureFrameList[i].first, listed[i][0]) << i;
        EXPECT_EQ(options.test.captureFrameList[i].last, listed[i][1]) << i;
    }
    EXPECT_EQ(options.test.captureAudio, "a.wav");
    EXPECT_TRUE(options.test.hasClearColor);
    EXPECT_EQ(options.test.clearColor, (std::array<int32_t, 3>{0, 128, 255}));

    // The defaults lie outside what a user can give. A frame count of 0 is valid, so "not given"
    // is -1; a fixed frame time has to be above 0, so 0 can stand for "not given". Every 32-bit
    // seed and every colour is valid, which is why those two carry a separate flag.
    PlayerOptions none;
    EXPECT_EQ(Parse({}, none, message), kPlayerOptionsRun);
    EXPECT_EQ(none.frames, -1);
    EXPECT_EQ(none.test.fixedFrameTime, 0);
    EXPECT_TRUE(none.dataFolder.empty() && none.test.trace.empty() && none.test.inputScript.empty());
    EXPECT_FALSE(none.test.hasClearColor);
    EXPECT_FALSE(none.test.hasRandomSeed);
    EXPECT_TRUE(none.test.captureFrameList.empty()) << "every frame";
}

// Each case compares the whole message, so a changed wording or limit in the parser must be
// changed here too. Cases for a malformed list also pass the option it depends on, such as -trace
// or -capture-frames, so that the missing option cannot be the reason for the refusal.
TEST(PlayerOptions, RefusedCommandLinesPrintTheProblemAndTheUsageLine)
{
    const std::string usage = std::string(kPlayerUsageLine) + "\n";
    // Many values sit just past a limit: 4294967296 is one more than 32 bits hold, and 1000001 is
    // one frame too many. The twenty nines exceed even 64 bits and must not wrap into range. "nan"
    // compares false with everything, so a test for "too small or too large" alone would let it
    // through. "-data -batchmode" lacks a value, yet "-frames -5" has one that is out of range: a
    // leading dash alone does not decide it.
    const struct
    {
        std::vector<const char*> arguments;
        PlayerOptionsStatus status;
        const char* problem; // the line before the usage line
    } cases[] = {
        {{"--help"}, kPlayerOptionsHelp, ""},
        {{"-frames", "3", "-h"}, kPlayerOptionsHelp, ""},
        {{"-bogus"}, kPlayerOptionsRefused, "tolva-player: unknown option '-bogus'\n"},
        {{"data"}, kPlayerOptionsRefused, "tolva-player: unknown option 'data'\n"},
        {{"-frames"}, kPlayerOptionsRefused, "tolva-player: -frames needs a value\n"},
        {{"-data"}, kPlayerOptionsRefused, "tolva-player: -data needs a value\n"},
        {{"-data", "-batchmode"}, kPlayerOptionsRefused, "tolva-player: -data needs a value\n"},
        {{"-trace", ""}, kPlayerOptionsRefused, "tolva-player: -trace needs a value\n"},
        {{"-frames", "x"}, kPlayerOptionsRefused, "tolva-player: -frames takes a count from 0 to 1000000, not 'x'\n"},
        {{"-frames", "-5"}, kPlayerOptionsRefused, "tolva-player: -frames takes a count from 0 to 1000000, not '-5'\n"},
        {{"-frames", "99999999999999999999"}, kPlayerOptionsRefused,
         "tolva-player: -frames takes a count from 0 to 1000000, not '99999999999999999999'\n"},
        {{"-fixed-frame-time", "0"}, kPlayerOptionsRefused, "tolva-player: -fixed-frame-time takes seconds above 0 and at most 10, not '0'\n"},
        {{"-fixed-frame-time", "nan"}, kPlayerOptionsRefused,
         "tolva-player: -fixed-frame-time takes seconds above 0 and at most 10, not 'nan'\n"},
        {{"-fixed-frame-time", "11"}, kPlayerOptionsRefused, "tolva-player: -fixed-frame-time takes seconds above 0 and at most 10, not '11'\n"},
        {{"-random-seed", "x"}, kPlayerOptionsRefused, "tolva-player: -random-seed takes a whole number from 0 to 4294967295, not 'x'\n"},
        {{"-random-seed", "4294967296"}, kPlayerOptionsRefused,
         "tolva-player: -random-seed takes a whole number from 0 to 4294967295, not '4294967296'\n"},
        {{"-random-seed", "+3"}, kPlayerOptionsRefused, "tolva-player: -random-seed takes a whole number from 0 to 4294967295, not '+3'\n"},
        {{"-random-seed", "1.5"}, kPlayerOptionsRefused, "tolva-player: -random-seed takes a whole number from 0 to 4294967295, not '1.5'\n"},
        {{"-trace", "t", "-trace-objects", "a,,b"}, kPlayerOptionsRefused,
         "tolva-player: -trace-objects takes game object names separated by commas, not 'a,,b'\n"},
        {{"-trace-objects", "Player"}, kPlayerOptionsRefused, "tolva-player: -trace-objects needs -trace <file>\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "0"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '0'\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "5-3"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '5-3'\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "5,,6"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '5,,6'\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "4-"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '4-'\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "7,x"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '7,x'\n"},
        {{"-capture-frames", "f", "-capture-frame-list", "1000001"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list takes frame numbers from 1 to 1000000 and ranges a-b separated by commas, not '1000001'\n"},
        {{"-capture-frame-list", "3"}, kPlayerOptionsRefused,
         "tolva-player: -capture-frame-list needs -capture-frames <dir> or -capture-window <dir>\n"},
        {{"-clear-color", "1,2"}, kPlayerOptionsRefused,
         "tolva-player: -clear-color takes three values from 0 to 255 separated by commas, not '1,2'\n"},
        {{"-clear-color", "1,2,256"}, kPlayerOptionsRefused,
         "tolva-player: -clear-color takes three values from 0 to 255 separated by commas, not '1,2,256'\n"},
        {{"-clear-color", "1,-2,3"}, kPlayerOptionsRefused,
         "tolva-player: -clear-color takes three values from 0 to 255 separated by commas, not '1,-2,3'\n"},
        {{"-clear-color", "1,2,3,4"}, kPlayerOptionsRefused,
         "tolva-player: -clear-color takes three values from 0 to 255 separated by commas, not '1,2,3,4'\n"},
    };
    for (const auto& c : cases)
    {
        // Names the failing case by its first argument.
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        // Fresh options for each case, so that a -trace or -capture-frames taken earlier cannot
        // satisfy a later case that must fail without it.
        PlayerOptions options;
        std::string message;
        EXPECT_EQ(Parse(c.arguments, options, message), c.status);
        // For help the problem is empty, so the message is the usage line alone.
        EXPECT_EQ(message, std::string(c.problem) + usage);
    }
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // usage line begins with this text.
    EXPECT_EQ(std::string(kPlayerUsageLine).rfind("usage: tolva-player [-data <Data folder>] [-frames <count>]", 0), 0u);
}
