/*
 * Serves reads from a byte vector it owns, at a position that Read advances and Seek sets. A read
 * that does not fit copies nothing and turns the ok flag off for good. Seek accepts any position,
 * even past the end, and leaves the failure to the next read that asks for bytes.
 */
#pragma once
// A kit stream over bytes in memory, for the kit's own tests.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gi/GeoStream.h"

class MemoryGeoStream : public Geo::IGeoStream
{
public:
    explicit MemoryGeoStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    size_t Read(void* destination, size_t elementSize, size_t count) override
    {
        const uint64_t n = uint64_t(elementSize) * count;
        if (n == 0)
            return 0;
        // The position is tested first because it may lie past the end, where the unsigned
        // subtraction would wrap to a huge number.
        if (m_Position > m_Bytes.size() || n > m_Bytes.size() - m_Position)
        {
            m_Ok = false;
            return 0;
        }
        std::memcpy(destination, m_Bytes.data() + m_Position, size_t(n));
        m_Position += n;
        ++m_Reads;
        m_BytesRead += n;
        return count;
    }
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    uint64_t GetLength() const override { return m_Bytes.size(); }

    uint64_t BytesRead() const { return m_BytesRead; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
    int m_Reads = 0;
    uint64_t m_BytesRead = 0;
};
