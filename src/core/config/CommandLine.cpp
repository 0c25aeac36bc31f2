/*
 * Keeps the pointer to the process's argument vector and answers option lookups by scanning it
 * from the start. ParseCommandLine has to run first: until then lookups find nothing and the flags
 * are false. It derives the flags through the same public lookups other callers use. The state is
 * plain globals without locking, and the vector must outlive every lookup.
 */
#include "core/config/CommandLine.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"

namespace
{
int gArgc = 0;
const char* const* gArgv = nullptr;
bool gBatchMode = false;
bool gTestRun = false;
bool gAutomated = false;
int gStackTraceLogType = -1;

// argument == "-" + name, ignoring ASCII case.
bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && EqualsIgnoreCase(argument + 1, name);
}

int FindOption(const char* name)
{
    if (name == nullptr)
        return -1;
    // The first match wins: in "app -a 1 -a 2" the option "a" is found at index 1 and the second
    // pair is never reached.
    for (int i = 0; i < gArgc; ++i)
        if (IsOption(gArgv[i], name))
            return i;
    return -1;
}
} // namespace

bool IsCommandLineValue(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return false;
    if (argument[0] != '-')
        return true;
    unsigned char next = static_cast<unsigned char>(argument[1]);
    // So "-5" and "-" pass, while "-.5" counts as an option because '.' is no digit.
    return next == '\0' || (next >= '0' && next <= '9');
}

void ParseCommandLine(int argc, const char* const* argv)
{
    // Set before the flags below, whose lookups read both globals; a zero count keeps the scans
    // off a null vector.
    gArgc = (argv != nullptr && argc > 0) ? argc : 0;
    gArgv = gArgc ? argv : nullptr;
    gBatchMode = HasCommandLineArgument("batchmode");
    gTestRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    gAutomated = HasCommandLineArgument("automated");
    gStackTraceLogType = -1;
    if (HasCommandLineArgument("stackTraceLogType"))
    {
        // Null when the option comes last or another option follows; the mode then stays -1.
        const char* value = FindFirstCommandLineValue("stackTraceLogType");
        if (value && strcmp(value, "None") == 0)
            gStackTraceLogType = 0;
        else if (value && strcmp(value, "ScriptOnly") == 0)
            gStackTraceLogType = 1;
        else if (value && strcmp(value, "Full") == 0)
            gStackTraceLogType = 2;
        // The chosen mode applies to every log type from here on; an unknown value keeps
        // the current modes.
        if (gStackTraceLogType >= 0)
            SetAllStackTraceLogTypes(gStackTraceLogType);
    }
}

int GetCommandLineArgumentCount() { return gArgc; }
const char* const* GetCommandLineArguments() { return gArgv; }

bool HasCommandLineArgument(const char* name)
{
    return FindOption(name) >= 0;
}

std::vector<CommandLineString> GetCommandLineValues(const char* name)
{
    std::vector<CommandLineString> values;
    int i = FindOption(name);
    if (i < 0)
        return values;
    // For "-x a -5 -y b", "x" yields "a" and "-5".
    for (++i; i < gArgc && IsCommandLineValue(gArgv[i]); ++i)
        values.emplace_back(gArgv[i]);
    return values;
}

CommandLineString GetFirstCommandLineValue(const char* name)
{
    const char* value = FindFirstCommandLineValue(name);
    return value ? CommandLineString(value) : CommandLineString();
}

const char* FindFirstCommandLineValue(const char* name)
{
    int i = FindOption(name);
    // The bound is tested before the next argument is read.
    if (i < 0 || i + 1 >= gArgc || !IsCommandLineValue(gArgv[i + 1]))
        return nullptr;
    return gArgv[i + 1];
}

bool IsBatchMode() { return gBatchMode; }
// Changes the flag alone; the stored arguments still answer as before.
void SetBatchModeFlag(bool batchMode) { gBatchMode = batchMode; }
bool IsTestRun() { return gTestRun; }
bool IsAutomated() { return gAutomated; }
bool IsInteractiveSession() { return !gBatchMode && !gAutomated && !gTestRun; }
int GetCommandLineStackTraceLogType() { return gStackTraceLogType; }
