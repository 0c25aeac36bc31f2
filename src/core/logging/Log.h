#pragma once
// The engine's one reporting path. Engine code never throws: it logs through here and
// returns a failure value. Log calls pass an empty file name and the source line.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace core
{
template<typename TChar>
struct StringStorageDefault;
template<typename TChar, typename TStorage>
class basic_string;
typedef basic_string<char, StringStorageDefault<char> > string;
}

// Managed log types (same numbers natively).
enum LogType : int32_t
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
};

// Mode bits of a report; LogTypeFromMode classifies them.
enum LogMessageMode : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeError40 = 0x40,
    kLogModeWarning80 = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeWarning1000 = 0x1000,
    kLogModeError2000 = 0x2000,
    kLogModeFromScript = 0x4000,
    kLogModeIsFatal = 0x8000,
    kLogModeScriptingException = 0x20000,
    kLogModeDontExtractStacktrace = 0x40000,
    kLogModeError100000 = 0x100000,
    kLogModeScriptingAssertion = 0x200000,
};

// Modes the common reports use.
inline constexpr int32_t kLogError = kLogModeError;
inline constexpr int32_t kLogWarning = kLogModeScriptingWarning;
inline constexpr int32_t kLogMessage = kLogModeLog;
inline constexpr int32_t kLogAssert = kLogModeAssert;
inline constexpr int32_t kLogFatalError = kLogModeIsFatal | kLogModeFatal | kLogModeError; // 0x8011

struct LogEntry
{
    const char* message;
    const char* stackTrace;
    const char* strippedStackTrace;
    int32_t errorNum;
    const char* file;
    int32_t line;
    int32_t mode;
    int32_t instanceID;
    int32_t identifier;
    // The engine object the report is about. The log sits below the object model, so it only
    // carries the object on to its observers; the instance ID is what names it.
    const void* context;
    bool sendToLogCallbacks;
};

// What stack trace a log type gets.
enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Builds an entry (empty stack traces, log callbacks on) and dispatches it.
void LogMessage(const char* message, int errorNum, const char* file, int line, int mode,
                int instanceID = 0, int identifier = 0, const void* context = nullptr);

// printf-style convenience: formats the text, then LogMessage with an empty file name.
void LogMessageFormat(int mode, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogMessageFormatVA(int mode, int line, const char* format, va_list args);

LogType LogTypeFromMode(int mode);

// Attaches the stack traces the entry's log type asks for, then delivers a copy.
void DispatchLogEntry(const LogEntry& entry);
// Delivers an entry whose stack traces are already set: log callbacks, console listeners,
// the console and the log observer. A thread already two reports deep drops the entry.
void ProcessLogEntry(const LogEntry& entry);

// Produces script stack traces: (message, out stack trace, out stripped stack trace, error
// number, in/out file name, in/out line, mode, instance ID).
typedef void (*ScriptStackTraceCallback)(const core::string& message, core::string& stackTrace,
                                         core::string& strippedStackTrace, int errorNum, core::string& file,
                                         int& line, int mode, int instanceID);
void SetScriptStackTraceCallback(ScriptStackTraceCallback callback);

// The stack-trace mode table: one entry per log type (six entries, the sixth unused).
inline constexpr int kStackTraceLogTypeCount = 6;
void SetAllStackTraceLogTypes(int stackTraceLogType);
void SetStackTraceLogType(int logType, int stackTraceLogType);
int GetStackTraceLogType(int logType);
// Back to the start-up values (error 1, assert 1, warning 1, log 0, exception 1, sixth 1).
void ResetStackTraceLogTypes();

// The mode of a script log call for a managed log type (0 error ... 4 exception); every
// script mode carries kLogModeFromScript, and a type above 4 gives 0x204000.
int LogModeFromScriptLogType(int logType);

// Console listeners see every delivered report as (log type, format, arguments).
typedef void (*ConsoleListener)(LogType type, const char* format, va_list args);
void AddConsoleListener(ConsoleListener listener);
void RemoveConsoleListener(ConsoleListener listener);
// Frees the listener list and its nodes (the engine's final clean-up).
void CleanupConsoleListeners();
void PrintToConsoleListeners(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Called after the console output with the full text of each delivered report.
typedef void (*LogObserver)(const core::string& fullText, int errorNum, const char* file, int line, int mode,
                            int instanceID, int identifier, const void* context);
void SetLogObserver(LogObserver observer);

// Reports a text once per (text, mode, instance ID) until the set is cleared after a scene
// load. Before the set exists every call logs.
void LogMessageOnce(const core::string& text, int mode, int instanceID);
void ClearLogMessageOnceSet();
// Runtime-static life of the set: the initialisation registry creates it at its first pass
// and destroys it at clean-up.
void InitializeLogMessageOnceSet();
void CleanupLogMessageOnceSet();

// Per-thread log depth. The runtime clean-up (registry order -1000000) calls
// ResetThreadLogDepths so that every thread's depth starts again at 0.
int GetCurrentThreadLogDepth();
void ResetThreadLogDepths();

// Prints a long text line by line through PrintConsole; lines longer than the limit are cut
// into pieces of the limit (-1 means 1023).
void PrintLongTextToConsole(const char* text, int limit = -1);

// The console sink. A hook sees every console write first; bit 0 of its result set lets
// the text through to the console output file as well.
typedef int (*ConsoleOutputHook)(int level, const char* format, va_list args);
void SetConsoleOutputHook(ConsoleOutputHook hook);
ConsoleOutputHook GetConsoleOutputHook();
void PrintConsoleVA(int level, const char* format, va_list args);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Console levels: 0 error, 1 assert, 2 warning, 3 log, 5 plain (4 is never produced).
void PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The console output file; standard output unless set. Null means: look it up again.
void SetConsoleOutputFile(FILE* file);

#define ErrorStringMsg(...) LogMessageFormat(kLogError, __LINE__, __VA_ARGS__)
#define WarningStringMsg(...) LogMessageFormat(kLogWarning, __LINE__, __VA_ARGS__)
#define LogStringMsg(...) LogMessageFormat(kLogMessage, __LINE__, __VA_ARGS__)
#define AssertStringMsg(...) LogMessageFormat(kLogAssert, __LINE__, __VA_ARGS__)
#define FatalErrorStringMsg(...) LogMessageFormat(kLogFatalError, __LINE__, __VA_ARGS__)
#define ErrorString(msg) LogMessage((msg), 0, "", __LINE__, kLogError)
#define WarningString(msg) LogMessage((msg), 0, "", __LINE__, kLogWarning)
#define LogString(msg) LogMessage((msg), 0, "", __LINE__, kLogMessage)
