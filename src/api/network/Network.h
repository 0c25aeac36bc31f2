#pragma once
// TolvaEngine.Network: what scripts ask of the multiplayer layer. A peer starts a server or
// connects to one; the layer then tells the scripts of every active game object with
// "OnServerInitialized", "OnPlayerConnected", "OnConnectedToServer", "OnPlayerDisconnected",
// "OnDisconnectedFromServer" and "OnFailedToConnect".
//
// RPC calls a method declared with [RPC] on the scripts of the game object of a network view,
// on the peers the mode names; the arguments go out in the order given and must be of the
// kinds such a method may take (bool, int, float, string, NetworkPlayer, NetworkViewID,
// Vector3, Quaternion, or a one-dimensional array of one of these but string). Buffered calls
// stay on the server for players that join later until RemoveRPCs takes them away.
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/network/NetworkTypes.h"
#include "api/objects/GameObject.h"
#include "api/objects/Object.h"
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

    // Serves on listenPort (0: any free port) for up to `connections` clients.
    CIL_STATIC_METHOD(public, NetworkConnectionError, InitializeServer, (int32_t connections, int32_t listenPort, bool useNat));
    // Starts connecting; the outcome arrives as "OnConnectedToServer" or "OnFailedToConnect".
    CIL_STATIC_METHOD(public, NetworkConnectionError, Connect,
                      (cilnat::Ref<System::String> host, int32_t remotePort, cilnat::Ref<System::String> password));
    CIL_STATIC_METHOD(public, NetworkConnectionError, Connect, (cilnat::Ref<System::String> host, int32_t remotePort))
    {
        return Connect(host, remotePort, System::String::Empty());
    }
    // Closes every connection, waiting up to `timeout` milliseconds for the notices to go.
    CIL_STATIC_METHOD(public, void, Disconnect, (int32_t timeout));
    CIL_STATIC_METHOD(public, void, Disconnect, ()) { Disconnect(200); }

    // Clones a prefab (or the prefab of a component) on every peer, giving each of its network
    // views a new view ID; later players get the call too. The local clone, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::Object>, Instantiate,
                      (cilnat::Ref<TolvaEngine::Object> prefab, Vector3 position, Quaternion rotation, int32_t group));
    // Destroys the game object of a network view on every peer.
    CIL_STATIC_METHOD(public, void, Destroy, (NetworkViewID viewID)) { Internal_Destroy(&viewID); }
    // Destroys a game object through its first network view.
    CIL_STATIC_METHOD(public, void, Destroy, (cilnat::Ref<GameObject> gameObject));

    // A view ID from this peer's batches; its kind is allocated.
    CIL_STATIC_METHOD(public, NetworkViewID, AllocateViewID, ());

    // Takes buffered calls off the server: those a player made, those of one view, those of a
    // player in one group, or those of a group.
    CIL_STATIC_METHOD(public, void, RemoveRPCs, (NetworkPlayer playerID)) { Internal_RemoveRPCs(playerID.index, NetworkViewID{}, 0xFFFFFFFFu); }
    CIL_STATIC_METHOD(public, void, RemoveRPCs, (NetworkPlayer playerID, int32_t group))
    {
        Internal_RemoveRPCs(playerID.index, NetworkViewID{}, GroupMask(group));
    }
    CIL_STATIC_METHOD(public, void, RemoveRPCs, (NetworkViewID viewID)) { Internal_RemoveRPCs(-1, viewID, 0xFFFFFFFFu); }
    CIL_STATIC_METHOD(public, void, RemoveRPCsInGroup, (int32_t group)) { Internal_RemoveRPCs(-1, NetworkViewID{}, GroupMask(group)); }

    // Whether this peer sends state and relayed calls of a group to a player, and takes them
    // from that player.
    CIL_STATIC_METHOD(public, void, SetSendingEnabled, (NetworkPlayer player, int32_t group, bool enabled))
    {
        Internal_SetGroupEnabled(player.index, group, true, enabled);
    }
    CIL_STATIC_METHOD(public, void, SetReceivingEnabled, (NetworkPlayer player, int32_t group, bool enabled))
    {
        Internal_SetGroupEnabled(player.index, group, false, enabled);
    }

    // Asks the connection tester how reachable this host's server port is (or, for the NAT
    // forms, what NAT stands in front of it). A result once known is answered again until a
    // forced test starts over; Undetermined while a test runs.
    CIL_STATIC_METHOD(public, ConnectionTesterStatus, TestConnection, ()) { return TestConnection(false); }
    CIL_STATIC_METHOD(public, ConnectionTesterStatus, TestConnection, (bool forceTest))
    {
        return static_cast<ConnectionTesterStatus>(Internal_TestConnection(forceTest, false));
    }
    CIL_STATIC_METHOD(public, ConnectionTesterStatus, TestConnectionNAT, ()) { return TestConnectionNAT(false); }
    CIL_STATIC_METHOD(public, ConnectionTesterStatus, TestConnectionNAT, (bool forceTest))
    {
        return static_cast<ConnectionTesterStatus>(Internal_TestConnection(forceTest, true));
    }

    CIL_STATIC_METHOD(public, NetworkPeerType, get_peerType, ());
    CIL_STATIC_METHOD(public, bool, get_isServer, ()) { return get_peerType() == NetworkPeerType::Server; }
    CIL_STATIC_METHOD(public, bool, get_isClient, ()) { return get_peerType() == NetworkPeerType::Client; }
    // This peer's player (-1 before a server or connection gave it one).
    CIL_STATIC_METHOD(public, NetworkPlayer, get_player, ());
    CIL_STATIC_METHOD(public, float, get_sendRate, ());
    CIL_STATIC_METHOD(public, void, set_sendRate, (float value));
    CIL_STATIC_METHOD(public, bool, get_isMessageQueueRunning, ());
    CIL_STATIC_METHOD(public, void, set_isMessageQueueRunning, (bool value));
    // The password a server asks of connecting clients; empty for none. It never leaves this
    // peer: clients prove they know it.
    CIL_STATIC_METHOD(public, void, set_incomingPassword, (cilnat::Ref<System::String> value));
    CIL_PROPERTY(peerType, get_peerType, );
    CIL_PROPERTY(isServer, get_isServer, );
    CIL_PROPERTY(isClient, get_isClient, );
    CIL_PROPERTY(player, get_player, );
    CIL_PROPERTY(sendRate, get_sendRate, set_sendRate);
    CIL_PROPERTY(isMessageQueueRunning, get_isMessageQueueRunning, set_isMessageQueueRunning);
    CIL_PROPERTY(incomingPassword, , set_incomingPassword);

private:
    static uint32_t GroupMask(int32_t group) { return group >= 0 && group < 32 ? 1u << group : 0u; }
    CIL_STATIC_METHOD(private, void, Internal_RPC,
                      (cilnat::Ref<System::String> name, NetworkViewID* viewID, int32_t mode,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    CIL_STATIC_METHOD(private, int32_t, Internal_InitializeServer, (int32_t connections, int32_t listenPort, bool useNat));
    CIL_STATIC_METHOD(private, int32_t, Internal_Connect,
                      (cilnat::Ref<System::String> host, int32_t remotePort, cilnat::Ref<System::String> password));
    CIL_STATIC_METHOD(private, void, Internal_AllocateViewID, (NetworkViewID * viewID));
    CIL_STATIC_METHOD(private, void, Internal_RemoveRPCs, (int32_t playerID, NetworkViewID viewID, uint32_t groupMask));
    CIL_STATIC_METHOD(private, void, Internal_SetGroupEnabled, (int32_t playerID, int32_t group, bool sending, bool enabled));
    CIL_STATIC_METHOD(private, int32_t, Internal_GetPlayer, ());
    CIL_STATIC_METHOD(private, int32_t, Internal_TestConnection, (bool forceTest, bool nat));
    CIL_STATIC_METHOD(private, void, Internal_Destroy, (NetworkViewID * viewID));
};
} // namespace TolvaEngine
