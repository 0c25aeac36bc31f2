#pragma once
// Script logging: the log types, the handler and logger interfaces, the logger that filters
// by type before its handler sees a message, and the default handler, which formats the text
// and hands it to the engine log.
#include "api/objects/Object.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
// Numbered as the engine's log modes take them; the filter compares them as numbers.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

class ILogHandler : public cilnat::Interface
{
    CIL_INTERFACE(ILogHandler)
public:
    CIL_ABSTRACT_METHOD(public, void, LogFormat,
                        (LogType logType, cilnat::Ref<TolvaEngine::Object> context, cilnat::Ref<System::String> format,
                         cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    CIL_ABSTRACT_METHOD(public, void, LogException, (cilnat::Ref<System::Exception> exception, cilnat::Ref<TolvaEngine::Object> context));
};

class IScriptLogger : public ILogHandler
{
    CIL_INTERFACE(IScriptLogger, ILogHandler)
public:
    CIL_ABSTRACT_METHOD(public, void, Log, (LogType logType, cilnat::Ref<System::Object> message));
    CIL_ABSTRACT_METHOD(public, void, Log, (LogType logType, cilnat::Ref<System::Object> message, cilnat::Ref<TolvaEngine::Object> context));
};

class ScriptLogger : public System::Object, public IScriptLogger
{
    CIL_CLASS(ScriptLogger, System::Object, IScriptLogger)
public:
    ScriptLogger() {}
    // Enabled, filter Log.
    CIL_CONSTRUCTOR(public, explicit ScriptLogger, (cilnat::Ref<ILogHandler> logHandler));

    CIL_METHOD(public, cilnat::Ref<ILogHandler>, get_handler, ()) { return handler; }
    CIL_METHOD(public, void, set_handler, (cilnat::Ref<ILogHandler> value)) { handler = value; }
    CIL_METHOD(public, bool, get_enabled, ()) { return enabled; }
    CIL_METHOD(public, void, set_enabled, (bool value)) { enabled = value; }
    CIL_METHOD(public, LogType, get_filter, ()) { return filter; }
    CIL_METHOD(public, void, set_filter, (LogType value)) { filter = value; }
    CIL_PROPERTY(logHandler, get_handler, set_handler);
    CIL_PROPERTY(logEnabled, get_enabled, set_enabled);
    CIL_PROPERTY(filterLogType, get_filter, set_filter);

    // Dropped when not enabled; exceptions pass; else passes when the filter is not
    // Exception and the type is at most the filter.
    CIL_METHOD(public, bool, IsTypeEnabled, (LogType logType));
    // A fixed text for null, else the message's ToString.
    CIL_STATIC_METHOD(private, cilnat::Ref<System::String>, MessageText, (cilnat::Ref<System::Object> message));

    CIL_OVERRIDE_METHOD(public, void, Log, (LogType logType, cilnat::Ref<System::Object> message));
    CIL_OVERRIDE_METHOD(public, void, Log, (LogType logType, cilnat::Ref<System::Object> message, cilnat::Ref<TolvaEngine::Object> context));
    CIL_OVERRIDE_METHOD(public, void, LogFormat,
                        (LogType logType, cilnat::Ref<TolvaEngine::Object> context, cilnat::Ref<System::String> format,
                         cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    // Checks the enabled flag only.
    CIL_OVERRIDE_METHOD(public, void, LogException, (cilnat::Ref<System::Exception> exception, cilnat::Ref<TolvaEngine::Object> context));

private:
    CIL_FIELD(private, cilnat::Ref<ILogHandler>, handler);
    CIL_FIELD(private, bool, enabled);
    CIL_FIELD(private, LogType, filter);
};

class DebugLogHandler : public System::Object, public ILogHandler
{
    CIL_CLASS(DebugLogHandler, System::Object, ILogHandler)
public:
    DebugLogHandler() {}
    // Formats with String.Format, then Internal_Log.
    CIL_OVERRIDE_METHOD(public, void, LogFormat,
                        (LogType logType, cilnat::Ref<TolvaEngine::Object> context, cilnat::Ref<System::String> format,
                         cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    CIL_OVERRIDE_METHOD(public, void, LogException, (cilnat::Ref<System::Exception> exception, cilnat::Ref<TolvaEngine::Object> context));
    CIL_STATIC_METHOD(internal, void, Internal_Log, (LogType level, cilnat::Ref<System::String> msg, cilnat::Ref<TolvaEngine::Object> obj));
    CIL_STATIC_METHOD(internal, void, Internal_LogException, (cilnat::Ref<System::Exception> exception, cilnat::Ref<TolvaEngine::Object> obj));
};
} // namespace TolvaEngine
