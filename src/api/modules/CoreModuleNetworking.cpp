// The multiplayer classes of "TolvaEngine.CoreModule.dll": the value types the engine hands
// to network messages and RPC methods, the state stream, the RPC attribute and modes, and
// the script entries that serve, connect and send calls, and the network view component.
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/network/BitStream.h"
#include "api/network/Network.h"
#include "api/network/NetworkView.h"
#include "api/network/Ping.h"

namespace api
{
void RegisterCoreNetworking(cilnat::ImageBuilder& image)
{
    using namespace TolvaEngine;
    image.ValueType<NetworkPlayer>("TolvaEngine", "NetworkPlayer");
    image.ValueType<NetworkViewID>("TolvaEngine", "NetworkViewID");
    image.ValueType<NetworkMessageInfo>("TolvaEngine", "NetworkMessageInfo");
    EnumWithValues<RPCMode>(image, "TolvaEngine", "RPCMode",
                            {{"Server", 0}, {"Others", 1}, {"All", 2}, {"OthersBuffered", 5}, {"AllBuffered", 6}});
    image.Class<RPC>("TolvaEngine", "RPC", kSealed);
    image.Class<BitStream>("TolvaEngine", "BitStream", kSealed);
    EnumWithValues<NetworkConnectionError>(image, "TolvaEngine", "NetworkConnectionError",
                                           {{"InternalDirectConnectFailed", -5},
                                            {"CreateSocketOrThreadFailure", -3},
                                            {"ProxyUnreachable", -2},
                                            {"NoError", 0},
                                            {"ConnectionFailed", 15},
                                            {"AlreadyConnectedToAnotherServer", 16},
                                            {"TooManyConnectedPlayers", 18},
                                            {"RSAPublicKeyMismatch", 21},
                                            {"ConnectionBanned", 22},
                                            {"InvalidPassword", 23},
                                            {"NATTargetNotConnected", 69},
                                            {"NATTargetConnectionLost", 71},
                                            {"NATPunchthroughFailed", 73}});
    EnumWithValues<NetworkDisconnection>(image, "TolvaEngine", "NetworkDisconnection", {{"Disconnected", 19}, {"LostConnection", 20}});
    EnumWithValues<NetworkPeerType>(image, "TolvaEngine", "NetworkPeerType", {{"Disconnected", 0}, {"Server", 1}, {"Client", 2}});
    EnumWithValues<NetworkStateSynchronization>(image, "TolvaEngine", "NetworkStateSynchronization",
                                                {{"Off", 0}, {"ReliableDeltaCompressed", 1}, {"Unreliable", 2}});
    image.Class<Network>("TolvaEngine", "Network", kSealed);
    image.Class<NetworkView>("TolvaEngine", "NetworkView", kSealed);
    EnumWithValues<ConnectionTesterStatus>(image, "TolvaEngine", "ConnectionTesterStatus",
                                           {{"Error", -2},
                                            {"Undetermined", -1},
                                            {"PublicAddress", 2},
                                            {"ServerPortReachable", 3},
                                            {"PortRestrictedNAT", 5},
                                            {"SymmetricNAT", 6},
                                            {"FullConeNAT", 7},
                                            {"AddressRestrictedNAT", 8}});
    image.Class<Ping>("TolvaEngine", "Ping", kSealed);
}
} // namespace api
