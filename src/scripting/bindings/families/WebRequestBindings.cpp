// TolvaEngine.Networking: the web request and its download and upload handlers. The managed
// wrappers keep the native object in their first field and pass themselves first; a null
// wrapper or a cleared pointer raises ArgumentNullException "_tolva_self".
#include <atomic>
#include <cstring>

#include "files/preload/AsyncOperation.h"
#include "online/web/DownloadHandler.h"
#include "online/web/TolvaWebRequest.h"
#include "online/web/UploadHandler.h"
#include "online/web/WebError.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NewStyleBindings.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The wrappers' "m_Ptr" does not sit where an engine object's cached pointer does (the
// classes implement IDisposable), so its offset is looked up once per wrapper class.
size_t FindNativePointerOffset(ScriptingObjectPtr wrapper)
{
    // Starts at the object's own class and climbs through its parents, so an m_Ptr declared in a
    // base wrapper is found for a derived one too.
    for (ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper); klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Ptr"))
            return ScriptingFieldGetOffset(field);
    // Zero stands for "no such field". NativePointerField relies on that and uses the same value
    // for an offset not yet looked up.
    return 0;
}

// Gives the address of the wrapper's m_Ptr, so callers can read the field or fill it. It is null
// for a null wrapper or when the class chain has no such field.
template<int Kind>
void** NativePointerField(ScriptingObjectPtr wrapper)
{
    // One offset per Kind, because each instantiation of the template has its own static. Wrappers
    // passed under one Kind must therefore all keep m_Ptr at the same offset, as classes
    // inheriting it from a common base do.
    static std::atomic<size_t> offset{0};
    if (wrapper == nullptr)
        return nullptr;
    size_t at = offset.load(std::memory_order_acquire);
    if (at == 0)
    {
        // Two threads may both get here on first use. They store the same number, since the offset
        // belongs to the class and not to the object. A failed lookup stores 0, so the next call
        // searches again.
        at = FindNativePointerOffset(wrapper);
        offset.store(at, std::memory_order_release);
    }
    return at != 0 ? reinterpret_cast<void**>(ScriptingObjectBytes(wrapper) + at) : nullptr;
}

// Used only as template arguments that keep the cached offsets apart. Nothing checks a Kind
// against the native type it is paired with, so a new binding must name the matching pair.
enum WrapperKind
{
    kRequestWrapper,
    kDownloadWrapper,
    kUploadWrapper,
    kOperationWrapper,
};

// The lenient read: a null wrapper, a missing field and a cleared pointer all come back as null,
// and the caller decides what that means.
template<int Kind>
void* NativePointerOrNull(ScriptingObjectPtr wrapper)
{
    void** field = NativePointerField<Kind>(wrapper);
    return field != nullptr ? *field : nullptr;
}

// The strict read for self arguments. T must be the type the pointer had when it became a void*,
// because the cast back adjusts nothing.
template<class T, int Kind>
T& NativeOrThrowArgumentNull(ScriptingObjectPtr self)
{
    void* native = NativePointerOrNull<Kind>(self);
    if (native == nullptr)
        RaiseArgumentNullException("_tolva_self");
    // Reached only with a non-null pointer, which relies on the raise above not returning.
    return *static_cast<T*>(native);
}

TolvaWebRequest& Request(ScriptingObjectPtr self) { return NativeOrThrowArgumentNull<TolvaWebRequest, kRequestWrapper>(self); }
// Passes the length along, so the managed string does not end early at a zero byte inside the
// text.
ScriptingStringPtr NewString(const std::string& text) { return ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size())); }

void* RequestCreate() { return TolvaWebRequest::Create(); }
void RequestRelease(ScriptingObjectPtr self) { Request(self).Release(); }
void RequestAbort(ScriptingObjectPtr self) { Request(self).Abort(); }

// Starts the request and hands scripts an operation object tied to the native one. Problems before
// the start raise exceptions; once the request is running, a missing managed class or object only
// yields null.
ScriptingObjectPtr RequestBeginWebRequest(ScriptingObjectPtr self)
{
    TolvaWebRequest& request = Request(self);
    // Tested ahead of BeginWebRequest so that a second send gets its own message and not the text
    // of an error code.
    if (!request.IsModifiable())
        RaiseInvalidOperationException("TolvaWebRequest has already been sent; cannot begin sending the request again");
    int32_t error = 0;
    TolvaWebRequestAsyncOperation* operation = request.BeginWebRequest(error);
    // The text goes through "%s" so that a percent sign in it is not taken as a format. A code
    // without a text gives an empty message.
    if (operation == nullptr)
        RaiseInvalidOperationException("%s", GetWebErrorString(error) != nullptr ? GetWebErrorString(error) : "");
    const ModuleClassTable* table = GetTolvaWebRequestModuleClassTable();
    ScriptingClassPtr klass = table != nullptr ? table->GetClass(TolvaWebRequestModuleClass::kNetworking_TolvaWebRequestAsyncOperation) : nullptr;
    ScriptingObjectPtr managed = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (managed == nullptr)
    {
        // The request runs on; only the scripts' handle is missing.
        operation->Release();
        return nullptr;
    }
    // The pointer is stored as AsyncOperation*, so code that reads m_Ptr back must cast to that
    // base and not to the derived operation type.
    void** field = NativePointerField<kOperationWrapper>(managed);
    if (field == nullptr)
    {
        // No wrapper will hold the operation, so the reference is given up here, as in the branch
        // above.
        operation->Release();
        return nullptr;
    }
    *field = static_cast<AsyncOperation*>(operation);
    // Done after the field is filled, so the two sides point at each other before scripts see the
    // object.
    operation->SetCachedScriptingObject(managed);
    return managed;
}

int32_t RequestSetMethod(ScriptingObjectPtr self, int32_t method) { return Request(self).SetMethod(method); }
// The converted text is a local that ends with this call, so the C string is valid only while
// SetCustomMethod runs. The URL and header setters work the same way.
int32_t RequestSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    ConvertScriptingStringArgOnce text(method);
    return Request(self).SetCustomMethod(text.Get().c_str());
}
int32_t RequestGetError(ScriptingObjectPtr self) { return Request(self).GetError(); }
ScriptingStringPtr RequestGetUrl(ScriptingObjectPtr self) { return NewString(Request(self).GetUrl()); }
int32_t RequestSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    ConvertScriptingStringArgOnce text(url);
    return Request(self).SetUrl(text.Get().c_str());
}
int64_t RequestGetResponseCode(ScriptingObjectPtr self) { return Request(self).GetResponseCode(); }
float RequestGetUploadProgress(ScriptingObjectPtr self) { return Request(self).GetUploadProgress(); }
float RequestGetDownloadProgress(ScriptingObjectPtr self) { return Request(self).GetDownloadProgress(); }
// Compares the state at this moment. The two error tests below do the same with other states, and
// each call reads the state afresh, so successive answers may come from different states.
bool RequestIsExecuting(ScriptingObjectPtr self) { return Request(self).GetState() == kWebRequestExecuting; }
bool RequestIsModifiable(ScriptingObjectPtr self) { return Request(self).IsModifiable(); }
bool RequestIsDone(ScriptingObjectPtr self) { return Request(self).IsDone(); }
bool RequestIsNetworkError(ScriptingObjectPtr self) { return Request(self).GetState() == kWebRequestNetworkError; }
bool RequestIsHttpError(ScriptingObjectPtr self) { return Request(self).GetState() == kWebRequestHTTPError; }
int32_t RequestSetChunked(ScriptingObjectPtr self, bool chunked) { return Request(self).SetChunked(chunked); }

// The native result goes back to the script as a number; a non-zero result raises nothing here.
int32_t RequestSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value)
{
    ConvertScriptingStringArgOnce nameText(name), valueText(value);
    return Request(self).SetRequestHeader(nameText.Get().c_str(), valueText.Get().c_str());
}

// Only self is checked strictly. A null handler, or one whose pointer was cleared, reaches the
// request as a null UploadHandler; the download setter below treats its handler alike.
int32_t RequestSetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    TolvaWebRequest& request = Request(self);
    return request.SetUploadHandler(static_cast<UploadHandler*>(NativePointerOrNull<kUploadWrapper>(handler)));
}

int32_t RequestSetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    TolvaWebRequest& request = Request(self);
    return request.SetDownloadHandler(static_cast<DownloadHandler*>(NativePointerOrNull<kDownloadWrapper>(handler)));
}

// Takes no self, since the text depends on the code alone. A code without a text gives a null
// string, not an empty one.
ScriptingStringPtr RequestGetWebErrorString(int32_t code)
{
    const char* text = GetWebErrorString(code);
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

void DownloadRelease(ScriptingObjectPtr self) { NativeOrThrowArgumentNull<DownloadHandler, kDownloadWrapper>(self).Release(); }

ScriptingStringPtr DownloadGetContentType(ScriptingObjectPtr self)
{
    return NewString(NativeOrThrowArgumentNull<DownloadHandler, kDownloadWrapper>(self).GetContentType());
}

// Reads the pointer leniently so that a destroyed handler raises NullReferenceException with its
// own message, where the other handler calls raise ArgumentNullException.
ScriptingArrayPtr DownloadInternalGetByteArray(ScriptingObjectPtr self)
{
    DownloadHandler* handler = static_cast<DownloadHandler*>(NativePointerOrNull<kDownloadWrapper>(self));
    if (handler == nullptr)
        RaiseNullReferenceException("DownloadHandler has already been destroyed");
    // One copy under the handler's lock: a read during the transfer gets a whole prefix.
    const std::vector<uint8_t> data = handler->CopyData();
    // Looked up on the first call and kept, whatever the result; if it is null, every call returns
    // null.
    static ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
    // The element size is 1, so 3 received bytes make an array of length 3. No data gives an empty
    // array, not null, and the copy below is skipped.
    ScriptingArrayPtr array = byteClass != nullptr ? ScriptingArrayNew(byteClass, 1, data.size()) : nullptr;
    if (array != nullptr && !data.empty())
        memcpy(ScriptingArrayElementPtr(array, 0, 1), data.data(), data.size());
    return array;
}

// The handler is held as DownloadHandler* before it turns into void*, which is the type the
// accessors above cast back to. Returning the buffer type directly could give a different address.
void* DownloadBufferCreate(ScriptingObjectPtr wrapper)
{
    DownloadHandler* handler = DownloadHandlerBuffer::Create();
    handler->BindScriptingObject(wrapper);
    return handler;
}

void UploadRelease(ScriptingObjectPtr self) { NativeOrThrowArgumentNull<UploadHandler, kUploadWrapper>(self).Release(); }

void* UploadRawCreate(ScriptingObjectPtr wrapper, ScriptingArrayPtr data)
{
    const uint32_t length = ScriptingArrayLength(data);
    // Element 0 exists only in a non-empty array, so an empty one is passed on as a null pointer
    // with length 0. Otherwise the pointer leads into the managed array itself.
    const void* bytes = length != 0 ? ScriptingArrayElementPtr(data, 0, 1) : nullptr;
    UploadHandler* handler = UploadHandlerRaw::Create(bytes, length);
    handler->BindScriptingObject(wrapper);
    return handler;
}
} // namespace

// Each name pairs a managed class and method with a function above, so renaming either side means
// changing the string as well. Instance methods take the wrapper as first parameter.
void RegisterWebRequestBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::Create", &RequestCreate);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::Release", &RequestRelease);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::BeginWebRequest", &RequestBeginWebRequest);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::Abort", &RequestAbort);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetMethod", &RequestSetMethod);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetCustomMethod", &RequestSetCustomMethod);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::GetError", &RequestGetError);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::GetUrl", &RequestGetUrl);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetUrl", &RequestSetUrl);
    // The get_ prefix is how C# names a property's getter, so these entries serve properties while
    // the others serve plain methods.
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::get_responseCode", &RequestGetResponseCode);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::GetUploadProgress", &RequestGetUploadProgress);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::GetDownloadProgress", &RequestGetDownloadProgress);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::IsExecuting", &RequestIsExecuting);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::get_isModifiable", &RequestIsModifiable);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::get_isDone", &RequestIsDone);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::get_isNetworkError", &RequestIsNetworkError);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::get_isHttpError", &RequestIsHttpError);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetChunked", &RequestSetChunked);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::InternalSetRequestHeader", &RequestSetRequestHeader);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetUploadHandler", &RequestSetUploadHandler);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::SetDownloadHandler", &RequestSetDownloadHandler);
    registrar.Add("TolvaEngine.Networking.TolvaWebRequest::GetWebErrorString", &RequestGetWebErrorString);
    // Release and the read calls are registered on the base handler class; only Create belongs to
    // the concrete class.
    registrar.Add("TolvaEngine.Networking.DownloadHandler::Release", &DownloadRelease);
    registrar.Add("TolvaEngine.Networking.DownloadHandler::GetContentType", &DownloadGetContentType);
    registrar.Add("TolvaEngine.Networking.DownloadHandler::InternalGetByteArray", &DownloadInternalGetByteArray);
    registrar.Add("TolvaEngine.Networking.DownloadHandlerBuffer::Create", &DownloadBufferCreate);
    registrar.Add("TolvaEngine.Networking.UploadHandler::Release", &UploadRelease);
    registrar.Add("TolvaEngine.Networking.UploadHandlerRaw::Create", &UploadRawCreate);
}
