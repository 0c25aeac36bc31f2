// The engine's entry points of the application, the before-render list, the stream helpers
// of native loaders, the camera hooks and layer masks.
#include "EngineTestWorld.h"

#include <functional>
#include <string>
#include <vector>

#include "api/components/Camera.h"
#include "api/runtime/Application.h"
#include "cilnat/System/AsyncResult.h"
#include "cilnat/System/Threading.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Application;
using TolvaEngine::BeforeRenderCallbacks;
using TolvaEngine::Camera;
using TolvaEngine::LogType;
using TolvaEngine::ManagedStreamHelpers;

// Handlers installed by the tests append here from wherever the engine calls them. The
// function-local static lets lambdas without captures reach the list, but it also keeps its
// entries from one test to the next, so SetUp has to empty it.
std::vector<std::string>& ApplicationCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

class ApplicationTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ApplicationCalls().clear();
    }
    // The handlers and the before-render list are static and would carry over, so a callback left
    // by one test would run in the next. They are dropped before the base class tears its part
    // down.
    void TearDown() override
    {
        Application::mainThreadLogHandler = nullptr;
        Application::anyThreadLogHandler = nullptr;
        BeforeRenderCallbacks::s_OrderedCallbacks->Clear();
        Camera::preCullHandler = nullptr;
        Camera::preRenderHandler = nullptr;
        Camera::postRenderHandler = nullptr;
        EngineTest::TearDown();
    }
};

// Builds a handler that records "who:text:type", with the type as its number; a warning "worker"
// seen by "any" becomes "any:worker:2". The second text is ignored. The lambda keeps only the
// pointer in who, so callers pass string literals, which outlive the handler.
Ref<Application::LogMessageHandler> Recorder(const char* who)
{
    return Application::LogMessageHandler::New([who](Ref<System::String> text, Ref<System::String>, LogType type) {
        ApplicationCalls().push_back(std::string(who) + ":" + Text(text) + ":" + std::to_string(int32_t(type)));
    });
}

TEST_F(ApplicationTest, LogCallbacksByThread)
{
    // Both handlers are still null here, so the call only has to return.
    Application::CallLogCallback(Str("none set"), Str(""), LogType::Log, true);
    Application::mainThreadLogHandler = Recorder("main");
    Application::anyThreadLogHandler = Recorder("any");
    // The last argument tells whether the message comes from the main thread. With false only the
    // any-thread handler runs; with true, as in the next call, both run and the main-thread one
    // goes first.
    Application::CallLogCallback(Str("worker"), Str(""), LogType::Warning, false);
    Application::CallLogCallback(Str("main"), Str(""), LogType::Error, true);
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"any:worker:2", "main:main:0", "any:main:0"}));
}

// The log handler's asynchronous call packs the two texts and the log type (boxed as its
// enumeration) and hands them to the handler on a pool thread.
TEST_F(ApplicationTest, ALogHandlersBeginInvokeReachesItOnAnotherThreadWithItsArguments)
{
    Ref<Application::LogMessageHandler> handler = Recorder("pool");
    Ref<System::IAsyncResult> call = handler->BeginInvoke(Str("late"), Str("trace"), LogType::Exception, nullptr, nullptr);
    // EndInvoke waits for the pool thread to finish the handler. Without it the checks below could
    // read the call list while the handler is still writing to it.
    handler->EndInvoke(call);
    EXPECT_TRUE(call->get_IsCompleted());
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"pool:late:4"}));
}

TEST_F(ApplicationTest, BeforeRenderSkipsNullCallbacksAndSeesEntriesAddedOnTheWay)
{
    using Entry = BeforeRenderCallbacks::OrderedCallback;
    Ref<BeforeRenderCallbacks::CallbackList> list = BeforeRenderCallbacks::s_OrderedCallbacks.Get();
    list->Add(Entry{0, TolvaEngine::Events::EventCallback::New([] { ApplicationCalls().push_back("first"); })});
    // An entry without a callback sits between two that have one, so the pass must step over it
    // and still reach "second".
    list->Add(Entry{1, nullptr});
    list->Add(Entry{2, TolvaEngine::Events::EventCallback::New([] {
                  ApplicationCalls().push_back("second");
                  // The size is 2 right after the first run of this callback ("first", "second"),
                  // so the extra entry is added once. Running again with a longer list would not
                  // add another.
                  if (ApplicationCalls().size() == 2)
                      BeforeRenderCallbacks::s_OrderedCallbacks->Add(
                          Entry{3, TolvaEngine::Events::EventCallback::New([] { ApplicationCalls().push_back("added"); })});
              })});
    Application::InvokeOnBeforeRender();
    // "added" is expected from the same pass that appended it. A pass that fixed its entry count
    // at 3 before starting would miss it.
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"first", "second", "added"}));
}

TEST_F(ApplicationTest, StreamHelpers)
{
    auto bytes = cilnat::Array<uint8_t>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        (*bytes.Get())[i] = uint8_t(10 + i);
    Ref<System::IO::Stream> stream(System::IO::MemoryStream::New(bytes));

    int64_t position = -1;
    // Origin 2 counts from the end: 5 bytes plus offset 0 gives position 5. Origin 0 in the next
    // seek counts from the start, so offset 1 gives position 1.
    ManagedStreamHelpers::ManagedStreamSeek(0, 2, stream, &position);
    EXPECT_EQ(position, 5);
    ManagedStreamHelpers::ManagedStreamSeek(1, 0, stream, &position);
    EXPECT_EQ(position, 1);
    auto buffer = cilnat::Array<uint8_t>::New(8);
    int32_t read = -1;
    // From position 1 only four of the five bytes remain, so asking for six stores 4 in read.
    // Bytes 11 to 14 land at indexes 2 to 5 of the buffer, as the offset of 2 applies to the
    // buffer and not to the stream.
    ManagedStreamHelpers::ManagedStreamRead(buffer, 2, 8 - 2, stream, &read);
    EXPECT_EQ(read, 4);
    EXPECT_EQ((*buffer.Get())[2], 11);
    EXPECT_EQ((*buffer.Get())[5], 14);
    int64_t length = -1;
    ManagedStreamHelpers::ManagedStreamLength(stream, &length);
    EXPECT_EQ(length, 5);

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    // The first three rows pass a valid stream and a null result address, the last a null stream
    // and a valid address, so each row has a single reason to raise.
    const Case cases[] = {
        {"read to address 0", [&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 1, stream, nullptr); }, "System.ArgumentException"},
        {"seek to address 0", [&] { ManagedStreamHelpers::ManagedStreamSeek(0, 0, stream, nullptr); }, "System.ArgumentException"},
        {"length to address 0", [&] { ManagedStreamHelpers::ManagedStreamLength(stream, nullptr); }, "System.ArgumentException"},
        {"null stream", [&] { ManagedStreamHelpers::ManagedStreamLength(nullptr, &length); }, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Catch(c.call).className, c.raised) << c.what;
}

// A stream that says whether it reads and seeks as the test sets, and counts what the
// helpers ask of it.
class CheckedStream : public System::IO::MemoryStream
{
    CIL_CLASS(CheckedStream, System::IO::MemoryStream)
public:
    // Sets no field: the tests assign readable and seekable after creation and rely on touches
    // starting at 0.
    CheckedStream() {}
    // The two capability queries are not counted, because the helpers have to ask them even when
    // they go on to refuse the stream.
    CIL_OVERRIDE_METHOD(public, bool, get_CanRead, ()) { return readable; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanSeek, ()) { return seekable; }
    // Read, Seek and get_Length count the call and then forward to the base class, so an accepted
    // stream still behaves like a real memory stream.
    CIL_OVERRIDE_METHOD(public, int32_t, Read, (Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count))
    {
        ++touches;
        return MemoryStream::Read(buffer, offset, count);
    }
    CIL_OVERRIDE_METHOD(public, int64_t, Seek, (int64_t offset, System::IO::SeekOrigin origin))
    {
        ++touches;
        return MemoryStream::Seek(offset, origin);
    }
    CIL_OVERRIDE_METHOD(public, int64_t, get_Length, ())
    {
        ++touches;
        return MemoryStream::get_Length();
    }
    CIL_FIELD(public, bool, readable);
    CIL_FIELD(public, bool, seekable);
    CIL_FIELD(public, int32_t, touches);
};

// Constructed during static initialization, this hands over the callback that adds CheckedStream
// to the script image, with an empty namespace.
const TestScripts gApplicationScripts([](cilnat::ImageBuilder& image) { image.Class<CheckedStream>("", "CheckedStream"); });

// Each helper checks the result address, then the stream, before it asks the stream anything;
// the two stream refusals share their argument name and differ in their message.
TEST_F(ApplicationTest, StreamChecksComeBeforeTheStreamIsTouched)
{
    auto buffer = cilnat::Array<uint8_t>::New(4);
    // Wraps the three helpers in one signature so the same cases can run over all of them. The
    // order matters further down, where index 1 is used as the seek.
    const std::function<void(Ref<System::IO::Stream>, void*)> helpers[] = {
        [&](Ref<System::IO::Stream> s, void* out) { ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 4, s, out); },
        [&](Ref<System::IO::Stream> s, void* out) { ManagedStreamHelpers::ManagedStreamSeek(0, 2, s, out); },
        [&](Ref<System::IO::Stream> s, void* out) { ManagedStreamHelpers::ManagedStreamLength(s, out); },
    };
    struct Case
    {
        const char* what;
        bool readable;
        bool seekable;
        bool address;
        const char* raised;
        const char* message;
    };
    // Rows with two faults fix the order of the checks: a null address wins over an unreadable
    // stream, and "not readable" wins over "not seekable". Each helper applies both stream checks,
    // so even the length query refuses an unseekable stream.
    const Case cases[] = {
        {"valid stream, address 0", true, true, false, "System.ArgumentException", "Return value address cannot be 0."},
        {"unreadable, address 0", false, true, false, "System.ArgumentException", "Return value address cannot be 0."},
        {"unreadable", false, true, true, "System.ArgumentException", "Target stream is not readable."},
        {"unseekable", true, false, true, "System.ArgumentException", "Target stream is not seekable."},
        {"neither", false, false, true, "System.ArgumentException", "Target stream is not readable."},
    };
    int64_t result = -1;
    for (const Case& c : cases)
        for (size_t h = 0; h < std::size(helpers); ++h)
        {
            SCOPED_TRACE(std::string(c.what) + ", helper " + std::to_string(h));
            Ref<CheckedStream> stream = cilnat::NewObject<CheckedStream>();
            stream->readable = c.readable;
            stream->seekable = c.seekable;
            // The exception is caught by hand because its parameter name is checked too, besides
            // the class and message.
            System::Exception* e = nullptr;
            try
            {
                helpers[h](Ref<System::IO::Stream>(stream), c.address ? &result : nullptr);
            }
            catch (const cilnat::CilnatExceptionWrapper& wrapper)
            {
                e = wrapper.GetException();
            }
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(std::string(e->GetClass()->fullName), c.raised);
            EXPECT_EQ(e->_message->ToUtf8(), c.message);
            auto* argument = static_cast<System::ArgumentException*>(e);
            ASSERT_NE(argument->_paramName.Get(), nullptr);
            EXPECT_EQ(argument->_paramName->ToUtf8(), c.address ? "stream" : "returnValueAddress");
            // A refused call must not have read, moved or measured the stream.
            EXPECT_EQ(stream->touches, 0);
        }
    // A usable stream is asked by every helper; seeking 0 from the end stores the length.
    Ref<CheckedStream> stream = cilnat::NewObject<CheckedStream>();
    stream->readable = true;
    stream->seekable = true;
    // Write is not overridden, so these six zero bytes add nothing to touches. They leave the
    // stream with length 6 and its position at the end.
    stream->Write(cilnat::Array<uint8_t>::New(6), 0, 6);
    for (size_t h = 0; h < std::size(helpers); ++h)
    {
        stream->touches = 0;
        helpers[h](Ref<System::IO::Stream>(stream), &result);
        // Asks for at least one touch, not exactly one, so a base member that calls another
        // counted override does not break the check.
        EXPECT_GE(stream->touches, 1) << "helper " << h;
    }
    // The seek runs again by itself because the loop ends with the length helper, whose answer is
    // also 6 and would hide a wrong result from the seek.
    helpers[1](Ref<System::IO::Stream>(stream), &result);
    EXPECT_EQ(result, 6);
}

// The low-memory notification reaches its handler when one is set and is harmless without.
TEST_F(ApplicationTest, LowMemoryCallsItsHandlerWhenSet)
{
    Application::CallLowMemory();
    EXPECT_TRUE(ApplicationCalls().empty());
    Application::lowMemoryHandler = Application::LowMemoryHandler::New([] { ApplicationCalls().push_back("low memory"); });
    Application::CallLowMemory();
    // TearDown does not reset this handler, so the test does it itself before the next one runs.
    Application::lowMemoryHandler = nullptr;
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"low memory"}));
}

// A throwing before-render callback stops the pass and leaves the list's monitor free.
TEST_F(ApplicationTest, ABeforeRenderCallbackThatThrowsReleasesTheMonitor)
{
    using Entry = BeforeRenderCallbacks::OrderedCallback;
    Ref<BeforeRenderCallbacks::CallbackList> list = BeforeRenderCallbacks::s_OrderedCallbacks.Get();
    list->Add(Entry{0, TolvaEngine::Events::EventCallback::New(
                           [] { cilnat::RaiseArgument<System::ArgumentException>("thrown", nullptr); })});
    list->Add(Entry{1, TolvaEngine::Events::EventCallback::New([] { ApplicationCalls().push_back("after"); })});
    // The exception passes through the pass to its caller, which is why the entry "after" is never
    // recorded.
    EXPECT_EQ(Catch([] { Application::InvokeOnBeforeRender(); }).message, "thrown");
    EXPECT_TRUE(ApplicationCalls().empty());
    // IsEntered answers for the calling thread, which is the thread that ran the pass, so a lock
    // left held would show here.
    EXPECT_FALSE(System::Threading::Monitor::IsEntered(Ref<System::Object>(list)));
}

TEST_F(ApplicationTest, CameraHooksCallTheirHandlerOnce)
{
    Ref<Camera> cam = cilnat::NewObject<Camera>();
    // With no handlers set the three hooks must return without doing anything.
    Camera::FireOnPreCull(cam);
    Camera::FireOnPreRender(cam);
    Camera::FireOnPostRender(cam);
    EXPECT_TRUE(ApplicationCalls().empty());

    // Static, so the handler's lambda can write to it without capturing it.
    static System::Object* seen = nullptr;
    auto handler = [](const char* name) {
        return Camera::CameraEventHandler::New([name](Ref<Camera> c) {
            seen = c.Object();
            ApplicationCalls().push_back(name);
        });
    };
    Camera::preCullHandler = handler("cull");
    Camera::preRenderHandler = handler("render");
    Camera::postRenderHandler = handler("post");
    Camera::FireOnPreCull(cam);
    Camera::FireOnPreRender(cam);
    Camera::FireOnPostRender(cam);
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"cull", "render", "post"}));
    // Each handler overwrites seen, so this checks the camera that the last one, post-render, was
    // given.
    EXPECT_EQ(seen, cam.Object());
}

TEST_F(ApplicationTest, LayerMasks)
{
    // The values include the sign bit and all bits set: a mask is a plain 32-bit pattern and must
    // not be clamped or changed by a conversion.
    for (int32_t value : {0, 1, -1, 0x7fffffff, int32_t(0x80000000), 0x1234})
    {
        // The argument type picks the overload: the inner call turns the integer into a mask, the
        // outer one turns the mask back into an integer.
        EXPECT_EQ(TolvaEngine::LayerMask::op_Implicit(TolvaEngine::LayerMask::op_Implicit(value)), value);
        EXPECT_EQ(TolvaEngine::LayerMask::op_Implicit(value).get_value(), value);
    }
    EXPECT_EQ(TolvaEngine::LayerMask::NameToLayer(Str("No such layer")), -1);
}
} // namespace
} // namespace EngineTests
