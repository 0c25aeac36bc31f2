/*
 * Carries the static networking calls of scripts over to engine functions bound by managed
 * signature. Public methods take script-friendly types, and the Internal_ methods beneath them
 * take what crosses the boundary: enumerations as 32-bit integers, structs by address and managed
 * references as raw pointers. Results come back the same way and are cast or wrapped again.
 * Destroying by game object is the one path with checks of its own, which raise managed exceptions
 * before the engine is reached.
 */
#include "api/network/Network.h"

#include "api/bindings/InternalCall.h"
#include "api/network/NetworkView.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;
using RPCArgumentArray = cilnat::Array<Ref<System::Object>>;

// The by-value viewID is a local copy, so the pointer passed on is valid only until this call
// returns. The engine gets the mode as a plain integer, which ties the numbering of RPCMode to the
// engine's.
void Network::RPC(Ref<System::String> name, NetworkViewID viewID, RPCMode mode, Ref<RPCArgumentArray> args)
{
    Internal_RPC(name, &viewID, static_cast<int32_t>(mode), args);
}

void Network::Internal_RPC(Ref<System::String> name, NetworkViewID* viewID, int32_t mode, Ref<RPCArgumentArray> args)
{
    // The C++ signature and the managed signature string describe the same parameters twice, so a
    // change to one must be matched in the other. A managed "&" corresponds to a pointer, and an
    // enumeration appears as System.Int32.
    static constinit api::InternalCall<void(System::String*, NetworkViewID*, int32_t, RPCArgumentArray*)> call(
        "TolvaEngine.Network::Internal_RPC(System.String,TolvaEngine.NetworkViewID&,System.Int32,System.Object[])");
    call(name.Get(), viewID, mode, args.Get());
}

// The engine's integer is cast without a range check, so a code that NetworkConnectionError does
// not name would reach the caller as an unnamed value. Connect treats its result the same way.
NetworkConnectionError Network::InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    return static_cast<NetworkConnectionError>(Internal_InitializeServer(connections, listenPort, useNat));
}

int32_t Network::Internal_InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    static constinit api::InternalCall<int32_t(int32_t, int32_t, bool)> call(
        "TolvaEngine.Network::Internal_InitializeServer(System.Int32,System.Int32,System.Boolean)");
    return call(connections, listenPort, useNat);
}

// A failure the engine reports comes back as the return value; this wrapper raises nothing itself.
NetworkConnectionError Network::Connect(Ref<System::String> host, int32_t remotePort, Ref<System::String> password)
{
    return static_cast<NetworkConnectionError>(Internal_Connect(host, remotePort, password));
}

int32_t Network::Internal_Connect(Ref<System::String> host, int32_t remotePort, Ref<System::String> password)
{
    static constinit api::InternalCall<int32_t(System::String*, int32_t, System::String*)> call(
        "TolvaEngine.Network::Internal_Connect(System.String,System.Int32,System.String)");
    return call(host.Get(), remotePort, password.Get());
}

void Network::Disconnect(int32_t timeout)
{
    static constinit api::InternalCall<void(int32_t)> call("TolvaEngine.Network::Disconnect(System.Int32)");
    call(timeout);
}

Ref<TolvaEngine::Object> Network::Instantiate(Ref<TolvaEngine::Object> prefab, Vector3 position, Quaternion rotation, int32_t group)
{
    // The bound name differs from the method's: the INTERNAL_CALL_ form takes position and
    // rotation by reference, so the addresses of the by-value parameters are passed and live for
    // the length of the call.
    static constinit api::InternalCall<System::Object*(System::Object*, Vector3*, Quaternion*, int32_t)> call(
        "TolvaEngine.Network::INTERNAL_CALL_Instantiate(TolvaEngine.Object,TolvaEngine.Vector3&,TolvaEngine.Quaternion&,System.Int32)");
    // The engine returns an untyped object pointer, which is wrapped as an engine Object; a caller
    // wanting the prefab's own type has to convert it.
    return Ref<TolvaEngine::Object>::FromObject(call(prefab.Get(), &position, &rotation, group));
}

// Turns a game object into the ID of its network view and lets the overload for view IDs do the
// destroying. The object must therefore carry a NetworkView itself.
void Network::Destroy(Ref<GameObject> gameObject)
{
    // Has to come first, because the component lookup below goes through gameObject.
    if (gameObject == nullptr)
        cilnat::RaiseNew<System::ArgumentNullException>("gameObject");
    Ref<NetworkView> view = Ref<NetworkView>::FromObject(gameObject->GetComponent(System::TypeOps::Of<NetworkView>()).Object());
    // Without a view there is no ID to destroy by, so the call ends in an ArgumentException
    // instead of falling back to a local destroy.
    if (view == nullptr)
    {
        cilnat::RaiseNew<System::ArgumentException>("Network.Destroy needs a game object with a network view");
    }
    Destroy(view->get_viewID());
}

void Network::Internal_Destroy(NetworkViewID* viewID)
{
    static constinit api::InternalCall<void(NetworkViewID*)> call("TolvaEngine.Network::Internal_Destroy(TolvaEngine.NetworkViewID&)");
    call(viewID);
}

// The ID is returned through an out pointer: the local is filled by the engine call and then
// copied to the caller.
NetworkViewID Network::AllocateViewID()
{
    NetworkViewID id;
    Internal_AllocateViewID(&id);
    return id;
}

void Network::Internal_AllocateViewID(NetworkViewID* viewID)
{
    static constinit api::InternalCall<void(NetworkViewID*)> call(
        "TolvaEngine.Network::Internal_AllocateViewID(TolvaEngine.NetworkViewID&)");
    call(viewID);
}

// Takes the ID by value but the bound function wants a reference, so the address of the parameter
// is passed; a write to it would not reach the caller.
void Network::Internal_RemoveRPCs(int32_t playerID, NetworkViewID viewID, uint32_t groupMask)
{
    static constinit api::InternalCall<void(int32_t, NetworkViewID*, uint32_t)> call(
        "TolvaEngine.Network::Internal_RemoveRPCs(System.Int32,TolvaEngine.NetworkViewID&,System.UInt32)");
    call(playerID, &viewID, groupMask);
}

// The two flags sit side by side and have the same type, so swapping them compiles silently:
// sending comes first, enabled second.
void Network::Internal_SetGroupEnabled(int32_t playerID, int32_t group, bool sending, bool enabled)
{
    static constinit api::InternalCall<void(int32_t, int32_t, bool, bool)> call(
        "TolvaEngine.Network::Internal_SetGroupEnabled(System.Int32,System.Int32,System.Boolean,System.Boolean)");
    call(playerID, group, sending, enabled);
}

NetworkPeerType Network::get_peerType()
{
    static constinit api::InternalCall<int32_t()> call("TolvaEngine.Network::get_peerType()");
    return static_cast<NetworkPeerType>(call());
}

// The engine hands over just an integer, and the NetworkPlayer is built here around it. Its index
// is the field that BitStream sends for a player.
NetworkPlayer Network::get_player()
{
    NetworkPlayer player;
    player.index = Internal_GetPlayer();
    return player;
}

int32_t Network::Internal_GetPlayer()
{
    static constinit api::InternalCall<int32_t()> call("TolvaEngine.Network::Internal_GetPlayer()");
    return call();
}

// Returns the engine's raw status integer; any conversion to an enumeration is left to the caller.
int32_t Network::Internal_TestConnection(bool forceTest, bool nat)
{
    static constinit api::InternalCall<int32_t(bool, bool)> call(
        "TolvaEngine.Network::Internal_TestConnection(System.Boolean,System.Boolean)");
    return call(forceTest, nat);
}

float Network::get_sendRate()
{
    // The getter and setter are bound separately by name and no value is kept here, so each read
    // asks the engine.
    static constinit api::InternalCall<float()> call("TolvaEngine.Network::get_sendRate()");
    return call();
}

void Network::set_sendRate(float value)
{
    static constinit api::InternalCall<void(float)> call("TolvaEngine.Network::set_sendRate(System.Single)");
    call(value);
}

bool Network::get_isMessageQueueRunning()
{
    static constinit api::InternalCall<bool()> call("TolvaEngine.Network::get_isMessageQueueRunning()");
    return call();
}

// Passes the switch straight to the engine without comparing it with the current state, so setting
// the same value twice makes two engine calls.
void Network::set_isMessageQueueRunning(bool value)
{
    static constinit api::InternalCall<void(bool)> call("TolvaEngine.Network::set_isMessageQueueRunning(System.Boolean)");
    call(value);
}

void Network::set_incomingPassword(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::String*)> call("TolvaEngine.Network::set_incomingPassword(System.String)");
    call(value.Get());
}
} // namespace TolvaEngine
