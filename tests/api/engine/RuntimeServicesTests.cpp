// The runtime services: console output into the engine log writer, unhandled exceptions
// reported to the engine, the engine exception's code, and the main thread's context.
#include "EngineTestWorld.h"

#include <atomic>
#include <thread>

#include "api/runtime/RuntimeServices.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Console.h"
#include "cilnat/System/Text/Encoding.h"
#include "scripting/lookup/ScriptingLookup.h"

namespace EngineTests
{
namespace
{
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;
using TolvaEngine::TolvaSynchronizationContext;

class RuntimeServicesTest : public EngineTest
{
protected:
    // The current context outlives a single test, so it is cleared here. Otherwise the next test
    // would start with this one's context and its queue.
    void TearDown() override
    {
        SynchronizationContext::SetSynchronizationContext(nullptr);
        EngineTest::TearDown();
    }
};

// An entry point the engine calls by class and member name, called the way it does; the
// class name of what it raised, "" when nothing.
std::string CallEntry(const char* className, const char* method)
{
    // The lookups are checked with EXPECT and explicit null tests, because the ASSERT macros of
    // GoogleTest return without a value and cannot be used in a function that returns a string.
    ScriptingClassPtr klass = FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", className);
    EXPECT_NE(klass, nullptr) << className;
    // Only a method without parameters that the class declares itself is accepted, so an inherited
    // one of the same name does not count.
    ScriptingMethodPtr m = klass != nullptr ? ScriptingFindMethodByName(klass, method, 0, kScriptingMethodThisClassOnly) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    // This text differs from the empty string that means success, so CallStatic fails on a missing
    // method too.
    if (m == nullptr)
        return "<missing>";
    RuntimeException* exception = nullptr;
    // An exception raised by the method comes back through the last argument and does not unwind
    // into the test. That is why tests can name the expected class as a string.
    RuntimeApiInvoke(m, nullptr, nullptr, &exception);
    return exception != nullptr ? std::string(reinterpret_cast<System::Object*>(exception)->GetClass()->fullName) : std::string();
}
void CallStatic(const char* className, const char* method) { EXPECT_EQ(CallEntry(className, method), "") << method; }

// The script manager's wake installs the writer: nothing here calls the initializer first.
TEST_F(RuntimeServicesTest, TheWokenScriptManagerMadeTheLogWriterTheConsoleOutput)
{
    Ref<System::IO::TextWriter> out = System::Console::Out();
    ASSERT_NE(out.Get(), nullptr);
    EXPECT_EQ(std::string(out->GetClass()->fullName), "TolvaEngine.TolvaLogWriter");
}

TEST_F(RuntimeServicesTest, ConsoleWritesReachTheEngineLogWriterUnchanged)
{
    // The writer is already in place from the script manager's wake. Running the initializer again
    // must not make each write appear twice in the record.
    CallStatic("ClassLibraryInitializer", "Init");
    System::Console::Write(Str("abc"));
    System::Console::WriteLine(Str("line"));
    Ref<System::IO::TextWriter> out = System::Console::Out();
    out->Write(char16_t(u'z'));
    out->Write(int32_t(7));
    // WriteLine arrives as two entries, the text and then the line end. The character and the
    // number arrive as their text, "z" and "7".
    EXPECT_EQ(Record().console, (std::vector<std::string>{"abc", "line", "\n", "z", "7"}));
    EXPECT_EQ(Text(out->get_Encoding()->get_WebName()), "utf-8");
}

TEST_F(RuntimeServicesTest, UnhandledExceptionLogsTheChainThenReports)
{
    // Without this registration nothing would listen to the domain's event, and the raise below
    // would leave both records empty.
    CallStatic("UnhandledExceptionHandler", "RegisterUECatcher");
    Ref<System::Exception> innermost = cilnat::NewObject<System::InvalidOperationException>(Str("innermost"));
    Ref<System::Exception> inner = cilnat::NewObject<System::ArgumentException>(Str("inner"));
    // The chain is linked through the fields because these constructors are given only a message.
    // The stack trace is set by hand as well, since none of the exceptions is ever thrown.
    inner->_innerException = innermost;
    Ref<System::Exception> outer = cilnat::NewObject<TolvaEngine::TolvaException>(Str("outer"));
    outer->_innerException = inner;
    outer->_stackTraceString = Str("at Somewhere()");

    System::AppDomain::get_CurrentDomain()->RaiseUnhandledException(Ref<System::Object>(outer), true);
    const std::vector<std::string> logged = {"TolvaEngine.TolvaException: outer", "System.ArgumentException: inner",
                                             "System.InvalidOperationException: innermost"};
    // Earlier tests may have registered the catcher too: each registration logs the chain once.
    ASSERT_FALSE(Record().loggedExceptions.empty());
    // Only the first three entries are compared: one full chain, from the outer exception to the
    // innermost.
    EXPECT_EQ(std::vector<std::string>(Record().loggedExceptions.begin(), Record().loggedExceptions.begin() + 3), logged);
    ASSERT_FALSE(Record().unhandled.empty());
    // The report carries only the outer exception's class, message and stack trace. The inner ones
    // appear in the log alone.
    EXPECT_EQ(Record().unhandled[0], (std::vector<std::string>{"TolvaEngine.TolvaException", "outer", "at Somewhere()"}));

    // The record is emptied first, so the checks below see only what the second raise produced.
    Record().Clear();
    System::AppDomain::get_CurrentDomain()->RaiseUnhandledException(Ref<System::Object>(Str("not an exception")), false);
    EXPECT_TRUE(Record().loggedExceptions.empty());
    ASSERT_FALSE(Record().unhandled.empty());
    // An object that is not an exception has no chain to log, but the engine is still told, with
    // all three texts null.
    EXPECT_EQ(Record().unhandled[0], (std::vector<std::string>{"<null>", "<null>", "<null>"}));
}

TEST_F(RuntimeServicesTest, EngineExceptionCode)
{
    // Seen as unsigned hexadecimal the codes are 0x80004003 here and 0x80131500 for the base
    // class, so the engine's exception sets its own code and does not keep the inherited one.
    EXPECT_EQ(cilnat::NewObject<TolvaEngine::TolvaException>()->get_HResult(), -2147467261);
    EXPECT_EQ(cilnat::NewObject<System::Exception>()->get_HResult(), -2146233088);
}

TEST_F(RuntimeServicesTest, InitializingTwiceInstallsOneContext)
{
    // The test starts without a context, so the first call must create one and the second must
    // find it.
    SynchronizationContext::SetSynchronizationContext(nullptr);
    CallStatic("TolvaSynchronizationContext", "InitializeSynchronizationContext");
    Ref<SynchronizationContext> first = SynchronizationContext::get_Current();
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first->GetClass()->fullName, "TolvaEngine.TolvaSynchronizationContext");
    CallStatic("TolvaSynchronizationContext", "InitializeSynchronizationContext");
    // The same object must remain: a replacement would lose the work already queued in the first
    // context.
    EXPECT_EQ(SynchronizationContext::get_Current().Get(), first.Get());
}

// A context of another class: posts to a thread of its own, so ExecuteTasks has no queue.
TEST_F(RuntimeServicesTest, ExecuteTasksUnderAnotherContextDoesNothing)
{
    Ref<SynchronizationContext> plain = cilnat::NewObject<SynchronizationContext>();
    SynchronizationContext::SetSynchronizationContext(plain);
    CallStatic("TolvaSynchronizationContext", "ExecuteTasks");
    EXPECT_EQ(SynchronizationContext::get_Current().Get(), plain.Get());
}

// The counters are atomic because callbacks may run on either thread. Being global, they can be
// used by callbacks that capture nothing, but each test has to reset those it reads.
std::atomic<int32_t> gRanOnMain{0};
std::atomic<int32_t> gRanElsewhere{0};

TEST_F(RuntimeServicesTest, WorkPostedFromAWorkerRunsAtTheNextExecuteTasks)
{
    SynchronizationContext::SetSynchronizationContext(nullptr);
    CallStatic("TolvaSynchronizationContext", "InitializeSynchronizationContext");
    Ref<SynchronizationContext> context = SynchronizationContext::get_Current();
    gRanOnMain = 0;
    gRanElsewhere = 0;
    // The worker gets a handle and not a managed reference. The handle keeps the context alive and
    // lets the worker look up the object after it has attached to the runtime.
    const uint32_t handle = RuntimeApiGcHandleNew(context.Object(), false);
    std::thread worker([handle] {
        // A thread must be attached to the runtime before it touches managed objects. The inner
        // block ends the use of them before the thread detaches.
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        {
            auto* target = static_cast<SynchronizationContext*>(RuntimeApiGcHandleGetTarget(handle));
            target->Post(SendOrPostCallback::New([](Ref<System::Object>) {
                             (cilnat::OnMainThread() ? gRanOnMain : gRanElsewhere)++;
                         }),
                         nullptr);
        }
        RuntimeApiThreadDetach(thread);
    });
    // The join can finish only because Post returns without waiting: the main thread drains
    // nothing until the worker is gone.
    worker.join();
    // The worker reads the handle, so it may be freed only after the join.
    RuntimeApiGcHandleFree(handle);
    EXPECT_EQ(gRanOnMain.load() + gRanElsewhere.load(), 0) << "posted work waits for the main thread";
    CallStatic("TolvaSynchronizationContext", "ExecuteTasks");
    EXPECT_EQ(gRanOnMain.load(), 1);
    EXPECT_EQ(gRanElsewhere.load(), 0);
}

TEST_F(RuntimeServicesTest, SendFromAWorkerWaitsForTheMainThread)
{
    SynchronizationContext::SetSynchronizationContext(nullptr);
    CallStatic("TolvaSynchronizationContext", "InitializeSynchronizationContext");
    Ref<SynchronizationContext> context = SynchronizationContext::get_Current();
    gRanOnMain = 0;
    // On the main thread itself Send runs at once.
    context->Send(SendOrPostCallback::New([](Ref<System::Object>) { gRanOnMain++; }), nullptr);
    // Waiting for the queue here would never end, since the main thread is the one that empties
    // it. So Send has to call the callback directly.
    EXPECT_EQ(gRanOnMain.load(), 1);

    std::atomic<bool> returned{false};
    const uint32_t handle = RuntimeApiGcHandleNew(context.Object(), false);
    std::thread worker([handle, &returned] {
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        {
            auto* target = static_cast<SynchronizationContext*>(RuntimeApiGcHandleGetTarget(handle));
            target->Send(SendOrPostCallback::New([](Ref<System::Object>) {
                             // The callback counts only when it runs on the main thread, so the
                             // loop below ends only if the request was really handed over.
                             if (cilnat::OnMainThread())
                                 gRanOnMain++;
                         }),
                         nullptr);
            returned = true;
        }
        RuntimeApiThreadDetach(thread);
    });
    // Drain until the worker's request has run; Send returns only after that.
    while (gRanOnMain.load() < 2)
    {
        // The main thread has to keep draining and must not join yet, because the worker is
        // blocked in Send until its request has run. The counter already stands at 1 from the
        // direct call, so 2 means that the worker's request is done.
        CallStatic("TolvaSynchronizationContext", "ExecuteTasks");
        std::this_thread::yield();
    }
    worker.join();
    RuntimeApiGcHandleFree(handle);
    EXPECT_TRUE(returned.load());
}

TEST_F(RuntimeServicesTest, ARaisingCallbackLeavesTheRestQueuedInOrder)
{
    SynchronizationContext::SetSynchronizationContext(nullptr);
    CallStatic("TolvaSynchronizationContext", "InitializeSynchronizationContext");
    Ref<SynchronizationContext> context = SynchronizationContext::get_Current();
    // It is static so that the callbacks can reach it without capturing it, and is therefore
    // cleared at the start of the test.
    static std::vector<int32_t> ran;
    ran.clear();
    auto step = [](int32_t n) {
        return SendOrPostCallback::New([n](Ref<System::Object>) { ran.push_back(n); });
    };
    // The queue starts as 1, the raising callback, 3. The first run executes 1, then the second
    // callback posts 9 and raises, which leaves 3 and 9 waiting in that order.
    context->Post(step(1), nullptr);
    context->Post(SendOrPostCallback::New([context = context.Get()](Ref<System::Object>) {
                      // Posting from a callback works (the queue is not locked while it runs).
                      context->Post(SendOrPostCallback::New([](Ref<System::Object>) { ran.push_back(9); }), nullptr);
                      cilnat::RaiseNew<System::InvalidOperationException>("stop");
                  }),
                  nullptr);
    context->Post(step(3), nullptr);
    EXPECT_EQ(CallEntry("TolvaSynchronizationContext", "ExecuteTasks"), "System.InvalidOperationException");
    EXPECT_EQ(ran, (std::vector<int32_t>{1}));
    CallStatic("TolvaSynchronizationContext", "ExecuteTasks");
    // The raising callback was taken off the queue before it ran. If it were tried again, this
    // second call would raise too and 9 would be posted twice.
    EXPECT_EQ(ran, (std::vector<int32_t>{1, 3, 9}));
}

TEST_F(RuntimeServicesTest, WorkRequestCannotCrossPlatformInvoke)
{
    // Both structures are empty, so the refusal comes from the declared type of the field and not
    // from a value in it.
    TolvaSynchronizationContext::WorkRequest request{};
    TolvaSynchronizationContext::WorkRequest::Record record{};
    const Raised raised = Catch([&] { TolvaSynchronizationContext::WorkRequest::Marshal::ToNative(request, record); });
    EXPECT_EQ(raised.className, "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(raised.message,
              "Cannot marshal field 'm_WaitHandle' of type 'WorkRequest': Reference type field marshaling is not supported.");
}
} // namespace
} // namespace EngineTests
