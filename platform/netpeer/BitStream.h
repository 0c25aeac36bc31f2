#pragma once
// A bit stream for the multiplayer messages. Bits are packed from the most significant bit
// of each byte down; 16-, 32- and 64-bit typed values are big-endian; a bit field of n bits
// taken from a 32-bit value goes low byte first, each byte (and the n mod 8 high bits left)
// most significant bit first. Every read checks the bits left and returns false past the end,
// leaving the read position where it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netpeer/SystemAddress.h"

namespace netpeer
{
class BitStream
{
public:
    BitStream() = default;
    // A copy of size bytes for reading (and further writing at the end).
    BitStream(const uint8_t* data, size_t size);

    void Reset();

    const uint8_t* GetData() const { return m_Data.data(); }
    // Bytes the written bits occupy: (bits + 7) / 8.
    size_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) / 8; }
    size_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    size_t GetReadOffset() const { return m_ReadBits; }
    void SetReadOffset(size_t bits) { m_ReadBits = bits <= m_WriteBits ? bits : m_WriteBits; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    void IgnoreBits(size_t bits);
    // Drops written bits past `bits` (never grows the stream).
    void SetNumberOfBitsUsed(size_t bits);

    void WriteBit(bool value);
    // The low `bits` bits of `value` in the memory order described above (bits <= 32).
    void WriteBitField(uint32_t value, int bits);
    void WriteRaw(const void* data, size_t bytes);
    void WriteU8(uint8_t value) { WriteBitField(value, 8); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteU64(uint64_t value);
    void WriteF32(float value);
    // The complement of the four address bytes in network order, then the port as u16.
    void WriteAddress(const SystemAddress& address);
    // `bits` bits of `data`, most significant bit of each byte first.
    void WriteBitsFrom(const uint8_t* data, size_t bits);
    // Text: u16 byte count, then the bytes. This transport does not compress strings.
    void WriteText(const std::string& text);

    bool ReadBit(bool& value);
    bool ReadBitField(uint32_t& value, int bits);
    bool ReadRaw(void* data, size_t bytes);
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadF32(float& value);
    bool ReadAddress(SystemAddress& address);
    // Appends the next `bits` bits to `out`.
    bool ReadBitsInto(BitStream& out, size_t bits);
    // Fails, without moving, when the count exceeds maxChars or the bytes left.
    bool ReadText(std::string& text, size_t maxChars);

private:
    void WriteBits(const uint8_t* bytes, size_t count, int lastBits);
    bool ReadBits(uint8_t* bytes, size_t count, int lastBits);

    std::vector<uint8_t> m_Data;
    size_t m_WriteBits = 0;
    size_t m_ReadBits = 0;
};
} // namespace netpeer
