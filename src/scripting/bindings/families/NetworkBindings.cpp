// TolvaEngine.BitStream and TolvaEngine.Network: the stream a script's state callback reads
// or writes through the engine's state packer, and the script entry that sends an RPC.
#include <string>

#include "core/logging/Log.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/NetworkView.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/online/ScriptingNetworkCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The packer of the running "OnSerializeNetworkView" call; a stream kept past it raises.
StatePacker& PackerOf(ScriptingObjectPtr self)
{
    void* packer = ScriptingObjectGetCachedPtr(CheckArgumentNotNull(self));
    if (packer == nullptr)
        RaiseInvalidOperationException("A BitStream can only be used during the OnSerializeNetworkView call it was given to");
    return *static_cast<StatePacker*>(packer);
}

bool BitStreamIsReading(ScriptingObjectPtr self) { return PackerOf(self).IsReading(); }
bool BitStreamIsWriting(ScriptingObjectPtr self) { return PackerOf(self).IsWriting(); }

template<class T>
void BitStreamSerializeValue(ScriptingObjectPtr self, T* value)
{
    PackerOf(self).Serialize(*CheckArgumentNotNull(value));
}

void BitStreamSerializeFloat(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*CheckArgumentNotNull(value), maxDelta);
}

// Managed vectors and rotations are plain floats; they go through the engine's types.
void BitStreamSerializeVector(ScriptingObjectPtr self, float* value, float maxDelta)
{
    StatePacker& packer = PackerOf(self);
    CheckArgumentNotNull(value);
    Vector3f native(value[0], value[1], value[2]);
    packer.Serialize(native, maxDelta);
    value[0] = native.x, value[1] = native.y, value[2] = native.z;
}

void BitStreamSerializeRotation(ScriptingObjectPtr self, float* value, float maxDelta)
{
    StatePacker& packer = PackerOf(self);
    CheckArgumentNotNull(value);
    Quaternionf native(value[0], value[1], value[2], value[3]);
    packer.Serialize(native, maxDelta);
    value[0] = native.x, value[1] = native.y, value[2] = native.z, value[3] = native.w;
}

void NetworkSendRPC(ScriptingStringPtr name, NetworkViewID* viewID, int32_t mode, ScriptingArrayPtr arguments)
{
    const core::string function = ScriptingStringToUtf8(CheckArgumentNotNull(name));
    NetworkManager* manager = NetworkManager::Get();
    if (manager == nullptr)
    {
        ErrorStringMsg("Can't send RPC function since no connection was started.");
        return;
    }
    NetworkView* view = manager->FindView(*CheckArgumentNotNull(viewID));
    if (view == nullptr)
        return;
    netpeer::BitStream stream;
    std::string error;
    if (arguments != nullptr && !WriteScriptRPCArguments(arguments, stream, error))
    {
        manager->ErrorLog("Couldn't send RPC function '%s': %s", function.c_str(), error.c_str());
        return;
    }
    manager->CallRPC(std::string(function.c_str(), function.size()), *view, mode, stream);
}
} // namespace

void RegisterNetworkBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.BitStream::get_isReading", &BitStreamIsReading);
    registrar.Add("TolvaEngine.BitStream::get_isWriting", &BitStreamIsWriting);
    registrar.Add("TolvaEngine.BitStream::Serializeb", &BitStreamSerializeValue<bool>);
    registrar.Add("TolvaEngine.BitStream::Serializec", &BitStreamSerializeValue<uint8_t>);
    registrar.Add("TolvaEngine.BitStream::Serializei", &BitStreamSerializeValue<int32_t>);
    registrar.Add("TolvaEngine.BitStream::Serializef", &BitStreamSerializeFloat);
    registrar.Add("TolvaEngine.BitStream::Serializev", &BitStreamSerializeVector);
    registrar.Add("TolvaEngine.BitStream::Serializeq", &BitStreamSerializeRotation);
    registrar.Add("TolvaEngine.BitStream::Serializen", &BitStreamSerializeValue<NetworkViewID>);
    registrar.Add("TolvaEngine.Network::Internal_RPC", &NetworkSendRPC);
}
