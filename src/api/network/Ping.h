#pragma once
// TolvaEngine.Ping: an ICMP echo to an address, sent by the project's network manager on its
// worker (one ping at a time, in the order they were made). isDone turns true when the answer
// came; time is the round trip in milliseconds, -1 until then and after a failure.
#include "cilnat/Class.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class Ping : public System::Object
{
    CIL_CLASS(Ping, System::Object)
public:
    // The engine's ping, one reference held by this object; zero once destroyed.
    CIL_FIELD(internal, void*, m_Ptr) = nullptr;

public:
    Ping() {}
    CIL_CONSTRUCTOR(public, explicit Ping, (cilnat::Ref<System::String> address));
    void Finalize() override;
    // Lets go of the engine's ping; the properties then raise.
    CIL_METHOD(public, void, DestroyPing, ());
    CIL_METHOD(public, bool, get_isDone, ());
    CIL_METHOD(public, int32_t, get_time, ());
    CIL_METHOD(public, cilnat::Ref<System::String>, get_ip, ());
    CIL_PROPERTY(isDone, get_isDone, );
    CIL_PROPERTY(time, get_time, );
    CIL_PROPERTY(ip, get_ip, );

private:
    CIL_STATIC_METHOD(private, void*, Internal_Create, (cilnat::Ref<System::String> address));
    CIL_METHOD(private, void, Internal_Destroy, ());
};
} // namespace TolvaEngine
