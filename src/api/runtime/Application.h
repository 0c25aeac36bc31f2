#pragma once
// TolvaEngine.Application: the player's global state for scripts, and the entry points the
// engine calls by name through the core module's class table (low memory, log messages,
// before-render callbacks, class-library start-up, stream access for native loaders).
#include "api/events/EventCallback.h"
#include "api/logging/ScriptLogger.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/IO.h"

namespace TolvaEngine
{
class Application : public System::Object
{
    CIL_CLASS(Application, System::Object)
public:
    class LowMemoryHandler : public cilnat::TypedDelegate<LowMemoryHandler, void>
    {
        CIL_NAMED_DELEGATE(LowMemoryHandler, void)
    };
    class LogMessageHandler
        : public cilnat::TypedDelegate<LogMessageHandler, void, cilnat::Ref<System::String>, cilnat::Ref<System::String>, LogType>
    {
        CIL_NAMED_DELEGATE(LogMessageHandler, void, cilnat::Ref<System::String>, cilnat::Ref<System::String>, LogType)
    };

    // Assigned by other parts of the system; the entry points read them.
    CIL_STATIC_FIELD(public, cilnat::Ref<LowMemoryHandler>, lowMemoryHandler);
    CIL_STATIC_FIELD(public, cilnat::Ref<LogMessageHandler>, mainThreadLogHandler);
    CIL_STATIC_FIELD(public, cilnat::Ref<LogMessageHandler>, anyThreadLogHandler);

public:
    CIL_STATIC_METHOD(public, bool, get_isPlaying, ());
    CIL_STATIC_METHOD(public, bool, get_isEditor, ());
    CIL_STATIC_METHOD(public, int32_t, get_platform, ());
    CIL_STATIC_METHOD(public, bool, get_runInBackground, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_persistentDataPath, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_tolvaVersion, ());
    CIL_STATIC_METHOD(public, void, set_targetFrameRate, (int32_t value));
    CIL_PROPERTY(isPlaying, get_isPlaying, );
    CIL_PROPERTY(isEditor, get_isEditor, );
    CIL_PROPERTY(platform, get_platform, );
    CIL_PROPERTY(runInBackground, get_runInBackground, );
    CIL_PROPERTY(persistentDataPath, get_persistentDataPath, );
    CIL_PROPERTY(tolvaVersion, get_tolvaVersion, );
    CIL_PROPERTY(targetFrameRate, , set_targetFrameRate);

    CIL_STATIC_METHOD(internal, void, CallLowMemory, ());
    // The main-thread handler (on the main thread only), then the any-thread handler.
    CIL_STATIC_METHOD(internal, void, CallLogCallback,
                      (cilnat::Ref<System::String> logString, cilnat::Ref<System::String> stackTrace, LogType type,
                       bool invokedOnMainThread));
    CIL_STATIC_METHOD(internal, void, InvokeOnBeforeRender, ());

private:
    Application() {}
};

class BeforeRenderCallbacks : public System::Object
{
    CIL_CLASS(BeforeRenderCallbacks, System::Object)
public:
    struct OrderedCallback
    {
        CIL_VALUE_TYPE(OrderedCallback)
        CIL_FIELD(public, int32_t, order);
        CIL_FIELD(public, cilnat::Ref<Events::EventCallback>, callback);
    };
    using CallbackList = System::Collections::Generic::List<OrderedCallback>;
    CIL_STATIC_FIELD(public, cilnat::Ref<CallbackList>, s_OrderedCallbacks);
    CIL_CLASS_CONSTRUCTOR();

public:
    // Under the list's monitor, each entry's callback in list order, the count read again
    // before every step; null callbacks are skipped.
    CIL_STATIC_METHOD(public, void, Invoke, ());

private:
    BeforeRenderCallbacks() {}
};

class ClassLibraryInitializer : public System::Object
{
    CIL_CLASS(ClassLibraryInitializer, System::Object)
public:
    // The console writes to the engine's console from here on.
    CIL_STATIC_METHOD(internal, void, Init, ());

private:
    ClassLibraryInitializer() {}
};

// Native loaders read script-supplied streams through these; each stores its result at the
// address the engine gives.
class ManagedStreamHelpers : public System::Object
{
    CIL_CLASS(ManagedStreamHelpers, System::Object)
public:
    CIL_STATIC_METHOD(internal, void, ValidateStream, (cilnat::Ref<System::IO::Stream> stream));
    CIL_STATIC_METHOD(internal, void, ManagedStreamRead,
                      (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count,
                       cilnat::Ref<System::IO::Stream> stream, void* returnValueAddress));
    CIL_STATIC_METHOD(internal, void, ManagedStreamSeek,
                      (int64_t offset, uint32_t origin, cilnat::Ref<System::IO::Stream> stream, void* returnValueAddress));
    CIL_STATIC_METHOD(internal, void, ManagedStreamLength, (cilnat::Ref<System::IO::Stream> stream, void* returnValueAddress));

private:
    ManagedStreamHelpers() {}
};
} // namespace TolvaEngine
