#pragma once
// The class library's process-wide services joined to the engine: console output into the
// engine's console, unhandled exceptions reported to the engine, the engine's own exception
// type, and the main thread's synchronization context, which the engine drains every frame.
#include "api/bindings/Marshalling.h"
#include "cilnat/Class.h"
#include "cilnat/System/AppDomain.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/Threading.h"

namespace TolvaEngine
{
// System.Console's output once Init ran: text goes straight to the engine's console output,
// from any thread, with no line end added.
class TolvaLogWriter : public System::IO::TextWriter
{
    CIL_CLASS(TolvaLogWriter, System::IO::TextWriter)
public:
    TolvaLogWriter() {}
    CIL_STATIC_METHOD(public, void, Init, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Text::Encoding>, get_Encoding, ());
    CIL_OVERRIDE_METHOD(public, void, Write, (char16_t value));
    CIL_OVERRIDE_METHOD(public, void, Write, (cilnat::Ref<System::String> s));
    CIL_STATIC_METHOD(public, void, WriteStringToTolvaLog, (cilnat::Ref<System::String> str));
    using System::IO::TextWriter::Write;
};

class UnhandledExceptionHandler : public System::Object
{
    CIL_CLASS(UnhandledExceptionHandler, System::Object)
    // Made on first registration, reused after.
    CIL_STATIC_FIELD(private, cilnat::Ref<System::UnhandledExceptionEventHandler>, s_Handler);

public:
    // Adds the handler to the domain's event (once more on each call).
    CIL_STATIC_METHOD(private, void, RegisterUECatcher, ());
    // Logs the exception chain outermost first, then gives the engine the outermost
    // exception's type name, message and stack trace (three nulls for a non-exception).
    CIL_STATIC_METHOD(private, void, HandleUnhandledException,
                      (cilnat::Ref<System::Object> sender, cilnat::Ref<System::UnhandledExceptionEventArgs> args));
    CIL_STATIC_METHOD(private, void, PrintException, (cilnat::Ref<System::String> title, cilnat::Ref<System::Exception> e));
    CIL_STATIC_METHOD(private, void, NativeUnhandledExceptionHandler,
                      (cilnat::Ref<System::String> managedExceptionType, cilnat::Ref<System::String> managedExceptionMessage,
                       cilnat::Ref<System::String> managedExceptionStack));

private:
    UnhandledExceptionHandler() {}
};

class TolvaException : public System::Exception
{
    CIL_CLASS(TolvaException, System::Exception)
public:
    static constexpr int32_t kResult = -2147467261;
    TolvaException();
    explicit TolvaException(cilnat::Ref<System::String> message);
};

class TolvaSynchronizationContext : public System::Threading::SynchronizationContext
{
    CIL_CLASS(TolvaSynchronizationContext, System::Threading::SynchronizationContext)
public:
    struct WorkRequest
    {
        CIL_VALUE_TYPE(WorkRequest)
        CIL_FIELD(public, cilnat::Ref<System::Threading::SendOrPostCallback>, m_Callback);
        CIL_FIELD(public, cilnat::Ref<System::Object>, m_State);
        CIL_FIELD(public, cilnat::Ref<System::Threading::ManualResetEvent>, m_WaitHandle);

        // The callback with its state, then the wait handle set when there is one.
        void Invoke();

        // Its reference fields cannot cross platform invoke: both copies raise
        // MarshalDirectiveException naming m_WaitHandle; cleanup does nothing.
        struct Record
        {
            void* m_Callback;
            void* m_State;
            void* m_WaitHandle;
        };
        using Marshal = api::FieldMarshalling<&WorkRequest::m_WaitHandle, &Record::m_WaitHandle>;
    };
    using WorkQueue = System::Collections::Generic::Queue<WorkRequest>;

    TolvaSynchronizationContext();

    // Posting and sending are this context's own: the class library's default route runs
    // posted work on a pool thread, where a continuation of script work could not touch the
    // engine API, and would leave the queue the engine drains every frame forever empty.
    // Queued for the next Exec on the main thread.
    CIL_OVERRIDE_METHOD(public, void, Post, (cilnat::Ref<System::Threading::SendOrPostCallback> callback, cilnat::Ref<System::Object> state));
    // At once on the main thread; from any other thread queued, and the caller waits until
    // the main thread ran it.
    CIL_OVERRIDE_METHOD(public, void, Send, (cilnat::Ref<System::Threading::SendOrPostCallback> callback, cilnat::Ref<System::Object> state));
    // Runs the work queued so far on the calling thread.
    CIL_METHOD(private, void, Exec, ());
    CIL_STATIC_METHOD(private, void, InitializeSynchronizationContext, ());
    CIL_STATIC_METHOD(private, void, ExecuteTasks, ());

private:
    CIL_FIELD(private, cilnat::Ref<WorkQueue>, m_AsyncWorkQueue);
    void Enqueue(const WorkRequest& request);
};
} // namespace TolvaEngine
