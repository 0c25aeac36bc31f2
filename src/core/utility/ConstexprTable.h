#pragma once
// Lookup tables computed by the compiler, so they are ready before any static constructor
// of any unit runs.
#include <array>
#include <cstddef>
#include <cstdint>

template<size_t N, typename Entry>
constexpr std::array<uint32_t, N> MakeConstexprTable(Entry entry)
{
    std::array<uint32_t, N> table{};
    for (size_t i = 0; i < N; ++i)
        table[i] = entry(uint32_t(i));
    return table;
}
