// The multiplayer classes of "TolvaEngine.CoreModule.dll": the value types the engine hands
// to network messages and RPC methods, the state stream, the RPC attribute and modes, and
// the script entry that sends calls.
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/network/BitStream.h"
#include "api/network/Network.h"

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
    image.Class<Network>("TolvaEngine", "Network", kSealed);
}
} // namespace api
