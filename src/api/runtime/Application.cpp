/*
 * Answers scripts' questions about the player by forwarding them to named engine bindings, and
 * carries engine notifications the other way into script delegates. The low-memory and log entry
 * points read static delegates and do nothing when these are null. The before-render pass walks a
 * static list that the class constructor creates, so that constructor has to run first. The stream
 * helpers check the result address, then the stream, and only then use the stream; they write the
 * result at the given address instead of returning it.
 */
#include "api/runtime/Application.h"

#include <cstring>

#include "api/bindings/InternalCall.h"
#include "api/runtime/RuntimeServices.h"
#include "cilnat/System/Threading.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// The literals of the stream checks.
const char* const kStreamParameter = "stream";
const char* const kResultParameter = "returnValueAddress";

// Called before the stream is used, so a null address raises without the stream having been read
// or moved.
void CheckResultAddress(void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        cilnat::RaiseArgument<System::ArgumentException>("Return value address cannot be 0.", kResultParameter);
}

// Copies the value's bytes, so the address needs room for the value but no particular alignment: 4
// bytes for a read count, 8 for a position or a length. Callers name the type explicitly, which
// fixes the width whatever the stream call returns.
template<class V>
void Store(void* returnValueAddress, V value)
{
    std::memcpy(returnValueAddress, &value, sizeof(value));
}
} // namespace

// ---- Application ------------------------------------------------------------------------------
bool Application::get_isPlaying()
{
    // Constant-initialized, so the static needs no start-up code or guard, and the one binding
    // object is kept between calls. The text is the signature by which the engine function is
    // named.
    static constinit api::InternalCall<bool()> get("TolvaEngine.Application::get_isPlaying()");
    return get();
}
bool Application::get_isEditor()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.Application::get_isEditor()");
    return get();
}
int32_t Application::get_platform()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Application::get_platform()");
    return get();
}
bool Application::get_runInBackground()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.Application::get_runInBackground()");
    return get();
}
Ref<System::String> Application::get_persistentDataPath()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Application::get_persistentDataPath()");
    return Ref<System::String>::FromObject(get());
}
Ref<System::String> Application::get_tolvaVersion()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Application::get_tolvaVersion()");
    return Ref<System::String>::FromObject(get());
}
void Application::set_targetFrameRate(int32_t value)
{
    static constinit api::InternalCall<void(int32_t)> set("TolvaEngine.Application::set_targetFrameRate(System.Int32)");
    set(value);
}

void Application::CallLowMemory()
{
    // Read once into a local, so the null test and the call see the same delegate even if the
    // field changes in between.
    Ref<LowMemoryHandler> handler = lowMemoryHandler.Get();
    if (handler.Get() != nullptr)
        handler->Invoke();
}

void Application::CallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
    {
        Ref<LogMessageHandler> mainThread = mainThreadLogHandler.Get();
        if (mainThread.Get() != nullptr)
            mainThread->Invoke(logString, stackTrace, type);
    }
    Ref<LogMessageHandler> anyThread = anyThreadLogHandler.Get();
    if (anyThread.Get() != nullptr)
        anyThread->Invoke(logString, stackTrace, type);
}

void Application::InvokeOnBeforeRender() { BeforeRenderCallbacks::Invoke(); }

// ---- Before-render callbacks --------------------------------------------------------------------
void BeforeRenderCallbacks::ClassConstructor() { s_OrderedCallbacks = CallbackList::New(); }

void BeforeRenderCallbacks::Invoke()
{
    // The local keeps the lock and the walk on one list even if a callback replaces the field.
    Ref<CallbackList> list = s_OrderedCallbacks.Get();
    System::Threading::Monitor::Lock lock{Ref<System::Object>(list)};
    // A callback that appends an entry has it run in this same pass, and one that shrinks the list
    // cannot leave the index past its end.
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<Events::EventCallback> callback = (*list.Get())[i].callback;
        if (callback.Get() != nullptr)
            callback->Invoke();
    }
}

// ---- Start-up and stream access ---------------------------------------------------------------
void ClassLibraryInitializer::Init() { TolvaLogWriter::Init(); }

void ManagedStreamHelpers::ValidateStream(Ref<System::IO::Stream> stream)
{
    // Null is tested first because the later tests call through the stream. Reading and seeking
    // are both required even for a length query, since the three helpers share this check.
    if (stream.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, kStreamParameter);
    if (!stream->get_CanRead())
        cilnat::RaiseArgument<System::ArgumentException>("Target stream is not readable.", kStreamParameter);
    if (!stream->get_CanSeek())
        cilnat::RaiseArgument<System::ArgumentException>("Target stream is not seekable.", kStreamParameter);
}

void ManagedStreamHelpers::ManagedStreamRead(Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count,
                                             Ref<System::IO::Stream> stream, void* returnValueAddress)
{
    CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    // Read may deliver fewer bytes than count, and 0 means the end of the stream, so the native
    // caller has to use the stored number.
    Store<int32_t>(returnValueAddress, stream->Read(buffer, offset, count));
}

void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, Ref<System::IO::Stream> stream,
                                             void* returnValueAddress)
{
    CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    // The origin follows the .NET numbering: 0 is the beginning, 1 the current position, 2 the
    // end. Offset -16 with origin 2 on a 100-byte stream therefore stores 84.
    Store<int64_t>(returnValueAddress, stream->Seek(offset, System::IO::SeekOrigin(origin)));
}

void ManagedStreamHelpers::ManagedStreamLength(Ref<System::IO::Stream> stream, void* returnValueAddress)
{
    CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    Store<int64_t>(returnValueAddress, stream->get_Length());
}
} // namespace TolvaEngine
