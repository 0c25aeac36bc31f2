// The engine's entry points of the application, the before-render list, the stream helpers
// of native loaders, the camera hooks and layer masks.
#include "EngineTestWorld.h"

#include <functional>
#include <string>
#include <vector>

#include "api/components/Camera.h"
#include "api/runtime/Application.h"
#include "cilnat/System/AsyncResult.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Application;
using TolvaEngine::BeforeRenderCallbacks;
using TolvaEngine::Camera;
using TolvaEngine::LogType;
using TolvaEngine::ManagedStreamHelpers;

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

Ref<Application::LogMessageHandler> Recorder(const char* who)
{
    return Application::LogMessageHandler::New([who](Ref<System::String> text, Ref<System::String>, LogType type) {
        ApplicationCalls().push_back(std::string(who) + ":" + Text(text) + ":" + std::to_string(int32_t(type)));
    });
}

TEST_F(ApplicationTest, LogCallbacksByThread)
{
    Application::CallLogCallback(Str("none set"), Str(""), LogType::Log, true);
    Application::mainThreadLogHandler = Recorder("main");
    Application::anyThreadLogHandler = Recorder("any");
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
    handler->EndInvoke(call);
    EXPECT_TRUE(call->get_IsCompleted());
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"pool:late:4"}));
}

TEST_F(ApplicationTest, BeforeRenderSkipsNullCallbacksAndSeesEntriesAddedOnTheWay)
{
    using Entry = BeforeRenderCallbacks::OrderedCallback;
    Ref<BeforeRenderCallbacks::CallbackList> list = BeforeRenderCallbacks::s_OrderedCallbacks.Get();
    list->Add(Entry{0, TolvaEngine::Events::EventCallback::New([] { ApplicationCalls().push_back("first"); })});
    list->Add(Entry{1, nullptr});
    list->Add(Entry{2, TolvaEngine::Events::EventCallback::New([] {
                  ApplicationCalls().push_back("second");
                  if (ApplicationCalls().size() == 2)
                      BeforeRenderCallbacks::s_OrderedCallbacks->Add(
                          Entry{3, TolvaEngine::Events::EventCallback::New([] { ApplicationCalls().push_back("added"); })});
              })});
    Application::InvokeOnBeforeRender();
    EXPECT_EQ(ApplicationCalls(), (std::vector<std::string>{"first", "second", "added"}));
}

TEST_F(ApplicationTest, StreamHelpers)
{
    auto bytes = cilnat::Array<uint8_t>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        (*bytes.Get())[i] = uint8_t(10 + i);
    Ref<System::IO::Stream> stream(System::IO::MemoryStream::New(bytes));

    int64_t position = -1;
    ManagedStreamHelpers::ManagedStreamSeek(0, 2, stream, &position);
    EXPECT_EQ(position, 5);
    ManagedStreamHelpers::ManagedStreamSeek(1, 0, stream, &position);
    EXPECT_EQ(position, 1);
    auto buffer = cilnat::Array<uint8_t>::New(8);
    int32_t read = -1;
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
    const Case cases[] = {
        {"read to address 0", [&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 1, stream, nullptr); }, "System.ArgumentException"},
        {"seek to address 0", [&] { ManagedStreamHelpers::ManagedStreamSeek(0, 0, stream, nullptr); }, "System.ArgumentException"},
        {"length to address 0", [&] { ManagedStreamHelpers::ManagedStreamLength(stream, nullptr); }, "System.ArgumentException"},
        {"null stream", [&] { ManagedStreamHelpers::ManagedStreamLength(nullptr, &length); }, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Catch(c.call).className, c.raised) << c.what;
}

TEST_F(ApplicationTest, CameraHooksCallTheirHandlerOnce)
{
    Ref<Camera> cam = cilnat::NewObject<Camera>();
    Camera::FireOnPreCull(cam);
    Camera::FireOnPreRender(cam);
    Camera::FireOnPostRender(cam);
    EXPECT_TRUE(ApplicationCalls().empty());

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
    EXPECT_EQ(seen, cam.Object());
}

TEST_F(ApplicationTest, LayerMasks)
{
    for (int32_t value : {0, 1, -1, 0x7fffffff, int32_t(0x80000000), 0x1234})
    {
        EXPECT_EQ(TolvaEngine::LayerMask::op_Implicit(TolvaEngine::LayerMask::op_Implicit(value)), value);
        EXPECT_EQ(TolvaEngine::LayerMask::op_Implicit(value).get_value(), value);
    }
    EXPECT_EQ(TolvaEngine::LayerMask::NameToLayer(Str("No such layer")), -1);
}
} // namespace
} // namespace EngineTests
