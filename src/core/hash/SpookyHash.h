#pragma once
// SpookyHash V2, 128-bit form: the engine's content hashes are accumulated with it.
#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // Hashes the message with the two seeds; the two 64-bit results replace the seeds.
    // Messages below 192 bytes take the short path.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    static uint64_t Hash64(const void* message, size_t length, uint64_t seed);

    // The short path on its own (any length; Hash128 uses it below kBufferSize).
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    static constexpr size_t kNumVars = 12;
    static constexpr size_t kBlockSize = kNumVars * 8; // 96
    static constexpr size_t kBufferSize = 2 * kBlockSize; // 192
    static constexpr uint64_t kConst = 0xDEADBEEFDEADBEEFULL;
};

// Feeds bytes into a running 128-bit content hash: the current words are the seeds and the
// result becomes the new hash. A fresh hash is 0, 0.
inline void SpookyHashAccumulate(uint64_t& word0, uint64_t& word1, const void* bytes, size_t length)
{
    SpookyHash::Hash128(bytes, length, &word0, &word1);
}
