/*
 * Finds exact duplicates with a chained hash table and moves the survivors to the front of the
 * same array, building the old-to-new map in the same pass. RemapWeldedIndices reads that finished
 * map, so it must run after WeldPositions. The table is one temporary block, freed before the
 * function returns.
 */
#include "objects/welding/WeldVertexArray.h"

#include <climits>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

uint32_t WeldBucketOfPosition(uint32_t x, uint32_t y, uint32_t z, uint32_t bucketMask)
{
    // Unsigned on purpose: signed overflow would be undefined, and the bit patterns of
    // negative floats are large.
    const uint32_t key = (x + 11u * y - 17u * z) & 0x7FFFFFFFu;
    // The mask keeps only low bits, which are zero in round floats, so the shifts fold high bits
    // down. For (1, 0, 0) the key is 0x3F800000 and, with mask 7, the bucket is 6 instead of 0.
    return (key ^ (key >> 12) ^ (key >> 22)) & bucketMask;
}

size_t WeldPositions(float* xyz, size_t count, uint32_t* remap)
{
    // Chains and the remap hold 32-bit vertex numbers.
    if (count > size_t(INT32_MAX))
    {
        ErrorStringMsg("WeldVertexArray: %zu vertices are more than a mesh can index; nothing was welded", count);
        for (size_t i = 0; i < count; ++i)
            remap[i] = uint32_t(i);
        return count;
    }
    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    const uint32_t mask = uint32_t(buckets - 1);

    // One block: bucket heads, then the chain link of each kept vertex.
    int32_t* block = static_cast<int32_t*>(TOLVA_MALLOC(kMemTempAlloc, sizeof(int32_t) * (buckets + count)));
    int32_t* heads = block;
    int32_t* links = block + buckets;
    for (size_t b = 0; b < buckets; ++b)
        heads[b] = -1;

    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const float px = xyz[i * 3 + 0], py = xyz[i * 3 + 1], pz = xyz[i * 3 + 2];
        uint32_t bx, by, bz;
        std::memcpy(&bx, &px, 4);
        std::memcpy(&by, &py, 4);
        std::memcpy(&bz, &pz, 4);
        const uint32_t bucket = WeldBucketOfPosition(bx, by, bz, mask);

        int32_t match = -1;
        for (int32_t k = heads[bucket]; k != -1; k = links[k])
        {
            const float* q = xyz + size_t(k) * 3;
            // NaN equals nothing, so a vertex with a NaN coordinate is kept every time.
            if (q[0] == px && q[1] == py && q[2] == pz)
            {
                match = k;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = uint32_t(match);
            continue;
        }
        // kept never exceeds i, so this write cannot reach input that is still unread. Positions
        // A, B, A, C give the remap 0, 1, 0, 2 and three kept vertices.
        remap[i] = uint32_t(kept);
        xyz[kept * 3 + 0] = px;
        xyz[kept * 3 + 1] = py;
        xyz[kept * 3 + 2] = pz;
        links[kept] = heads[bucket];
        heads[bucket] = int32_t(kept);
        ++kept;
    }
    TOLVA_FREE(kMemTempAlloc, block);
    return kept;
}

void RemapWeldedIndices(uint32_t* indices, size_t count, const uint32_t* remap, size_t remapCount)
{
    size_t bad = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Indices go from old to new numbers, so a second run over the same list would remap them
        // wrongly.
        if (indices[i] < remapCount)
            indices[i] = remap[indices[i]];
        else
            ++bad;
    }
    if (bad != 0)
        ErrorStringMsg("WeldVertexArray: %zu indices name no vertex and were left unchanged", bad);
}
