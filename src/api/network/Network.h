#pragma once
// TolvaEngine.Network: what scripts ask of the multiplayer layer. RPC calls a method declared
// with [RPC] on the scripts of the game object of a network view, on the peers the mode
// names; the arguments go out in the order given and must be of the kinds such a method may
// take (bool, int, float, string, NetworkPlayer, NetworkViewID, Vector3, Quaternion, or a
// one-dimensional array of one of these but string).
#include "api/network/NetworkTypes.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class Network : public System::Object
{
    CIL_CLASS(Network, System::Object)
public:
    CIL_STATIC_METHOD(public, void, RPC,
                      (cilnat::Ref<System::String> name, NetworkViewID viewID, RPCMode mode,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));

private:
    CIL_STATIC_METHOD(private, void, Internal_RPC,
                      (cilnat::Ref<System::String> name, NetworkViewID* viewID, int32_t mode,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
};
} // namespace TolvaEngine
