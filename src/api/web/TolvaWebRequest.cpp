/*
 * Wraps a native web request: construction creates it, guarded setters configure it, SendRequest
 * starts it and Dispose or the finalizer tears it down. A setter first asks the native side
 * whether the request is still modifiable, then makes the native call and turns a refusal code
 * into an InvalidOperationException through Check. The handler fields mirror what the native
 * request was given and, with the ownership flags, decide what disposal takes along. Near the end
 * stand the engine call wrappers, followed by the conversions to and from native records.
 */
#include "api/web/TolvaWebRequest.h"

#include "api/bindings/InternalCall.h"
#include "api/web/WebForm.h"
#include "api/web/WebRequestUtils.h"
#include "cilnat/NativeFunction.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/GC.h"

namespace TolvaEngine::Networking
{
using cilnat::Ref;
using System::String;
using Error = TolvaWebRequest::TolvaWebRequestError;
using Method = TolvaWebRequest::TolvaWebRequestMethod;

namespace
{
// These texts are raised by this class itself before the native call is made. A native refusal
// instead carries the text that GetWebErrorString returns for its code.
constexpr const char* kMethodLocked = "The method of a web request cannot change once the request was sent";
constexpr const char* kUrlLocked = "The URL of a web request cannot change once the request was sent";
constexpr const char* kChunkedLocked = "Chunked transfer cannot be switched once the request was sent";
constexpr const char* kUploadHandlerLocked = "The upload handler of a web request cannot change once the request was sent";
constexpr const char* kDownloadHandlerLocked = "The download handler of a web request cannot change once the request was sent";
constexpr const char* kHeaderLocked = "Request headers cannot be set once the request was sent";
constexpr const char* kEmptyMethod = "The method of a web request cannot be null or empty";
constexpr const char* kEmptyHeaderName = "A request header needs a name";
constexpr const char* kNullHeaderValue = "A request header's value cannot be null";

// The four standard methods by their upper-case names, in code order.
constexpr const char* kMethodNames[] = {"GET", "POST", "PUT", "HEAD"};

using ErrorCall = api::InternalCall<Error(System::Object*)>;
using BoolCall = api::InternalCall<bool(System::Object*)>;
using FloatCall = api::InternalCall<float(System::Object*)>;

// Takes a message that is already a managed string, as GetWebErrorString returns it. The exception
// is therefore created without text and its message field filled in before the raise.
[[noreturn]] void RaiseInvalidOperation(Ref<String> message)
{
    System::Exception* exception = cilnat::NewException(cilnat::ClassSlot<System::InvalidOperationException>(), nullptr);
    exception->_message = message;
    cilnat::Raise(exception);
}
} // namespace

TolvaWebRequest::TolvaWebRequest(Ref<String> url, Ref<String> method)
{
    // The native request has to exist before the two setters run, since both ask it whether it is
    // modifiable and then write to it. Ownership is on before any handler can be attached, so a
    // handler set later is disposed with the request unless the script clears the flag.
    m_Ptr = Create();
    SetDefaultOwnership();
    set_url(url);
    set_method(method);
}

TolvaWebRequest::TolvaWebRequest(Ref<String> url, Ref<String> method, Ref<DownloadHandler> downloadHandler,
                                 Ref<UploadHandler> uploadHandler)
    : TolvaWebRequest(url, method)
{
    // Null handlers go through the same setters: Get passes no upload handler, and the native side
    // then receives a null object.
    set_downloadHandler(downloadHandler);
    set_uploadHandler(uploadHandler);
}

// ---- Life of the native request ----------------------------------------------------------
void TolvaWebRequest::Finalize()
{
    // C++ has no finally block, so the base finalizer is called in two places: in the catch before
    // the exception is passed on, and after the try on the normal path.
    try
    {
        DisposeOwnedHandlers();
        DestroyNative();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void TolvaWebRequest::Dispose()
{
    // Handlers go first. A native download handler is reference-counted and the request holds its
    // own reference, so it outlives this step until the request is released.
    DisposeOwnedHandlers();
    DestroyNative();
    // Comes last on purpose: if an earlier step raises, the finalizer stays registered and can
    // still clean up.
    System::GC::SuppressFinalize(this);
}

void TolvaWebRequest::DestroyNative()
{
    if (m_Ptr == nullptr)
        return;
    // Abort and Release both work on this object, so the pointer is cleared only after them. Once
    // it is null, a second Dispose stops at the test above and does not touch the native side
    // again.
    Abort();
    Release();
    m_Ptr = nullptr;
}

void TolvaWebRequest::DisposeOwnedHandlers()
{
    // The flags are read at disposal time, so a script can clear ownsDownloadHandler at any point
    // before that and go on using the handler. The references are kept after disposal; calling a
    // download handler's Dispose again does nothing because its pointer is already null.
    if (m_OwnsDownloadHandler && m_DownloadHandler.Get() != nullptr)
        m_DownloadHandler->Dispose();
    if (m_OwnsUploadHandler && m_UploadHandler.Get() != nullptr)
        m_UploadHandler->Dispose();
}

// ---- Factories -----------------------------------------------------------------------------
Ref<TolvaWebRequest> TolvaWebRequest::Get(Ref<String> uri)
{
    Ref<DownloadHandler> handler = cilnat::NewObject<DownloadHandlerBuffer>();
    return cilnat::NewObject<TolvaWebRequest>(uri, String::New(kGetVerb), handler, Ref<UploadHandler>());
}

Ref<TolvaWebRequest> TolvaWebRequest::PostForm(Ref<String> uri, Ref<WebForm> formData)
{
    Ref<TolvaWebRequest> request = cilnat::NewObject<TolvaWebRequest>(uri, String::New(kPostVerb));
    Ref<cilnat::Array<uint8_t>> body;
    if (formData.Get() != nullptr)
    {
        // The array is fetched once and then dropped if it has no bytes, so an empty form and a
        // missing form give UploadHandlerRaw the same null argument.
        body = formData->get_body();
        if (body->Length() == 0)
            body = nullptr;
    }
    request->set_uploadHandler(cilnat::NewObject<UploadHandlerRaw>(body));
    request->set_downloadHandler(cilnat::NewObject<DownloadHandlerBuffer>());
    // Headers can still be set because nothing has been sent. If one is refused, SetRequestHeader
    // raises and the caller gets no request back.
    if (formData.Get() != nullptr)
        for (auto header : *formData->get_requestHeaders())
            request->SetRequestHeader(header.Key, header.Value);
    return request;
}

// ---- Sending ---------------------------------------------------------------------------------
Ref<TolvaWebRequestAsyncOperation> TolvaWebRequest::SendRequest()
{
    Ref<TolvaWebRequestAsyncOperation> operation = BeginWebRequest();
    // A null operation is returned to the caller as it is. Otherwise the link to this request is
    // set, which also lets the operation's marshalling fill in the request part of its record.
    if (operation.Get() != nullptr)
        operation->set_webRequest(this);
    return operation;
}

// ---- Guarded setters ---------------------------------------------------------------------------
void TolvaWebRequest::RequireModifiable(const char* message)
{
    if (!get_isModifiable())
        cilnat::RaiseNew<System::InvalidOperationException>(message);
}

void TolvaWebRequest::Check(Error code)
{
    // For example, SetUrl answering MalformedUrl (5) raises with the native text for code 5, while
    // Ok (0) falls through silently.
    if (code != Error::Ok)
        RaiseInvalidOperation(GetWebErrorString(code));
}

void TolvaWebRequest::set_method(Ref<String> value)
{
    if (String::IsNullOrEmpty(value))
        cilnat::RaiseArgument<System::ArgumentException>(kEmptyMethod, nullptr);
    Ref<String> upper = value->ToUpper();
    // The index doubles as the enum value, so the name table must stay in the order of
    // TolvaWebRequestMethod and the bound must match its length. "post" becomes "POST", matches at
    // index 1 and is applied as Post; "delete" matches none and goes on as the custom method
    // "DELETE".
    for (int32_t code = 0; code < 4; ++code)
        if (String::CilEquals(upper.Get(), String::New(kMethodNames[code]).Get()))
            return ApplyMethod(Method(code));
    ApplyCustomMethod(upper);
}

void TolvaWebRequest::ApplyMethod(Method methodType)
{
    // Asked before the native call, so a request already sent gives this class's own message
    // instead of a native error code.
    RequireModifiable(kMethodLocked);
    Check(SetMethod(methodType));
}

void TolvaWebRequest::ApplyCustomMethod(Ref<String> customMethodName)
{
    RequireModifiable(kMethodLocked);
    Check(SetCustomMethod(customMethodName));
}

void TolvaWebRequest::set_url(Ref<String> value)
{
    // The URL is resolved before the state is checked, so anything the resolver raises comes ahead
    // of the complaint that the request was sent.
    ApplyUrl(TolvaEngineInternal::WebRequestUtils::ResolveInitialUrl(value, String::New(kBaseUrl)));
}

void TolvaWebRequest::ApplyUrl(Ref<String> url)
{
    RequireModifiable(kUrlLocked);
    Check(SetUrl(url));
}

void TolvaWebRequest::set_chunked(bool value)
{
    RequireModifiable(kChunkedLocked);
    Check(SetChunked(value));
}

void TolvaWebRequest::set_uploadHandler(Ref<UploadHandler> value)
{
    RequireModifiable(kUploadHandlerLocked);
    Check(SetUploadHandler(value));
    // Stored only once the native side has accepted the handler. After a refusal the field still
    // names the previous one, so both sides agree. The ownership flag applies to whichever handler
    // the field holds at disposal.
    m_UploadHandler = value;
}

void TolvaWebRequest::set_downloadHandler(Ref<DownloadHandler> value)
{
    RequireModifiable(kDownloadHandlerLocked);
    Check(SetDownloadHandler(value));
    // Follows the same order as the upload handler: a refused handler does not reach the field,
    // and Dispose acts on the one that is really attached.
    m_DownloadHandler = value;
}

void TolvaWebRequest::SetRequestHeader(Ref<String> name, Ref<String> value)
{
    // Arguments are checked before the state, so a null name raises ArgumentException even on a
    // request already sent. An empty value passes these checks and is left for the native side to
    // judge.
    if (String::IsNullOrEmpty(name))
        cilnat::RaiseArgument<System::ArgumentException>(kEmptyHeaderName, nullptr);
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentException>(kNullHeaderValue, nullptr);
    RequireModifiable(kHeaderLocked);
    Check(InternalSetRequestHeader(name, value));
}

// ---- Getters -----------------------------------------------------------------------------------
Ref<String> TolvaWebRequest::get_url() { return GetUrl(); }

Ref<String> TolvaWebRequest::get_errorText()
{
    // The native error code is consulted only when one of the two error flags is set, so a null
    // result means that neither is set, not that the transfer has finished.
    if (get_isNetworkError() || get_isHttpError())
        return GetWebErrorString(GetError());
    return nullptr;
}

float TolvaWebRequest::get_uploadProgress()
{
    // The conditional binds more loosely than the ||, so -1 is returned only when the request is
    // neither executing nor done. The native progress is not queried in that case.
    return IsExecuting() || get_isDone() ? GetUploadProgress() : -1.0f;
}

float TolvaWebRequest::get_downloadProgress()
{
    return IsExecuting() || get_isDone() ? GetDownloadProgress() : -1.0f;
}

// ---- Bindings ------------------------------------------------------------------------------------
Ref<String> TolvaWebRequest::GetWebErrorString(Error err)
{
    // The slash in the signature separates an outer type from its nested type, as in .NET metadata
    // names; the enum itself crosses as its int32_t value.
    static constinit api::InternalCall<System::Object*(Error)> get(
        "TolvaEngine.Networking.TolvaWebRequest::GetWebErrorString(TolvaEngine.Networking.TolvaWebRequest/TolvaWebRequestError)");
    return Ref<String>::FromObject(get(err));
}
void* TolvaWebRequest::Create()
{
    // Takes no object, unlike the buffer handler's Create: the result is tied to this request only
    // when the constructor stores it in m_Ptr.
    static constinit api::InternalCall<void*()> create("TolvaEngine.Networking.TolvaWebRequest::Create()");
    return create();
}
void TolvaWebRequest::Release()
{
    static constinit api::InternalCall<void(System::Object*)> release("TolvaEngine.Networking.TolvaWebRequest::Release()");
    release(this);
}
Ref<TolvaWebRequestAsyncOperation> TolvaWebRequest::BeginWebRequest()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> begin(
        "TolvaEngine.Networking.TolvaWebRequest::BeginWebRequest()");
    // The engine returns a managed object here, not a raw pointer, so it is wrapped as a typed
    // reference; a null result is what SendRequest tests for.
    return Ref<TolvaWebRequestAsyncOperation>::FromObject(begin(this));
}
void TolvaWebRequest::Abort()
{
    static constinit api::InternalCall<void(System::Object*)> abort("TolvaEngine.Networking.TolvaWebRequest::Abort()");
    abort(this);
}
Error TolvaWebRequest::SetMethod(Method methodType)
{
    static constinit api::InternalCall<Error(System::Object*, Method)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetMethod(TolvaEngine.Networking.TolvaWebRequest/TolvaWebRequestMethod)");
    return set(this, methodType);
}
Error TolvaWebRequest::SetCustomMethod(Ref<String> customMethodName)
{
    static constinit api::InternalCall<Error(System::Object*, System::Object*)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetCustomMethod(System.String)");
    return set(this, customMethodName.Object());
}
Error TolvaWebRequest::GetError()
{
    // Each wrapper keeps its own static call object, because the name differs even where the
    // function type is shared through an alias.
    static constinit ErrorCall get("TolvaEngine.Networking.TolvaWebRequest::GetError()");
    return get(this);
}
Ref<String> TolvaWebRequest::GetUrl()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Networking.TolvaWebRequest::GetUrl()");
    return Ref<String>::FromObject(get(this));
}
Error TolvaWebRequest::SetUrl(Ref<String> url)
{
    static constinit api::InternalCall<Error(System::Object*, System::Object*)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetUrl(System.String)");
    return set(this, url.Object());
}
int64_t TolvaWebRequest::get_responseCode()
{
    static constinit api::InternalCall<int64_t(System::Object*)> get("TolvaEngine.Networking.TolvaWebRequest::get_responseCode()");
    return get(this);
}
float TolvaWebRequest::GetUploadProgress()
{
    static constinit FloatCall get("TolvaEngine.Networking.TolvaWebRequest::GetUploadProgress()");
    return get(this);
}
float TolvaWebRequest::GetDownloadProgress()
{
    static constinit FloatCall get("TolvaEngine.Networking.TolvaWebRequest::GetDownloadProgress()");
    return get(this);
}
bool TolvaWebRequest::IsExecuting()
{
    static constinit BoolCall get("TolvaEngine.Networking.TolvaWebRequest::IsExecuting()");
    return get(this);
}
bool TolvaWebRequest::get_isModifiable()
{
    static constinit BoolCall get("TolvaEngine.Networking.TolvaWebRequest::get_isModifiable()");
    return get(this);
}
bool TolvaWebRequest::get_isDone()
{
    static constinit BoolCall get("TolvaEngine.Networking.TolvaWebRequest::get_isDone()");
    return get(this);
}
bool TolvaWebRequest::get_isNetworkError()
{
    static constinit BoolCall get("TolvaEngine.Networking.TolvaWebRequest::get_isNetworkError()");
    return get(this);
}
bool TolvaWebRequest::get_isHttpError()
{
    static constinit BoolCall get("TolvaEngine.Networking.TolvaWebRequest::get_isHttpError()");
    return get(this);
}
Error TolvaWebRequest::SetChunked(bool chunked)
{
    static constinit api::InternalCall<Error(System::Object*, bool)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetChunked(System.Boolean)");
    return set(this, chunked);
}
Error TolvaWebRequest::InternalSetRequestHeader(Ref<String> name, Ref<String> value)
{
    static constinit api::InternalCall<Error(System::Object*, System::Object*, System::Object*)> set(
        "TolvaEngine.Networking.TolvaWebRequest::InternalSetRequestHeader(System.String,System.String)");
    return set(this, name.Object(), value.Object());
}
Error TolvaWebRequest::SetUploadHandler(Ref<UploadHandler> uh)
{
    static constinit api::InternalCall<Error(System::Object*, System::Object*)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetUploadHandler(TolvaEngine.Networking.UploadHandler)");
    return set(this, uh.Object());
}
Error TolvaWebRequest::SetDownloadHandler(Ref<DownloadHandler> dh)
{
    static constinit api::InternalCall<Error(System::Object*, System::Object*)> set(
        "TolvaEngine.Networking.TolvaWebRequest::SetDownloadHandler(TolvaEngine.Networking.DownloadHandler)");
    // The managed handler object is passed, not its m_Ptr, and may be null. This only informs the
    // native side; the managed field is updated by set_downloadHandler.
    return set(this, dh.Object());
}

// ---- Marshalling ---------------------------------------------------------------------------------
void TolvaWebRequest::Marshal::ToNative(const TolvaWebRequest& managed, Record& record)
{
    record.m_Ptr = managed.m_Ptr;
    // Only the pointers are copied and no reference is added, so the record is usable only as long
    // as the managed request and its handlers stay undisposed.
    record.m_DownloadHandler = managed.m_DownloadHandler.Get() != nullptr ? managed.m_DownloadHandler.Get()->m_Ptr : nullptr;
    record.m_UploadHandler = managed.m_UploadHandler.Get() != nullptr ? managed.m_UploadHandler.Get()->m_Ptr : nullptr;
    record.m_OwnsDownloadHandler = managed.m_OwnsDownloadHandler ? 1 : 0;
    record.m_OwnsUploadHandler = managed.m_OwnsUploadHandler ? 1 : 0;
}

void TolvaWebRequest::Marshal::FromNative(const Record& record, TolvaWebRequest& managed)
{
    managed.m_Ptr = record.m_Ptr;
    // New handler objects are made even when the recorded pointer is zero, so "no handler" comes
    // back as an object with a null m_Ptr, whose disposal does nothing for a download handler. The
    // object is the base class, whose GetData returns null, so a buffer handler that goes through
    // the record no longer gives its bytes this way.
    managed.m_DownloadHandler = cilnat::NewObject<DownloadHandler>();
    managed.m_DownloadHandler->m_Ptr = record.m_DownloadHandler;
    managed.m_UploadHandler = cilnat::NewObject<UploadHandler>();
    managed.m_UploadHandler->m_Ptr = record.m_UploadHandler;
    managed.m_OwnsDownloadHandler = record.m_OwnsDownloadHandler != 0;
    managed.m_OwnsUploadHandler = record.m_OwnsUploadHandler != 0;
}

using CompletionNative = cilnat::NativeFunction<System::Action<cilnat::Ref<AsyncOperation>>>;
// Stops the build if the delegate's native function type and the record's callback field drift
// apart, since ToNative stores one in the other.
static_assert(std::is_same_v<CompletionNative::Pointer, decltype(TolvaWebRequestAsyncOperation::Record::completionCallback)>);

// The native side keeps the function only while the operation runs, and the operation's
// callback field keeps the delegate alive for that long.
void TolvaWebRequestAsyncOperation::Marshal::ToNative(const TolvaWebRequestAsyncOperation& managed, Record& record)
{
    record.m_Ptr = managed.m_Ptr;
    record.completionCallback = CompletionNative::ToPointer(managed.GetCompletionCallback());
    // Zeroed first, so an operation without a request hands over null pointers and cleared flags
    // instead of leftover values.
    record.webRequest = {};
    if (managed.webRequest.Get() != nullptr)
        TolvaWebRequest::Marshal::ToNative(*managed.webRequest.Get(), record.webRequest);
}

void TolvaWebRequestAsyncOperation::Marshal::FromNative(const Record&, TolvaWebRequestAsyncOperation&)
{
    // The request object is allocated first, then found to have no constructor to run.
    cilnat::NewObject<TolvaWebRequest>();
    cilnat::RaiseNew<System::MissingMethodException>(
        "A parameterless constructor is required for type 'TolvaEngine.Networking.TolvaWebRequest'.");
}
} // namespace TolvaEngine::Networking
