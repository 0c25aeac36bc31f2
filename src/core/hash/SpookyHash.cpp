/*
 * Turns a message and two 64-bit seeds into two 64-bit results, taking one of two routes by
 * length. Below kBufferSize, Short keeps four words of state, stirs them with ShortMix and
 * finishes with ShortEnd. From there up, Hash128 keeps twelve words, feeds whole 96-byte blocks
 * through Mix and closes with a padded block in End. Both routes read the seeds first and write
 * the results over them last, which is what lets callers chain one hash into the next.
 */
#include "core/hash/SpookyHash.h"

#include <cstring>

namespace
{
inline uint64_t Rot64(uint64_t x, int k)
{
    // k must be from 1 to 63; 0 would shift right by 64, which is undefined. The callers here pass
    // constants within that range.
    return (x << k) | (x >> (64 - k));
}

inline void Mix(const uint64_t* data, uint64_t& s0, uint64_t& s1, uint64_t& s2, uint64_t& s3,
                uint64_t& s4, uint64_t& s5, uint64_t& s6, uint64_t& s7, uint64_t& s8, uint64_t& s9,
                uint64_t& s10, uint64_t& s11)
{
    // Each row adds one input word to its own variable and then stirs neighbours, with the indices
    // moving on by one per row and wrapping at twelve. Rows read what earlier rows wrote, so
    // neither the rows nor the statements in a row can be reordered without changing the hashes.
    s0 += data[0];   s2 ^= s10;  s11 ^= s0;  s0 = Rot64(s0, 11);   s11 += s1;
    s1 += data[1];   s3 ^= s11;  s0 ^= s1;   s1 = Rot64(s1, 32);   s0 += s2;
    s2 += data[2];   s4 ^= s0;   s1 ^= s2;   s2 = Rot64(s2, 43);   s1 += s3;
    s3 += data[3];   s5 ^= s1;   s2 ^= s3;   s3 = Rot64(s3, 31);   s2 += s4;
    s4 += data[4];   s6 ^= s2;   s3 ^= s4;   s4 = Rot64(s4, 17);   s3 += s5;
    s5 += data[5];   s7 ^= s3;   s4 ^= s5;   s5 = Rot64(s5, 28);   s4 += s6;
    s6 += data[6];   s8 ^= s4;   s5 ^= s6;   s6 = Rot64(s6, 39);   s5 += s7;
    s7 += data[7];   s9 ^= s5;   s6 ^= s7;   s7 = Rot64(s7, 57);   s6 += s8;
    s8 += data[8];   s10 ^= s6;  s7 ^= s8;   s8 = Rot64(s8, 55);   s7 += s9;
    s9 += data[9];   s11 ^= s7;  s8 ^= s9;   s9 = Rot64(s9, 54);   s8 += s10;
    s10 += data[10]; s0 ^= s8;   s9 ^= s10;  s10 = Rot64(s10, 22); s9 += s11;
    s11 += data[11]; s1 ^= s9;   s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
}

inline void EndPartial(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3, uint64_t& h4,
                       uint64_t& h5, uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9,
                       uint64_t& h10, uint64_t& h11)
{
    // Takes no input: it just spreads the state. End runs it three times so that the last block
    // reaches the two words that are returned.
    h11 += h1;  h2 ^= h11;  h1 = Rot64(h1, 44);
    h0 += h2;   h3 ^= h0;   h2 = Rot64(h2, 15);
    h1 += h3;   h4 ^= h1;   h3 = Rot64(h3, 34);
    h2 += h4;   h5 ^= h2;   h4 = Rot64(h4, 21);
    h3 += h5;   h6 ^= h3;   h5 = Rot64(h5, 38);
    h4 += h6;   h7 ^= h4;   h6 = Rot64(h6, 33);
    h5 += h7;   h8 ^= h5;   h7 = Rot64(h7, 10);
    h6 += h8;   h9 ^= h6;   h8 = Rot64(h8, 13);
    h7 += h9;   h10 ^= h7;  h9 = Rot64(h9, 38);
    h8 += h10;  h11 ^= h8;  h10 = Rot64(h10, 53);
    h9 += h11;  h0 ^= h9;   h11 = Rot64(h11, 42);
    h10 += h0;  h1 ^= h10;  h0 = Rot64(h0, 54);
}

inline void End(const uint64_t* data, uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3,
                uint64_t& h4, uint64_t& h5, uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9,
                uint64_t& h10, uint64_t& h11)
{
    h0 += data[0]; h1 += data[1]; h2 += data[2];   h3 += data[3];
    h4 += data[4]; h5 += data[5]; h6 += data[6];   h7 += data[7];
    h8 += data[8]; h9 += data[9]; h10 += data[10]; h11 += data[11];
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
}

inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Twelve steps, in which each of the four words is rotated three times. Short calls this after
    // adding 16 bytes to c and d, so that they are spread before the next input arrives.
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // The last two steps update h0 and h1, the words that Short hands back as its result.
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

inline uint64_t Load64(const uint8_t* p)
{
    // memcpy permits unaligned addresses; the value depends on the host's byte order.
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
} // namespace

void SpookyHash::Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    // Shorter messages skip this part with remainder equal to length, so the switch below handles
    // them whole.
    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        // Takes 16 more bytes so that at most 15 are left for the switch. A length of 60 goes as
        // 32 in the loop, 16 here and 12 in the switch.
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0 to 15 bytes, with the length in the top byte of d.
    d += static_cast<uint64_t>(length) << 56;
    // The cases fall through in groups that each end in a wide load. With 13 bytes left, p[12]
    // goes to bits 32 to 39 of d, bytes 8 to 11 fill the low half of d and bytes 0 to 7 go into c.
    // The shifts keep the single bytes clear of the wide load below them.
    switch (remainder)
    {
    case 15: d += static_cast<uint64_t>(p[14]) << 48; [[fallthrough]];
    case 14: d += static_cast<uint64_t>(p[13]) << 40; [[fallthrough]];
    case 13: d += static_cast<uint64_t>(p[12]) << 32; [[fallthrough]];
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11: d += static_cast<uint64_t>(p[10]) << 16; [[fallthrough]];
    case 10: d += static_cast<uint64_t>(p[9]) << 8; [[fallthrough]];
    case 9: d += static_cast<uint64_t>(p[8]); [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7: c += static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
    case 6: c += static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
    case 5: c += static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3: c += static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
    case 2: c += static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    // Reached for an empty message, which is never read, and for lengths that are a multiple of
    // 16.
    case 0:
        c += kConst;
        d += kConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufferSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    uint64_t h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    // The two seeds and the constant repeat in threes across the twelve words, so each seed starts
    // in four of them.
    h0 = h3 = h6 = h9 = *hash1;
    h1 = h4 = h7 = h10 = *hash2;
    h2 = h5 = h8 = h11 = kConst;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    // Marks the end of the whole blocks: a length of 200 gives 192, so two blocks go through Mix
    // and 8 bytes remain.
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    uint64_t block[kNumVars];
    for (; p < end; p += kBlockSize)
    {
        memcpy(block, p, kBlockSize); // the message need not be 8-byte aligned
        Mix(block, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    }

    // Final partial block, zero padded, with its length in the last byte.
    const size_t remainder = length - static_cast<size_t>(end - static_cast<const uint8_t*>(message));
    uint8_t last[kBlockSize];
    memcpy(last, end, remainder);
    // remainder is at most 95, so the last byte is free for the count. The count tells real
    // trailing zeros from padding. When the length is a multiple of 96, End receives a block of
    // zeros.
    memset(last + remainder, 0, kBlockSize - remainder);
    last[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    memcpy(block, last, kBlockSize);
    End(block, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    *hash1 = h0;
    *hash2 = h1;
}

uint64_t SpookyHash::Hash64(const void* message, size_t length, uint64_t seed)
{
    // The one seed fills both words, and the second result is dropped.
    uint64_t h1 = seed;
    uint64_t h2 = seed;
    Hash128(message, length, &h1, &h2);
    return h1;
}
