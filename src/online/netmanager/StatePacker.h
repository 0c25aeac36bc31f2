#pragma once
// Packs and unpacks the fields of a network view's state and of reserved RPC payloads.
// Plain mode writes every value. Delta mode compares each value with a reference (the state
// last sent or received, in the local state-buffer form) and writes a change bit before it;
// every value also goes to a new-state buffer that becomes the next reference.
//
// State-buffer form (local only, never sent): bool and 8-bit as 1 byte, int32 and float as 4
// bytes, a view ID as 12 bytes (level prefix, ID, kind), a byte block as an int32 length
// then its bytes. A reference value past the buffer's end reads as zero.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "netpeer/BitStream.h"
#include "online/netmanager/NetworkViewID.h"

// What a script RPC method or state serialiser is told about the message.
struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds
    int32_t sender = -1;     // player ID
    NetworkViewID viewID;
};

class StatePacker
{
public:
    // Plain packer.
    StatePacker(netpeer::BitStream& stream, bool reading);
    // Delta packer against `reference` (may be empty), collecting into `newState`.
    StatePacker(netpeer::BitStream& stream, bool reading, const std::vector<uint8_t>& reference, std::vector<uint8_t>& newState);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsDelta() const { return m_NewState != nullptr; }
    // Writing: some value went to the stream. Reading: every read so far succeeded.
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    netpeer::BitStream& GetStream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int32_t& value);
    void Serialize(uint32_t& value);
    void Serialize(float& value, float tolerance);
    void Serialize(Vector3f& value, float tolerance);
    void Serialize(Quaternionf& value, float tolerance);
    void Serialize(NetworkViewID& value);
    // A block of known length: reading fills value.size() bytes.
    void Serialize(std::vector<uint8_t>& value);

private:
    template<class T, class Write, class Read>
    void Scalar(T& value, Write write, Read read);
    bool ReadChangeBit(bool& changed);
    void TakeReference(void* out, size_t size);
    void Store(const void* value, size_t size);

    netpeer::BitStream& m_Stream;
    bool m_Reading;
    const std::vector<uint8_t>* m_Reference = nullptr;
    size_t m_ReferenceCursor = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    bool m_Changed = false;
    bool m_Ok = true;
};
