#include "api/network/Network.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using RPCArgumentArray = cilnat::Array<Ref<System::Object>>;

void Network::RPC(Ref<System::String> name, NetworkViewID viewID, RPCMode mode, Ref<RPCArgumentArray> args)
{
    Internal_RPC(name, &viewID, static_cast<int32_t>(mode), args);
}

void Network::Internal_RPC(Ref<System::String> name, NetworkViewID* viewID, int32_t mode, Ref<RPCArgumentArray> args)
{
    static constinit api::InternalCall<void(System::String*, NetworkViewID*, int32_t, RPCArgumentArray*)> call(
        "TolvaEngine.Network::Internal_RPC(System.String,TolvaEngine.NetworkViewID&,System.Int32,System.Object[])");
    call(name.Get(), viewID, mode, args.Get());
}
} // namespace TolvaEngine
