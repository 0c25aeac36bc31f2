// The script API's web requests over the running scripting bridge and the real bindings: the
// engine's requests carry them through the shell's connections to a loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <string>
#include <thread>

#include "api/modules/ScriptApiModules.h"
#include "api/web/DownloadHandler.h"
#include "api/web/TolvaWebRequest.h"
#include "api/web/UploadHandler.h"
#include "api/web/WWW.h"
#include "api/web/WebForm.h"
#include "cilnat/RuntimeApi.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "online/web/TolvaWebRequest.h"
#include "online/web/UploadHandler.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/tables/ModuleClassTables.h"
#include "online/web/DownloadHandler.h"
#include "shell/web/WWWConnection.h"
#include "support/LoopbackHTTPServer.h"
#include "support/LogCapture.h"
#include "support/ManagedRaise.h"
#include "support/ScriptingTestWorld.h"
#include "support/WebBridgeEnvironment.h"

namespace
{
using cilnat::Ref;
using System::String;
using TolvaEngine::Networking::DownloadHandler;
using TolvaEngine::Networking::DownloadHandlerBuffer;
using TolvaEngine::Networking::UploadHandlerRaw;
using ManagedRequest = TolvaEngine::Networking::TolvaWebRequest;

// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the pointer, sets the environment up ahead of the first test and
// deletes it at the end, so nothing here may free it.
testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new WebBridgeEnvironment(&api::RegisterScriptApiImages, "/tmp/tolva-api-web-XXXXXX"));

// Goes through c_str(), so text with a zero byte inside is cut at that byte.
Ref<String> Str(const std::string& text) { return String::New(text.c_str()); }


TEST(WebRequestOverTheBridge, FormPostArrivesUrlEncodedWithTheEngineVersion)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) { return LoopbackHTTPServer::Plain(200, "OK", "got " + r.body); });
    Ref<TolvaEngine::WebForm> form = cilnat::NewObject<TolvaEngine::WebForm>();
    // The text holds a two-byte UTF-8 letter, a space and an ampersand, the cases that need
    // escaping. C3 AB becomes %c3%ab in lower case, the space %20 and not a plus sign, and the
    // ampersand %26, which keeps it apart from the one between the fields.
    form->AddTextField(Str("name"), Str("Zo\xC3\xAB & co"));
    form->AddTextField(Str("score"), Str("42"));
    Ref<TolvaEngine::WWW> www;
    // The WWW constructor sends the request itself, so there is no send call here. Whatever it
    // raises is caught, and the next line then reports the managed message in place of a later
    // failure on a null object.
    const testsupport::Raised made = testsupport::Catch([&] { www = cilnat::NewObject<TolvaEngine::WWW>(Str(server.URL("/save")), form); });
    ASSERT_EQ(made.className, "") << made.message;
    ASSERT_TRUE(PumpUntil([&] { return www->get_isDone(); }));
    EXPECT_EQ(www->get_error().Get(), nullptr);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "name=Zo%c3%ab%20%26%20co&score=42");
    ASSERT_NE(requests[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_NE(requests[0].Header("X-Tolva-Version"), nullptr);
    // The script never set this header. The engine adds it on its own.
    EXPECT_EQ(*requests[0].Header("X-Tolva-Version"), "2017.3.1f1");
    EXPECT_EQ(www->get_responseText()->ToUtf8(), "got " + requests[0].body);
    www->Dispose();
}

TEST(WebRequestOverTheBridge, RequestBindingsAnswerAsTheScriptsExpect)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(500, "Oops", "server says no"); });
    Ref<ManagedRequest> request = ManagedRequest::Get(Str(server.URL("/fail")));
    // Never sent: no response code, no error text, still modifiable.
    EXPECT_EQ(request->get_responseCode(), 0);
    EXPECT_EQ(request->get_errorText().Get(), nullptr);
    EXPECT_TRUE(request->get_isModifiable());

    // The same upload handler twice: accepted, and the native count does not move.
    Ref<UploadHandlerRaw> upload = cilnat::NewObject<UploadHandlerRaw>(Ref<cilnat::Array<uint8_t>>());
    request->set_uploadHandler(upload);
    UploadHandler* native = static_cast<UploadHandler*>(upload->m_Ptr);
    // The count is taken after the first assignment and so already includes the request's
    // reference. A second assignment that took another one would show as count + 1.
    const int32_t count = native->GetRefCount();
    request->set_uploadHandler(upload);
    EXPECT_EQ(native->GetRefCount(), count);
    // The handler is taken off before the send, so the GET goes out without it and the test stays
    // the one that disposes it at the end.
    request->set_uploadHandler(nullptr);

    Ref<TolvaEngine::Networking::TolvaWebRequestAsyncOperation> operation = request->SendRequest();
    ASSERT_NE(operation.Get(), nullptr);
    // The second send comes before anything is pumped, while the first is still under way. Its
    // exception must leave the first undisturbed, which the checks below confirm.
    const testsupport::Raised again = testsupport::Catch([&] { request->SendRequest(); });
    EXPECT_EQ(again.className, "System.InvalidOperationException");
    EXPECT_EQ(again.message, "TolvaWebRequest has already been sent; cannot begin sending the request again");
    ASSERT_TRUE(PumpUntil([&] { return request->get_isDone(); }));
    // The server did answer, so a 500 is an HTTP error and not a network error. The answer's body
    // remains readable through the download handler.
    EXPECT_TRUE(request->get_isHttpError());
    EXPECT_FALSE(request->get_isNetworkError());
    EXPECT_EQ(request->get_responseCode(), 500);
    ASSERT_NE(request->get_errorText().Get(), nullptr);
    EXPECT_EQ(request->get_errorText()->ToUtf8(), "Generic/unknown HTTP error");
    Ref<DownloadHandler> download = request->get_downloadHandler();
    EXPECT_EQ(download->get_text()->ToUtf8(), "server says no");
    download->Dispose();
    // Calls the binding directly with a wrapper whose native handler is gone. The binding has to
    // raise a managed exception instead of following the null pointer.
    const testsupport::Raised destroyed = testsupport::Catch([&] { DownloadHandler::InternalGetByteArray(download); });
    EXPECT_EQ(destroyed.className, "System.NullReferenceException");
    EXPECT_EQ(destroyed.message, "DownloadHandler has already been destroyed");
    request->Dispose();
    upload->Dispose();
}
} // namespace

namespace
{
// A relative "Location" is resolved by the managed "RedirectTo" against the current URL.
TEST(WebRequestOverTheBridge, RedirectsResolveTheLocationThroughTheScripts)
{
    const ModuleClassTable* table = GetTolvaWebRequestModuleClassTable();
    ASSERT_NE(table, nullptr);
    // Looked up first, so that a method missing from the class table shows here and not as a wrong
    // URL further down.
    EXPECT_NE(table->GetMethod(TolvaWebRequestModuleClass::kTolvaEngineInternal_WebRequestUtils_RedirectTo), nullptr);
    WebRequestRedirectResolver* resolver = GetWebRequestRedirectResolver();
    ASSERT_NE(resolver, nullptr);
    // A relative location replaces the last path segment, so "start" gives way to "next?x=1" below
    // /dir/. One that begins with a slash replaces the whole path, as the next line shows.
    EXPECT_EQ(resolver->RedirectTo("http://127.0.0.1:8/dir/start", "next?x=1"), "http://127.0.0.1:8/dir/next?x=1");
    EXPECT_EQ(resolver->RedirectTo("http://127.0.0.1:8/dir/start", "/top"), "http://127.0.0.1:8/top");
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) {
        if (r.target == "/dir/start")
            return LoopbackHTTPServer::Plain(302, "Found", "", {"Location: next?x=1"});
        return LoopbackHTTPServer::Plain(200, "OK", "at " + r.target);
    });
    Ref<ManagedRequest> request = ManagedRequest::Get(Str(server.URL("/dir/start")));
    ASSERT_NE(request->SendRequest().Get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return request->get_isDone(); }));
    EXPECT_EQ(request->get_responseCode(), 200);
    // After a redirect the request reports the URL it ended at and not the one it was made with.
    EXPECT_EQ(request->get_url()->ToUtf8(), server.URL("/dir/next?x=1"));
    EXPECT_EQ(request->get_downloadHandler()->get_text()->ToUtf8(), "at /dir/next?x=1");
    request->Dispose();
}

// A "Location" the scripts cannot resolve does not fail the request by itself: the error is
// logged with what it was doing, and the next URL is empty.
TEST(WebRequestOverTheBridge, ARedirectTheScriptsCannotResolveIsLoggedAndGivesAnEmptyUrl)
{
    WebRequestRedirectResolver* resolver = GetWebRequestRedirectResolver();
    ASSERT_NE(resolver, nullptr);
    LogCapture log;
    EXPECT_EQ(resolver->RedirectTo("not a url", "next"), "");
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix.
    // The exception text that follows it is left open.
    EXPECT_EQ(log.Lines()[0].rfind("TolvaWebRequest redirect failed: ", 0), 0u) << log.Text();
}

// The native handlers hold a weak handle on the managed objects that own them.
TEST(WebRequestOverTheBridge, HandlersKnowTheirManagedWrapper)
{
    Ref<DownloadHandlerBuffer> download = cilnat::NewObject<DownloadHandlerBuffer>();
    Ref<UploadHandlerRaw> upload = cilnat::NewObject<UploadHandlerRaw>(Ref<cilnat::Array<uint8_t>>());
    ::DownloadHandler* nativeDownload = static_cast<::DownloadHandler*>(download->m_Ptr);
    // Plain UploadHandler is the engine's native class here, as just UploadHandlerRaw is imported
    // from the script API. DownloadHandler is imported, which is why the native one above needs
    // the leading colons.
    UploadHandler* nativeUpload = static_cast<UploadHandler*>(upload->m_Ptr);
    // The two sides use different types for the same managed object, so they are compared as plain
    // addresses. The Ref locals keep the objects alive, which a weak handle would not do.
    EXPECT_EQ(static_cast<void*>(nativeDownload->GetScriptingObject()), static_cast<void*>(download.Get()));
    EXPECT_EQ(static_cast<void*>(nativeUpload->GetScriptingObject()), static_cast<void*>(upload.Get()));
    download->Dispose();
    upload->Dispose();
}
} // namespace
