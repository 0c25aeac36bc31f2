#pragma once
// The engine's one reporting path. Engine code never throws: it logs through here and
// returns a failure value. Log calls pass an empty file name and the source line.
#include <cstdarg>
#include <cstdint>

class Object;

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
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeFromScript = 0x4000,
    kLogModeIsFatal = 0x8000,
    kLogModeScriptingException = 0x20000,
    kLogModeDontExtractStacktrace = 0x40000,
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
    Object* context;
    bool sendToLogCallbacks;
};

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode,
                int instanceID = 0, int identifier = 0, Object* context = nullptr);

// printf-style convenience: formats the text, then LogMessage with an empty file name.
void LogMessageFormat(int mode, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogMessageFormatVA(int mode, int line, const char* format, va_list args);

LogType LogTypeFromMode(int mode);

// The console sink. A hook sees every console write first; bit 0 of its result set lets
// the text through to the console output file as well.
typedef int (*ConsoleOutputHook)(int level, const char* format, va_list args);
void SetConsoleOutputHook(ConsoleOutputHook hook);
ConsoleOutputHook GetConsoleOutputHook();
void PrintConsoleVA(int level, const char* format, va_list args);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define ErrorStringMsg(...) LogMessageFormat(kLogError, __LINE__, __VA_ARGS__)
#define WarningStringMsg(...) LogMessageFormat(kLogWarning, __LINE__, __VA_ARGS__)
#define LogStringMsg(...) LogMessageFormat(kLogMessage, __LINE__, __VA_ARGS__)
#define AssertStringMsg(...) LogMessageFormat(kLogAssert, __LINE__, __VA_ARGS__)
#define FatalErrorStringMsg(...) LogMessageFormat(kLogFatalError, __LINE__, __VA_ARGS__)
#define ErrorString(msg) LogMessage((msg), 0, "", __LINE__, kLogError)
#define WarningString(msg) LogMessage((msg), 0, "", __LINE__, kLogWarning)
#define LogString(msg) LogMessage((msg), 0, "", __LINE__, kLogMessage)
