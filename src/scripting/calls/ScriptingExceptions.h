#pragma once
// Managed exceptions on the engine side: logging one that a call from native code caught,
// extracting managed stack traces for the log, and raising exceptions from native bindings
// into their managed callers.
#include <cstdarg>
#include <cstdint>

#include "core/strings/String.h"
#include "scripting/runtime/ScriptingTypes.h"

// The file and line every managed exception entry carries: managed frames have no source
// position here.
inline constexpr const char* kScriptingExceptionFile = "currently not available on cilnat";
inline constexpr int32_t kScriptingExceptionMode = 0x20100;
// Formatted exception messages are cut to fit this buffer (5119 bytes of text).
inline constexpr int kScriptingExceptionMessageBuffer = 5120;

struct ScriptingExceptionInfo
{
    core::string message;
    core::string stackTrace;      // postprocessed
    core::string rawStackTrace;
    int32_t errorNumber = 0;
    core::string file;
    int32_t line = -1;
};

// One log entry for the exception (mode 0x20100, the managed stack trace, the context
// instance ID), handed straight to the log's entry processing. notify: also hand it to the
// log's message callbacks.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify);
void ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
void PostprocessStackTrace(const core::string& raw, core::string& out);
// The log's script stack-trace callback (installed by the MonoManager when it is ready).
void ExtractScriptStackTraceForLog(const core::string& message, core::string& stackTrace, core::string& rawStackTrace,
                                   int errorNumber, core::string& file, int& line, int mode, int instanceID);

// Raising into the managed caller; none of these returns. The runtime unwinds the native
// binding frames up to the nearest managed handler, so bindings raise only before they
// change native state.
[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception);
ScriptingExceptionPtr CreateExceptionFromFormat(const char* namespaze, const char* name, const char* format, va_list args);
[[noreturn]] void RaiseExceptionFromFormat(const char* namespaze, const char* name, const char* format, va_list args);
[[noreturn]] void RaiseSystemExceptionFromFormat(const char* name, const char* format, va_list args);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceExceptionFromFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationExceptionFromFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.NullReferenceException with an empty message, not raised.
ScriptingExceptionPtr CreateNullReferenceException();
// What bindings raise when their managed `this` has no native object.
[[noreturn]] void RaiseNullReferenceExceptionForSelf(const void* ignored);
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// "TolvaException" of "TolvaEngine", from the MonoManager's image at index 1.
[[noreturn]] void RaiseTolvaException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A non-null value passes; null raises NullReferenceException "(null)".
template<class T>
T CheckArgumentNotNull(T value)
{
    if (value == T())
        RaiseNullReferenceException("(null)");
    return value;
}
