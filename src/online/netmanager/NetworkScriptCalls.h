#pragma once
// What the multiplayer layer asks of script components: which components run a script, the
// parameter kinds of an RPC method, the call itself with arguments read from the wire, the
// state serialiser "OnSerializeNetworkView", and the destroy of a networked game object. The scripting layer installs the implementation
// for every manager; the null one knows no scripts, so RPCs reach no method and script state
// is never packed.
#include <cstdint>
#include <string>
#include <vector>

#include "online/netmanager/StatePacker.h"

namespace Tolva
{
class Component;
}

// Parameter kinds an RPC method may declare, in declaration order.
enum class RPCParameterKind
{
    kBool,
    kInt,
    kFloat,
    kString,
    kNetworkPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
    kBoolArray,
    kByteArray,
    kIntArray,
    kFloatArray,
    kNetworkPlayerArray,
    kViewIDArray,
    kVector3Array,
    kQuaternionArray,
    kUnsupported,
};

// One argument read from a call's stream. Arrays keep their elements' in-memory form
// (little-endian 32-bit words; one byte per bool or byte) with the element count.
struct RPCArgument
{
    RPCParameterKind kind = RPCParameterKind::kUnsupported;
    bool boolValue = false;
    int32_t intValue = 0;    // int and NetworkPlayer
    float floats[4] = {};    // float, Vector3, Quaternion (x, y, z, w)
    bool textIsNull = false; // a string that could not be read
    std::string text;
    NetworkViewID viewID;
    NetworkMessageInfo info;
    int32_t count = 0;
    std::vector<uint8_t> elements;
};

class NetworkScriptCalls
{
public:
    virtual ~NetworkScriptCalls() = default;
    // A component that runs a script, and whether its script instance exists.
    virtual bool IsScript(Tolva::Component& component) = 0;
    virtual bool HasScriptInstance(Tolva::Component& component) = 0;
    virtual std::string GetScriptClassName(Tolva::Component& component) = 0;
    virtual bool HasMethod(Tolva::Component& component, const char* method) = 0;
    // False when the script has no such method.
    virtual bool GetParameterKinds(Tolva::Component& component, const char* method, std::vector<RPCParameterKind>& out) = 0;
    // Calls the method (an enumerator it returns starts as a coroutine of the component);
    // false when it raised, after logging the exception with the component as context.
    virtual bool Invoke(Tolva::Component& component, const char* method, std::vector<RPCArgument>& arguments) = 0;
    // Calls "OnSerializeNetworkView" with a script bit stream over the packer.
    virtual void SerializeNetworkView(Tolva::Component& component, StatePacker& packer, const NetworkMessageInfo& info) = 0;
    // A network destroy, as a script's destroy with the delay (-1: at once). Without the
    // scripting layer: the engine's delayed destroy.
    virtual void DestroyObject(int32_t instanceID, float delay);
};

class NullNetworkScriptCalls : public NetworkScriptCalls
{
public:
    bool IsScript(Tolva::Component&) override { return false; }
    bool HasScriptInstance(Tolva::Component&) override { return false; }
    std::string GetScriptClassName(Tolva::Component&) override { return std::string(); }
    bool HasMethod(Tolva::Component&, const char*) override { return false; }
    bool GetParameterKinds(Tolva::Component&, const char*, std::vector<RPCParameterKind>&) override { return false; }
    bool Invoke(Tolva::Component&, const char*, std::vector<RPCArgument>&) override { return false; }
    void SerializeNetworkView(Tolva::Component&, StatePacker&, const NetworkMessageInfo&) override {}
};

// The calls the scripting layer installed, or the null ones.
NetworkScriptCalls& GetInstalledNetworkScriptCalls();
// Null restores the null calls.
void SetInstalledNetworkScriptCalls(NetworkScriptCalls* calls);
