// The engine's reporting path: LogMessage builds an entry, DispatchLogEntry attaches the
// stack traces its log type asks for, and ProcessLogEntry hands it to the log callbacks,
// the console listeners, the console and the log observer.
#include "core/logging/Log.h"

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "core/logging/LogCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/String.h"
#include "core/threads/ThreadId.h"

namespace
{
const char kNoStackTrace[] = "Stacktrace is not supported on this platform.";

// Indexed by LogType; the sixth entry is kept but no log type selects it.
const int kInitialStackTraceTypes[kStackTraceLogTypeCount] = {1, 1, 1, 0, 1, 1};
// The live table. It also shapes console output: a type set to none is printed without file and
// line, unless its mode has a scripting error or warning bit.
int gStackTraceTypes[kStackTraceLogTypeCount] = {1, 1, 1, 0, 1, 1};

// While this is null, script-only reports go out with empty stack traces.
ScriptStackTraceCallback gScriptStackTraceCallback = nullptr;
ConsoleOutputHook gConsoleHook = nullptr;
FILE* gConsoleFile = nullptr;
LogObserver gLogObserver = nullptr;

// Circular doubly-linked list of console listeners with a sentinel node.
struct ListenerNode
{
    ListenerNode* prev;
    ListenerNode* next;
    ConsoleListener listener;
};
// An empty list is the sentinel linked to itself, so adding and removing need no null checks.
ListenerNode gListenerSentinel = {&gListenerSentinel, &gListenerSentinel, nullptr};

// The per-thread depth. A runtime clean-up bumps the generation, which makes every
// thread's depth read as 0 again (as a fresh thread-local key would).
std::atomic<uint32_t> gDepthGeneration{0};
struct ThreadLogDepth
{
    uint32_t generation;
    int depth;
};
thread_local ThreadLogDepth tLogDepth = {0, 0};

// Returns this thread's depth, first zeroing it if the generation has moved on. A thread that
// stored {0, 1} reads 0 once the generation is 1.
ThreadLogDepth& CurrentDepth()
{
    // Relaxed order is enough: the depth belongs to this thread alone, and the counter publishes
    // no other data.
    uint32_t gen = gDepthGeneration.load(std::memory_order_relaxed);
    if (tLogDepth.generation != gen)
    {
        tLogDepth.generation = gen;
        tLogDepth.depth = 0;
    }
    return tLogDepth;
}

typedef std::set<std::tuple<int, int, std::string> > LogMessageSet; // instance ID, mode, text
LogMessageSet* gLogMessages = nullptr;

typedef void (*ConsolePrinter)(const char* format, ...);

// Log bits are tested first here, whereas LogTypeFromMode tests error bits before the rest of its
// masks bar the exception. Mode 0x5 therefore prints at log level although its type is error.
// Exceptions match none of the masks and print at error level.
ConsolePrinter PrinterForMode(int mode)
{
    if (mode & 0x404)
        return &PrintConsoleLog;
    if (mode & 0x280)
        return &PrintConsoleWarning;
    if (mode & 0x200002)
        return &PrintConsoleAssert;
    return &PrintConsoleError;
}

int StackTraceTypeOf(LogType type)
{
    // Needs no range check, because LogTypeFromMode yields only 0 to 4 and the table has six
    // entries.
    return gStackTraceTypes[int(type)];
}
}

// The first matching mask wins, so a mode with several bits gets the type tested earliest. The
// fatal mode 0x8011 is an error through its bits 0x1 and 0x10, not through 0x8000. A mode that
// matches nothing, 0 included, is a plain log.
LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & 0x102951)
        return LogType_Error;
    if (mode & 0x200002)
        return LogType_Assert;
    if (mode & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

int LogModeFromScriptLogType(int logType)
{
    switch (logType)
    {
        case LogType_Error: return kLogModeScriptingError | kLogModeFromScript;
        case LogType_Assert: return kLogModeScriptingAssertion | kLogModeFromScript;
        case LogType_Warning: return kLogModeScriptingWarning | kLogModeFromScript;
        case LogType_Log: return kLogModeScriptingLog | kLogModeFromScript;
        case LogType_Exception: return kLogModeScriptingException | kLogModeFromScript;
        // The same value as the assertion case (0x200000 | 0x4000), so an unknown type is reported
        // as an assertion.
        default: return 0x204000;
    }
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier, const void* context)
{
    // The entry borrows the caller's strings without copying them; dispatch happens on this thread
    // before the call returns.
    LogEntry entry;
    entry.message = message;
    entry.stackTrace = "";
    entry.strippedStackTrace = "";
    entry.errorNum = errorNum;
    entry.file = file;
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.context = context;
    entry.sendToLogCallbacks = true;
    DispatchLogEntry(entry);
}

void LogMessageFormatVA(int mode, int line, const char* format, va_list args)
{
    char stackBuffer[1024];
    // vsnprintf uses up the list it is given, and the text may have to be formatted twice, so each
    // pass works on a copy.
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    // A formatting failure still sends a report, with empty text, so that its mode and line are
    // not lost.
    if (n < 0)
    {
        LogMessage("", 0, "", line, mode);
        return;
    }
    // n leaves out the terminator: 1023 characters just fit in the buffer, while 1024 need the
    // second pass.
    if (size_t(n) < sizeof(stackBuffer))
    {
        LogMessage(stackBuffer, 0, "", line, mode);
        return;
    }
    std::string text(size_t(n), '\0');
    va_list second;
    va_copy(second, args);
    // The size n + 1 lets vsnprintf write its terminator onto the one the string already keeps
    // after its last character.
    vsnprintf(text.data(), size_t(n) + 1, format, second);
    va_end(second);
    LogMessage(text.c_str(), 0, "", line, mode);
}

void LogMessageFormat(int mode, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageFormatVA(mode, line, format, args);
    va_end(args);
}

void DispatchLogEntry(const LogEntry& entry)
{
    // The caller's entry is const, so the traces and the script position go into a copy. Traces
    // already set in the entry are replaced, even when extraction is switched off; an entry that
    // brings its own goes straight to ProcessLogEntry.
    LogEntry copy = entry;
    core::string stackTrace(kMemLog);
    core::string strippedStackTrace(kMemLog);
    core::string fileName(kMemLog);
    if ((copy.mode & kLogModeDontExtractStacktrace) == 0)
    {
        int type = StackTraceTypeOf(LogTypeFromMode(copy.mode));
        if (type == kStackTraceLogFull)
        {
            stackTrace = kNoStackTrace;
            strippedStackTrace = kNoStackTrace;
        }
        else if (type == kStackTraceLogScriptOnly && gScriptStackTraceCallback)
        {
            // File name and line are in/out arguments of the callback, which can thus move the
            // report to a script position.
            fileName = copy.file ? copy.file : "";
            core::string message(copy.message ? copy.message : "", kMemLog);
            int line = copy.line;
            gScriptStackTraceCallback(message, stackTrace, strippedStackTrace, copy.errorNum, fileName, line,
                                      copy.mode, copy.instanceID);
            copy.file = fileName.c_str();
            copy.line = line;
        }
    }
    // Taken only now, since changing a string may move its buffer. The strings live at function
    // scope and so outlast the delivery below.
    copy.stackTrace = stackTrace.c_str();
    copy.strippedStackTrace = strippedStackTrace.c_str();
    ProcessLogEntry(copy);
}

void ProcessLogEntry(const LogEntry& entry)
{
    LogType type = LogTypeFromMode(entry.mode);
    ThreadLogDepth& depth = CurrentDepth();
    // A report made inside a callback runs at depth 1 and is still delivered; one made inside that
    // finds depth 2 and is dropped silently. This ends the recursion when a callback logs on each
    // report it receives.
    if (depth.depth > 1)
        return;
    ++depth.depth;

    if (entry.sendToLogCallbacks)
        CallLogCallbacks(GetLogCallbacks(), entry, type, CurrentThreadIsMainThread());

    // Null strings become empty ones because they are passed to %s below.
    const char* message = entry.message ? entry.message : "";
    const char* file = entry.file ? entry.file : "";
    core::string consoleText(message, kMemLog);
    // Only null skips the newline. DispatchLogEntry sets an empty string rather than null, so its
    // entries get the newline even without a trace.
    if (entry.strippedStackTrace)
    {
        consoleText += "\n";
        consoleText += entry.strippedStackTrace;
    }
    core::string fullText(message, kMemLog);
    if (entry.stackTrace)
    {
        fullText += "\n";
        fullText += entry.stackTrace;
    }

    // Listeners get the bare message without traces, except for an assertion with error number 0:
    // that one sends the full text with its prefix, and the log observer later receives the same
    // prefixed text.
    if (entry.errorNum != 0)
        PrintToConsoleListeners(type, "%s (Error: %d)\n\n", message, entry.errorNum);
    else if (type == LogType_Assert)
    {
        fullText = core::string("Assertion failed: ", kMemLog) + fullText;
        PrintToConsoleListeners(LogType_Assert, "%s\n\n", fullText.c_str());
    }
    else
        PrintToConsoleListeners(type, "%s\n\n", message);

    ConsolePrinter print = PrinterForMode(entry.mode);
    // With the start-up table a plain log prints just its message. The mask 0x300 covers scripting
    // errors and warnings, which show file and line whatever the table says.
    if (StackTraceTypeOf(type) != kStackTraceLogNone || (entry.mode & 0x300) != 0)
    {
        char prefix[32] = "";
        // At most 19 characters ("Error: -2147483648 "), well within the 32 bytes.
        if (entry.errorNum != 0)
            snprintf(prefix, sizeof(prefix), "Error: %i ", entry.errorNum);
        // Multi-line text gets the position on a line of its own with a blank line after it;
        // single-line text keeps it on the same line. An entry from DispatchLogEntry takes the
        // multi-line form because of the newline added above.
        bool nl = std::strchr(consoleText.c_str(), '\n') != nullptr;
        print("%s %s(%sFilename: %s Line: %i)%s", consoleText.c_str(), nl ? "\n" : "", prefix, file, entry.line,
              nl ? "\n\n" : "\n");
    }
    else
        print("%s\n", message);

    if (gLogObserver)
        gLogObserver(fullText, entry.errorNum, file, entry.line, entry.mode, entry.instanceID, entry.identifier, entry.context);

    // Re-read: a runtime clean-up inside a callback may have reset the depths.
    ThreadLogDepth& after = CurrentDepth();
    // After a reset the depth is already 0. Going to -1 would let this thread nest three reports
    // instead of two.
    if (after.depth > 0)
        --after.depth;
}

void CallLogCallbacks(const LogCallbackArray& list, const LogEntry& entry, LogType type, bool isMainThread)
{
    list.Invoke(entry, type, isMainThread);
}

void SetScriptStackTraceCallback(ScriptStackTraceCallback callback) { gScriptStackTraceCallback = callback; }

void SetAllStackTraceLogTypes(int stackTraceLogType)
{
    for (int& t : gStackTraceTypes)
        t = stackTraceLogType;
}

void SetStackTraceLogType(int logType, int stackTraceLogType)
{
    // Types outside the table are ignored, and GetStackTraceLogType answers none for them.
    if (logType >= 0 && logType < kStackTraceLogTypeCount)
        gStackTraceTypes[logType] = stackTraceLogType;
}

int GetStackTraceLogType(int logType)
{
    if (logType >= 0 && logType < kStackTraceLogTypeCount)
        return gStackTraceTypes[logType];
    return kStackTraceLogNone;
}

void ResetStackTraceLogTypes()
{
    for (int i = 0; i < kStackTraceLogTypeCount; ++i)
        gStackTraceTypes[i] = kInitialStackTraceTypes[i];
}

// Console listeners.
void AddConsoleListener(ConsoleListener listener)
{
    ListenerNode* node = TOLVA_NEW(ListenerNode, kMemLog)();
    node->listener = listener;
    node->next = &gListenerSentinel;
    node->prev = gListenerSentinel.prev;
    gListenerSentinel.prev->next = node;
    gListenerSentinel.prev = node;
}

void RemoveConsoleListener(ConsoleListener listener)
{
    for (ListenerNode* n = gListenerSentinel.next; n != &gListenerSentinel; n = n->next)
    {
        if (n->listener == listener)
        {
            n->prev->next = n->next;
            n->next->prev = n->prev;
            TOLVA_DELETE(n, kMemLog);
            // Removes only the first match, so a listener added twice needs two calls. Returning
            // here also keeps the loop from reading the freed node.
            return;
        }
    }
}

void CleanupConsoleListeners()
{
    ListenerNode* n = gListenerSentinel.next;
    while (n != &gListenerSentinel)
    {
        // Read before the node is freed.
        ListenerNode* next = n->next;
        TOLVA_DELETE(n, kMemLog);
        n = next;
    }
    // Relinking the sentinel to itself leaves a valid empty list, to which listeners can be added
    // again.
    gListenerSentinel.next = gListenerSentinel.prev = &gListenerSentinel;
}

void PrintToConsoleListeners(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    for (ListenerNode* n = gListenerSentinel.next; n != &gListenerSentinel; n = n->next)
    {
        // Each listener consumes its own copy of the arguments.
        va_list copy;
        va_copy(copy, args);
        n->listener(type, format, copy);
        va_end(copy);
    }
    va_end(args);
}

void SetLogObserver(LogObserver observer) { gLogObserver = observer; }

// LogMessageOnce.
void InitializeLogMessageOnceSet()
{
    // A repeated call keeps the existing set and the texts already recorded in it.
    if (gLogMessages == nullptr)
        gLogMessages = TOLVA_NEW(LogMessageSet, kMemUtility)();
}

void CleanupLogMessageOnceSet()
{
    TOLVA_DELETE(gLogMessages, kMemUtility);
}

void ClearLogMessageOnceSet()
{
    if (gLogMessages)
        gLogMessages->clear();
}

void LogMessageOnce(const core::string& text, int mode, int instanceID)
{
    if (gLogMessages)
    {
        // The text is recorded before it is logged, so a callback that reports the same text, mode
        // and instance ID from within this report is suppressed.
        auto inserted = gLogMessages->emplace(instanceID, mode, std::string(text.data(), text.size()));
        if (!inserted.second)
            return;
    }
    LogMessage(text.c_str(), 0, "", 0, mode, instanceID, 0, nullptr);
}

int GetCurrentThreadLogDepth() { return CurrentDepth().depth; }

// Touches no other thread's storage: each thread notices the new generation at its next
// CurrentDepth call.
void ResetThreadLogDepths() { gDepthGeneration.fetch_add(1, std::memory_order_relaxed); }

// The console sink.
void SetConsoleOutputHook(ConsoleOutputHook hook) { gConsoleHook = hook; }
ConsoleOutputHook GetConsoleOutputHook() { return gConsoleHook; }
void SetConsoleOutputFile(FILE* file) { gConsoleFile = file; }

// The level goes to the hook only; the file receives the formatted text without it.
void PrintConsoleVA(int level, const char* format, va_list args)
{
    if (gConsoleHook)
    {
        // The hook and the file each get their own copy of the arguments.
        va_list copy;
        va_copy(copy, args);
        int result = gConsoleHook(level, format, copy);
        va_end(copy);
        // A hook result of 0 or 2 ends the write here, while 1 or 3 lets it go on to the file.
        if ((result & 1) == 0)
            return;
    }
    // Standard output is looked up on the first write and then kept, until SetConsoleOutputFile
    // stores another value.
    if (gConsoleFile == nullptr)
        gConsoleFile = stdout;
    if (gConsoleFile == nullptr)
        return;
    va_list copy;
    va_copy(copy, args);
    vfprintf(gConsoleFile, format, copy);
    va_end(copy);
    // Flushed after each write, so the text does not sit in the stdio buffer if the process ends
    // abruptly.
    fflush(gConsoleFile);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleVA(5, format, args);
    va_end(args);
}

// C variadic arguments cannot be passed on to another "..." function, so each printer needs a body
// that opens its own va_list.
#define TOLVA_PRINT_CONSOLE_AT(name, level)       \
    void name(const char* format, ...)            \
    {                                             \
        va_list args;                             \
        va_start(args, format);                   \
        PrintConsoleVA((level), format, args);    \
        va_end(args);                             \
    }
// Levels 0 to 3 equal the LogType values of the same kinds.
TOLVA_PRINT_CONSOLE_AT(PrintConsoleError, 0)
TOLVA_PRINT_CONSOLE_AT(PrintConsoleAssert, 1)
TOLVA_PRINT_CONSOLE_AT(PrintConsoleWarning, 2)
TOLVA_PRINT_CONSOLE_AT(PrintConsoleLog, 3)
#undef TOLVA_PRINT_CONSOLE_AT

void PrintLongTextToConsole(const char* text, int limit)
{
    if (text == nullptr)
        return;
    size_t max = limit < 0 ? 1023 : size_t(limit);
    if (max == 0)
        max = 1023; // a zero limit would never advance
    const char* p = text;
    // Skips leading line breaks. Runs of breaks are skipped after each line as well, so blank
    // lines are not printed.
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p)
    {
        size_t lineLen = std::strcspn(p, "\r\n");
        // With a limit of 4, "abcdefghij" followed by a line "xy" prints as "abcd", "efgh", "ij"
        // and "xy". A line of exactly the limit is not cut.
        bool cut = lineLen > max;
        size_t piece = cut ? max : lineLen;
        core::string line(p, piece, kMemString);
        // Passed as an argument, not as the format, so percent signs in the text print unchanged.
        PrintConsole("%s\n", line.c_str());
        p += piece;
        // After a cut, p still points into the same line, so there is no break to skip.
        if (!cut)
            while (*p == '\r' || *p == '\n')
                ++p;
    }
}
