#pragma once
// TolvaEngine.NetworkView: the component that keeps one observed component of its game object
// in step across the network under a view ID, and through which scripts call RPCs on the
// scripts of its game object on other peers. The view's owner (the player whose view-ID batch
// holds its ID, the server for views placed in a scene) sends the state.
#include "api/components/Component.h"
#include "api/network/NetworkTypes.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class NetworkView : public Behaviour
{
    CIL_CLASS(NetworkView, Behaviour)
public:
    NetworkView() {}
    CIL_METHOD(public, NetworkViewID, get_viewID, ());
    CIL_METHOD(public, void, set_viewID, (NetworkViewID value));
    CIL_METHOD(public, cilnat::Ref<Component>, get_observed, ());
    CIL_METHOD(public, void, set_observed, (cilnat::Ref<Component> value));
    CIL_METHOD(public, NetworkStateSynchronization, get_stateSynchronization, ());
    CIL_METHOD(public, void, set_stateSynchronization, (NetworkStateSynchronization value));
    // The group (0 to 31) whose sending and receiving bits apply to this view's messages.
    CIL_METHOD(public, int32_t, get_group, ());
    CIL_METHOD(public, void, set_group, (int32_t value));
    CIL_METHOD(public, NetworkPlayer, get_owner, ());
    // Whether this peer sends the view's state.
    CIL_METHOD(public, bool, get_isMine, ());
    CIL_PROPERTY(viewID, get_viewID, set_viewID);
    CIL_PROPERTY(observed, get_observed, set_observed);
    CIL_PROPERTY(stateSynchronization, get_stateSynchronization, set_stateSynchronization);
    CIL_PROPERTY(group, get_group, set_group);
    CIL_PROPERTY(owner, get_owner, );
    CIL_PROPERTY(isMine, get_isMine, );

    // Calls the [RPC] method `name` on the scripts of this view's game object on the peers
    // the mode names.
    CIL_METHOD(public, void, RPC,
               (cilnat::Ref<System::String> name, RPCMode mode, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    // Whether the player gets this view's state; false when the player is not connected.
    CIL_METHOD(public, bool, SetScope, (NetworkPlayer player, bool relevancy));

private:
    CIL_METHOD(private, void, INTERNAL_get_viewID, (NetworkViewID * value));
    CIL_METHOD(private, void, INTERNAL_set_viewID, (NetworkViewID * value));
    CIL_METHOD(private, int32_t, Internal_GetOwner, ());
};
} // namespace TolvaEngine
