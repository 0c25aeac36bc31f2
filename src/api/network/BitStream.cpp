/*
 * Forwards the stream's state queries and typed serialization to engine functions named by their
 * managed signatures. The public Serialize overloads pick one of these helpers by value type, and
 * the helper passes the stream object with the address of the caller's variable. That address lets
 * one call serve both directions, since the engine can read the variable or overwrite it.
 */
#include "api/network/BitStream.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
namespace
{
using BitStreamStateCall = api::InternalCall<bool(System::Object*)>;
} // namespace

bool BitStream::get_isReading()
{
    // The binding is a function-local static with constant initialization, so it needs no run-time
    // constructor and is shared by later calls.
    static constinit BitStreamStateCall get("TolvaEngine.BitStream::get_isReading()");
    return get(this);
}
bool BitStream::get_isWriting()
{
    static constinit BitStreamStateCall get("TolvaEngine.BitStream::get_isWriting()");
    return get(this);
}
void BitStream::Serializeb(bool& value)
{
    static constinit api::InternalCall<void(System::Object*, bool*)> call("TolvaEngine.BitStream::Serializeb(System.Boolean&)");
    call(this, &value);
}
void BitStream::Serializec(uint8_t& value)
{
    static constinit api::InternalCall<void(System::Object*, uint8_t*)> call("TolvaEngine.BitStream::Serializec(System.Byte&)");
    call(this, &value);
}
// Also carries NetworkPlayer: its Serialize overload passes value.index here, so a player travels
// as that one integer and reading replaces just the index.
void BitStream::Serializei(int32_t& value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t*)> call("TolvaEngine.BitStream::Serializei(System.Int32&)");
    call(this, &value);
}
// The tolerance goes to the engine unchanged. With the header's default of 0.00001, a move from
// 1.0 to 1.000005 counts as unchanged, while 1.0 to 1.001 does not.
void BitStream::Serializef(float& value, float maxDelta)
{
    static constinit api::InternalCall<void(System::Object*, float*, float)> call(
        "TolvaEngine.BitStream::Serializef(System.Single&,System.Single)");
    call(this, &value, maxDelta);
}
void BitStream::Serializev(Vector3& value, float maxDelta)
{
    static constinit api::InternalCall<void(System::Object*, Vector3*, float)> call(
        "TolvaEngine.BitStream::Serializev(TolvaEngine.Vector3&,System.Single)");
    call(this, &value, maxDelta);
}
void BitStream::Serializeq(Quaternion& value, float maxDelta)
{
    static constinit api::InternalCall<void(System::Object*, Quaternion*, float)> call(
        "TolvaEngine.BitStream::Serializeq(TolvaEngine.Quaternion&,System.Single)");
    call(this, &value, maxDelta);
}
// The ID is passed by address as a whole struct, so its C++ layout must agree with what the engine
// expects for NetworkViewID.
void BitStream::Serializen(NetworkViewID& value)
{
    static constinit api::InternalCall<void(System::Object*, NetworkViewID*)> call(
        "TolvaEngine.BitStream::Serializen(TolvaEngine.NetworkViewID&)");
    call(this, &value);
}
} // namespace TolvaEngine
