/*
 * Checks the logging functions by sending reports through them and comparing the exact text, level
 * and number of what comes out. LogCapture stands at the console end and keeps the printed lines
 * and their levels as two parallel lists. Listeners, the observer and the report callbacks are
 * plain functions, so they leave their results in globals, which the tests read once the log call
 * has returned. The hooks and tables set here outlive a single test, so the fixture puts most of
 * them back, and the console output test restores its own hook and file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/Log.h"
#include "core/logging/LogCallbacks.h"
#include "core/strings/String.h"
#include "support/LogCapture.h"

namespace
{
std::string Format(const char* format, va_list args)
{
    // vsnprintf cuts text at 4095 characters plus the terminator, so this helper suits short
    // listener messages.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

class LogTest : public ::testing::Test
{
protected:
    // gtest also runs this when an ASSERT has left the test body early, so a failed test does not
    // leave its listeners, callbacks or stack trace table to the next one.
    void TearDown() override
    {
        ResetStackTraceLogTypes();
        SetScriptStackTraceCallback(nullptr);
        SetLogObserver(nullptr);
        CleanupConsoleListeners();
        GetLogCallbacks().Clear();
        CleanupLogMessageOnceSet();
    }
};

TEST_F(LogTest, ErrorPrintsTheFileAndLineForm)
{
    LogCapture capture;
    LogMessage("msg", 0, "", 16, 1);
    ASSERT_EQ(capture.Lines().size(), 1u);
    // An empty file name still gives the location block, with two spaces where the name would
    // stand. The line with a single space is where a stack trace would go.
    EXPECT_EQ(capture.Lines()[0], "msg\n \n(Filename:  Line: 16)\n\n");
    EXPECT_EQ(capture.Levels()[0], 0);
}

TEST_F(LogTest, ConsoleFormsAndLevels)
{
    struct Case
    {
        int mode;
        int stackTraceType; // -1: start-up table
        const char* expected;
        int level;
    };
    // The level does not follow from the log type alone: mode 0 prints at level 0, yet
    // LogTypeFromMode(0) gives LogType_Log, the type of mode 0x4, which prints at level 3.
    const Case cases[] = {
        {0x1, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 0},
        {0x4, -1, "msg\n", 3},
        {0x400, -1, "msg\n", 3},
        {0x200, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 2},
        {0x80, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 2},
        {0x2, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 1},
        {0x200000, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 1},
        {0x20000, -1, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 0},
        {0x0, -1, "msg\n", 0},
        // "None" everywhere: the short form, except for modes with 0x300 bits.
        {0x1, kStackTraceLogNone, "msg\n", 0},
        {0x200, kStackTraceLogNone, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 2},
        {0x100, kStackTraceLogNone, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 0},
        {0x4, kStackTraceLogScriptOnly, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 3},
        {0x4, kStackTraceLogFull, "msg\nStacktrace is not supported on this platform. \n(Filename: f.cpp Line: 7)\n\n", 3},
        // Stack traces are not attached for 0x40000, but the form still follows the table.
        {0x40004, kStackTraceLogFull, "msg\n \n(Filename: f.cpp Line: 7)\n\n", 3},
    };
    for (const Case& c : cases)
    {
        // Undoes the override of the row before, so a row with -1 sees the start-up table wherever
        // it stands in the list.
        ResetStackTraceLogTypes();
        if (c.stackTraceType >= 0)
            SetAllStackTraceLogTypes(c.stackTraceType);
        LogCapture capture;
        LogMessage("msg", 0, "f.cpp", 7, c.mode);
        // ASSERT rather than EXPECT, because the next lines index element 0. std::hex affects just
        // the mode shown in a failure message.
        ASSERT_EQ(capture.Lines().size(), 1u) << std::hex << c.mode;
        EXPECT_EQ(capture.Lines()[0], c.expected) << std::hex << c.mode;
        EXPECT_EQ(capture.Levels()[0], c.level) << std::hex << c.mode;
    }
}

TEST_F(LogTest, LogTypeFromModeClassification)
{
    // The exception bit 0x20000 wins over error bits: 0x20100 and 0x20001 stay exceptions although
    // 0x100 and 0x1 alone are errors.
    const std::pair<int, LogType> cases[] = {
        {0x1, LogType_Error}, {0x10, LogType_Error}, {0x40, LogType_Error}, {0x100, LogType_Error},
        {0x800, LogType_Error}, {0x2000, LogType_Error}, {0x100000, LogType_Error},
        {0x2, LogType_Assert}, {0x200000, LogType_Assert},
        {0x80, LogType_Warning}, {0x200, LogType_Warning}, {0x1000, LogType_Warning},
        {0x4, LogType_Log}, {0x400, LogType_Log}, {0x4000, LogType_Log}, {0x8000, LogType_Log}, {0x40000, LogType_Log}, {0, LogType_Log},
        {0x20000, LogType_Exception}, {0x20100, LogType_Exception}, {0x20001, LogType_Exception},
        // Order of the tests: error before assert before warning.
        {0x201, LogType_Error}, {0x202, LogType_Assert}, {0x8011, LogType_Error}, {0x804, LogType_Error},
    };
    for (auto& [mode, type] : cases)
        EXPECT_EQ(LogTypeFromMode(mode), type) << std::hex << mode;
}

TEST_F(LogTest, ScriptLogModes)
{
    // The six results share the bit 0x4000 and add one more. Inputs 1 and 5 give the same mode, so
    // the input cannot be recovered from it.
    EXPECT_EQ(LogModeFromScriptLogType(0), 0x4100);
    EXPECT_EQ(LogModeFromScriptLogType(1), 0x204000);
    EXPECT_EQ(LogModeFromScriptLogType(2), 0x4200);
    EXPECT_EQ(LogModeFromScriptLogType(3), 0x4400);
    EXPECT_EQ(LogModeFromScriptLogType(4), 0x24000);
    EXPECT_EQ(LogModeFromScriptLogType(5), 0x204000);
}

// Filled in step with gListenedTypes, one entry per listener call, so a report sent to two
// listeners adds two entries. Clear both before each report that is checked.
std::vector<std::string> gListened;
std::vector<LogType> gListenedTypes;
void Listener(LogType type, const char* format, va_list args)
{
    gListened.push_back(Format(format, args));
    gListenedTypes.push_back(type);
}

TEST_F(LogTest, ErrorNumberPrefixAndListenerForms)
{
    AddConsoleListener(&Listener);
    AddConsoleListener(&Listener); // two listeners: each gets intact arguments
    gListened.clear();
    gListenedTypes.clear();
    LogCapture capture;
    LogMessage("broken", 5, "", 3, 1);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "broken\n \n(Error: 5 Filename:  Line: 3)\n\n");
    // Formatting uses up a va_list, so two equal entries show that the second call did not get one
    // already consumed. The listener form puts the error number after the message and has no file
    // or line.
    EXPECT_EQ(gListened, (std::vector<std::string>{"broken (Error: 5)\n\n", "broken (Error: 5)\n\n"}));

    gListened.clear();
    gListenedTypes.clear();
    LogMessage("check", 0, "", 3, 2);
    EXPECT_EQ(gListened[0], "Assertion failed: check\n\n\n");
    EXPECT_EQ(gListenedTypes[0], LogType_Assert);

    gListened.clear();
    gListenedTypes.clear();
    // Takes out one of the two registrations of the same function, so the next report arrives
    // exactly once.
    RemoveConsoleListener(&Listener);
    LogMessage("note", 0, "", 3, 0x200);
    EXPECT_EQ(gListened, (std::vector<std::string>{"note\n\n"}));
    EXPECT_EQ(gListenedTypes[0], LogType_Warning);
}

int gScriptCallbackCalls = 0;
void ScriptStackTrace(const core::string& message, core::string& stackTrace, core::string& stripped, int, core::string& file,
                      int& line, int, int)
{
    ++gScriptCallbackCalls;
    // The two traces differ on purpose, so that the printed line shows which one was used: the
    // console gets the stripped one.
    stackTrace = "full trace of " + message.to_std();
    stripped = "Script.Method ()";
    file = "Assets/Script.cs";
    line = 42;
}

TEST_F(LogTest, ScriptOnlyAsksTheScriptCallback)
{
    SetScriptStackTraceCallback(&ScriptStackTrace);
    gScriptCallbackCalls = 0;
    LogCapture capture;
    LogMessage("boom", 0, "", 9, 0x4100);
    EXPECT_EQ(gScriptCallbackCalls, 1);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "boom\nScript.Method () \n(Filename: Assets/Script.cs Line: 42)\n\n");

    // Mode 0x40001 never calls it.
    LogMessage("quiet", 0, "", 9, 0x40001);
    EXPECT_EQ(gScriptCallbackCalls, 1);
    EXPECT_EQ(capture.Lines()[1], "quiet\n \n(Filename:  Line: 9)\n\n");
}

core::string gObserved;
void Observer(const core::string& fullText, int, const char*, int, int, int, int, const void*) { gObserved = fullText; }

TEST_F(LogTest, FullAttachesTheFixedSentenceToBothTraces)
{
    SetAllStackTraceLogTypes(kStackTraceLogFull);
    SetLogObserver(&Observer);
    LogCapture capture;
    LogMessage("m", 0, "", 1, 1);
    // The observer's text is the message and the trace joined by a newline, without the location
    // block of the console form.
    EXPECT_EQ(gObserved.to_std(), "m\nStacktrace is not supported on this platform.");
}

int gCallbackCalls = 0;
bool gSawMainThread = false;
// Logs again from inside the callback, so each accepted report causes another one. The added "+"
// shows in the output how deep a report was nested.
void Reporter(const LogEntry& entry, LogType, bool isMainThread)
{
    ++gCallbackCalls;
    gSawMainThread = isMainThread;
    std::string next = std::string(entry.message) + "+";
    LogMessage(next.c_str(), 0, "", 1, 4);
}

TEST_F(LogTest, TheThirdNestedReportIsDropped)
{
    GetLogCallbacks().Register(&Reporter);
    gCallbackCalls = 0;
    LogCapture capture;
    LogMessage("r", 0, "", 1, 4);
    // "r" calls the callback, which reports "r+" (depth 2); its callback reports "r++",
    // which is dropped without output.
    EXPECT_EQ(gCallbackCalls, 2);
    // The nested line comes first because the callbacks run before the outer report is printed.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"r+\n", "r\n"}));
    EXPECT_TRUE(gSawMainThread);
    // The depth has to return to 0 even though one report was dropped on the way; otherwise later
    // reports on this thread would start nearer the limit.
    EXPECT_EQ(GetCurrentThreadLogDepth(), 0);

    std::thread other([] { LogMessage("t", 0, "", 1, 4); });
    // gSawMainThread is a plain bool written on the other thread, so it may be read only after the
    // join.
    other.join();
    EXPECT_FALSE(gSawMainThread);
}

bool gResetInside = false;
void ResettingReporter(const LogEntry&, LogType, bool)
{
    if (gResetInside)
        ResetThreadLogDepths();
}

TEST_F(LogTest, RuntimeCleanupResetsTheDepth)
{
    GetLogCallbacks().Register(&ResettingReporter);
    gResetInside = true;
    LogCapture capture;
    LogMessage("x", 0, "", 1, 4);
    // The callback has already set the depth to 0 while the report was running, so this also shows
    // that leaving the report does not take it to -1.
    EXPECT_EQ(GetCurrentThreadLogDepth(), 0);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

int gHookResult = 0;
// Ignores the text and returns a preset result: with 0 the file gets nothing, with 1 the text is
// written.
int ReturningHook(int, const char*, va_list) { return gHookResult; }

TEST_F(LogTest, OutputHookDecidesWhetherTheFileIsWritten)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    SetConsoleOutputFile(file);
    // The fixture does not restore the output hook, so the test must keep the old one and put it
    // back itself.
    ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&ReturningHook);
    gHookResult = 0;
    PrintConsole("hidden %d\n", 1);
    gHookResult = 1;
    PrintConsole("shown %s %d\n", "text", 2);
    SetConsoleOutputHook(previous);
    // Detach the file before fclose below, or later console output would go to a closed stream.
    SetConsoleOutputFile(nullptr);
    // C requires a reposition between writing and reading the same stream; rewind also moves back
    // to the start.
    rewind(file);
    char buffer[128] = {};
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    EXPECT_EQ(std::string(buffer, n), "shown text 2\n");
}

TEST_F(LogTest, LogMessageOnceRemembersTriplesUntilCleared)
{
    LogCapture capture;
    core::string text("only once");
    LogMessageOnce(text, 4, 1);
    LogMessageOnce(text, 4, 1);
    EXPECT_EQ(capture.Lines().size(), 2u); // no set yet: every call logs

    InitializeLogMessageOnceSet();
    capture.Clear();
    LogMessageOnce(text, 4, 1);
    LogMessageOnce(text, 4, 1);
    LogMessageOnce(text, 4, 2);
    LogMessageOnce(text, 0x200, 1);
    // The second call repeats the first and is dropped. A change in either number makes a new
    // triple, so four calls give three lines.
    EXPECT_EQ(capture.Lines().size(), 3u);
    ClearLogMessageOnceSet();
    LogMessageOnce(text, 4, 1);
    EXPECT_EQ(capture.Lines().size(), 4u);
}

TEST_F(LogTest, PrintLongTextSplitsLinesAndLongPieces)
{
    {
        LogCapture capture;
        // Leading and doubled line breaks give no empty lines, and each piece gets a single "\n"
        // of its own.
        PrintLongTextToConsole("\r\nab\r\n\r\ncd");
        EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"ab\n", "cd\n"}));
        EXPECT_EQ(capture.Levels(), (std::vector<int>{5, 5}));
    }
    {
        LogCapture capture;
        std::string text(3000, 'x');
        // With -1 a piece holds 1023 characters: 3000 = 1023 + 1023 + 954, and the added newline
        // makes the sizes 1024, 1024 and 955.
        PrintLongTextToConsole(text.c_str(), -1);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].size(), 1024u);
        EXPECT_EQ(lines[1].size(), 1024u);
        EXPECT_EQ(lines[2].size(), 955u);
    }
    {
        LogCapture capture;
        // A line break ends a piece early: "abcdefg" splits into 3 + 3 + 1, and "g" is not filled
        // up with "hi".
        PrintLongTextToConsole("abcdefg\nhi", 3);
        EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"abc\n", "def\n", "g\n", "hi\n"}));
    }
}

TEST_F(LogTest, FormattedReportsAndLongMessages)
{
    LogCapture capture;
    ErrorStringMsg("value %d of %s", 3, "things");
    // Longer than a 4096 byte buffer, so a formatter with a fixed buffer of that size would cut
    // it.
    std::string longText(5000, 'y');
    LogStringMsg("%s", longText.c_str());
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 is a prefix test; the line number that follows is left open.
    EXPECT_EQ(lines[0].rfind("value 3 of things\n \n(Filename:  Line: ", 0), 0u);
    EXPECT_EQ(lines[1], longText + "\n");
}

TEST_F(LogTest, ProcessLogEntryDirectlyWithoutCallbacks)
{
    // Registered so that a count of 0 proves the entry's flag kept the callback out, not that
    // there was none to call.
    GetLogCallbacks().Register(&Reporter);
    gCallbackCalls = 0;
    LogCapture capture;
    LogEntry e{};
    e.message = "managed exception";
    e.stackTrace = "at A.B ()";
    e.strippedStackTrace = "A.B ()";
    e.file = "A.cs";
    e.line = 12;
    e.mode = 0x20100;
    e.sendToLogCallbacks = false;
    ProcessLogEntry(e);
    EXPECT_EQ(gCallbackCalls, 0);
    ASSERT_EQ(capture.Lines().size(), 1u);
    // The stripped trace, file and line come straight from the entry.
    EXPECT_EQ(capture.Lines()[0], "managed exception\nA.B () \n(Filename: A.cs Line: 12)\n\n");
    EXPECT_EQ(capture.Levels()[0], 0);
}
}
