/*
 * Manages the managed side of a native download handler and turns its received bytes into text.
 * Text flows from GetData, which the buffer kind overrides with an engine call, through the
 * encoding that GetTextEncoding picks from the content type. Disposal and finalization meet in
 * Dispose, which uses m_Ptr as the mark that the reference is still held.
 */
#include "api/web/DownloadHandler.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"
#include "api/objects/NativeOwner.h"
#include "api/web/WebText.h"
#include "cilnat/Runtime.h"

namespace TolvaEngine::Networking
{
using cilnat::Ref;
using System::String;

namespace
{
using Bytes = cilnat::Array<uint8_t>;
} // namespace

void DownloadHandler::Finalize()
{
    api::FinalizeNativeOwner<DownloadHandler>(*this, &DownloadHandler::Dispose);
}

void DownloadHandler::Dispose()
{
    if (m_Ptr == nullptr)
        return;
    Release();
    // Cleared only after Release, which is handed this object rather than the pointer. If Release
    // raises, the pointer stays set and a later Dispose tries again.
    m_Ptr = nullptr;
}

void DownloadHandler::Release()
{
    static constinit api::InternalCall<void(System::Object*)> release("TolvaEngine.Networking.DownloadHandler::Release()");
    release(this);
}

Ref<String> DownloadHandler::GetContentType()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get(
        "TolvaEngine.Networking.DownloadHandler::GetContentType()");
    return Ref<String>::FromObject(get(this));
}

Ref<Bytes> DownloadHandler::InternalGetByteArray(Ref<DownloadHandler> dh)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get(
        "TolvaEngine.Networking.DownloadHandler::InternalGetByteArray(TolvaEngine.Networking.DownloadHandler)");
    return Ref<Bytes>::FromObject(get(dh.Object()));
}

Ref<String> DownloadHandler::GetText()
{
    Ref<Bytes> data = GetData();
    // A missing array and an empty one both end here, so the content type is not asked for when
    // there is nothing to decode.
    if (data.Get() == nullptr || data->Length() == 0)
        return String::Empty();
    return GetTextEncoding()->GetString(data, 0, data->Length());
}

Ref<System::Text::Encoding> DownloadHandler::GetTextEncoding()
{
    Ref<String> name = api::web::CharsetOf(GetContentType());
    if (name.Get() != nullptr)
    {
        try
        {
            return System::Text::Encoding::GetEncoding(name);
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            System::Exception* exception = raised.GetException();
            // Only an ArgumentException, which GetEncoding raises for a name it does not know,
            // leads to the fallback; other exceptions pass on unchanged.
            if (!cilnat::Is<System::ArgumentException>(Ref<System::Exception>(exception)))
                throw;
            Debug::LogWarning(String::Format(api::web::kUnknownCharsetWarning, name, exception->get_Message()));
        }
    }
    return System::Text::Encoding::UTF8();
}

DownloadHandlerBuffer::DownloadHandlerBuffer()
{
    // The native handler is created with this object as its argument, so the managed object has to
    // exist first.
    m_Ptr = Create(this);
}

void* DownloadHandlerBuffer::Create(Ref<DownloadHandlerBuffer> obj)
{
    static constinit api::InternalCall<void*(System::Object*)> create(
        "TolvaEngine.Networking.DownloadHandlerBuffer::Create(TolvaEngine.Networking.DownloadHandlerBuffer)");
    return create(obj.Object());
}
} // namespace TolvaEngine::Networking
