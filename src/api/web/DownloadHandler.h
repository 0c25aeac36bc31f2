#pragma once
// TolvaEngine.Networking.DownloadHandler and DownloadHandlerBuffer: the script's owners of the
// engine's download handlers, which receive a web request's response body. The native
// handlers are reference-counted: the managed object holds one reference and a request that
// uses the handler another, so a handler a script disposed stays alive inside a request that
// still uses it. The managed side adds the reading of the received bytes as data or as text,
// with the text encoding taken from the response's content type.
#include "api/bindings/Marshalling.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/Text/Encoding.h"

namespace TolvaEngine::Networking
{
class DownloadHandler : public System::Object, public System::IDisposable
{
    CIL_CLASS(DownloadHandler, System::Object, System::IDisposable)
public:
    // Zero after disposal.
    CIL_FIELD(internal, void*, m_Ptr);

public:
    // The object constructor only: the derived kinds create their native handler.
    DownloadHandler() {}
    // Dispose, then the base finalizer, which runs also when Dispose raises.
    void Finalize() override;
    // Releases the managed side's reference once; later calls do nothing.
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());

    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, get_data, ()) { return GetData(); }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ()) { return GetText(); }
    CIL_PROPERTY(data, get_data, );
    CIL_PROPERTY(text, get_text, );

protected:
    // Null here: only the kinds that keep the body have data.
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<cilnat::Array<uint8_t>>, GetData, ()) { return nullptr; }
    // The data decoded with the content type's charset; the empty text without data.
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<System::String>, GetText, ());
    // The encoding the content type names; UTF-8 without a charset or for one the class
    // library does not know (which logs one warning).
    CIL_METHOD(private, cilnat::Ref<System::Text::Encoding>, GetTextEncoding, ());
    CIL_METHOD(private, cilnat::Ref<System::String>, GetContentType, ());
    CIL_METHOD(private, void, Release, ());
    // A copy of the received bytes on every call. NullReferenceException "DownloadHandler
    // has already been destroyed" for a destroyed handler.
    CIL_STATIC_METHOD(internal, cilnat::Ref<cilnat::Array<uint8_t>>, InternalGetByteArray, (cilnat::Ref<DownloadHandler> dh));

public:
    struct Record
    {
        void* m_Ptr;
    };
    using Marshal = api::FieldMarshalling<&DownloadHandler::m_Ptr, &Record::m_Ptr>;
};

// Keeps the whole response body in memory.
class DownloadHandlerBuffer : public DownloadHandler
{
    CIL_CLASS(DownloadHandlerBuffer, DownloadHandler)
public:
    // Creates the native in-memory handler bound to this object.
    DownloadHandlerBuffer();
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, GetBufferData, (cilnat::Ref<DownloadHandler> handler))
    {
        return InternalGetByteArray(handler);
    }

protected:
    CIL_OVERRIDE_METHOD(protected, cilnat::Ref<cilnat::Array<uint8_t>>, GetData, ()) { return InternalGetByteArray(this); }
    // The native handler for an object made without its constructor.
    CIL_METHOD(private, void, CreateNative, ()) { m_Ptr = Create(this); }
    CIL_STATIC_METHOD(private, void*, Create, (cilnat::Ref<DownloadHandlerBuffer> obj));

public:
    using Marshal = DownloadHandler::Marshal;
};
} // namespace TolvaEngine::Networking
