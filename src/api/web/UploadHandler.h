#pragma once
// TolvaEngine.Networking.UploadHandler and UploadHandlerRaw: the script's owners of the
// engine's upload handlers, which supply a web request's body. Reference-counted like the
// download handlers (DownloadHandler.h).
#include "api/bindings/Marshalling.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Markers.h"

namespace TolvaEngine::Networking
{
class UploadHandler : public System::Object, public System::IDisposable
{
    CIL_CLASS(UploadHandler, System::Object, System::IDisposable)
public:
    // Zero after disposal, and in an object whose constructor raised.
    CIL_FIELD(internal, void*, m_Ptr);

public:
    UploadHandler() {}
    void Finalize() override;
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());

protected:
    CIL_METHOD(private, void, Release, ());

public:
    struct Record
    {
        void* m_Ptr;
    };
    using Marshal = api::FieldMarshalling<&UploadHandler::m_Ptr, &Record::m_Ptr>;
};

// Sends a byte array; the native handler keeps its own copy of the bytes.
class UploadHandlerRaw : public UploadHandler
{
    CIL_CLASS(UploadHandlerRaw, UploadHandler)
public:
    UploadHandlerRaw() {}
    // Null sends an empty body; an empty array raises ArgumentException.
    CIL_CONSTRUCTOR(public, explicit UploadHandlerRaw, (cilnat::Ref<cilnat::Array<uint8_t>> data));

private:
    CIL_STATIC_METHOD(private, void*, Create, (cilnat::Ref<UploadHandlerRaw> self, cilnat::Ref<cilnat::Array<uint8_t>> data));

public:
    using Marshal = UploadHandler::Marshal;
};
} // namespace TolvaEngine::Networking
