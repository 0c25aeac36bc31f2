/*
 * Joins console text, unhandled exceptions and main-thread work to the engine. Console writes end
 * in one binding that takes a string, and an unhandled exception is logged with its inner
 * exceptions before one native report. For queued work, InitializeSynchronizationContext has to
 * run on the thread that later calls ExecuteTasks, as both use that thread's current context. Post
 * and Send add requests under the queue's monitor; Exec takes them out as one batch and runs them.
 */
#include "api/runtime/RuntimeServices.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Console.h"
#include "cilnat/System/Text/Encoding.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::Threading::ManualResetEvent;
using System::Threading::Monitor;
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;

// ---- Console writer -----------------------------------------------------------------------
void TolvaLogWriter::Init() { System::Console::SetOut(Ref<System::IO::TextWriter>(cilnat::NewObject<TolvaLogWriter>())); }

Ref<System::Text::Encoding> TolvaLogWriter::get_Encoding() { return System::Text::Encoding::UTF8(); }

// One UTF-16 unit becomes a one-character string, so the two halves of a surrogate pair reach the
// engine in separate calls.
void TolvaLogWriter::Write(char16_t value) { WriteStringToTolvaLog(System::String::NewUtf16(&value, 1)); }

void TolvaLogWriter::Write(Ref<System::String> s) { WriteStringToTolvaLog(s); }

void TolvaLogWriter::WriteStringToTolvaLog(Ref<System::String> str)
{
    static constinit api::InternalCall<void(System::Object*)> write("TolvaEngine.TolvaLogWriter::WriteStringToTolvaLog(System.String)");
    write(str.Object());
}

// ---- Unhandled exceptions -----------------------------------------------------------------
void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The first Get reads the static field, the second the object its reference points to.
    if (s_Handler.Get().Get() == nullptr)
        s_Handler = System::UnhandledExceptionEventHandler::New(&HandleUnhandledException);
    System::AppDomain::get_CurrentDomain()->UnhandledException.Add(s_Handler.Get());
}

void UnhandledExceptionHandler::HandleUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> args)
{
    (void)sender;
    // As gives null for a thrown object that is not a System.Exception. The engine is still told,
    // but nothing is logged.
    Ref<System::Exception> e = cilnat::As<System::Exception>(args->get_ExceptionObject());
    if (e.Get() == nullptr)
    {
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    // Logging comes first, so the chain has been handed to the log even if the native report does
    // not return.
    PrintException(System::String::New("Unhandled Exception: "), e);
    NativeUnhandledExceptionHandler(System::String::New(e->GetClass()->fullName), e->get_Message(), e->get_StackTrace());
}

void UnhandledExceptionHandler::PrintException(Ref<System::String> title, Ref<System::Exception> e)
{
    (void)title;
    // An IOException inside a TypeInitializationException gives two log entries; a null inner
    // exception ends the walk.
    for (Ref<System::Exception> current = e; current.Get() != nullptr; current = current->_innerException)
        Debug::LogException(current);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(Ref<System::String> managedExceptionType,
                                                                Ref<System::String> managedExceptionMessage,
                                                                Ref<System::String> managedExceptionStack)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, System::Object*)> report(
        "TolvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)");
    report(managedExceptionType.Object(), managedExceptionMessage.Object(), managedExceptionStack.Object());
}

// ---- Engine exception ---------------------------------------------------------------------
TolvaException::TolvaException() : System::Exception(System::String::New("An engine exception occurred.")) { _HResult = kResult; }

// The code is assigned after the base constructor has run, so this value is the one that stays.
TolvaException::TolvaException(Ref<System::String> message) : System::Exception(message) { _HResult = kResult; }

// ---- Main-thread context ------------------------------------------------------------------
void TolvaSynchronizationContext::WorkRequest::Invoke()
{
    m_Callback->Invoke(m_State);
    // Set after the callback has finished, so a thread blocked in Send resumes with its work done.
    // Posted requests carry no handle.
    if (m_WaitHandle.Get() != nullptr)
        m_WaitHandle->Set();
}

// 20 is only the starting capacity; the queue grows beyond it.
TolvaSynchronizationContext::TolvaSynchronizationContext() : m_AsyncWorkQueue(WorkQueue::New(20)) {}

void TolvaSynchronizationContext::Enqueue(const WorkRequest& request)
{
    // The queue object doubles as its own lock. Exec takes the same monitor, so no request can
    // slip in between its count and its dequeues.
    Monitor::Lock lock{Ref<System::Object>(m_AsyncWorkQueue)};
    m_AsyncWorkQueue->Enqueue(request);
}

void TolvaSynchronizationContext::Post(Ref<SendOrPostCallback> callback, Ref<System::Object> state)
{
    Enqueue(WorkRequest{callback, state, nullptr});
}

void TolvaSynchronizationContext::Send(Ref<SendOrPostCallback> callback, Ref<System::Object> state)
{
    // Waiting here on the main thread would block the very thread that drains the queue, so the
    // callback is called directly. It thereby runs ahead of requests already queued.
    if (cilnat::OnMainThread())
    {
        callback->Invoke(state);
        return;
    }
    // Created unset, so the wait below blocks until Exec has run this request.
    Ref<ManualResetEvent> done = ManualResetEvent::New(false);
    Enqueue(WorkRequest{callback, state, done});
    done->WaitOne();
}

// The requests are taken out under the lock and run outside it, so a callback may post, or
// wait for a thread that posts, without deadlocking. When one raises, the requests after it
// go back to the front of the queue, ahead of what was posted meanwhile, for the next frame.
void TolvaSynchronizationContext::Exec()
{
    using Batch = cilnat::Array<WorkRequest>;
    Ref<Batch> batch;
    // One reference serves both locks below, so the normal path and the catch block use the same
    // monitor.
    Ref<System::Object> queueLock(m_AsyncWorkQueue);
    {
        Monitor::Lock lock(queueLock);
        // The size is taken under the lock: with three requests queued, the batch holds three and
        // the queue is left empty. Whatever their callbacks post waits for the next Exec.
        batch = Batch::New(m_AsyncWorkQueue->Count());
        for (WorkRequest& request : batch)
            request = m_AsyncWorkQueue->Dequeue();
    }
    const int32_t count = batch->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        try
        {
            (*batch.Get())[i].Invoke();
        }
        catch (...)
        {
            Monitor::Lock lock(queueLock);
            // The queue can only append, so the newer requests are moved aside, the unfinished
            // ones put in, and the newer ones added behind them.
            Ref<Batch> postedMeanwhile = Batch::New(m_AsyncWorkQueue->Count());
            for (WorkRequest& request : postedMeanwhile)
                request = m_AsyncWorkQueue->Dequeue();
            // The request that raised is not queued again. If the second of three raises while a
            // fourth has been posted, the queue ends up as third, fourth.
            for (int32_t rest = i + 1; rest < count; ++rest)
                m_AsyncWorkQueue->Enqueue((*batch.Get())[rest]);
            for (const WorkRequest& request : postedMeanwhile)
                m_AsyncWorkQueue->Enqueue(request);
            // The queue is complete again before the exception goes on to the caller; unwinding
            // releases the lock.
            throw;
        }
    }
}

void TolvaSynchronizationContext::InitializeSynchronizationContext()
{
    // A context already set on this thread stays, so a repeated call cannot replace a queue that
    // still holds work.
    if (SynchronizationContext::get_Current().Get() == nullptr)
        SynchronizationContext::SetSynchronizationContext(
            Ref<SynchronizationContext>(cilnat::NewObject<TolvaSynchronizationContext>()));
}

void TolvaSynchronizationContext::ExecuteTasks()
{
    Ref<SynchronizationContext> current = SynchronizationContext::get_Current();
    // The exact class is compared, so a context of another class is left alone and the cast below
    // is valid.
    if (current.Get() != nullptr && current->GetClass() == cilnat::ClassSlot<TolvaSynchronizationContext>())
        static_cast<TolvaSynchronizationContext*>(current.Get())->Exec();
}
} // namespace TolvaEngine
