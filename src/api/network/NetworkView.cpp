/*
 * Forwards a network view's properties to the engine. No value is cached here, so a getter asks
 * the engine again on each call. Each binding is named by a managed signature and takes the view
 * as its first argument. Ownership and RPCs build on these calls: get_isMine compares the owner's
 * number with this peer's player, and RPC passes the view's current ID on to Network.
 */
#include "api/network/NetworkView.h"

#include "api/bindings/InternalCall.h"
#include "api/network/Network.h"

namespace TolvaEngine
{
using cilnat::Ref;

NetworkViewID NetworkView::get_viewID()
{
    NetworkViewID value;
    // The ID is three 32-bit words, so the engine fills this local through a pointer instead of
    // returning the struct.
    INTERNAL_get_viewID(&value);
    return value;
}

// The address is that of this call's own copy of the ID, so the pointer holds good only until the
// call returns.
void NetworkView::set_viewID(NetworkViewID value) { INTERNAL_set_viewID(&value); }

void NetworkView::INTERNAL_get_viewID(NetworkViewID* value)
{
    static constinit api::InternalCall<void(System::Object*, NetworkViewID*)> call(
        "TolvaEngine.NetworkView::INTERNAL_get_viewID(TolvaEngine.NetworkViewID&)");
    call(this, value);
}

void NetworkView::INTERNAL_set_viewID(NetworkViewID* value)
{
    static constinit api::InternalCall<void(System::Object*, NetworkViewID*)> call(
        "TolvaEngine.NetworkView::INTERNAL_set_viewID(TolvaEngine.NetworkViewID&)");
    call(this, value);
}

Ref<Component> NetworkView::get_observed()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> call("TolvaEngine.NetworkView::get_observed()");
    return Ref<Component>::FromObject(call(this));
}

void NetworkView::set_observed(Ref<Component> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> call(
        "TolvaEngine.NetworkView::set_observed(TolvaEngine.Component)");
    call(this, value.Get());
}

NetworkStateSynchronization NetworkView::get_stateSynchronization()
{
    static constinit api::InternalCall<int32_t(System::Object*)> call("TolvaEngine.NetworkView::get_stateSynchronization()");
    // The cast checks no range: a number outside the enum would reach the caller unchanged.
    return static_cast<NetworkStateSynchronization>(call(this));
}

void NetworkView::set_stateSynchronization(NetworkStateSynchronization value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> call(
        "TolvaEngine.NetworkView::set_stateSynchronization(TolvaEngine.NetworkStateSynchronization)");
    call(this, static_cast<int32_t>(value));
}

int32_t NetworkView::get_group()
{
    static constinit api::InternalCall<int32_t(System::Object*)> call("TolvaEngine.NetworkView::get_group()");
    return call(this);
}

void NetworkView::set_group(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> call("TolvaEngine.NetworkView::set_group(System.Int32)");
    call(this, value);
}

int32_t NetworkView::Internal_GetOwner()
{
    static constinit api::InternalCall<int32_t(System::Object*)> call("TolvaEngine.NetworkView::Internal_GetOwner()");
    return call(this);
}

NetworkPlayer NetworkView::get_owner()
{
    NetworkPlayer owner;
    // The engine answers with a bare player number, and it is wrapped here for scripts.
    owner.index = Internal_GetOwner();
    return owner;
}

// Compares player numbers only. On the peer that is player 2, a view owned by 2 gives true and one
// owned by 0 gives false.
bool NetworkView::get_isMine() { return Internal_GetOwner() == Network::get_player().index; }

void NetworkView::RPC(Ref<System::String> name, RPCMode mode, Ref<cilnat::Array<Ref<System::Object>>> args)
{
    Network::RPC(name, get_viewID(), mode, args);
}

bool NetworkView::SetScope(NetworkPlayer player, bool relevancy)
{
    static constinit api::InternalCall<bool(System::Object*, int32_t, bool)> call(
        "TolvaEngine.NetworkView::SetScope(TolvaEngine.NetworkPlayer,System.Boolean)");
    // Only the player's number crosses to the engine.
    return call(this, player.index, relevancy);
}
} // namespace TolvaEngine
