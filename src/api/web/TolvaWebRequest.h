#pragma once
// TolvaEngine.Networking.TolvaWebRequest: the script-facing HTTP request. The engine's native
// request does the transfer; this class holds its pointer, allows changes only while the
// request is unsent (every setter raises InvalidOperationException afterwards, and a native
// refusal raises with the native error text), and decides which handlers die with it: the
// two ownership flags, set at construction, make Dispose dispose the handlers too. Sending
// returns a TolvaWebRequestAsyncOperation that a coroutine can wait on and that keeps the
// request alive while it does.
#include "api/async/AsyncOperation.h"
#include "api/web/DownloadHandler.h"
#include "api/web/UploadHandler.h"
#include "api/web/WebForm.h"

namespace TolvaEngine::Networking
{
class TolvaWebRequest;

class TolvaWebRequestAsyncOperation : public AsyncOperation
{
    CIL_CLASS(TolvaWebRequestAsyncOperation, AsyncOperation)
public:
    CIL_FIELD(internal, cilnat::Ref<TolvaWebRequest>, webRequest);

public:
    TolvaWebRequestAsyncOperation() {}
    CIL_METHOD(internal, void, set_webRequest, (cilnat::Ref<TolvaWebRequest> value)) { webRequest = value; }
    CIL_PROPERTY(webRequest, , set_webRequest);

    // To native: the operation's pointer, its completion callback as a native function and the
    // request's record; back from native raises, as a request cannot be made without arguments.
    struct Record;
    struct Marshal;
};

class TolvaWebRequest : public System::Object, public System::IDisposable
{
    CIL_CLASS(TolvaWebRequest, System::Object, System::IDisposable)
public:
    // The methods the native side sends as "GET", "POST", "PUT" and "HEAD"; a custom method
    // is stored as text with code 4.
    enum class TolvaWebRequestMethod : int32_t
    {
        Get = 0,
        Post = 1,
        Put = 2,
        Head = 3,
    };
    // 0 no error; 2 to 38 have the native side's error texts (GetWebErrorString).
    enum class TolvaWebRequestError : int32_t
    {
        Ok = 0,
        Unknown = 2,
        BackendInitialization = 3,
        UnsupportedProtocol = 4,
        MalformedUrl = 5,
        CannotResolveProxy = 6,
        CannotResolveHost = 7,
        CannotConnectToHost = 8,
        AccessDenied = 9,
        GenericHttpError = 10,
        WriteFailed = 11,
        ReadFailed = 12,
        OutOfMemory = 13,
        Timeout = 14,
        PostTransmissionFailed = 15,
        SslConnectFailed = 16,
        Aborted = 17,
        RedirectLimitExceeded = 18,
        NoDataReceived = 19,
        SslUnsupported = 20,
        SendFailed = 21,
        ReceiveFailed = 22,
        SslCertificateError = 23,
        SslCipherUnavailable = 24,
        SslCaCertificateError = 25,
        UnrecognizedContentEncoding = 26,
        LoginFailed = 27,
        SslShutdownFailed = 28,
        RedirectLimitInvalid = 29,
        InvalidRedirect = 30,
        CannotModifyRequest = 31,
        InvalidHeaderName = 32,
        InvalidHeaderValue = 33,
        SystemHeaderOverride = 34,
        AlreadyTransmitted = 35,
        InvalidMethod = 36,
        NotImplemented = 37,
        NoInternetConnection = 38,
    };

    // Zero once the request was destroyed.
    CIL_FIELD(internal, void*, m_Ptr);
    CIL_FIELD(internal, cilnat::Ref<DownloadHandler>, m_DownloadHandler);
    CIL_FIELD(internal, cilnat::Ref<UploadHandler>, m_UploadHandler);
    CIL_FIELD(private, bool, m_OwnsDownloadHandler);
    CIL_FIELD(private, bool, m_OwnsUploadHandler);

public:
    // The verbs the two factories pass, and the base URL a relative URL resolves against.
    static constexpr const char* kGetVerb = "GET";
    static constexpr const char* kPostVerb = "POST";
    static constexpr const char* kBaseUrl = "http://localhost/";

    TolvaWebRequest() {}
    CIL_CONSTRUCTOR(public, TolvaWebRequest, (cilnat::Ref<System::String> url, cilnat::Ref<System::String> method));
    CIL_CONSTRUCTOR(public, TolvaWebRequest,
                    (cilnat::Ref<System::String> url, cilnat::Ref<System::String> method, cilnat::Ref<DownloadHandler> downloadHandler,
                     cilnat::Ref<UploadHandler> uploadHandler));
    // DisposeOwnedHandlers and DestroyNative, then the base finalizer, which runs also when
    // those raise.
    void Finalize() override;
    // The owned handlers, then the native request (aborted if it still runs); the finalizer
    // is then not needed. Safe to call again.
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());

    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaWebRequest>, Get, (cilnat::Ref<System::String> uri));
    // A POST of the form's body (an empty raw body for no form or an empty one) with the
    // form's headers and a buffer download handler; not yet sent.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaWebRequest>, PostForm, (cilnat::Ref<System::String> uri, cilnat::Ref<WebForm> formData));
    // The error text of a code; null outside 2 to 38.
    CIL_STATIC_METHOD(private, cilnat::Ref<System::String>, GetWebErrorString, (TolvaWebRequestError err));

    CIL_METHOD(public, bool, get_ownsDownloadHandler, ()) { return m_OwnsDownloadHandler; }
    CIL_METHOD(public, void, set_ownsDownloadHandler, (bool value)) { m_OwnsDownloadHandler = value; }
    CIL_METHOD(public, bool, get_ownsUploadHandler, ()) { return m_OwnsUploadHandler; }
    CIL_METHOD(public, void, set_ownsUploadHandler, (bool value)) { m_OwnsUploadHandler = value; }
    CIL_PROPERTY(ownsDownloadHandler, get_ownsDownloadHandler, set_ownsDownloadHandler);
    CIL_PROPERTY(ownsUploadHandler, get_ownsUploadHandler, set_ownsUploadHandler);

    // Starts the transfer; InvalidOperationException when it was sent before or does not start.
    CIL_METHOD(public, cilnat::Ref<TolvaWebRequestAsyncOperation>, SendRequest, ());
    CIL_METHOD(public, void, Abort, ());

    // Upper-cased; "GET", "POST", "PUT" and "HEAD" select their codes, any other text is sent
    // as a custom method. ArgumentException for null or empty text.
    CIL_METHOD(public, void, set_method, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, cilnat::Ref<System::String>, get_url, ());
    // Resolved against the base URL (WebRequestUtils::ResolveInitialUrl).
    CIL_METHOD(public, void, set_url, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, int64_t, get_responseCode, ());
    // -1 until the request was sent.
    CIL_METHOD(public, float, get_uploadProgress, ());
    CIL_METHOD(public, float, get_downloadProgress, ());
    CIL_METHOD(public, bool, get_isModifiable, ());
    CIL_METHOD(public, bool, get_isDone, ());
    CIL_METHOD(public, bool, get_isNetworkError, ());
    CIL_METHOD(public, bool, get_isHttpError, ());
    // The native error text once the request ended with a network or HTTP error, else null.
    CIL_METHOD(public, cilnat::Ref<System::String>, get_errorText, ());
    CIL_METHOD(public, void, set_chunked, (bool value));
    // ArgumentException for a null or empty name or a null value; the native side refuses
    // invalid text and the system-specified headers.
    CIL_METHOD(public, void, SetRequestHeader, (cilnat::Ref<System::String> name, cilnat::Ref<System::String> value));
    CIL_METHOD(public, cilnat::Ref<UploadHandler>, get_uploadHandler, ()) { return m_UploadHandler; }
    CIL_METHOD(public, void, set_uploadHandler, (cilnat::Ref<UploadHandler> value));
    CIL_METHOD(public, cilnat::Ref<DownloadHandler>, get_downloadHandler, ()) { return m_DownloadHandler; }
    CIL_METHOD(public, void, set_downloadHandler, (cilnat::Ref<DownloadHandler> value));
    CIL_PROPERTY(url, get_url, set_url);
    CIL_PROPERTY(method, , set_method);
    CIL_PROPERTY(responseCode, get_responseCode, );
    CIL_PROPERTY(uploadProgress, get_uploadProgress, );
    CIL_PROPERTY(downloadProgress, get_downloadProgress, );
    CIL_PROPERTY(isModifiable, get_isModifiable, );
    CIL_PROPERTY(isDone, get_isDone, );
    CIL_PROPERTY(isNetworkError, get_isNetworkError, );
    CIL_PROPERTY(isHttpError, get_isHttpError, );
    CIL_PROPERTY(errorText, get_errorText, );
    CIL_PROPERTY(chunked, , set_chunked);
    CIL_PROPERTY(uploadHandler, get_uploadHandler, set_uploadHandler);
    CIL_PROPERTY(downloadHandler, get_downloadHandler, set_downloadHandler);

private:
    CIL_METHOD(private, void, SetDefaultOwnership, ()) { m_OwnsDownloadHandler = m_OwnsUploadHandler = true; }
    CIL_METHOD(private, void, DestroyNative, ());
    CIL_METHOD(private, void, DisposeOwnedHandlers, ());
    CIL_METHOD(private, void, Release, ());
    CIL_METHOD(private, cilnat::Ref<TolvaWebRequestAsyncOperation>, BeginWebRequest, ());
    CIL_METHOD(private, TolvaWebRequestError, SetMethod, (TolvaWebRequestMethod methodType));
    CIL_METHOD(private, void, ApplyMethod, (TolvaWebRequestMethod methodType));
    CIL_METHOD(private, TolvaWebRequestError, SetCustomMethod, (cilnat::Ref<System::String> customMethodName));
    CIL_METHOD(private, void, ApplyCustomMethod, (cilnat::Ref<System::String> customMethodName));
    CIL_METHOD(private, TolvaWebRequestError, GetError, ());
    CIL_METHOD(private, cilnat::Ref<System::String>, GetUrl, ());
    CIL_METHOD(private, TolvaWebRequestError, SetUrl, (cilnat::Ref<System::String> url));
    CIL_METHOD(private, void, ApplyUrl, (cilnat::Ref<System::String> url));
    CIL_METHOD(private, float, GetUploadProgress, ());
    CIL_METHOD(private, bool, IsExecuting, ());
    CIL_METHOD(private, float, GetDownloadProgress, ());
    CIL_METHOD(private, TolvaWebRequestError, SetChunked, (bool chunked));
    CIL_METHOD(private, TolvaWebRequestError, InternalSetRequestHeader, (cilnat::Ref<System::String> name, cilnat::Ref<System::String> value));
    CIL_METHOD(private, TolvaWebRequestError, SetUploadHandler, (cilnat::Ref<UploadHandler> uh));
    CIL_METHOD(private, TolvaWebRequestError, SetDownloadHandler, (cilnat::Ref<DownloadHandler> dh));
    CIL_STATIC_METHOD(private, void*, Create, ());
    // Raises InvalidOperationException with the message when the request was sent, and with
    // the native error text when the native side refuses (code not 0).
    void RequireModifiable(const char* message);
    void Check(TolvaWebRequestError code);

public:
    // To native: the request's pointer, the handlers' pointers (zero for none) and the two
    // flags; back from native: new handler objects around the two pointers.
    struct Record
    {
        void* m_Ptr;
        void* m_DownloadHandler;
        void* m_UploadHandler;
        int32_t m_OwnsDownloadHandler;
        int32_t m_OwnsUploadHandler;
    };
    struct Marshal
    {
        static void ToNative(const TolvaWebRequest& managed, Record& record);
        static void FromNative(const Record& record, TolvaWebRequest& managed);
        static void Cleanup(Record&) {}
    };
};

struct TolvaWebRequestAsyncOperation::Record
{
    void* m_Ptr;
    void (*completionCallback)(AsyncOperation* operation);
    TolvaWebRequest::Record webRequest;
};
struct TolvaWebRequestAsyncOperation::Marshal
{
    static void ToNative(const TolvaWebRequestAsyncOperation& managed, Record& record);
    [[noreturn]] static void FromNative(const Record& record, TolvaWebRequestAsyncOperation& managed);
    static void Cleanup(Record&) {}
};
} // namespace TolvaEngine::Networking
