#include "api/web/UploadHandler.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine::Networking
{
using cilnat::Ref;

void UploadHandler::Finalize()
{
    api::FinalizeNativeOwner<UploadHandler>(*this, &UploadHandler::Dispose);
}

void UploadHandler::Dispose()
{
    if (m_Ptr == nullptr)
        return;
    Release();
    m_Ptr = nullptr;
}

void UploadHandler::Release()
{
    static constinit api::InternalCall<void(System::Object*)> release("TolvaEngine.Networking.UploadHandler::Release()");
    release(this);
}

UploadHandlerRaw::UploadHandlerRaw(Ref<cilnat::Array<uint8_t>> data)
{
    if (data.Get() != nullptr && data->Length() == 0)
        cilnat::RaiseArgument<System::ArgumentException>("Cannot create a data handler for an empty data array", nullptr);
    m_Ptr = Create(this, data);
}

void* UploadHandlerRaw::Create(Ref<UploadHandlerRaw> self, Ref<cilnat::Array<uint8_t>> data)
{
    static constinit api::InternalCall<void*(System::Object*, System::Object*)> create(
        "TolvaEngine.Networking.UploadHandlerRaw::Create(TolvaEngine.Networking.UploadHandlerRaw,System.Byte[])");
    return create(self.Object(), data.Object());
}
} // namespace TolvaEngine::Networking
