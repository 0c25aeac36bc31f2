// The web request over recording natives: what may change when, the errors it raises, the
// factories, and which handlers die with it.
#include <gtest/gtest.h>

#include "api/ApiTestSupport.h"
#include "WebNatives.h"
#include "api/web/WebForm.h"
#include "cilnat/NativeFunction.h"

using namespace WebTests;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using System::String;
using TolvaEngine::WebForm;
using TolvaEngine::Networking::DownloadHandler;
using TolvaEngine::Networking::DownloadHandlerBuffer;
using TolvaEngine::Networking::TolvaWebRequest;
using TolvaEngine::Networking::UploadHandler;
using TolvaEngine::Networking::UploadHandlerRaw;

namespace
{
// The recording natives are shared by the whole process, so each test begins with an empty call
// list and a start code of 0. A code left behind by one test would otherwise make the next test's
// send fail.
class WebRequest : public testing::Test
{
protected:
    void SetUp() override { ResetNatives(); }

    // Goes through the two-argument constructor, which already records native calls. A test that
    // compares Calls() therefore either expects those calls too or clears the list first.
    Ref<TolvaWebRequest> NewRequest(const char* method = "GET")
    {
        return cilnat::NewObject<TolvaWebRequest>(S("http://example.com/x"), S(method));
    }
};
} // namespace

TEST_F(WebRequest, ConstructionCreatesSetsTheResolvedUrlAndTheMethod)
{
    Ref<TolvaWebRequest> request = NewRequest("post");
    // The whole list is compared, so it fixes the order and also shows that no handler call is
    // made when none was passed. Create has to come first because the other two calls need the
    // native request it yields. The lower-case "post" arrives as code 1.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Create", "SetUrl http://example.com/x", "SetMethod 1"}));
    EXPECT_TRUE(request->get_ownsDownloadHandler());
    EXPECT_TRUE(request->get_ownsUploadHandler());
    EXPECT_EQ(Text(request->get_url()), "http://example.com/x");
    EXPECT_EQ(request->get_responseCode(), 0);
    // No error reads as a null string and not as an empty one, so a script can test for null.
    EXPECT_EQ(request->get_errorText().Get(), nullptr);
}

TEST_F(WebRequest, ProgressReadsMinusOneUntilSentThenTheNativeValue)
{
    Ref<TolvaWebRequest> request = NewRequest();
    NativeRequest& native = RequestOf(*request.Get());
    // Both native values are set before the send, to numbers that are neither 0 nor -1. The -1
    // read below can then only come from the managed getters holding the native value back.
    native.uploadProgress = 0.25f;
    native.downloadProgress = 0.5f;
    EXPECT_EQ(request->get_uploadProgress(), -1.0f);
    EXPECT_EQ(request->get_downloadProgress(), -1.0f);
    request->SendRequest();
    EXPECT_EQ(request->get_uploadProgress(), 0.25f);
    EXPECT_EQ(request->get_downloadProgress(), 0.5f);
    Complete(native, 0, 200);
    // The native value was 0.5 until the request ended, so the full 1 belongs to completion and is
    // not left over from the earlier read.
    EXPECT_EQ(request->get_downloadProgress(), 1.0f);
}

TEST_F(WebRequest, EverySetterAfterSendingRaisesAndChangesNothing)
{
    Ref<TolvaWebRequest> request = NewRequest();
    Ref<TolvaEngine::Networking::TolvaWebRequestAsyncOperation> operation = request->SendRequest();
    ASSERT_NE(operation.Get(), nullptr);
    NativeRequest& native = RequestOf(*request.Get());
    // Made before the loop, because constructing a handler may itself reach the natives. The loop
    // clears Calls() before each setter, so what is recorded there belongs to the setter alone.
    Ref<DownloadHandler> handler = cilnat::NewObject<DownloadHandlerBuffer>();
    // The method appears twice because its text takes two paths: PUT selects a standard code,
    // while PATCH is passed on as custom text. Both have to be refused once the request is sent.
    struct Setter
    {
        const char* name;
        std::function<void()> set;
    } setters[] = {
        {"url", [&] { request->set_url(S("http://other.org/")); }},
        {"method", [&] { request->set_method(S("PUT")); }},
        {"custom method", [&] { request->set_method(S("PATCH")); }},
        {"chunked", [&] { request->set_chunked(false); }},
        {"upload handler", [&] { request->set_uploadHandler(nullptr); }},
        {"download handler", [&] { request->set_downloadHandler(handler); }},
        {"header", [&] { request->SetRequestHeader(S("X-Score"), S("1")); }},
    };
    for (const Setter& setter : setters)
    {
        Calls().clear();
        System::Exception* raised = CatchManaged(setter.set);
        EXPECT_EQ(ClassNameOf(raised), "System.InvalidOperationException") << setter.name;
        EXPECT_TRUE(Calls().empty()) << setter.name << ": the native side was not asked";
    }
    EXPECT_EQ(native.url, "http://example.com/x");
    // 0 is the code for GET, the method the request was made with. Had either method setter got
    // through, this would read 2 for PUT or 4 for custom text.
    EXPECT_EQ(native.method, 0);
    EXPECT_TRUE(native.chunked);
    EXPECT_TRUE(native.headers.empty());
    EXPECT_EQ(request->get_downloadHandler().Get(), nullptr);

    // A second send is the native side's to refuse.
    System::Exception* again = CatchManaged([&] { request->SendRequest(); });
    EXPECT_EQ(ClassNameOf(again), "System.InvalidOperationException");
    EXPECT_EQ(MessageOf(again), "TolvaWebRequest has already been sent; cannot begin sending the request again");
}

TEST_F(WebRequest, SendingKeepsTheRequestInItsOperationAndAStartFailureRaisesItsText)
{
    Ref<TolvaWebRequest> request = NewRequest();
    auto operation = request->SendRequest();
    // The operation holds a reference to its request, so a script that keeps just the operation
    // still reaches the request through it.
    EXPECT_EQ(operation->webRequest.Get(), request.Get());

    Ref<TolvaWebRequest> failing = NewRequest();
    // The code applies to the next send, so it is set after the first request has started and
    // before the failing one is sent. Code 5 has to come back as the exception text "Malformed
    // URL".
    SetStartCode(5);
    System::Exception* raised = CatchManaged([&] { failing->SendRequest(); });
    EXPECT_EQ(ClassNameOf(raised), "System.InvalidOperationException");
    EXPECT_EQ(MessageOf(raised), "Malformed URL");
}

TEST_F(WebRequest, NativeRefusalsRaiseTheNativeErrorText)
{
    // Each row is text the native side turns down, and the managed call has to raise the matching
    // native message. The lower-case rows show that reserved names are not matched by their usual
    // spelling alone. A line break in a value is refused because in HTTP/1.1 it would end the
    // header line and begin another.
    struct Case
    {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"Host", "evil.org", "Cannot override system-specified headers"},
        {"X-Tolva-Version", "1", "Cannot override system-specified headers"},
        {"sec-fetch-mode", "cors", "Cannot override system-specified headers"},
        {"proxy-authorization", "x", "Cannot override system-specified headers"},
        {"Bad Name", "x", "Header name contains invalid characters"},
        {"X-Line", "a\nb", "Header value contains invalid characters"},
    };
    // One request serves all the rows, so the single check for an empty header list after the loop
    // proves that none of the six refusals left a header behind.
    Ref<TolvaWebRequest> request = NewRequest();
    for (const Case& c : cases)
    {
        System::Exception* raised = CatchManaged([&] { request->SetRequestHeader(S(c.name), S(c.value)); });
        EXPECT_EQ(ClassNameOf(raised), "System.InvalidOperationException") << c.name;
        EXPECT_EQ(MessageOf(raised), c.message) << c.name;
    }
    EXPECT_TRUE(RequestOf(*request.Get()).headers.empty());

    request->SetRequestHeader(S("X-Empty"), S(""));
    request->SetRequestHeader(S("X-Score"), S("1"));
    // Setting a name again replaces its value in place: "1" becomes "2" and the list still has two
    // entries. The empty value of X-Empty is accepted, unlike the null value tried below.
    request->SetRequestHeader(S("X-Score"), S("2"));
    EXPECT_EQ(RequestOf(*request.Get()).headers,
              (std::vector<std::pair<std::string, std::string>>{{"X-Empty", ""}, {"X-Score", "2"}}));

    // A missing name or value is an argument error, a different class from the
    // InvalidOperationException of the refusals above. An empty name counts as missing, an empty
    // value does not.
    const std::pair<const char*, const char*> badArguments[] = {{nullptr, "v"}, {"", "v"}, {"X-Null", nullptr}};
    for (const auto& arguments : badArguments)
        EXPECT_EQ(ClassNameOf(CatchManaged([&] { request->SetRequestHeader(S(arguments.first), S(arguments.second)); })),
                  "System.ArgumentException");
}

TEST_F(WebRequest, MethodTextInAnyCaseSelectsItsCodeAndOtherTextIsACustomMethod)
{
    // The codes run from 0 to 3 and each row uses another mix of cases, so a comparison that
    // respected case would send at least one of them down the custom path.
    const std::pair<const char*, int> standard[] = {{"GET", 0}, {"post", 1}, {"Put", 2}, {"hEaD", 3}};
    for (const auto& method : standard)
    {
        Ref<TolvaWebRequest> request = NewRequest(method.first);
        EXPECT_EQ(RequestOf(*request.Get()).method, method.second) << method.first;
    }
    // Text that matches no standard method gets code 4 and is stored in upper case, so "patch" is
    // kept as "PATCH".
    Ref<TolvaWebRequest> custom = NewRequest("patch");
    EXPECT_EQ(RequestOf(*custom.Get()).method, 4);
    EXPECT_EQ(RequestOf(*custom.Get()).customMethod, "PATCH");

    // The cast gives both list elements the type const char*. With a bare nullptr the compiler
    // could not deduce one element type for the loop.
    for (const char* bad : {"", static_cast<const char*>(nullptr)})
    {
        Ref<TolvaWebRequest> request = NewRequest();
        System::Exception* raised = CatchManaged([&] { request->set_method(S(bad)); });
        EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
        // The request was made with GET, so a 0 here means the refused text did not disturb the
        // method already set.
        EXPECT_EQ(RequestOf(*request.Get()).method, 0);
    }
}

TEST_F(WebRequest, ErrorTextOnlyOnceTheRequestEndedInError)
{
    Ref<TolvaWebRequest> request = NewRequest();
    NativeRequest& native = RequestOf(*request.Get());
    request->SendRequest();
    // The error code is set while the state is still 2, executing. The getter has to look at the
    // state first, or a script would see an error on a request that is still running.
    native.error = 17;
    EXPECT_EQ(request->get_errorText().Get(), nullptr) << "still running";
    Complete(native, 17, 0);
    EXPECT_EQ(Text(request->get_errorText()), "Request aborted");

    Ref<TolvaWebRequest> http = NewRequest();
    http->SendRequest();
    // Code 10 ends the request in state 5, where code 17 above ended it in state 4. The text comes
    // from the error code, so it does not mention the 404.
    Complete(RequestOf(*http.Get()), 10, 404);
    EXPECT_TRUE(http->get_isHttpError());
    EXPECT_EQ(Text(http->get_errorText()), "Generic/unknown HTTP error");

    Ref<TolvaWebRequest> fine = NewRequest();
    fine->SendRequest();
    Complete(RequestOf(*fine.Get()), 0, 200);
    EXPECT_TRUE(fine->get_isDone());
    EXPECT_EQ(fine->get_errorText().Get(), nullptr);
}

TEST_F(WebRequest, HandlersAreStoredOnlyAfterTheNativeSideTookThem)
{
    Ref<DownloadHandler> first = cilnat::NewObject<DownloadHandlerBuffer>();
    Ref<UploadHandler> body = cilnat::NewObject<UploadHandlerRaw>(Bytes("abc"));
    // The download handler comes before the upload handler in this constructor.
    Ref<TolvaWebRequest> request = cilnat::NewObject<TolvaWebRequest>(S("http://example.com/"), S("POST"), first, body);
    NativeRequest& native = RequestOf(*request.Get());
    EXPECT_EQ(request->get_downloadHandler().Get(), first.Get());
    EXPECT_EQ(request->get_uploadHandler().Get(), body.Get());
    // One reference belongs to the managed handler since its creation, the second was taken by the
    // request.
    EXPECT_EQ(HandlerOf(first->m_Ptr).refs, 2);

    // The same handler again changes nothing.
    request->set_downloadHandler(first);
    EXPECT_EQ(HandlerOf(first->m_Ptr).refs, 2);
    EXPECT_EQ(native.download, first->m_Ptr);

    Ref<DownloadHandler> second = cilnat::NewObject<DownloadHandlerBuffer>();
    // The native pointer is read before the swap, so the count can be checked afterwards without
    // relying on what the first wrapper still holds. The count falls from 2 to 1, which leaves the
    // script's own reference.
    void* firstNative = first->m_Ptr;
    request->set_downloadHandler(second);
    EXPECT_EQ(HandlerOf(firstNative).refs, 1) << "the request let the old one go";
    EXPECT_EQ(request->get_downloadHandler().Get(), second.Get());
}

TEST_F(WebRequest, GetMakesABufferHandlerAndNoUploadHandler)
{
    Ref<TolvaWebRequest> request = TolvaWebRequest::Get(S("example.com/scores"));
    EXPECT_EQ(Text(request->get_url()), "http://example.com/scores");
    EXPECT_EQ(RequestOf(*request.Get()).method, 0);
    EXPECT_TRUE(cilnat::Is<DownloadHandlerBuffer>(request->get_downloadHandler()));
    EXPECT_EQ(request->get_uploadHandler().Get(), nullptr);
}

TEST_F(WebRequest, PostFormSendsTheBodyAndHeadersOfTheFormOrAnEmptyRawBody)
{
    // A null form still gives a POST with a raw upload handler, but the handler has no data and no
    // Content-Type is set. Code that reads the upload handler of such a request need not expect
    // null.
    Ref<TolvaWebRequest> empty = TolvaWebRequest::PostForm(S("http://example.com/save"), nullptr);
    NativeRequest& emptyNative = RequestOf(*empty.Get());
    EXPECT_EQ(emptyNative.method, 1);
    ASSERT_TRUE(cilnat::Is<UploadHandlerRaw>(empty->get_uploadHandler()));
    EXPECT_FALSE(HandlerOf(empty->get_uploadHandler()->m_Ptr).hasData);
    EXPECT_TRUE(cilnat::Is<DownloadHandlerBuffer>(empty->get_downloadHandler()));
    EXPECT_TRUE(emptyNative.headers.empty());
    EXPECT_TRUE(empty->get_isModifiable()) << "not sent";

    Ref<WebForm> blank = cilnat::NewObject<WebForm>();
    Ref<TolvaWebRequest> blankPost = TolvaWebRequest::PostForm(S("http://example.com/save"), blank);
    EXPECT_FALSE(HandlerOf(blankPost->get_uploadHandler()->m_Ptr).hasData) << "an empty body is no body";

    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("slot"), S("2"));
    Ref<TolvaWebRequest> post = TolvaWebRequest::PostForm(S("http://example.com/save"), form);
    NativeRequest& native = RequestOf(*post.Get());
    // The bytes are read from the handler the native request holds, so this shows that the form's
    // body really reached the native side and not just the managed wrapper.
    EXPECT_EQ(std::string(native.upload->bytes.begin(), native.upload->bytes.end()), "slot=2");
    EXPECT_EQ(native.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/x-www-form-urlencoded"}}));
}

TEST_F(WebRequest, DisposeFreesOwnedHandlersOnceAndLaterCallsRaise)
{
    Ref<TolvaWebRequest> request = TolvaWebRequest::PostForm(S("http://example.com/save"), nullptr);
    // The wrappers are fetched before Dispose because the getters of a disposed request can no
    // longer be relied on, and the test wants to see the wrappers lose their pointers.
    Ref<DownloadHandler> download = request->get_downloadHandler();
    Ref<UploadHandler> upload = request->get_uploadHandler();
    // Dispose sets the wrapper's pointer to null, so the native record is looked up beforehand. It
    // is read again at count 0, which means the recording natives must not free a handler when its
    // last reference goes.
    NativeHandler& downloadNative = HandlerOf(download->m_Ptr);
    request->SendRequest();
    Calls().clear();
    request->Dispose();
    // The handlers are released first, then the running request is aborted and its own reference
    // given up. The request was sent and never completed, so the abort meets a request that is
    // still executing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Release download handler", "Release upload handler", "Abort", "Release"}));
    EXPECT_EQ(download->m_Ptr, nullptr);
    EXPECT_EQ(upload->m_Ptr, nullptr);
    EXPECT_EQ(request->m_Ptr, nullptr);
    EXPECT_EQ(downloadNative.refs, 0);

    Calls().clear();
    request->Dispose();
    EXPECT_TRUE(Calls().empty()) << "a second Dispose does nothing";

    System::Exception* raised = CatchManaged([&] { request->get_isDone(); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentNullException");
    // Stops the test when nothing was raised, since the next line reads through the pointer.
    // ArgumentNullException derives from ArgumentException, which makes the cast there valid.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ApiTests::Utf8(static_cast<System::ArgumentException*>(raised)->_paramName), "_tolva_self");
}

TEST_F(WebRequest, HandlersHandedOverWithTheFlagsClearedStayUsable)
{
    Ref<TolvaWebRequest> request = TolvaWebRequest::Get(S("http://example.com/data"));
    Ref<DownloadHandler> handler = request->get_downloadHandler();
    // Clearing the flag before Dispose hands the handler to the script. The request then gives up
    // its own reference and leaves the wrapper's pointer alone, so the body can still be read and
    // the script has to dispose the handler itself.
    request->set_ownsDownloadHandler(false);
    request->SendRequest();
    Complete(RequestOf(*request.Get()), 0, 200, "kept", "text/plain");
    request->Dispose();
    ASSERT_NE(handler->m_Ptr, nullptr);
    EXPECT_EQ(HandlerOf(handler->m_Ptr).refs, 1) << "the script's reference is left";
    EXPECT_EQ(BytesText(handler->get_data()), "kept");
    EXPECT_EQ(Text(handler->get_text()), "kept");
    handler->Dispose();
    EXPECT_EQ(handler->m_Ptr, nullptr);
}

TEST_F(WebRequest, MarshallingCopiesPointersAndFlagsAndWrapsThemOnTheWayBack)
{
    Ref<TolvaWebRequest> request = TolvaWebRequest::Get(S("http://example.com/"));
    // Clearing one flag makes the two differ, so a record that mixed them up would fail the checks
    // for 1 and 0 below.
    request->set_ownsUploadHandler(false);
    TolvaWebRequest::Record record{};
    TolvaWebRequest::Marshal::ToNative(*request.Get(), record);
    EXPECT_EQ(record.m_Ptr, request->m_Ptr);
    EXPECT_EQ(record.m_DownloadHandler, request->get_downloadHandler()->m_Ptr);
    EXPECT_EQ(record.m_UploadHandler, nullptr);
    EXPECT_EQ(record.m_OwnsDownloadHandler, 1);
    EXPECT_EQ(record.m_OwnsUploadHandler, 0);

    Ref<TolvaWebRequest> back = cilnat::NewObject<TolvaWebRequest>();
    TolvaWebRequest::Marshal::FromNative(record, *back.Get());
    EXPECT_EQ(back->m_Ptr, request->m_Ptr);
    // The way back builds a new wrapper instead of finding the old one, yet both wrappers carry
    // the same native pointer. Two managed objects now stand for one native handler.
    EXPECT_NE(back->get_downloadHandler().Get(), request->get_downloadHandler().Get());
    EXPECT_EQ(back->get_downloadHandler()->m_Ptr, request->get_downloadHandler()->m_Ptr);
    EXPECT_FALSE(back->get_ownsUploadHandler());
    back->m_Ptr = nullptr;   // the copy owns nothing
    back->get_downloadHandler()->m_Ptr = nullptr;
}

TEST_F(WebRequest, TheOperationCrossesWithItsCallbackAsANativeFunctionAndCannotComeBack)
{
    using TolvaEngine::AsyncOperation;
    using TolvaEngine::Networking::TolvaWebRequestAsyncOperation;
    using Completion = System::Action<Ref<AsyncOperation>>;
    Ref<TolvaWebRequest> request = TolvaWebRequest::Get(S("http://example.com/"));
    Ref<TolvaWebRequestAsyncOperation> operation = request->SendRequest();
    ASSERT_TRUE(operation.Get() != nullptr);
    int completed = 0;
    AsyncOperation* seen = nullptr;
    // The callback captures the two locals by reference, so it must not be called after this test
    // returns.
    Ref<Completion> callback = Completion::New([&](Ref<AsyncOperation> done) {
        ++completed;
        seen = done.Get();
    });
    operation->SetCompletionCallback(callback);

    TolvaWebRequestAsyncOperation::Record record{};
    TolvaWebRequestAsyncOperation::Marshal::ToNative(*operation.Get(), record);
    EXPECT_EQ(record.m_Ptr, operation->m_Ptr);
    // The request is written into the operation's record as a nested record by value, with its own
    // handler pointers and flags, and not as a reference to the managed object.
    EXPECT_EQ(record.webRequest.m_Ptr, request->m_Ptr);
    EXPECT_EQ(record.webRequest.m_DownloadHandler, request->get_downloadHandler()->m_Ptr);
    EXPECT_EQ(record.webRequest.m_OwnsDownloadHandler, 1);
    ASSERT_NE(record.completionCallback, nullptr);
    // Calls the function pointer the way native code would, with the raw operation. The managed
    // callback has to receive that very object.
    record.completionCallback(operation.Get());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(seen, operation.Get());
    // Cleaning up the record and releasing the function made for the callback are two separate
    // steps, and the test takes both.
    TolvaWebRequestAsyncOperation::Marshal::Cleanup(record);
    cilnat::NativeFunction<Completion>::Release(record.completionCallback);

    // No callback crosses as no function.
    operation->SetCompletionCallback(nullptr);
    TolvaWebRequestAsyncOperation::Marshal::ToNative(*operation.Get(), record);
    EXPECT_EQ(record.completionCallback, nullptr);

    Ref<TolvaWebRequestAsyncOperation> back = cilnat::NewObject<TolvaWebRequestAsyncOperation>();
    System::Exception* raised = CatchManaged([&] { TolvaWebRequestAsyncOperation::Marshal::FromNative(record, *back.Get()); });
    EXPECT_EQ(ClassNameOf(raised), "System.MissingMethodException");
    EXPECT_EQ(MessageOf(raised), "A parameterless constructor is required for type 'TolvaEngine.Networking.TolvaWebRequest'.");
    // The conversion fails before it stores the pointer, so the half-made operation does not end
    // up sharing the native one.
    EXPECT_EQ(back->m_Ptr, nullptr);
}
