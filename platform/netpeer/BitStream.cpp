/*
 * Packs values into a byte vector bit by bit and reads them back through a separate read position.
 * Two rules tie the members together: the vector holds exactly the bytes that the written bits
 * occupy, and the read position never passes the write position. Most typed calls end in WriteBits
 * or ReadBits, which copy whole bytes when the position is on a byte boundary and shift single
 * bits otherwise. Fields carry no tags, so a reader has to ask for the same types in the same
 * order as the writer.
 */
#include "netpeer/BitStream.h"

#include <cstring>

namespace netpeer
{
BitStream::BitStream(const uint8_t* data, size_t size)
    : m_Data(data, data + size)
    , m_WriteBits(size * 8)
{
}

void BitStream::Reset()
{
    m_Data.clear();
    m_WriteBits = 0;
    m_ReadBits = 0;
}

// Compares with the bits left instead of adding first, so a huge count cannot wrap; it lands on
// the end of the stream.
void BitStream::IgnoreBits(size_t bits)
{
    m_ReadBits = bits <= GetNumberOfUnreadBits() ? m_ReadBits + bits : m_WriteBits;
}

void BitStream::SetNumberOfBitsUsed(size_t bits)
{
    if (bits >= m_WriteBits)
        return;
    m_WriteBits = bits;
    m_Data.resize((bits + 7) / 8);
    // Clears the dropped bits of the last byte, because WriteBit only ORs into it and would
    // otherwise leave old ones set. With 11 bits kept, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0
    // keeps the top three bits.
    if (bits % 8)
        m_Data.back() = static_cast<uint8_t>(m_Data.back() & (0xFF00u >> (bits % 8)));
    if (m_ReadBits > m_WriteBits)
        m_ReadBits = m_WriteBits;
}

void BitStream::WriteBit(bool value)
{
    // On a byte boundary the bit needs a new byte; it starts at zero, so a false bit needs no
    // store.
    if (m_WriteBits % 8 == 0)
        m_Data.push_back(0);
    if (value)
        m_Data[m_WriteBits / 8] |= static_cast<uint8_t>(0x80u >> (m_WriteBits % 8));
    ++m_WriteBits;
}

// Writes `count` whole bytes and then the low `lastBits` bits of the next one, each most
// significant bit first.
void BitStream::WriteBits(const uint8_t* bytes, size_t count, int lastBits)
{
    if (m_WriteBits % 8 == 0)
    {
        m_Data.insert(m_Data.end(), bytes, bytes + count);
        m_WriteBits += count * 8;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            for (int b = 7; b >= 0; --b)
                WriteBit((bytes[i] >> b) & 1);
    }
    // bytes[count] is touched only when lastBits is above zero, so callers that pass 0 need no
    // extra byte.
    for (int b = lastBits - 1; b >= 0; --b)
        WriteBit((bytes[count] >> b) & 1);
}

bool BitStream::ReadBits(uint8_t* bytes, size_t count, int lastBits)
{
    // The division comes first so that count * 8 is computed only for a count that fits. Failing
    // here leaves both the position and the output untouched.
    if (count > GetNumberOfUnreadBits() / 8 || count * 8 + lastBits > GetNumberOfUnreadBits())
        return false;
    if (m_ReadBits % 8 == 0)
    {
        if (count != 0)
            std::memcpy(bytes, m_Data.data() + m_ReadBits / 8, count);
        m_ReadBits += count * 8;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            uint8_t v = 0;
            for (int b = 0; b < 8; ++b, ++m_ReadBits)
                v = static_cast<uint8_t>((v << 1) | ((m_Data[m_ReadBits / 8] >> (7 - m_ReadBits % 8)) & 1));
            bytes[i] = v;
        }
    }
    // The partial byte comes back in the low bits: reading the three bits 101 stores 0x05, which
    // mirrors what WriteBits takes.
    if (lastBits > 0)
    {
        uint8_t v = 0;
        for (int b = 0; b < lastBits; ++b, ++m_ReadBits)
            v = static_cast<uint8_t>((v << 1) | ((m_Data[m_ReadBits / 8] >> (7 - m_ReadBits % 8)) & 1));
        bytes[count] = v;
    }
    return true;
}

// Splits the value into little-endian bytes. For 0xABC in 12 bits, whole is 1 and rest is 4, so
// 0xBC goes out first and then the four bits 1010. Widths above 32 are cut to 32, while
// ReadBitField refuses them.
void BitStream::WriteBitField(uint32_t value, int bits)
{
    if (bits <= 0)
        return;
    if (bits > 32)
        bits = 32;
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    uint8_t bytes[5] = {le[0], le[1], le[2], le[3], 0};
    size_t whole = static_cast<size_t>(bits / 8);
    int rest = bits % 8;
    if (rest)
        bytes[whole] = static_cast<uint8_t>(bytes[whole] & ((1u << rest) - 1));
    WriteBits(bytes, whole, rest);
}

bool BitStream::ReadBitField(uint32_t& value, int bits)
{
    if (bits <= 0 || bits > 32)
        return false;
    // Zeroed so that bytes not covered by the field add nothing to the value.
    uint8_t bytes[5] = {};
    if (!ReadBits(bytes, static_cast<size_t>(bits / 8), bits % 8))
        return false;
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

void BitStream::WriteRaw(const void* data, size_t bytes)
{
    if (bytes != 0)
        WriteBits(static_cast<const uint8_t*>(data), bytes, 0);
}

bool BitStream::ReadRaw(void* data, size_t bytes)
{
    return bytes == 0 || ReadBits(static_cast<uint8_t*>(data), bytes, 0);
}

void BitStream::WriteU16(uint16_t value)
{
    const uint8_t be[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBits(be, 2, 0);
}

void BitStream::WriteU32(uint32_t value)
{
    const uint8_t be[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBits(be, 4, 0);
}

void BitStream::WriteU64(uint64_t value)
{
    WriteU32(static_cast<uint32_t>(value >> 32));
    WriteU32(static_cast<uint32_t>(value));
}

void BitStream::WriteF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteU32(bits);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    const uint8_t complement[4] = {static_cast<uint8_t>(~(address.ip >> 24)), static_cast<uint8_t>(~(address.ip >> 16)),
                                   static_cast<uint8_t>(~(address.ip >> 8)), static_cast<uint8_t>(~address.ip)};
    WriteBits(complement, 4, 0);
    WriteU16(address.port);
}

bool BitStream::ReadBit(bool& value)
{
    if (m_ReadBits >= m_WriteBits)
        return false;
    value = (m_Data[m_ReadBits / 8] >> (7 - m_ReadBits % 8)) & 1;
    ++m_ReadBits;
    return true;
}

bool BitStream::ReadU8(uint8_t& value)
{
    return ReadBits(&value, 1, 0);
}

bool BitStream::ReadU16(uint16_t& value)
{
    uint8_t be[2];
    if (!ReadBits(be, 2, 0))
        return false;
    value = static_cast<uint16_t>(be[0] << 8 | be[1]);
    return true;
}

bool BitStream::ReadU32(uint32_t& value)
{
    uint8_t be[4];
    if (!ReadBits(be, 4, 0))
        return false;
    value = static_cast<uint32_t>(be[0]) << 24 | static_cast<uint32_t>(be[1]) << 16 |
            static_cast<uint32_t>(be[2]) << 8 | be[3];
    return true;
}

bool BitStream::ReadI32(int32_t& value)
{
    uint32_t v;
    if (!ReadU32(v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool BitStream::ReadU64(uint64_t& value)
{
    // Checking for both halves up front keeps a short stream from moving the position by one half;
    // the two reads below then cannot fail.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadU32(high);
    ReadU32(low);
    value = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

bool BitStream::ReadF32(float& value)
{
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool BitStream::ReadAddress(SystemAddress& address)
{
    // 32 address bits plus 16 port bits, checked together for the same reason as in ReadU64.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t complement[4];
    ReadBits(complement, 4, 0);
    uint16_t port = 0;
    ReadU16(port);
    address.ip = static_cast<uint32_t>(static_cast<uint8_t>(~complement[0])) << 24 |
                 static_cast<uint32_t>(static_cast<uint8_t>(~complement[1])) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(~complement[2])) << 8 |
                 static_cast<uint8_t>(~complement[3]);
    address.port = port;
    return true;
}

void BitStream::WriteBitsFrom(const uint8_t* data, size_t bits)
{
    const size_t whole = bits / 8;
    if (whole != 0)
        WriteBits(data, whole, 0);
    // The leftover bits come from the top of the next byte, unlike in WriteBits, which takes the
    // low ones. With 11 bits, byte 0 goes whole and then bits 7, 6 and 5 of byte 1.
    for (size_t b = 0; b < bits % 8; ++b)
        WriteBit((data[whole] >> (7 - b)) & 1);
}

bool BitStream::ReadBitsInto(BitStream& out, size_t bits)
{
    if (bits > GetNumberOfUnreadBits())
        return false;
    for (size_t i = 0; i < bits / 8; ++i)
    {
        uint8_t v = 0;
        ReadBits(&v, 1, 0);
        out.WriteBits(&v, 1, 0);
    }
    for (size_t b = 0; b < bits % 8; ++b)
    {
        bool v = false;
        ReadBit(v);
        out.WriteBit(v);
    }
    return true;
}

void BitStream::WriteText(const std::string& text)
{
    // The count is a u16, so longer text is cut to its first 65535 bytes.
    const size_t size = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    WriteU16(static_cast<uint16_t>(size));
    WriteRaw(text.data(), size);
}

bool BitStream::ReadText(std::string& text, size_t maxChars)
{
    const size_t start = m_ReadBits;
    uint16_t size = 0;
    if (!ReadU16(size))
        return false;
    if (size > maxChars || static_cast<size_t>(size) * 8 > GetNumberOfUnreadBits())
    {
        // The count has already been consumed, so the position goes back in front of it.
        m_ReadBits = start;
        return false;
    }
    text.resize(size);
    ReadRaw(text.data(), size);
    return true;
}
} // namespace netpeer
