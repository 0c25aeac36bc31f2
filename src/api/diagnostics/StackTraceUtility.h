#pragma once
// TolvaEngine.StackTraceUtility: the text of managed stack traces and exceptions as the
// engine's log shows them, one line per frame: namespace, class, method and parameter types,
// then, when the frame knows its source file, the file relative to the project folder and the
// line. The engine calls its members by name when it reports exceptions and log entries.
#include "cilnat/Class.h"
#include "cilnat/System/Diagnostics.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class StackTraceUtility : public System::Object
{
    CIL_CLASS(StackTraceUtility, System::Object)
    CIL_STATIC_FIELD(private, cilnat::Ref<System::String>, projectFolder);
    CIL_CLASS_CONSTRUCTOR();

public:
    // Set once while the scripting runtime starts (with a trailing "/"); backslashes become
    // slashes.
    CIL_STATIC_METHOD(internal, void, SetProjectFolder, (cilnat::Ref<System::String> folder));
    // The caller's stack, without this method's own frame.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, ExtractStackTrace, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::String>, ExtractFormattedStackTrace,
                      (cilnat::Ref<System::Diagnostics::StackTrace> stackTrace));
    // message: the innermost exception's type and message; stackTrace: the innermost
    // exception's trace first, each outer level after a "Rethrow as" line naming it, then
    // the current stack. ArgumentException for null or an object that is no exception.
    CIL_STATIC_METHOD(internal, void, ExtractStringFromExceptionInternal,
                      (cilnat::Ref<System::Object> exceptiono, cilnat::Ref<System::String>& message,
                       cilnat::Ref<System::String>& stackTrace));
    // Cleans a trace for the log: blank and internal lines out, system frames folded,
    // addresses and markers removed, paths normalised. With strip, everything from the
    // first frame of the engine's own coroutine and message machinery on is dropped.
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::String>, PostprocessStacktrace,
                      (cilnat::Ref<System::String> oldString, bool stripEngineInternalInformation));
    // Whether the line starts with the name of a system or engine-internal namespace.
    // InvalidCastException for anything but a string.
    CIL_STATIC_METHOD(internal, bool, IsSystemStacktraceType, (cilnat::Ref<System::Object> name));

private:
    StackTraceUtility() {}
};
} // namespace TolvaEngine
