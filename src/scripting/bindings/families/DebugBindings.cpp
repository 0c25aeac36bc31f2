// TolvaEngine.Debug, DebugLogHandler, TolvaLogWriter and UnhandledExceptionHandler: the
// scripts' logging, and the report of a managed exception nothing caught.
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "player/settings/BuildSettings.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ManagedCrashReport.h"

namespace
{
// Script log entries name the generated debug binding unit as their source.
constexpr const char* kDebugBindingsFile = "DebugBindings.gen";
constexpr int kDebugBindingsLine = 51;

// The context object of a log call, only on the main thread: other threads must not touch
// engine objects. A destroyed context counts as none.
Object* LogContext(ScriptingObjectPtr context)
{
    return CurrentThreadIsMainThread() ? NativeObjectOrNull(context) : nullptr;
}

void Log(int32_t logType, ScriptingObjectPtr message, ScriptingObjectPtr context)
{
    const core::string text = ScriptingStringToUtf8(message);
    const Object* object = LogContext(context);
    LogMessage(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, LogModeFromScriptLogType(logType),
               object != nullptr ? object->GetInstanceID() : 0, 0, object);
}

void LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    const Object* object = LogContext(context);
    LogScriptingException(exception, object != nullptr ? object->GetInstanceID() : 0,
                          nullptr, true);
}

// The text goes to the console as it is, not through a format.
void WriteStringToLog(ScriptingObjectPtr text)
{
    if (text == nullptr)
        return;
    PrintConsole("%s", ScriptingStringToUtf8(text).c_str());
}

void NativeUnhandledExceptionHandler(ScriptingObjectPtr typeName, ScriptingObjectPtr message, ScriptingObjectPtr stackTrace)
{
    ReportUnhandledManagedException(ScriptingStringToUtf8(typeName).c_str(), ScriptingStringToUtf8(message).c_str(),
                                    ScriptingStringToUtf8(stackTrace).c_str());
}

// Lines are drawn in the editor's scene view only.
void DrawLine(void*, void*, void*, float, bool) {}

bool GetIsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr && settings->isDebugBuild;
}
} // namespace

void RegisterDebugBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Debug::INTERNAL_CALL_DrawLine", &DrawLine);
    registrar.Add("TolvaEngine.Debug::get_isDebugBuild", &GetIsDebugBuild);
    registrar.Add("TolvaEngine.DebugLogHandler::Internal_Log", &Log);
    registrar.Add("TolvaEngine.DebugLogHandler::Internal_LogException", &LogException);
    registrar.Add("TolvaEngine.TolvaLogWriter::WriteStringToTolvaLog", &WriteStringToLog);
    registrar.Add("TolvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &NativeUnhandledExceptionHandler);
}
