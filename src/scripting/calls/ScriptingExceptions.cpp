/*
 * Carries managed exceptions across the native border in both directions. Inward, an exception is
 * turned into texts by managed helper methods and sent to the log as one entry; log messages can
 * also get a script stack trace here. Outward, native code formats a message, builds a managed
 * exception and raises it. The helpers can throw themselves, so their calls catch the exception
 * and report it without logging it as a new one.
 */
#include "scripting/calls/ScriptingExceptions.h"

#include <cstdio>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Null when the class table is not there, so callers must be ready to go without the managed
// helper.
ScriptingMethodPtr CoreTableMethod(int slot)
{
    const ModuleClassTable* table = GetCoreModuleClassTable();
    return table != nullptr ? table->GetMethod(slot) : nullptr;
}
} // namespace

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool notify)
{
    ScriptingExceptionInfo info;
    ExtractScriptingExceptionInfo(exception, info);
    // The prefix goes in before the entry takes its pointers, since changing the string later
    // could leave entry.message dangling. Prefix "A: " and message "B" log as "A: B".
    if (prefix != nullptr)
        info.message = core::string(prefix, kMemString) + info.message;
    LogEntry entry{};
    // The entry only borrows these texts, so info has to live until ProcessLogEntry returns.
    entry.message = info.message.c_str();
    entry.stackTrace = info.stackTrace.c_str();
    entry.strippedStackTrace = info.rawStackTrace.c_str();
    entry.errorNum = 0;
    entry.file = kScriptingExceptionFile;
    entry.line = -1;
    entry.mode = kScriptingExceptionMode;
    entry.instanceID = instanceID;
    entry.identifier = 0;
    entry.context = nullptr;
    entry.sendToLogCallbacks = notify;
    ProcessLogEntry(entry);
}

void ExtractScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    // Set first so that both hold a value even on the early return below, which leaves the texts
    // and the file as the caller had them.
    info.errorNumber = 0;
    info.line = -1;
    ScriptingMethodPtr extract = CoreTableMethod(CoreModuleClass::kStackTraceUtility_ExtractStringFromExceptionInternal);
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr rawTrace = nullptr;
    if (extract != nullptr)
    {
        ScriptingMethodCall call(extract);
        call.logException = false;   // its own exception is reported below, never logged as one
        call.arguments.AddObject(exception);
        // The managed method writes its results through these addresses, so both locals must
        // outlive the Invoke.
        call.arguments.AddOutArgument(&message);
        call.arguments.AddOutArgument(&rawTrace);
        ScriptingExceptionPtr raised = nullptr;
        call.Invoke(&raised);
        if (raised != nullptr)
        {
            ErrorStringMsg("Couldn't extract exception string from exception (another exception of class '%s' was thrown "
                           "while processing the stack trace)",
                           ScriptingClassGetName(ScriptingObjectGetClass(raised)));
            return;
        }
    }
    info.message = ScriptingStringToUtf8(message);
    info.rawStackTrace = ScriptingStringToUtf8(rawTrace);
    PostprocessStackTrace(info.rawStackTrace, info.stackTrace);
    info.file = kScriptingExceptionFile;
}

// Writes to out only on success. If the helper is missing or throws, out keeps what it held, so
// callers should pass a string whose old content is acceptable.
void PostprocessStackTrace(const core::string& raw, core::string& out)
{
    ScriptingMethodPtr postprocess = CoreTableMethod(CoreModuleClass::kStackTraceUtility_PostprocessStacktrace);
    if (postprocess == nullptr)
        return;
    ScriptingMethodCall call(postprocess);
    call.logException = false;
    call.arguments.AddString(raw.c_str());
    call.arguments.AddBoolean(true);
    ScriptingExceptionPtr raised = nullptr;
    ScriptingStringPtr result = call.InvokeString(&raised);
    if (raised != nullptr)
    {
        // Goes to the console and not through ProcessLogEntry, as the caller may be in the middle
        // of producing a log entry.
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToUtf8(result);
}

void ExtractScriptStackTraceForLog(const core::string&, core::string& stackTrace, core::string& rawStackTrace, int,
                                   core::string& file, int& line, int mode, int)
{
    // Managed code can be run only from a thread attached to the runtime, so other threads leave
    // the traces untouched, as does a mode that declines extraction.
    if ((mode & kLogModeDontExtractStacktrace) != 0 || !ScriptingThreadIsAttached())
        return;
    ScriptingClassPtr utility = FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility != nullptr ? ScriptingFindMethodByName(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;
    RuntimeException* raised = nullptr;
    // The null target and null arguments fit a static method without parameters, and the lookup
    // above asks for a parameter count of 0.
    RuntimeObject* trace = RuntimeApiInvoke(extract, nullptr, nullptr, &raised);
    if (raised != nullptr)
    {
        PrintConsole("Failed to extract cilnat stacktrace from Log message\n");
        return;
    }
    rawStackTrace = ScriptingStringToUtf8(FromRuntimeObject(trace));
    if (rawStackTrace.empty())
        return;
    if ((mode & kLogModeFromScript) == 0)
        rawStackTrace = FormatToString("%s\n[%s line %d]", rawStackTrace.c_str(), file.c_str(), line);
    PostprocessStackTrace(rawStackTrace, stackTrace);
}

// ---- Raising ------------------------------------------------------------------------------
void RaiseScriptingException(ScriptingExceptionPtr exception)
{
    RuntimeApiRaiseException(reinterpret_cast<RuntimeException*>(exception));
}

namespace
{
// The caller keeps charge of args and must call va_end; after this call the list is used up and
// cannot be read again.
ScriptingExceptionPtr NewException(ScriptingImagePtr image, const char* namespaze, const char* name, const char* format,
                                   va_list args)
{
    char message[kScriptingExceptionMessageBuffer];
    // Longer messages are cut to the buffer size less one character, and the result is always
    // terminated.
    vsnprintf(message, sizeof(message), format, args);
    return FromRuntimeObject(RuntimeApiExceptionFromName(image, namespaze, name, message));
}
} // namespace

// Looks only in the core library, so the namespace and name must belong to a class there.
ScriptingExceptionPtr CreateExceptionFromFormat(const char* namespaze, const char* name, const char* format, va_list args)
{
    return NewException(ScriptingGetCorlib(), namespaze, name, format, args);
}

void RaiseExceptionFromFormat(const char* namespaze, const char* name, const char* format, va_list args)
{
    RaiseScriptingException(CreateExceptionFromFormat(namespaze, name, format, args));
}

void RaiseSystemExceptionFromFormat(const char* name, const char* format, va_list args)
{
    RaiseExceptionFromFormat("System", name, format, args);
}

// Expects a variadic function whose last named parameter is called format. va_end comes before the
// raise because control does not come back from it. The final semicolon is left to the place of
// use.
#define TOLVA_RAISE_SYSTEM(name)                  \
    va_list args;                                 \
    va_start(args, format);                       \
    ScriptingExceptionPtr e = CreateExceptionFromFormat("System", name, format, args); \
    va_end(args);                                 \
    RaiseScriptingException(e)

void RaiseNullReferenceException(const char* format, ...) { TOLVA_RAISE_SYSTEM("NullReferenceException"); }
void RaiseArgumentException(const char* format, ...) { TOLVA_RAISE_SYSTEM("ArgumentException"); }
void RaiseInvalidOperationException(const char* format, ...) { TOLVA_RAISE_SYSTEM("InvalidOperationException"); }
#undef TOLVA_RAISE_SYSTEM

// Builds the exception without raising it, so the caller can clean up first or pass it on.
ScriptingExceptionPtr CreateNullReferenceExceptionFromFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = CreateExceptionFromFormat("System", "NullReferenceException", format, args);
    va_end(args);
    return e;
}

ScriptingExceptionPtr CreateInvalidOperationExceptionFromFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = CreateExceptionFromFormat("System", "InvalidOperationException", format, args);
    va_end(args);
    return e;
}

ScriptingExceptionPtr CreateNullReferenceException()
{
    return FromRuntimeObject(RuntimeApiExceptionFromName(ScriptingGetCorlib(), "System", "NullReferenceException", ""));
}

// The pointer is ignored; the exception has an empty message whatever self was.
void RaiseNullReferenceExceptionForSelf(const void*) { RaiseScriptingException(CreateNullReferenceException()); }

// Takes a parameter name and not a format, so percent signs in it mean nothing special.
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    return FromRuntimeObject(RuntimeApiArgumentNullException(parameterName));
}

void RaiseArgumentNullException(const char* parameterName) { RaiseScriptingException(CreateArgumentNullException(parameterName)); }

void RaiseTolvaException(const char* format, ...)
{
    MonoManager* manager = GetMonoManager();
    // The class is sought in the second image of the manager's list. Index 1 is read only when
    // there are at least two; otherwise the image passed on is null.
    ScriptingImagePtr image = manager != nullptr && manager->GetImages().size() > 1 ? manager->GetImages()[1] : nullptr;
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = NewException(image, "TolvaEngine", "TolvaException", format, args);
    va_end(args);
    RaiseScriptingException(e);
}
