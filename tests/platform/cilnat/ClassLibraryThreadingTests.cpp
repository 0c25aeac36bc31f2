// The class library's text writers and console output, streams, monitors, manual-reset
// events, synchronization contexts and the application domain's unhandled-exception event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestClasses.h"
#include "cilnat/System/AppDomain.h"
#include "cilnat/System/AsyncResult.h"
#include "cilnat/System/Console.h"
#include "cilnat/System/Threading.h"

using cilnat::Ref;
using System::String;
using TestNs::Raised;
using namespace System::Threading;

TEST(ClassLibraryIO, ConsoleOutputGoesThroughTheWriterSetLast)
{
    Ref<TestNs::CollectingWriter> writer = cilnat::NewObject<TestNs::CollectingWriter>();
    std::string className;
    EXPECT_EQ(Raised([] { System::Console::SetOut(nullptr); }, &className), "Value cannot be null.\nParameter name: newOut");
    System::Console::SetOut(Ref<System::IO::TextWriter>(writer));
    System::Console::Write(String::New("ab"));
    System::Console::Write("c");
    System::Console::WriteLine(String::New("d"));
    System::Console::WriteLine("{0}", 5);
    writer->Write(int32_t(-12));
    writer->Write(Ref<String>());
    EXPECT_EQ(System::Console::Out().Get(), writer.Get());
    System::Console::ResetOut();
    EXPECT_EQ(writer->text->ToString()->ToUtf8(), "abcd\n5\n-12");
    EXPECT_EQ(System::Console::Out().Get(), nullptr);
}

TEST(ClassLibraryIO, MemoryStreamReadsWritesAndSeeks)
{
    Ref<System::IO::MemoryStream> stream = System::IO::MemoryStream::New();
    auto bytes = cilnat::Array<uint8_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*bytes.Get())[i] = uint8_t(i + 1);
    stream->Write(bytes, 1, 3);
    EXPECT_EQ(stream->get_Length(), 3);
    EXPECT_EQ(stream->get_Position(), 3);
    EXPECT_EQ(stream->Seek(-1, System::IO::SeekOrigin::End), 2);
    EXPECT_EQ(stream->Seek(0, System::IO::SeekOrigin::Begin), 0);
    auto into = cilnat::Array<uint8_t>::New(8);
    EXPECT_EQ(stream->Read(into, 0, 8), 3);
    EXPECT_EQ((*into.Get())[0], 2);
    EXPECT_EQ((*into.Get())[2], 4);
    EXPECT_EQ(stream->Read(into, 0, 8), 0) << "at the end";
    // Writing past the end leaves a zeroed gap.
    stream->set_Position(5);
    stream->Write(bytes, 0, 1);
    Ref<cilnat::Array<uint8_t>> all = stream->ToArray();
    ASSERT_EQ(all->Length(), 6);
    EXPECT_EQ((*all.Get())[3], 0);
    EXPECT_EQ((*all.Get())[5], 1);

    struct Case
    {
        std::function<void()> call;
        const char* className;
    };
    const Case cases[] = {
        {[&] { stream->Read(nullptr, 0, 1); }, "System.ArgumentNullException"},
        {[&] { stream->Read(into, -1, 1); }, "System.ArgumentOutOfRangeException"},
        {[&] { stream->Read(into, 4, 5); }, "System.ArgumentException"},
        {[&] { stream->Seek(-1, System::IO::SeekOrigin::Begin); }, "System.IO.IOException"},
        {[&] { stream->Seek(0, System::IO::SeekOrigin(7)); }, "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        std::string className;
        Raised(c.call, &className);
        EXPECT_EQ(className, c.className);
    }
}

TEST(ClassLibraryThreading, MonitorIsReentrantAndExcludesOtherThreads)
{
    Ref<System::Object> target = cilnat::NewObject<System::Object>();
    std::string className;
    EXPECT_NE(Raised([&] { Monitor::Exit(target); }, &className), "<nothing raised>");
    EXPECT_EQ(className, "System.Threading.SynchronizationLockException");
    std::atomic<int32_t> stage{0};
    {
        Monitor::Lock outer(target);
        Monitor::Lock inner(target);
        EXPECT_TRUE(Monitor::IsEntered(target));
        TestNs::OnTemporaryThread([&] {
            std::thread other([&] {
                Monitor::Enter(target);
                stage = 2;
                Monitor::Exit(target);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(stage.load(), 0) << "the other thread waits while the monitor is held";
            stage = 1;
            other.detach();
        });
    }
    for (int i = 0; i < 500 && stage.load() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(stage.load(), 2);
    EXPECT_FALSE(Monitor::IsEntered(target));
    EXPECT_NE(Raised([] { Monitor::Enter(nullptr); }), "<nothing raised>");
}

TEST(ClassLibraryThreading, ManualResetEventStaysSetUntilReset)
{
    Ref<ManualResetEvent> e = ManualResetEvent::New(false);
    EXPECT_FALSE(e->WaitOne(0));
    EXPECT_FALSE(e->WaitOne(5));
    std::thread setter([raw = e.Get()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raw->Set();
    });
    EXPECT_TRUE(e->WaitOne());
    setter.join();
    EXPECT_TRUE(e->WaitOne(0));
    e->Reset();
    EXPECT_FALSE(e->WaitOne(0));
    EXPECT_NE(Raised([&] { e->WaitOne(-2); }), "<nothing raised>");
}

std::atomic<int32_t> gPostedRuns{0};
std::atomic<bool> gPostedOnCaller{false};

TEST(ClassLibraryThreading, BaseContextSendsAtOncePostsElsewhere)
{
    Ref<SynchronizationContext> context = cilnat::NewObject<SynchronizationContext>();
    int32_t sent = 0;
    int32_t* counter = &sent;
    context->Send(SendOrPostCallback::New([counter](Ref<System::Object> state) { *counter += Ref<String>::FromObject(state.Object())->Length(); }),
                  Ref<System::Object>(String::New("four")));
    EXPECT_EQ(sent, 4);

    const std::thread::id caller = std::this_thread::get_id();
    gPostedRuns = 0;
    context->Post(SendOrPostCallback::New([caller](Ref<System::Object>) {
                      gPostedOnCaller = std::this_thread::get_id() == caller;
                      ++gPostedRuns;
                  }),
                  nullptr);
    for (int i = 0; i < 1000 && gPostedRuns.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(gPostedRuns.load(), 1);
    EXPECT_FALSE(gPostedOnCaller.load());

    EXPECT_EQ(SynchronizationContext::get_Current().Get(), nullptr);
    SynchronizationContext::SetSynchronizationContext(context);
    EXPECT_EQ(SynchronizationContext::get_Current().Get(), context.Get());
    TestNs::OnTemporaryThread([] { EXPECT_EQ(SynchronizationContext::get_Current().Get(), nullptr) << "one context per thread"; });
    SynchronizationContext::SetSynchronizationContext(nullptr);
}

TEST(ClassLibraryThreading, UnhandledExceptionEventReachesEveryHandler)
{
    static std::vector<std::string> seen;
    seen.clear();
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    EXPECT_EQ(domain.Get(), System::AppDomain::get_CurrentDomain().Get());
    auto handler = System::UnhandledExceptionEventHandler::New([](Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> args) {
        seen.push_back(std::string(sender.Object()->GetClass()->fullName) + ":" +
                       static_cast<System::Exception*>(args->get_ExceptionObject().Object())->get_Message()->ToUtf8() + ":" +
                       (args->get_IsTerminating() ? "ends" : "goes on"));
    });
    domain->UnhandledException.Add(handler);
    domain->UnhandledException.Add(handler);
    domain->RaiseUnhandledException(Ref<System::Object>(cilnat::NewObject<System::Exception>(String::New("lost"))), true);
    domain->UnhandledException.Remove(handler);
    domain->UnhandledException.Remove(handler);
    domain->RaiseUnhandledException(Ref<System::Object>(cilnat::NewObject<System::Exception>(String::New("unheard"))), false);
    EXPECT_EQ(seen, (std::vector<std::string>{"System.AppDomain:lost:ends", "System.AppDomain:lost:ends"}));
}

// BeginInvoke runs the delegate on the thread pool with its arguments packed (values boxed),
// the callback gets the result object with the caller's state once the call is done, and
// EndInvoke gives the result or raises what the call raised, once per call.
std::atomic<int32_t> gAsyncCallbacks{0};
std::atomic<bool> gAsyncCallbackSawItDone{false};

TEST(ClassLibraryThreading, BeginInvokeRunsOnThePoolAndEndInvokeGivesTheResultOrTheRaise)
{
    using Sum = System::Func<int32_t, Ref<String>, int32_t>;
    const std::thread::id caller = std::this_thread::get_id();
    Ref<Sum> sum = Sum::New([caller](int32_t n, Ref<String> s) {
        if (std::this_thread::get_id() == caller)
            cilnat::RaiseNew<System::Exception>("ran on the caller's thread");
        return n + s->Length();
    });
    gAsyncCallbacks = 0;
    Ref<System::Object> state = Ref<System::Object>(String::New("state"));
    Ref<System::AsyncCallback> callback = System::AsyncCallback::New([](Ref<System::IAsyncResult> r) {
        gAsyncCallbackSawItDone = r->get_IsCompleted() && Ref<String>::FromObject(r->get_AsyncState().Object())->ToUtf8() == "state";
        ++gAsyncCallbacks;
    });
    Ref<System::IAsyncResult> call = sum->BeginInvoke(4, String::New("abc"), callback, state);
    EXPECT_FALSE(call->get_CompletedSynchronously());
    EXPECT_EQ(sum->EndInvoke(call), 7);
    EXPECT_TRUE(call->get_IsCompleted());
    EXPECT_TRUE(call->get_AsyncWaitHandle()->WaitOne(0));
    for (int i = 0; i < 1000 && gAsyncCallbacks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(gAsyncCallbacks.load(), 1);
    EXPECT_TRUE(gAsyncCallbackSawItDone.load());

    // A combined delegate runs its whole list, in order, on one pool thread; no callback.
    static std::string order;
    order.clear();
    using Note = System::Action<Ref<String>>;
    Ref<Note> both = Ref<Note>::FromObject(System::Delegate::Combine(Note::New([](Ref<String> s) { order += "a" + s->ToUtf8(); }),
                                                                     Note::New([](Ref<String> s) { order += "b" + s->ToUtf8(); }))
                                                .Object());
    both->EndInvoke(both->BeginInvoke(String::New("!"), nullptr, nullptr));
    EXPECT_EQ(order, "a!b!");

    // What the call raised comes out of EndInvoke; EndInvoke refuses what it cannot end.
    Ref<System::Action<>> boom = System::Action<>::New([] { cilnat::RaiseNew<System::InvalidOperationException>("boom"); });
    Ref<System::IAsyncResult> raised = boom->BeginInvoke(nullptr, nullptr);
    Ref<System::IAsyncResult> other = sum->BeginInvoke(1, String::New(""), nullptr, nullptr);
    struct Case
    {
        std::function<void()> call;
        const char* className;
        const char* message;
    };
    const Case cases[] = {
        {[&] { boom->EndInvoke(raised); }, "System.InvalidOperationException", "boom"},
        {[&] { boom->EndInvoke(raised); }, "System.InvalidOperationException", "EndInvoke can only be called once for each asynchronous operation."},
        {[&] { boom->EndInvoke(other); }, "System.InvalidOperationException", "The IAsyncResult object provided does not match this delegate."},
        {[&] { boom->EndInvoke(nullptr); }, "System.ArgumentNullException", "Value cannot be null.\nParameter name: asyncResult"},
    };
    for (const Case& c : cases)
    {
        std::string className;
        EXPECT_EQ(Raised(c.call, &className), c.message);
        EXPECT_EQ(className, c.className);
    }
    EXPECT_EQ(sum->EndInvoke(other), 1);
}
