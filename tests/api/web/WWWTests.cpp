// WWW over the recording natives: sending at construction, reading the body, error texts and
// the wait for local files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/ApiTestSupport.h"
#include "WebNatives.h"
#include "api/web/WWW.h"

using namespace WebTests;
using TolvaEngine::WebForm;
using TolvaEngine::WWW;
using TolvaEngine::Networking::TolvaWebRequest;

namespace
{
class WebWWW : public testing::Test
{
protected:
    void SetUp() override { ResetNatives(); }

    static NativeRequest& NativeOf(Ref<WWW> www) { return RequestOf(*www->_webRequest.Get()); }
};
} // namespace

TEST_F(WebWWW, ConstructionSendsAndProgressStartsAtZero)
{
    Ref<WWW> www = cilnat::NewObject<WWW>(S("http://example.com/news"));
    NativeRequest& native = NativeOf(www);
    EXPECT_EQ(native.state, 2);
    EXPECT_EQ(native.method, 0);
    EXPECT_TRUE(native.chunked);
    EXPECT_EQ(www->get_progress(), 0.0f);
    EXPECT_EQ(www->get_uploadProgress(), 0.0f);
    EXPECT_TRUE(www->get_keepWaiting());
    EXPECT_FALSE(www->get_isDone());
    EXPECT_EQ(Text(www->get_url()), "http://example.com/news");
    EXPECT_EQ(www->get_error().Get(), nullptr);
    native.downloadProgress = 0.5f;
    EXPECT_EQ(www->get_progress(), 0.5f);
}

TEST_F(WebWWW, AFormPostIsSentWithChunkedTransferOff)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("slot"), S("3"));
    Ref<WWW> www = cilnat::NewObject<WWW>(S("http://example.com/save"), form);
    NativeRequest& native = NativeOf(www);
    EXPECT_EQ(native.method, 1);
    EXPECT_FALSE(native.chunked);
    EXPECT_EQ(native.state, 2);
    EXPECT_EQ(std::string(native.upload->bytes.begin(), native.upload->bytes.end()), "slot=3");
}

TEST_F(WebWWW, StatusesGiveTheBodyAndAnErrorTextFromTheCodeAndItsStatusText)
{
    struct Case
    {
        int error;
        int64_t status;
        const char* errorText;
        const char* body;
    } cases[] = {
        {10, 404, "404 Not Found", "missing page"},
        {10, 418, "418 ", "teapot"},
        {10, 500, "500 Internal Server Error", "oops"},
        {0, 200, nullptr, "hello"},
        {0, 304, nullptr, "cached"},
        {8, 0, "Cannot connect to destination host", ""},
    };
    for (const Case& c : cases)
    {
        Ref<WWW> www = cilnat::NewObject<WWW>(S("http://example.com/page"));
        Complete(NativeOf(www), c.error, c.status, c.body, "text/html; charset=utf-8");
        EXPECT_FALSE(www->get_keepWaiting());
        EXPECT_EQ(Text(www->get_error()), c.errorText ? c.errorText : "<null>") << c.status;
        EXPECT_EQ(BytesText(www->get_responseBytes()), c.body) << c.status;
        EXPECT_EQ(Text(www->get_responseText()), c.body) << c.status;
    }
}

TEST_F(WebWWW, StatusTextsByRange)
{
    const std::pair<int64_t, const char*> cases[] = {
        {200, "OK"}, {206, "Partial Content"}, {207, ""}, {300, "Multiple Choices"}, {306, ""}, {307, "Temporary Redirect"},
        {400, "Bad Request"}, {416, "Requested Range Not Satisfiable"}, {417, ""}, {41, "Expectation Failed"},
        {505, "HTTP Version Not Supported"}, {506, ""}, {-1, ""}, {199, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(WWW::GetStatusText(c.first)), c.second) << c.first;
}

TEST_F(WebWWW, ReadingAnUnfinishedHttpDownloadLogsOneErrorAndGivesEmptyResults)
{
    Ref<WWW> www = cilnat::NewObject<WWW>(S("http://example.com/big"));
    LogRecorder log;
    EXPECT_EQ(Text(www->get_responseText()), "");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "0 The download has not finished yet: only a local file can be read before it is done");
    EXPECT_EQ(www->get_responseBytes()->Length(), 0);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(WebWWW, ReadingAnUnfinishedLocalFileWaitsForIt)
{
    Ref<WWW> www = cilnat::NewObject<WWW>(S("file:///data/level1.txt"));
    NativeRequest& native = NativeOf(www);
    std::thread engine([&native] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        native.download->bytes.assign({'l', 'v', 'l'});
        native.state = 3;
    });
    LogRecorder log;
    EXPECT_EQ(Text(www->get_responseText()), "lvl");
    engine.join();
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WebWWW, DisposeEndsTheRequestAndFreesItsHandler)
{
    Ref<WWW> www = cilnat::NewObject<WWW>(S("http://example.com/big"));
    Ref<TolvaWebRequest> request = www->_webRequest;
    auto handler = request->get_downloadHandler();
    Calls().clear();
    www->Dispose();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Release download handler", "Abort", "Release"}));
    EXPECT_EQ(handler->m_Ptr, nullptr);
    EXPECT_EQ(ApiTests::ClassNameOf(ApiTests::CatchManaged([&] { www->get_isDone(); })), "System.ArgumentNullException");
}
