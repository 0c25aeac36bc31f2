#include "WebNatives.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "api/ApiTestSupport.h"
#include "api/logging/Debug.h"
#include "api/logging/ScriptLogger.h"
#include "cilnat/Registration.h"

namespace WebTests
{
using System::String;
using TolvaEngine::Networking::DownloadHandler;
using TolvaEngine::Networking::TolvaWebRequest;
using TolvaEngine::Networking::TolvaWebRequestAsyncOperation;
using TolvaEngine::Networking::UploadHandler;

namespace
{
// Natives outlive every test: finalizers of earlier tests' objects may still release them.
std::deque<NativeRequest>& Requests()
{
    static std::deque<NativeRequest> requests;
    return requests;
}
std::deque<NativeHandler>& Handlers()
{
    static std::deque<NativeHandler> handlers;
    return handlers;
}
int gStartCode = 0;
std::vector<std::string> gLogLines;

const char* const kErrorTexts[] = {
    "Unknown Error", "Backend Initialization Error", "Unsupported Protocol", "Malformed URL", "Cannot resolve proxy",
    "Cannot resolve destination host", "Cannot connect to destination host", "Access denied", "Generic/unknown HTTP error",
    "Unable to write data", "Unable to read data", "Out of memory", "Request timeout", "Error during HTTP POST transmission",
    "Unable to complete SSL connection", "Request aborted", "Redirect limit exceeded", "Received no data in response",
    "Destination host does not support SSL", "Failed to transmit data", "Failed to receive data",
    "Destination host has an erroneous SSL certificate", "Unable to load SSL Cipher for verification", "SSL CA certificate error",
    "Unrecognized content-encoding", "Login failed", "SSL shutdown failed", "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)", "Cannot modify request at this time",
    "Header name contains invalid characters", "Header value contains invalid characters",
    "Cannot override system-specified headers", "Request already transmitted", "Invalid HTTP Method", "Not implemented",
    "No Internet Connection"};
const char* const kSystemHeaders[] = {"Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method",
                                      "Connection", "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
                                      "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via", "X-Tolva-Version"};

void Call(const std::string& line) { Calls().push_back(line); }

// The new-style bindings' check of the object and its native pointer.
template<class T>
void* Self(System::Object* object)
{
    void* pointer = object != nullptr ? static_cast<T*>(object)->m_Ptr : nullptr;
    if (pointer == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "_tolva_self");
    return pointer;
}
NativeRequest& Request(System::Object* self) { return *static_cast<NativeRequest*>(Self<TolvaWebRequest>(self)); }

NativeHandler* NewHandler(bool upload)
{
    Handlers().emplace_back();
    Handlers().back().upload = upload;
    return &Handlers().back();
}
void Unref(NativeHandler* handler)
{
    if (handler != nullptr)
        --handler->refs;
}

// ---- The request -------------------------------------------------------------------------
void* Create()
{
    Requests().emplace_back();
    Call("Create");
    return &Requests().back();
}
void Release(System::Object* self)
{
    NativeRequest& request = Request(self);
    Call("Release");
    if (--request.refs == 0)
    {
        Unref(request.upload);
        Unref(request.download);
        request.upload = request.download = nullptr;
    }
}
System::Object* BeginWebRequest(System::Object* self)
{
    NativeRequest& request = Request(self);
    Call("BeginWebRequest");
    if (request.state != 1)
        cilnat::RaiseNew<System::InvalidOperationException>(
            "TolvaWebRequest has already been sent; cannot begin sending the request again");
    Ref<TolvaWebRequestAsyncOperation> operation = cilnat::NewObject<TolvaWebRequestAsyncOperation>();
    request.state = 2;
    if (gStartCode >= 2)
    {
        request.error = gStartCode;
        request.state = 4;
        cilnat::RaiseNew<System::InvalidOperationException>(kErrorTexts[gStartCode - 2]);
    }
    return operation.Get();
}
void Abort(System::Object* self)
{
    NativeRequest& request = Request(self);
    Call("Abort");
    ++request.aborts;
}
int32_t SetMethod(System::Object* self, int32_t method)
{
    NativeRequest& request = Request(self);
    Call(ApiTests::Format("SetMethod %d", method));
    if (request.state != 1)
        return 31;
    request.method = method;
    return 0;
}
int32_t SetCustomMethod(System::Object* self, System::String* method)
{
    NativeRequest& request = Request(self);
    Call("SetCustomMethod " + ApiTests::Utf8(method));
    if (request.state != 1)
        return 31;
    request.method = 4;
    request.customMethod = ApiTests::Utf8(method);
    return 0;
}
int32_t GetError(System::Object* self) { return Request(self).error; }
System::Object* GetUrl(System::Object* self) { return String::New(Request(self).url).Get(); }
int32_t SetUrl(System::Object* self, System::String* url)
{
    NativeRequest& request = Request(self);
    Call("SetUrl " + ApiTests::Utf8(url));
    if (request.state != 1)
        return 31;
    request.url = ApiTests::Utf8(url);
    return 0;
}
int64_t ResponseCode(System::Object* self) { return Request(self).responseCode; }
float UploadProgress(System::Object* self) { return Request(self).uploadProgress; }
float DownloadProgress(System::Object* self) { return Request(self).downloadProgress; }
bool IsExecuting(System::Object* self) { return Request(self).state == 2; }
bool IsModifiable(System::Object* self) { return Request(self).state == 1; }
bool IsDone(System::Object* self) { return Request(self).state >= 3; }
bool IsNetworkError(System::Object* self) { return Request(self).state == 4; }
bool IsHttpError(System::Object* self) { return Request(self).state == 5; }
int32_t SetChunked(System::Object* self, bool chunked)
{
    NativeRequest& request = Request(self);
    Call(ApiTests::Format("SetChunked %d", chunked ? 1 : 0));
    if (request.state != 1)
        return 31;
    request.chunked = chunked;
    return 0;
}
bool ValidHeaderText(const std::string& text, bool name)
{
    for (unsigned char c : text)
        if (c < 32 || c == 127 || (name && (c == ':' || c == ' ')))
            return false;
    return true;
}
int32_t SetHeader(System::Object* self, System::String* nameObject, System::String* valueObject)
{
    NativeRequest& request = Request(self);
    std::string name = ApiTests::Utf8(nameObject), value = ApiTests::Utf8(valueObject);
    Call("SetHeader " + name + ": " + value);
    if (request.state != 1)
        return 31;
    if (name.empty() || !ValidHeaderText(name, true))
        return 32;
    if (!ValidHeaderText(value, false))
        return 33;
    if (name.rfind("sec-", 0) == 0 || name.rfind("proxy-", 0) == 0)
        return 34;
    for (const char* reserved : kSystemHeaders)
        if (name == reserved)
            return 34;
    for (auto& header : request.headers)
        if (header.first == name)
            return header.second = value, 0;
    request.headers.emplace_back(name, value);
    return 0;
}
template<class H, NativeHandler* NativeRequest::*Slot>
int32_t SetHandler(System::Object* self, System::Object* handler)
{
    NativeRequest& request = Request(self);
    Call(handler != nullptr ? "SetHandler" : "SetHandler null");
    if (request.state != 1)
        return 31;
    NativeHandler* next = handler != nullptr ? static_cast<NativeHandler*>(static_cast<H*>(handler)->m_Ptr) : nullptr;
    if (next == request.*Slot)
        return 0;
    Unref(request.*Slot);
    if (next != nullptr)
        ++next->refs;
    request.*Slot = next;
    return 0;
}
System::Object* ErrorString(int32_t code)
{
    return code >= 2 && code <= 38 ? String::New(kErrorTexts[code - 2]).Get() : nullptr;
}

// ---- The handlers ------------------------------------------------------------------------
template<class H>
void ReleaseHandler(System::Object* self)
{
    NativeHandler* handler = static_cast<NativeHandler*>(Self<H>(self));
    Call(handler->upload ? "Release upload handler" : "Release download handler");
    --handler->refs;
}
System::Object* ContentType(System::Object* self)
{
    NativeHandler* handler = static_cast<NativeHandler*>(Self<DownloadHandler>(self));
    return String::New(handler->contentType).Get();
}
System::Object* ByteArray(System::Object* handlerObject)
{
    void* pointer = handlerObject != nullptr ? static_cast<DownloadHandler*>(handlerObject)->m_Ptr : nullptr;
    if (pointer == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>("DownloadHandler has already been destroyed");
    NativeHandler* handler = static_cast<NativeHandler*>(pointer);
    std::string bytes(handler->bytes.begin(), handler->bytes.end());
    return Bytes(bytes).Get();
}
void* CreateBuffer(System::Object*)
{
    Call("Create download buffer");
    return NewHandler(false);
}
void* CreateRaw(System::Object*, System::Object* data)
{
    NativeHandler* handler = NewHandler(true);
    if (data != nullptr)
    {
        auto* array = static_cast<cilnat::Array<uint8_t>*>(data);
        handler->hasData = true;
        handler->bytes.assign(array->begin(), array->end());
    }
    Call(data != nullptr ? "Create raw upload " + std::string(handler->bytes.begin(), handler->bytes.end()) : "Create raw upload null");
    return handler;
}
void DestroyOperation(System::Object*) {}

template<class F>
void Register(const char* name, F* function)
{
    RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(function));
}

void RegisterAll()
{
    const char* request = "TolvaEngine.Networking.TolvaWebRequest::";
    auto name = [&](const char* member) {
        static std::deque<std::string> names;
        names.push_back(std::string(request) + member);
        return names.back().c_str();
    };
    Register(name("Create"), &Create);
    Register(name("Release"), &Release);
    Register(name("BeginWebRequest"), &BeginWebRequest);
    Register(name("Abort"), &Abort);
    Register(name("SetMethod"), &SetMethod);
    Register(name("SetCustomMethod"), &SetCustomMethod);
    Register(name("GetError"), &GetError);
    Register(name("GetUrl"), &GetUrl);
    Register(name("SetUrl"), &SetUrl);
    Register(name("get_responseCode"), &ResponseCode);
    Register(name("GetUploadProgress"), &UploadProgress);
    Register(name("GetDownloadProgress"), &DownloadProgress);
    Register(name("IsExecuting"), &IsExecuting);
    Register(name("get_isModifiable"), &IsModifiable);
    Register(name("get_isDone"), &IsDone);
    Register(name("get_isNetworkError"), &IsNetworkError);
    Register(name("get_isHttpError"), &IsHttpError);
    Register(name("SetChunked"), &SetChunked);
    Register(name("InternalSetRequestHeader"), &SetHeader);
    Register(name("SetUploadHandler"), &SetHandler<UploadHandler, &NativeRequest::upload>);
    Register(name("SetDownloadHandler"), &SetHandler<DownloadHandler, &NativeRequest::download>);
    Register(name("GetWebErrorString"), &ErrorString);
    Register("TolvaEngine.Networking.DownloadHandler::Release", &ReleaseHandler<DownloadHandler>);
    Register("TolvaEngine.Networking.DownloadHandler::GetContentType", &ContentType);
    Register("TolvaEngine.Networking.DownloadHandler::InternalGetByteArray", &ByteArray);
    Register("TolvaEngine.Networking.DownloadHandlerBuffer::Create", &CreateBuffer);
    Register("TolvaEngine.Networking.UploadHandler::Release", &ReleaseHandler<UploadHandler>);
    Register("TolvaEngine.Networking.UploadHandlerRaw::Create", &CreateRaw);
    if (RuntimeResolveInternalCall("TolvaEngine.AsyncOperation::InternalDestroy") == nullptr)
        Register("TolvaEngine.AsyncOperation::InternalDestroy", &DestroyOperation);
}

// Keeps what Debug logs, formatted.
class RecordingLogHandler : public System::Object, public TolvaEngine::ILogHandler
{
    CIL_CLASS(RecordingLogHandler, System::Object, TolvaEngine::ILogHandler)
public:
    RecordingLogHandler() {}
    CIL_OVERRIDE_METHOD(public, void, LogFormat,
                        (TolvaEngine::LogType logType, Ref<TolvaEngine::Object> context, Ref<String> format,
                         Ref<cilnat::Array<Ref<System::Object>>> args))
    {
        (void)context;
        Ref<String> text = String::FormatObjects(format, args->begin(), args->Length());
        gLogLines.push_back(std::to_string(int(logType)) + " " + text->ToUtf8());
    }
    CIL_OVERRIDE_METHOD(public, void, LogException, (Ref<System::Exception> exception, Ref<TolvaEngine::Object> context))
    {
        (void)context;
        gLogLines.push_back("exception " + exception->GetClass()->fullName);
    }
};

Ref<TolvaEngine::ILogHandler> gPreviousHandler;
} // namespace

void RegisterWebTestImage()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    cilnat::ImageBuilder image("WebTests.dll");
    image.Class<RecordingLogHandler>("WebTests", "RecordingLogHandler");
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void ResetNatives()
{
    static std::once_flag once;
    std::call_once(once, &RegisterAll);
    Calls().clear();
    gStartCode = 0;
}

void SetStartCode(int code) { gStartCode = code; }

NativeRequest& RequestOf(TolvaWebRequest& request) { return *static_cast<NativeRequest*>(request.m_Ptr); }
NativeHandler& HandlerOf(void* pointer) { return *static_cast<NativeHandler*>(pointer); }

void Complete(NativeRequest& request, int errorCode, int64_t responseCode, const std::string& body, const std::string& contentType)
{
    request.error = errorCode;
    request.responseCode = responseCode;
    request.uploadProgress = request.downloadProgress = 1.0f;
    if (request.download != nullptr)
    {
        request.download->bytes.assign(body.begin(), body.end());
        request.download->contentType = contentType;
    }
    request.state = errorCode <= 1 ? 3 : (errorCode == 10 ? 5 : 4);
}

LogRecorder::LogRecorder()
{
    gLogLines.clear();
    auto logger = cilnat::Cast<TolvaEngine::ScriptLogger>(Ref<System::Object>::FromObject(TolvaEngine::Debug::get_defaultLogger().Object()));
    gPreviousHandler = logger->get_handler();
    logger->set_handler(Ref<TolvaEngine::ILogHandler>(cilnat::NewObject<RecordingLogHandler>()));
}
LogRecorder::~LogRecorder()
{
    auto logger = cilnat::Cast<TolvaEngine::ScriptLogger>(Ref<System::Object>::FromObject(TolvaEngine::Debug::get_defaultLogger().Object()));
    logger->set_handler(gPreviousHandler);
    gPreviousHandler = nullptr;
}
const std::vector<std::string>& LogRecorder::Lines() const { return gLogLines; }

Ref<String> S(const char* text) { return text != nullptr ? String::New(text) : Ref<String>(); }
std::string Text(Ref<String> text) { return ApiTests::Utf8(text); }
std::string BytesText(Ref<cilnat::Array<uint8_t>> bytes)
{
    return bytes.Get() != nullptr ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}
Ref<cilnat::Array<uint8_t>> Bytes(const std::string& bytes)
{
    Ref<cilnat::Array<uint8_t>> array = cilnat::Array<uint8_t>::New(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->begin(), bytes.data(), bytes.size());
    return array;
}
} // namespace WebTests
