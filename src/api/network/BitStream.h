#pragma once
// TolvaEngine.BitStream: the stream a script's "OnSerializeNetworkView" reads its state from or
// writes it to. The engine makes one for each call over its own state packer and takes the
// packer back when the call returns, so a stream kept past its call raises instead of
// touching a packer that is gone. Each Serialize writes the value when the stream is
// writing and replaces it with the received one when it is reading; floats, vectors and
// rotations changed by no more than maxDelta count as unchanged.
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/network/NetworkTypes.h"
#include "cilnat/Class.h"

namespace TolvaEngine
{
class BitStream : public System::Object
{
    CIL_CLASS(BitStream, System::Object)
public:
    BitStream() {}
    // The engine's packer while a call runs, else null.
    CIL_FIELD(internal, void*, m_Ptr) = nullptr;

public:
    CIL_METHOD(public, bool, get_isReading, ());
    CIL_METHOD(public, bool, get_isWriting, ());
    CIL_PROPERTY(isReading, get_isReading, );
    CIL_PROPERTY(isWriting, get_isWriting, );

    CIL_METHOD(public, void, Serialize, (bool& value)) { Serializeb(value); }
    CIL_METHOD(public, void, Serialize, (uint8_t& value)) { Serializec(value); }
    CIL_METHOD(public, void, Serialize, (int32_t& value)) { Serializei(value); }
    CIL_METHOD(public, void, Serialize, (float& value, float maxDelta)) { Serializef(value, maxDelta); }
    CIL_METHOD(public, void, Serialize, (Vector3& value, float maxDelta)) { Serializev(value, maxDelta); }
    CIL_METHOD(public, void, Serialize, (Quaternion& value, float maxDelta)) { Serializeq(value, maxDelta); }
    CIL_METHOD(public, void, Serialize, (NetworkViewID& value)) { Serializen(value); }
    CIL_METHOD(public, void, Serialize, (NetworkPlayer& value)) { Serializei(value.index); }
    // The C# defaults of maxDelta.
    void Serialize(float& value) { Serializef(value, 0.00001f); }
    void Serialize(Vector3& value) { Serializev(value, 0.00001f); }
    void Serialize(Quaternion& value) { Serializeq(value, 0.00001f); }

private:
    CIL_METHOD(private, void, Serializeb, (bool& value));
    CIL_METHOD(private, void, Serializec, (uint8_t& value));
    CIL_METHOD(private, void, Serializei, (int32_t& value));
    CIL_METHOD(private, void, Serializef, (float& value, float maxDelta));
    CIL_METHOD(private, void, Serializev, (Vector3& value, float maxDelta));
    CIL_METHOD(private, void, Serializeq, (Quaternion& value, float maxDelta));
    CIL_METHOD(private, void, Serializen, (NetworkViewID& value));
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::BitStream, m_Ptr, 16)
