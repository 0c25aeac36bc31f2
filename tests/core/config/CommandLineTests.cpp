/*
 * Checks how the process command line is parsed and queried: options with their values, the batch,
 * test and automation flags, and the option that sets the stack trace modes of the log.
 * ParseCommandLine replaces the process-wide state, and the query functions then read from it. The
 * fixture therefore saves the current vector, lets each test parse its own through Parse, and
 * restores both the vector and the log modes at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "support/LogCapture.h"

namespace
{
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousCount = GetCommandLineArgumentCount();
        m_Previous = GetCommandLineArguments();
    }
    void TearDown() override
    {
        // Runs before the fixture and its m_Args are destroyed, so the process-wide state is off
        // the test's array by then. If nothing had been parsed earlier, this passes a count of 0,
        // which is accepted.
        ParseCommandLine(m_PreviousCount, m_Previous);
        // The option changes the logger's process-wide modes.
        ResetStackTraceLogTypes();
    }
    void Parse(std::vector<const char*> args)
    {
        // Kept in a member and not in a local, so the array outlives this call for as long as the
        // test makes queries.
        m_Args = std::move(args);
        ParseCommandLine(int(m_Args.size()), m_Args.data());
    }
    std::vector<const char*> m_Args;
    int m_PreviousCount = 0;
    const char* const* m_Previous = nullptr;
};
} // namespace

TEST_F(CommandLineTest, ValuesFollowTheFirstMatchingOption)
{
    Parse({"player", "-FILES", "a", "b", "-x", "c"});
    // Option names match in any letter case. Values are collected up to the next option, so
    // "-FILES a b -x c" gives a and b.
    EXPECT_EQ(GetCommandLineValues("files"), (std::vector<CommandLineString>{"a", "b"}));
    EXPECT_EQ(GetCommandLineValues("x"), (std::vector<CommandLineString>{"c"}));
    EXPECT_EQ(GetFirstCommandLineValue("Files"), "a");
    EXPECT_TRUE(GetCommandLineValues("missing").empty());
    EXPECT_EQ(GetFirstCommandLineValue("missing"), "");
    // A missing option shows up in three ways: an empty list, an empty string, or null from the
    // Find form, the one that can tell a missing value from an empty string.
    EXPECT_EQ(FindFirstCommandLineValue("missing"), nullptr);
}

TEST_F(CommandLineTest, WhatCountsAsAValue)
{
    // A leading dash makes an option unless a digit follows or nothing follows, so "-5" and "-"
    // are values but "-v" and "--x" are not. Bytes outside ASCII letters after the dash still make
    // an option. The empty string isn't a value.
    const std::pair<const char*, bool> cases[] = {
        {"-5", true}, {"-", true}, {"-0.5", true}, {"plain", true}, {"5", true},
        {"-v", false}, {"", false}, {"--x", false}, {"-\xC3\xA9", false}, {"-\x7F", false}, {"x-", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsCommandLineValue(c.first), c.second) << c.first;
    Parse({"player", "-k", "-5", "-", "x", "-v", "y"});
    EXPECT_EQ(GetCommandLineValues("k"), (std::vector<CommandLineString>{"-5", "-", "x"}));
    EXPECT_EQ(GetCommandLineValues("v"), (std::vector<CommandLineString>{"y"}));
    // An option at the very end has no values; empty arguments end the values.
    Parse({"player", "-a", "1", "", "2", "-end"});
    EXPECT_EQ(GetCommandLineValues("a"), (std::vector<CommandLineString>{"1"}));
    EXPECT_TRUE(GetCommandLineValues("end").empty());
}

TEST_F(CommandLineTest, OptionsMatchWholeNamesIgnoringAsciiCase)
{
    // "-automatedx" contains "automated" and "-BatchMode" contains "batch", so the checks below
    // would catch a match by prefix.
    Parse({"player", "-BatchMode", "-automatedx", "value", "-"});
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_FALSE(HasCommandLineArgument("automated"));
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument("value")); // a value, not an option
    EXPECT_FALSE(HasCommandLineArgument("player"));
    EXPECT_TRUE(HasCommandLineArgument(""));        // "-" itself
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
}

TEST_F(CommandLineTest, ProcessFlags)
{
    struct Case
    {
        std::vector<const char*> args;
        bool batch, test, automated;
    } cases[] = {
        {{"player"}, false, false, false},
        {{"player", "-batchmode"}, true, false, false},
        {{"player", "-runTests"}, false, true, false},
        {{"player", "-RUNEDITORTESTS"}, false, true, false},
        {{"player", "-automated", "-batchmode"}, true, false, true},
    };
    for (const Case& c : cases)
    {
        Parse(c.args);
        EXPECT_EQ(IsBatchMode(), c.batch);
        EXPECT_EQ(IsTestRun(), c.test);
        EXPECT_EQ(IsAutomated(), c.automated);
        // A session is interactive only if none of the three flags is set.
        EXPECT_EQ(IsInteractiveSession(), !c.batch && !c.test && !c.automated);
    }
    Parse({"player"});
    SetBatchModeFlag(true);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());
    // Parsing works the flags out afresh, so a batch mode set by hand doesn't survive the next
    // parse.
    Parse({"player"});
    EXPECT_FALSE(IsBatchMode());
}

TEST_F(CommandLineTest, StackTraceLogTypeNeedsAnExactName)
{
    // Unlike option names, the value is compared with its letter case, and as a whole: "full" and
    // "Fully" both give -1, the result for no match.
    const std::pair<const char*, int> cases[] = {{"None", 0}, {"ScriptOnly", 1}, {"Full", 2}, {"full", -1}, {"Fully", -1}};
    for (const auto& c : cases)
    {
        Parse({"player", "-stackTraceLogType", c.first});
        EXPECT_EQ(GetCommandLineStackTraceLogType(), c.second) << c.first;
    }
    Parse({"player", "-stackTraceLogType"});
    EXPECT_EQ(GetCommandLineStackTraceLogType(), -1);
    Parse({"player"});
    EXPECT_EQ(GetCommandLineStackTraceLogType(), -1);
}

TEST_F(CommandLineTest, StackTraceLogTypeNoneSwitchesTheConsoleToTheShortForm)
{
    struct Case
    {
        int mode;
        const char* expected;
    };
    // With None every entry prints without its file and line, except those whose mode has a
    // 0x300 bit (script-side warnings and errors), which keep the long form.
    const Case cases[] = {
        {0x1, "msg\n"},
        {0x2, "msg\n"},
        {0x200, "msg\n \n(Filename: f.cpp Line: 7)\n\n"},
        {0x100, "msg\n \n(Filename: f.cpp Line: 7)\n\n"},
        {0x300, "msg\n \n(Filename: f.cpp Line: 7)\n\n"},
    };
    // Parsing alone applies the mode to the log; no further call is needed before the loop checks
    // each type.
    Parse({"player", "-stackTraceLogType", "None"});
    for (int type = 0; type < kStackTraceLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceLogNone) << type;
    for (const Case& c : cases)
    {
        // A new capture for each case, so the last line belongs to this message.
        LogCapture capture;
        LogMessage("msg", 0, "f.cpp", 7, c.mode);
        // Stops the test here if nothing was logged, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(capture.Lines().empty()) << c.mode;
        EXPECT_EQ(capture.Lines().back(), c.expected) << c.mode;
    }
}

TEST_F(CommandLineTest, StackTraceLogTypeSetsEveryLogTypeOnlyForAnExactName)
{
    Parse({"player", "-stackTraceLogType", "Full"});
    for (int type = 0; type < kStackTraceLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceLogFull) << type;
    Parse({"player", "-stackTraceLogType", "ScriptOnly"});
    for (int type = 0; type < kStackTraceLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceLogScriptOnly) << type;

    // A value that does not match exactly, or no value, keeps the current modes.
    ResetStackTraceLogTypes();
    // The modes after a reset are recorded and not written out as constants, so the test holds
    // whatever the defaults are.
    int before[kStackTraceLogTypeCount];
    for (int type = 0; type < kStackTraceLogTypeCount; ++type)
        before[type] = GetStackTraceLogType(type);
    // "2" is refused even though Full is reported as 2: only the names count. The empty string
    // isn't a value, so it acts like an option without one.
    for (const char* value : {"none", "full", "2", ""})
    {
        Parse({"player", "-stackTraceLogType", value});
        for (int type = 0; type < kStackTraceLogTypeCount; ++type)
            EXPECT_EQ(GetStackTraceLogType(type), before[type]) << value << " " << type;
    }
    Parse({"player", "-stackTraceLogType"});
    Parse({"player"});
    // Checked once after both parses, the option without a value and no option at all; neither may
    // change a mode.
    for (int type = 0; type < kStackTraceLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), before[type]) << type;
}

TEST_F(CommandLineTest, EmptyOrMissingVector)
{
    ParseCommandLine(0, nullptr);
    EXPECT_EQ(GetCommandLineArgumentCount(), 0);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(GetCommandLineValues("files").empty());
    // A null vector counts as empty whatever the count says, so the stored count becomes 0 and
    // later lookups have nothing to read.
    ParseCommandLine(3, nullptr);
    EXPECT_EQ(GetCommandLineArgumentCount(), 0);
}
