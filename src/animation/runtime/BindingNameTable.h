#pragma once
// The reserved value names of the runtime and their CRC-32 IDs; other code takes the ID of a
// reserved value by its position (43 is "GravityWeight").
#include <cstdint>

namespace kinetor
{
namespace animation
{
struct BindingName
{
    uint32_t m_ID;
    const char* m_Name;
};

inline constexpr int32_t kBindingNameCount = 103;
inline constexpr int32_t kGravityWeightBindingName = 43;

// The table, built on the first call (thread-safe); later calls return the same table.
const BindingName* GetBindingNameTable();
uint32_t GetBindingNameID(int32_t index);
} // namespace animation
} // namespace kinetor
