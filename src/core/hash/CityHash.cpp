/*
 * Hashes a byte range to 64 bits, choosing one of four routes by length: up to 16, 17 to 32, 33 to
 * 64, or more than 64 bytes. The shorter routes load words from both ends of the input and let
 * them overlap, so they need no loop for odd tails. The long route mixes the last 64 bytes into
 * its state first and then walks the input in 64-byte chunks. There is no seed and no state kept
 * between calls, so the result depends just on the bytes and the length.
 */
#include "core/hash/CityHash.h"

#include <cstring>
#include <utility>

namespace
{
constexpr uint64_t k0 = 0xC3A5C85C97CB3127ULL;
constexpr uint64_t k1 = 0xB492B66FBE98F273ULL;
constexpr uint64_t k2 = 0x9AE16A3B2F90404FULL;
constexpr uint64_t kMul = 0x9DDFEA08EB382D69ULL;

// Copying through memcpy allows any alignment. The value follows the host's byte order, so the
// hashes do too.
inline uint64_t Fetch64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v; // little-endian host
}

inline uint32_t Fetch32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint64_t Rotate(uint64_t v, int shift)
{
    // A shift of 0 is handled apart because v << 64 is undefined for a 64-bit value.
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}

inline uint64_t ShiftMix(uint64_t v)
{
    return v ^ (v >> 47);
}

inline uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * mul;
    b ^= (b >> 47);
    b *= mul;
    return b;
}

inline uint64_t HashLen16(uint64_t u, uint64_t v)
{
    return HashLen16(u, v, kMul);
}

uint64_t HashLen0to16(const uint8_t* s, size_t len)
{
    // Two 8-byte loads cover 8 to 16 bytes by overlapping: for len 10 they read bytes 0 to 7 and 2
    // to 9.
    if (len >= 8)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch64(s) + k2;
        const uint64_t b = Fetch64(s + len - 8);
        const uint64_t c = Rotate(b, 37) * mul + a;
        const uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    // The three picks cover 1 to 3 bytes: len 1 reads byte 0 three times, len 2 reads 0, 1, 1 and
    // len 3 reads 0, 1, 2.
    if (len > 0)
    {
        const uint8_t a = s[0];
        const uint8_t b = s[len >> 1];
        const uint8_t c = s[len - 1];
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    // Empty input gives a fixed value, and s is not read.
    return k2;
}

uint64_t HashLen17to32(const uint8_t* s, size_t len)
{
    // The loads start at 0, 8, len - 16 and len - 8, so for len 17 the last two start at 1 and 9.
    const uint64_t mul = k2 + len * 2;
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 8) * mul;
    const uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z,
                                                     uint64_t a, uint64_t b)
{
    a += w;
    b = Rotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const uint8_t* s, uint64_t a, uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}

uint64_t HashLen33to64(const uint8_t* s, size_t len)
{
    // Reads the first 32 and the last 32 bytes, which overlap below 64. The length enters through
    // mul.
    const uint64_t mul = k2 + len * 2;
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 24);
    const uint64_t d = Fetch64(s + len - 32);
    const uint64_t e = Fetch64(s + 16) * k2;
    const uint64_t f = Fetch64(s + 24) * 9;
    const uint64_t g = Fetch64(s + len - 8);
    const uint64_t h = Fetch64(s + len - 16) * mul;
    const uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = Rotate(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}
} // namespace

uint64_t CityHash64(const void* bytes, size_t len)
{
    const uint8_t* s = static_cast<const uint8_t*>(bytes);
    if (len <= 32)
    {
        if (len <= 16)
            return HashLen0to16(s, len);
        return HashLen17to32(s, len);
    }
    if (len <= 64)
        return HashLen33to64(s, len);

    // Longer inputs: 56 bytes of state, 64-byte chunks, the tail first.
    uint64_t x = Fetch64(s + len - 40);
    uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    // Rounds down to the largest multiple of 64 below the length: 65 and 128 both give 64, 129
    // gives 128. The 1 to 64 bytes left over were already read by the tail loads above, which
    // therefore must run while len is still the full length.
    len = (len - 1) & ~static_cast<size_t>(63);
    do
    {
        x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = Rotate(z + w.first, 33) * k1;
        // v has to be replaced before w, since its seed takes w.first from the previous round.
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z,
                     HashLen16(v.second, w.second) + x);
}
