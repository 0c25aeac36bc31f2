/*
 * Moves state values between variables and a bit stream, in either direction through the same
 * Serialize calls. In delta mode each call takes its old value from the reference at a running
 * cursor, codes the difference and appends the resulting value to the new state. The reference
 * holds no field names or tags, so writer and reader must serialise the same fields in the same
 * order. Read failures are gathered in m_Ok and do not stop the later calls.
 */
#include "online/netmanager/StatePacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

StatePacker::StatePacker(netpeer::BitStream& stream, bool reading)
    : m_Stream(stream)
    , m_Reading(reading)
{
}

StatePacker::StatePacker(netpeer::BitStream& stream, bool reading, const std::vector<uint8_t>& reference,
                         std::vector<uint8_t>& newState)
    : m_Stream(stream)
    , m_Reading(reading)
    , m_Reference(&reference)
    , m_NewState(&newState)
{
}

// The cursor moves by the full size even past the end, so a short or empty reference still gives
// later fields their own position. A 4-byte value with 2 bytes left gets those 2 and two zero
// bytes.
void StatePacker::TakeReference(void* out, size_t size)
{
    std::memset(out, 0, size);
    if (m_Reference != nullptr && m_ReferenceCursor < m_Reference->size())
        std::memcpy(out, m_Reference->data() + m_ReferenceCursor, std::min(size, m_Reference->size() - m_ReferenceCursor));
    m_ReferenceCursor += size;
}

// Needs delta mode: m_NewState is null in a plain packer.
void StatePacker::Store(const void* value, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

bool StatePacker::ReadChangeBit(bool& changed)
{
    if (m_Stream.ReadBit(changed))
        return true;
    m_Ok = false;
    return false;
}

template<class T, class Write, class Read>
void StatePacker::Scalar(T& value, Write write, Read read)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            // Read into a copy, so a failed read leaves the caller's value as it was.
            T v = value;
            if (read(v))
                value = v;
            else
                m_Ok = false;
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    T reference;
    TakeReference(&reference, sizeof reference);
    if (!m_Reading)
    {
        // Compared byte by byte, which suits the integer types that get here; floats written in
        // delta mode take the tolerance path in their own overload.
        const bool same = std::memcmp(&value, &reference, sizeof value) == 0;
        m_Stream.WriteBit(!same);
        if (!same)
        {
            write(value);
            m_Changed = true;
        }
        Store(&value, sizeof value);
        return;
    }
    // Starting from the reference covers a clear change bit and a failed read alike, and the value
    // stored below is the one the caller gets.
    T v = reference;
    bool changed = false;
    if (ReadChangeBit(changed) && changed && !read(v))
    {
        m_Ok = false;
        v = reference;
    }
    value = v;
    Store(&value, sizeof value);
}

void StatePacker::Serialize(bool& value)
{
    uint8_t reference = 0;
    if (IsDelta())
        TakeReference(&reference, 1);
    if (!m_Reading)
    {
        m_Stream.WriteBit(value);
        // A bool costs its bit whether or not it changed, and alone never makes a change.
        if (!IsDelta())
            m_Changed = true;
    }
    else
    {
        bool v = false;
        if (m_Stream.ReadBit(v))
            value = v;
        else
        {
            m_Ok = false;
            if (IsDelta())
                value = reference != 0;
        }
    }
    // Stored as one byte whatever the size of bool is, to match the one byte taken above.
    if (IsDelta())
    {
        const uint8_t stored = value ? 1 : 0;
        Store(&stored, 1);
    }
}

void StatePacker::Serialize(uint8_t& value)
{
    Scalar(value, [this](uint8_t v) { m_Stream.WriteU8(v); }, [this](uint8_t& v) { return m_Stream.ReadU8(v); });
}

void StatePacker::Serialize(int32_t& value)
{
    Scalar(value, [this](int32_t v) { m_Stream.WriteI32(v); }, [this](int32_t& v) { return m_Stream.ReadI32(v); });
}

void StatePacker::Serialize(uint32_t& value)
{
    Scalar(value, [this](uint32_t v) { m_Stream.WriteU32(v); }, [this](uint32_t& v) { return m_Stream.ReadU32(v); });
}

void StatePacker::Serialize(float& value, float tolerance)
{
    // Reading needs no tolerance: the writer has already decided, and its change bit says whether
    // a value follows.
    if (!IsDelta() || m_Reading)
    {
        Scalar(value, [this](float v) { m_Stream.WriteF32(v); }, [this](float& v) { return m_Stream.ReadF32(v); });
        return;
    }
    float reference;
    TakeReference(&reference, sizeof reference);
    // Compared with the value last sent, so a slow drift below the tolerance never goes out.
    if (std::fabs(value - reference) <= tolerance)
    {
        m_Stream.WriteBit(false);
        // Stores the last sent value, not the current one, so both ends keep equal references and
        // small steps add up. With tolerance 0.01 and 1.0 sent, 1.006 is held back, and a later
        // 1.012 is 0.012 away and goes out.
        Store(&reference, sizeof reference);
        return;
    }
    // A NaN also lands here, since its comparison with the tolerance is false.
    m_Stream.WriteBit(true);
    m_Stream.WriteF32(value);
    m_Changed = true;
    Store(&value, sizeof value);
}

void StatePacker::Serialize(Vector3f& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
}

void StatePacker::Serialize(Quaternionf& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
    Serialize(value.w, tolerance);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    auto write = [this](const NetworkViewID& v) { v.Write(m_Stream); };
    auto read = [this](NetworkViewID& v) { return v.Read(m_Stream); };
    if (!IsDelta())
    {
        if (m_Reading)
        {
            NetworkViewID v;
            if (read(v))
                value = v;
            else
                m_Ok = false;
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    uint32_t words[3];
    TakeReference(words, sizeof words);
    const NetworkViewID reference{words[0], words[1], words[2]};
    if (!m_Reading)
    {
        const bool same = value == reference;
        m_Stream.WriteBit(!same);
        if (!same)
        {
            write(value);
            m_Changed = true;
        }
    }
    else
    {
        NetworkViewID v = reference;
        bool changed = false;
        if (ReadChangeBit(changed) && changed && !read(v))
        {
            m_Ok = false;
            v = reference;
        }
        value = v;
    }
    const uint32_t stored[3] = {value.levelPrefix, value.id, value.kind};
    Store(stored, sizeof stored);
}

void StatePacker::Serialize(std::vector<uint8_t>& value)
{
    if (!IsDelta())
    {
        if (!m_Reading)
        {
            m_Stream.WriteRaw(value.data(), value.size());
            m_Changed = true;
        }
        else if (!m_Stream.ReadRaw(value.data(), value.size()))
            m_Ok = false;
        return;
    }
    int32_t referenceLength = 0;
    TakeReference(&referenceLength, sizeof referenceLength);
    // Sized to the value, not to the stored length, so the copy is limited by three sizes: an
    // 8-byte reference for a 4-byte value gives its first 4 bytes, and a shorter one is padded
    // with zeros.
    std::vector<uint8_t> reference(value.size(), 0);
    if (referenceLength >= 0)
    {
        const size_t length = static_cast<size_t>(referenceLength);
        if (m_ReferenceCursor < m_Reference->size())
            std::memcpy(reference.data(), m_Reference->data() + m_ReferenceCursor,
                        std::min({length, reference.size(), m_Reference->size() - m_ReferenceCursor}));
        // Skips the stored block by its own length, however much was copied, so the next field's
        // position is right.
        m_ReferenceCursor += length;
    }
    // Zero padding can make a shorter reference compare equal, so the lengths must agree too: a
    // stored {1} against {1, 0} is still sent.
    const bool sameLength = static_cast<size_t>(referenceLength) == value.size();
    if (!m_Reading)
    {
        const bool same = sameLength && reference == value;
        m_Stream.WriteBit(!same);
        if (!same)
        {
            m_Stream.WriteRaw(value.data(), value.size());
            m_Changed = true;
        }
    }
    else
    {
        bool changed = false;
        if (ReadChangeBit(changed) && changed)
        {
            if (!m_Stream.ReadRaw(value.data(), value.size()))
            {
                m_Ok = false;
                value = reference;
            }
        }
        else
            value = reference;
    }
    const int32_t length = static_cast<int32_t>(value.size());
    Store(&length, sizeof length);
    Store(value.data(), value.size());
}
