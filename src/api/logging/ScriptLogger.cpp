/*
 * Carries a script message from the logger to the engine log. ScriptLogger decides by its enabled
 * flag and type filter, then passes the message to its current handler. DebugLogHandler turns
 * format and arguments into one string and gives it to the engine through an internal call.
 * Exceptions take a parallel path that skips both the type filter and the formatting.
 */
#include "api/logging/ScriptLogger.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ObjectArray = cilnat::Array<Ref<System::Object>>;

namespace
{
// The format a plain message goes through, and the text of a null message.
const char* const kMessageFormat = "{0}";
const char* const kNullMessage = "Null";

Ref<ObjectArray> OneArgument(Ref<System::String> text)
{
    Ref<ObjectArray> args = ObjectArray::New(1);
    (*args.Get())[0] = Ref<System::Object>(text);
    return args;
}
} // namespace

// Log is the highest number among the filtered types, so this start value lets them through.
ScriptLogger::ScriptLogger(Ref<ILogHandler> logHandler) : handler(logHandler), enabled(true), filter(LogType::Log) {}

bool ScriptLogger::IsTypeEnabled(LogType logType)
{
    if (!enabled)
        return false;
    if (logType == LogType::Exception)
        return true;
    // Lower numbers are more severe: filter Warning (2) passes Error (0), Assert (1) and Warning,
    // and drops Log (3). Filter Exception needs its own test, because as 4 it would otherwise
    // admit every type instead of exceptions alone.
    return filter != LogType::Exception && int32_t(logType) <= int32_t(filter);
}

Ref<System::String> ScriptLogger::MessageText(Ref<System::Object> message)
{
    if (message.Object() == nullptr)
        return System::String::New(kNullMessage);
    return message->ToString();
}

void ScriptLogger::Log(LogType logType, Ref<System::Object> message) { Log(logType, message, nullptr); }

void ScriptLogger::Log(LogType logType, Ref<System::Object> message, Ref<TolvaEngine::Object> context)
{
    // The text is built only after the type passes, so a dropped message never has its ToString
    // called. It travels as an argument of the fixed format, so braces inside it are not read as
    // placeholders.
    if (IsTypeEnabled(logType))
        handler->LogFormat(logType, context, System::String::New(kMessageFormat), OneArgument(MessageText(message)));
}

void ScriptLogger::LogFormat(LogType logType, Ref<TolvaEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    if (IsTypeEnabled(logType))
        handler->LogFormat(logType, context, format, args);
}

void ScriptLogger::LogException(Ref<System::Exception> exception, Ref<TolvaEngine::Object> context)
{
    if (enabled)
        handler->LogException(exception, context);
}

void DebugLogHandler::LogFormat(LogType logType, Ref<TolvaEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    // Must precede the reads of args below. A message dropped by the logger never gets here, so
    // null args raise only for an enabled type.
    if (args.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "args");
    Ref<System::String> text = System::String::FormatObjects(format, args->begin(), args->Length());
    Internal_Log(logType, text, context);
}

void DebugLogHandler::LogException(Ref<System::Exception> exception, Ref<TolvaEngine::Object> context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, Ref<System::String> msg, Ref<TolvaEngine::Object> obj)
{
    static constinit api::InternalCall<void(int32_t, System::Object*, System::Object*)> log(
        "TolvaEngine.DebugLogHandler::Internal_Log(TolvaEngine.LogType,System.String,TolvaEngine.Object)");
    log(int32_t(level), msg.Object(), obj.Object());
}

void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<TolvaEngine::Object> obj)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> log(
        "TolvaEngine.DebugLogHandler::Internal_LogException(System.Exception,TolvaEngine.Object)");
    log(exception.Object(), obj.Object());
}
} // namespace TolvaEngine
