// TolvaEngine.BitStream, TolvaEngine.Network and TolvaEngine.NetworkView: the stream a
// script's state callback reads or writes through the engine's state packer, the script
// entries of the project's network manager (serving, connecting, view IDs, RPCs and their
// buffer, groups, the connection test), pings and the network view component. Without a network manager the entries log
// and answer their failure values.
#include <string>

#include "core/logging/Log.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/NetworkView.h"
#include "online/netmanager/nat/ConnectionTester.h"
#include "online/netmanager/nat/PingTime.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/online/ScriptingNetworkCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// The packer of the running "OnSerializeNetworkView" call; a stream kept past it raises.
StatePacker& PackerOf(ScriptingObjectPtr self)
{
    // The managed stream holds just a pointer to the packer. The reference returned here is good
    // only while the callback runs, so it must not be stored.
    void* packer = ScriptingObjectGetCachedPtr(CheckArgumentNotNull(self));
    if (packer == nullptr)
        RaiseInvalidOperationException("A BitStream can only be used during the OnSerializeNetworkView call it was given to");
    return *static_cast<StatePacker*>(packer);
}

bool BitStreamIsReading(ScriptingObjectPtr self) { return PackerOf(self).IsReading(); }
bool BitStreamIsWriting(ScriptingObjectPtr self) { return PackerOf(self).IsWriting(); }

// One call serves both directions: the packer either writes the value to the stream or overwrites
// it with what it reads, which is why the value comes by pointer and is not const.
template<class T>
void BitStreamSerializeValue(ScriptingObjectPtr self, T* value)
{
    PackerOf(self).Serialize(*CheckArgumentNotNull(value));
}

// Kept apart from the template because a float also carries maxDelta, which goes to the packer
// unchecked.
void BitStreamSerializeFloat(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*CheckArgumentNotNull(value), maxDelta);
}

// Managed vectors and rotations are plain floats; they go through the engine's types.
void BitStreamSerializeVector(ScriptingObjectPtr self, float* value, float maxDelta)
{
    // The packer is resolved first, so a stream used outside its callback raises before the value
    // is looked at.
    StatePacker& packer = PackerOf(self);
    CheckArgumentNotNull(value);
    Vector3f native(value[0], value[1], value[2]);
    packer.Serialize(native, maxDelta);
    // Copying back is what delivers the received components to the script when the stream is
    // reading.
    value[0] = native.x, value[1] = native.y, value[2] = native.z;
}

void BitStreamSerializeRotation(ScriptingObjectPtr self, float* value, float maxDelta)
{
    StatePacker& packer = PackerOf(self);
    CheckArgumentNotNull(value);
    // The four floats are in the order x, y, z, w, and must be written back in that same order.
    Quaternionf native(value[0], value[1], value[2], value[3]);
    packer.Serialize(native, maxDelta);
    value[0] = native.x, value[1] = native.y, value[2] = native.z, value[3] = native.w;
}

// Looks up the view, packs the arguments into a stream and gives both to the manager. A failure on
// the way ends the call before anything is sent.
void NetworkSendRPC(ScriptingStringPtr name, NetworkViewID* viewID, int32_t mode, ScriptingArrayPtr arguments)
{
    // Converted before the manager is looked up, so a null name raises even when there is no
    // network manager.
    const core::string function = ScriptingStringToUtf8(CheckArgumentNotNull(name));
    NetworkManager* manager = NetworkManager::Get();
    if (manager == nullptr)
    {
        ErrorStringMsg("Can't send RPC function since no connection was started.");
        return;
    }
    NetworkView* view = manager->FindView(*CheckArgumentNotNull(viewID));
    // An ID that matches no view drops the call without a message from here.
    if (view == nullptr)
        return;
    netpeer::BitStream stream;
    std::string error;
    // Null arguments are valid and send an empty stream. If an argument cannot be written, the
    // partly filled stream is discarded.
    if (arguments != nullptr && !WriteScriptRPCArguments(arguments, stream, error))
    {
        manager->ErrorLog("Couldn't send RPC function '%s': %s", function.c_str(), error.c_str());
        return;
    }
    // Passing the length keeps the whole name, even if it contains a zero character.
    manager->CallRPC(std::string(function.c_str(), function.size()), *view, mode, stream);
}

// The project's manager, or null after logging that the entry needs one.
NetworkManager* ManagerFor(const char* entry)
{
    // The entry is the script's name for the member, so setting the rate without a manager logs
    // "Network.sendRate needs a network manager in the project settings." The plain getters below
    // call NetworkManager::Get themselves and log nothing.
    NetworkManager* manager = NetworkManager::Get();
    if (manager == nullptr)
        ErrorStringMsg("Network.%s needs a network manager in the project settings.", entry);
    return manager;
}

// Shared by starting a server and connecting: the answer for a missing manager or a port out of
// range, and for a server that fails to start.
constexpr int32_t kCannotStart = -3;

int32_t NetworkInitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    NetworkManager* manager = ManagerFor("InitializeServer");
    if (manager == nullptr)
        return kCannotStart;
    // Checked on the signed value, before it is narrowed to 16 bits: 65536 would turn into 0 and
    // -1 into 65535. Port 0 is accepted here, though NetworkConnect refuses it.
    if (listenPort < 0 || listenPort > 0xFFFF)
    {
        manager->ErrorLog("Failed to initialize network interface. The listen port %d is out of range.", listenPort);
        return kCannotStart;
    }
    // Set before the start, so that the server comes up with this choice. It stays set if the
    // start then fails.
    manager->SetUseNAT(useNat);
    if (!manager->InitializeServer(connections, static_cast<uint16_t>(listenPort)))
        return kCannotStart;
    // Through the relay proxy the proxy's answer tells the scripts; otherwise the server is
    // ready now, as its own player.
    if (!manager->GetUseProxy())
    {
        const int32_t self = manager->GetPlayerID();
        manager->GetScriptMessages().Send("OnServerInitialized", &self);
    }
    // Zero is success. With the relay proxy it is returned before the scripts have been told that
    // the server is ready.
    return 0;
}

int32_t NetworkConnect(ScriptingStringPtr host, int32_t remotePort, ScriptingStringPtr password)
{
    // A null host raises, whether or not there is a manager.
    const core::string hostText = ScriptingStringToUtf8(CheckArgumentNotNull(host));
    NetworkManager* manager = ManagerFor("Connect");
    if (manager == nullptr)
        return kCannotStart;
    // A remote port must be 1 to 65535; the check again comes before the narrowing cast.
    if (remotePort <= 0 || remotePort > 0xFFFF)
    {
        manager->ErrorLog("Failed to connect. The port %d is out of range.", remotePort);
        return kCannotStart;
    }
    // The password is optional: null is passed on as empty text, while a null host is an error.
    const core::string passwordText = password != nullptr ? ScriptingStringToUtf8(password) : core::string();
    // The manager's own result is returned unchanged, so scripts may see codes other than
    // kCannotStart.
    return manager->ConnectToHost(hostText.c_str(), static_cast<uint16_t>(remotePort),
                                  std::string(passwordText.c_str(), passwordText.size()));
}

void NetworkDisconnect(int32_t timeout)
{
    // A negative timeout counts as 0, since the cast alone would turn -1 into about 4.29 billion.
    // A timeout of 200 stays 200.
    if (NetworkManager* manager = ManagerFor("Disconnect"))
        manager->Disconnect(timeout > 0 ? static_cast<uint32_t>(timeout) : 0, true);
}

void NetworkAllocateViewID(NetworkViewID* viewID)
{
    // Checked first, because the ID is written in both cases: without a manager the script
    // receives a default ID instead of stale contents.
    CheckArgumentNotNull(viewID);
    NetworkManager* manager = ManagerFor("AllocateViewID");
    *viewID = manager != nullptr ? manager->AllocateViewID() : NetworkViewID{};
}

void NetworkRemoveRPCs(int32_t playerID, NetworkViewID* viewID, uint32_t groupMask)
{
    // A null pointer raises even without a manager. The player and the group mask are passed on as
    // given.
    CheckArgumentNotNull(viewID);
    if (NetworkManager* manager = ManagerFor("RemoveRPCs"))
        manager->RemoveRPCs(playerID, *viewID, groupMask);
}

void NetworkSetGroupEnabled(int32_t playerID, int32_t group, bool sending, bool enabled)
{
    // Groups 0 to 31 pass and 32 raises. The check does not depend on a manager being there.
    if (group < 0 || group >= 32)
        RaiseArgumentException("Network group %d is out of range (0 to 31)", group);
    // One binding serves both directions, so the name in the log follows the direction that was
    // asked for.
    if (NetworkManager* manager = ManagerFor(sending ? "SetSendingEnabled" : "SetReceivingEnabled"))
        manager->SetGroupEnabled(playerID, group, sending, enabled);
}

// Polling this without a manager is allowed: it answers kPeerNone and logs nothing.
int32_t NetworkGetPeerType()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetPeerRole() : kPeerNone;
}

// Without a manager the player is -1, the same value ViewGetOwner gives when it finds no manager.
int32_t NetworkGetPlayer()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

// The 0 given without a manager is a rate the setter refuses, so it cannot be mistaken for one set
// by a script.
float NetworkGetSendRate()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetSendRate() : 0.0f;
}

// The negated comparison also refuses NaN, for which every comparison is false. A rate of 1000
// passes; 1000.5 and infinity raise.
void NetworkSetSendRate(float rate)
{
    // A rate that is not a positive number would stop state or send it every frame.
    if (!(rate > 0.0f) || rate > 1000.0f)
        RaiseArgumentException("Network.sendRate must be above 0 and at most 1000");
    if (NetworkManager* manager = ManagerFor("sendRate"))
        manager->SetSendRate(rate);
}

bool NetworkGetMessageQueueRunning()
{
    NetworkManager* manager = NetworkManager::Get();
    // Without a manager the queue counts as not running.
    return manager != nullptr && manager->GetMessageQueueRunning();
}

void NetworkSetMessageQueueRunning(bool running)
{
    if (NetworkManager* manager = ManagerFor("isMessageQueueRunning"))
        manager->SetMessageQueueRunning(running);
}

void NetworkSetIncomingPassword(ScriptingStringPtr password)
{
    // Null is passed on as empty text. The peer gets the password, so it is the peer that must
    // exist behind the manager.
    const core::string text = password != nullptr ? ScriptingStringToUtf8(password) : core::string();
    if (NetworkManager* manager = ManagerFor("incomingPassword"))
        manager->GetPeer().SetIncomingPassword(std::string(text.c_str(), text.size()));
}

ScriptingObjectPtr NetworkInstantiate(ScriptingObjectPtr prefab, const Vector3f* position, const Quaternionf* rotation, int32_t group)
{
    // A null prefab and a wrapper whose native object is gone both end up as null here and raise
    // the same error.
    Object* original = prefab != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(prefab)) : nullptr;
    if (original == nullptr)
        RaiseArgumentException("The prefab you want to instantiate is null.");
    CheckArgumentNotNull(position);
    CheckArgumentNotNull(rotation);
    NetworkManager* manager = ManagerFor("Instantiate");
    if (manager == nullptr)
        return nullptr;
    // Local copies, so the manager works on values that do not change if the caller's memory does
    // during the call.
    const Vector3f at = *position;
    const Quaternionf turn = *rotation;
    Object* clone = manager->NetworkInstantiate(*original, at, turn, group);
    // The manager may give no clone; scripts then get null.
    return clone != nullptr ? GetScriptingWrapper(clone) : nullptr;
}

void NetworkDestroyView(NetworkViewID* viewID)
{
    CheckArgumentNotNull(viewID);
    if (NetworkManager* manager = ManagerFor("Destroy"))
        manager->NetworkDestroy(*viewID);
}

// A result once known is kept until a forced test; a running test is never restarted.
int32_t NetworkTestConnection(bool forceTest, bool nat)
{
    NetworkManager* manager = ManagerFor(nat ? "TestConnectionNAT" : "TestConnection");
    if (manager == nullptr)
        return ConnectionTester::kError;
    // The tester can be null, so it is tested below before its running state is read.
    ConnectionTester* tester = manager->GetConnectionTester();
    const int32_t status = manager->GetConnectionTesterStatus();
    // The kept status is returned only if no new test is forced, a tester exists, it is idle and
    // its result is settled. In all other cases, a running test included, the request goes to the
    // manager.
    if (!forceTest && tester != nullptr && tester->GetRunning() == 0 && status != ConnectionTester::kUndetermined)
        return status;
    return manager->TestConnection(nat ? ConnectionTester::kNATTest : ConnectionTester::kPortTest);
}

// ---- Ping: the managed object holds one reference of the engine's ping in its first field.

PingTime& NativePing(ScriptingObjectPtr self)
{
    // Two failures are told apart: a null managed object fails the argument check, while an object
    // whose first field is null raises a null reference error.
    void* ping = ScriptingObjectGetCachedPtr(CheckArgumentNotNull(self));
    if (ping == nullptr)
        RaiseNullReferenceExceptionForSelf(self);
    return *static_cast<PingTime*>(ping);
}

// Returns the raw pointer, which carries the reference the managed object holds until PingDestroy.
void* PingCreate(ScriptingStringPtr address)
{
    const core::string text = ScriptingStringToUtf8(CheckArgumentNotNull(address));
    auto* ping = new PingTime(std::string(text.c_str(), text.size()));
    // Without a manager the ping is still created and returned, but it is never queued.
    if (NetworkManager* manager = ManagerFor("Ping"))
        manager->QueuePing(*ping);
    return ping;
}

// Gives back the reference handed out by PingCreate, so each create pairs with one destroy.
void PingDestroy(ScriptingObjectPtr self) { NativePing(self).Release(); }
bool PingIsDone(ScriptingObjectPtr self) { return NativePing(self).IsDone(); }
int32_t PingGetTime(ScriptingObjectPtr self) { return NativePing(self).GetTime(); }
ScriptingStringPtr PingGetIP(ScriptingObjectPtr self)
{
    // The local string keeps the text alive while the managed string is made from it.
    const std::string ip = NativePing(self).GetIP();
    return ScriptingStringNew(ip.c_str());
}

// ---- NetworkView

NetworkView& NativeView(ScriptingObjectPtr self) { return GetNativeOrThrow<NetworkView>(self); }

// The manager a view answers to: its own, else the project's.
NetworkManager* ManagerOfView(NetworkView& view)
{
    return view.GetManager() != nullptr ? view.GetManager() : NetworkManager::Get();
}

void ViewGetViewID(ScriptingObjectPtr self, NetworkViewID* value) { *CheckArgumentNotNull(value) = NativeView(self).GetViewID(); }
void ViewSetViewID(ScriptingObjectPtr self, NetworkViewID* value) { NativeView(self).SetViewID(*CheckArgumentNotNull(value)); }

ScriptingObjectPtr ViewGetObserved(ScriptingObjectPtr self)
{
    // Null here means that the view observes nothing, which scripts also see as null.
    Object* observed = NativeView(self).GetObserved();
    return observed != nullptr ? GetScriptingWrapper(observed) : nullptr;
}

void ViewSetObserved(ScriptingObjectPtr self, ScriptingObjectPtr component)
{
    NetworkView& view = NativeView(self);
    // A component whose native object is gone counts as null, so assigning it clears the observed
    // component rather than raising.
    Object* native = component != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(component)) : nullptr;
    // Checked before the view is touched, so a refused object leaves the old one in place.
    if (native != nullptr && !native->Is<Tolva::Component>())
        RaiseArgumentException("A network view observes a component");
    // The view is given an instance ID, not a pointer; 0 stands for no component.
    view.SetObserved(native != nullptr ? native->GetInstanceID() : 0);
}

int32_t ViewGetStateSynchronization(ScriptingObjectPtr self) { return NativeView(self).GetStateSynchronization(); }
void ViewSetStateSynchronization(ScriptingObjectPtr self, int32_t mode)
{
    // The range test relies on the modes being numbered in sequence from kSyncOff to kUnreliable.
    // It comes before the view is resolved, so a bad mode raises first.
    if (mode < NetworkView::kSyncOff || mode > NetworkView::kUnreliable)
        RaiseArgumentException("Unknown state synchronization mode %d", mode);
    NativeView(self).SetStateSynchronization(mode);
}

int32_t ViewGetGroup(ScriptingObjectPtr self) { return NativeView(self).GetGroup(); }
void ViewSetGroup(ScriptingObjectPtr self, int32_t group)
{
    // The same bounds as in NetworkSetGroupEnabled; keep the two in step.
    if (group < 0 || group >= 32)
        RaiseArgumentException("Network group %d is out of range (0 to 31)", group);
    NativeView(self).SetGroup(group);
}

int32_t ViewGetOwner(ScriptingObjectPtr self)
{
    NetworkView& view = NativeView(self);
    NetworkManager* manager = ManagerOfView(view);
    // The owner is looked up by the view's ID at each call and not kept here. With neither a
    // manager of its own nor one in the project, the answer is -1.
    return manager != nullptr ? manager->FindOwner(view.GetViewID()) : -1;
}

bool ViewSetScope(ScriptingObjectPtr self, int32_t playerID, bool relevancy)
{
    NetworkView& view = NativeView(self);
    NetworkManager* manager = ManagerOfView(view);
    // The missing manager is reported only by the result, whereas an unknown player is also logged
    // below.
    if (manager == nullptr)
        return false;
    // Entries marked disconnected are passed over and the search goes on, so an old entry cannot
    // hide a live one with the same ID.
    for (const PlayerEntry& player : manager->GetPlayers())
        if (player.playerID == playerID && !player.disconnected)
        {
            // Scope is set by the entry's scopeIndex, not by the player ID; the two must not be
            // swapped.
            view.SetInScope(player.scopeIndex, relevancy);
            return true;
        }
    manager->ErrorLog("Network view scope not set: player %d is not connected", playerID);
    return false;
}
} // namespace

void RegisterNetworkBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.BitStream::get_isReading", &BitStreamIsReading);
    registrar.Add("TolvaEngine.BitStream::get_isWriting", &BitStreamIsWriting);
    // The template argument fixes how many bytes are read and written through the managed pointer:
    // one for uint8_t, four for int32_t. It must match the type the managed method passes.
    registrar.Add("TolvaEngine.BitStream::Serializeb", &BitStreamSerializeValue<bool>);
    registrar.Add("TolvaEngine.BitStream::Serializec", &BitStreamSerializeValue<uint8_t>);
    registrar.Add("TolvaEngine.BitStream::Serializei", &BitStreamSerializeValue<int32_t>);
    registrar.Add("TolvaEngine.BitStream::Serializef", &BitStreamSerializeFloat);
    registrar.Add("TolvaEngine.BitStream::Serializev", &BitStreamSerializeVector);
    registrar.Add("TolvaEngine.BitStream::Serializeq", &BitStreamSerializeRotation);
    registrar.Add("TolvaEngine.BitStream::Serializen", &BitStreamSerializeValue<NetworkViewID>);
    registrar.Add("TolvaEngine.Network::Internal_RPC", &NetworkSendRPC);
    registrar.Add("TolvaEngine.Network::Internal_InitializeServer", &NetworkInitializeServer);
    registrar.Add("TolvaEngine.Network::Internal_Connect", &NetworkConnect);
    registrar.Add("TolvaEngine.Network::Disconnect", &NetworkDisconnect);
    registrar.Add("TolvaEngine.Network::Internal_AllocateViewID", &NetworkAllocateViewID);
    registrar.Add("TolvaEngine.Network::Internal_RemoveRPCs", &NetworkRemoveRPCs);
    registrar.Add("TolvaEngine.Network::Internal_SetGroupEnabled", &NetworkSetGroupEnabled);
    registrar.Add("TolvaEngine.Network::get_peerType", &NetworkGetPeerType);
    registrar.Add("TolvaEngine.Network::Internal_GetPlayer", &NetworkGetPlayer);
    registrar.Add("TolvaEngine.Network::get_sendRate", &NetworkGetSendRate);
    registrar.Add("TolvaEngine.Network::set_sendRate", &NetworkSetSendRate);
    registrar.Add("TolvaEngine.Network::get_isMessageQueueRunning", &NetworkGetMessageQueueRunning);
    registrar.Add("TolvaEngine.Network::set_isMessageQueueRunning", &NetworkSetMessageQueueRunning);
    registrar.Add("TolvaEngine.Network::set_incomingPassword", &NetworkSetIncomingPassword);
    // Both connection tests arrive through this one entry, told apart by the nat argument.
    registrar.Add("TolvaEngine.Network::Internal_TestConnection", &NetworkTestConnection);
    registrar.Add("TolvaEngine.Network::INTERNAL_CALL_Instantiate", &NetworkInstantiate);
    registrar.Add("TolvaEngine.Network::Internal_Destroy", &NetworkDestroyView);
    // Create and destroy belong together: the first hands out the reference that the second
    // releases.
    registrar.Add("TolvaEngine.Ping::Internal_Create", &PingCreate);
    registrar.Add("TolvaEngine.Ping::Internal_Destroy", &PingDestroy);
    registrar.Add("TolvaEngine.Ping::get_isDone", &PingIsDone);
    registrar.Add("TolvaEngine.Ping::get_time", &PingGetTime);
    registrar.Add("TolvaEngine.Ping::get_ip", &PingGetIP);
    registrar.Add("TolvaEngine.NetworkView::INTERNAL_get_viewID", &ViewGetViewID);
    registrar.Add("TolvaEngine.NetworkView::INTERNAL_set_viewID", &ViewSetViewID);
    registrar.Add("TolvaEngine.NetworkView::get_observed", &ViewGetObserved);
    registrar.Add("TolvaEngine.NetworkView::set_observed", &ViewSetObserved);
    registrar.Add("TolvaEngine.NetworkView::get_stateSynchronization", &ViewGetStateSynchronization);
    registrar.Add("TolvaEngine.NetworkView::set_stateSynchronization", &ViewSetStateSynchronization);
    registrar.Add("TolvaEngine.NetworkView::get_group", &ViewGetGroup);
    registrar.Add("TolvaEngine.NetworkView::set_group", &ViewSetGroup);
    registrar.Add("TolvaEngine.NetworkView::Internal_GetOwner", &ViewGetOwner);
    registrar.Add("TolvaEngine.NetworkView::SetScope", &ViewSetScope);
}
