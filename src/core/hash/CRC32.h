#pragma once
// CRC-32 (IEEE 802.3 / zlib, reflected polynomial 0xEDB88320), table driven.
// Used for property and binding name identifiers and for material state hashes.
#include <array>
#include <cstddef>
#include <cstdint>

// The constant table that CRC32Update reads.
extern const std::array<uint32_t, 256> kCRC32Table;

inline uint32_t CRC32Begin() { return 0xFFFFFFFFu; }
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t n);
inline uint32_t CRC32End(uint32_t crc) { return ~crc; }

// Begin, update and end in one call.
uint32_t ComputeCRC32(const void* bytes, size_t n);

// The process-wide run-time table, filled by InitializeCRCTable from the normal-form
// polynomial 0x04C11DB7 with bit reflection. Inline name hashes of several subsystems read it.
// It is also constant-initialised with the same values, so it is ready before any static
// constructor runs; InitializeCRCTable (the animation module's static initialiser) refills it.
extern std::array<uint32_t, 256> g_RuntimeCRCTable;
void InitializeCRCTable();

// One inline step over the run-time table.
inline uint32_t RuntimeCRC32Step(uint32_t crc, uint8_t byte)
{
    return g_RuntimeCRCTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The CRC-32 of a managed string's UTF-8 text, given as its UTF-16 units. 0 for a null string.
// All-ASCII strings hash the low byte of each unit directly; others are converted to UTF-8 first.
uint32_t CRC32OfScriptingString(const uint16_t* chars, int32_t length);
