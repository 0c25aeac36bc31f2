/*
 * Ties a managed ping to an engine ping: the constructor stores the engine's pointer in m_Ptr, the
 * properties query the engine through this object, and DestroyPing or the finalizer lets go of it.
 */
#include "api/network/Ping.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
using cilnat::Ref;

Ping::Ping(Ref<System::String> address) { m_Ptr = Internal_Create(address); }

void Ping::Finalize() { api::FinalizeNativeOwner<Ping>(*this, &Ping::DestroyPing); }

void Ping::DestroyPing()
{
    // Makes a second call harmless, and also covers an object from the default constructor, whose
    // m_Ptr was never set.
    if (m_Ptr == nullptr)
        return;
    Internal_Destroy();
    // Cleared only after Internal_Destroy, which receives this object and not the pointer itself.
    m_Ptr = nullptr;
}

void* Ping::Internal_Create(Ref<System::String> address)
{
    static constinit api::InternalCall<void*(System::String*)> call("TolvaEngine.Ping::Internal_Create(System.String)");
    return call(address.Get());
}

void Ping::Internal_Destroy()
{
    static constinit api::InternalCall<void(System::Object*)> call("TolvaEngine.Ping::Internal_Destroy()");
    call(this);
}

bool Ping::get_isDone()
{
    static constinit api::InternalCall<bool(System::Object*)> call("TolvaEngine.Ping::get_isDone()");
    return call(this);
}

int32_t Ping::get_time()
{
    static constinit api::InternalCall<int32_t(System::Object*)> call("TolvaEngine.Ping::get_time()");
    return call(this);
}

Ref<System::String> Ping::get_ip()
{
    static constinit api::InternalCall<System::String*(System::Object*)> call("TolvaEngine.Ping::get_ip()");
    return Ref<System::String>::FromObject(call(this));
}
} // namespace TolvaEngine
