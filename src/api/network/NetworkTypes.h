#pragma once
// The value types of the multiplayer layer that scripts see: a player's number, a network
// view's ID, what a message carries about its sending, the RPC modes and the attribute that
// declares a script method callable from other peers.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
// A connected peer by its player number; -1 for none.
struct NetworkPlayer
{
    CIL_VALUE_TYPE(NetworkPlayer)
    CIL_FIELD(internal, int32_t, index) = 0;
    CIL_METHOD(public, int32_t, GetIndex, () const) { return index; }
};
static_assert(sizeof(NetworkPlayer) == 4, "RPC arguments copy players as 32-bit words");

// Level prefix, ID and kind (1 a view placed in a scene, 0 one allocated at run time), as
// the engine keeps them.
struct NetworkViewID
{
    CIL_VALUE_TYPE(NetworkViewID)
    CIL_FIELD(internal, int32_t, a) = 0;
    CIL_FIELD(internal, int32_t, b) = 0;
    CIL_FIELD(internal, int32_t, c) = 0;
    CIL_METHOD(public, int32_t, get_id, () const) { return b; }
    CIL_METHOD(public, bool, get_isSceneView, () const) { return c == 1; }
    CIL_PROPERTY(id, get_id, );
    CIL_PROPERTY(isSceneView, get_isSceneView, );
};
static_assert(sizeof(NetworkViewID) == 12, "RPC arguments copy view IDs as three 32-bit words");

// Time stamp of the sending (seconds of the sender's clock, -1 when it carried none), the
// sending player and the view the message belongs to.
struct NetworkMessageInfo
{
    CIL_VALUE_TYPE(NetworkMessageInfo)
    CIL_FIELD(internal, double, m_TimeStamp) = 0.0;
    CIL_FIELD(internal, NetworkPlayer, m_Sender);
    CIL_FIELD(internal, NetworkViewID, m_ViewID);
    CIL_METHOD(public, double, get_timestamp, () const) { return m_TimeStamp; }
    CIL_METHOD(public, NetworkPlayer, get_sender, () const) { return m_Sender; }
    CIL_METHOD(public, NetworkViewID, get_networkViewID, () const) { return m_ViewID; }
    CIL_PROPERTY(timestamp, get_timestamp, );
    CIL_PROPERTY(sender, get_sender, );
    CIL_PROPERTY(networkViewID, get_networkViewID, );
};
static_assert(sizeof(NetworkMessageInfo) == 24, "the engine passes the message info as its native record");

// Who runs a call: the server only, the others, everybody; bit 2 keeps the call on the
// server for players that join later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};

// What a connection attempt or a server start answered, and the reasons "OnFailedToConnect"
// gives.
enum class NetworkConnectionError : int32_t
{
    InternalDirectConnectFailed = -5,
    CreateSocketOrThreadFailure = -3,
    ProxyUnreachable = -2,
    NoError = 0,
    ConnectionFailed = 15,
    AlreadyConnectedToAnotherServer = 16,
    TooManyConnectedPlayers = 18,
    RSAPublicKeyMismatch = 21,
    ConnectionBanned = 22,
    InvalidPassword = 23,
    NATTargetNotConnected = 69,
    NATTargetConnectionLost = 71,
    NATPunchthroughFailed = 73,
};

// What a connection test found: not known yet, an error, or how reachable this host is (a
// public address, a server port reached from outside, or the kind of NAT in front of it).
enum class ConnectionTesterStatus : int32_t
{
    Error = -2,
    Undetermined = -1,
    PublicAddress = 2,
    ServerPortReachable = 3,
    PortRestrictedNAT = 5,
    SymmetricNAT = 6,
    FullConeNAT = 7,
    AddressRestrictedNAT = 8,
};

// Why "OnDisconnectedFromServer" came: an orderly disconnection or a lost connection.
enum class NetworkDisconnection : int32_t
{
    Disconnected = 19,
    LostConnection = 20,
};

// What this peer is: not connected, serving, or a client of a server.
enum class NetworkPeerType : int32_t
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
};

// How a network view sends its observed component: not at all, reliably as changes against
// the last sent state, or unreliably in full.
enum class NetworkStateSynchronization : int32_t
{
    Off = 0,
    ReliableDeltaCompressed = 1,
    Unreliable = 2,
};

// Marks a script method that other peers may call by name. A call naming a method without
// it is refused.
class RPC : public System::Attribute
{
    CIL_CLASS(RPC, System::Attribute)
public:
    RPC() {}
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::NetworkMessageInfo, m_Sender, 8)
CIL_ASSERT_OFFSET(TolvaEngine::NetworkMessageInfo, m_ViewID, 12)
