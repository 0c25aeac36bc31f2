#pragma once
// Merges vertices with identical positions and rewrites an index list to the merged
// vertices. The 3D physics module runs it on a mesh's positions and triangle indices before
// it cooks a mesh collider.
//
// Positions are any three-float record laid out x, y, z (the engine's Vector3f). The work
// is done on the raw floats, so the caller's vector type needs no change here.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/containers/dynamic_array.h"

// The bucket of a position given as its three 32-bit patterns, for a table of bucketMask+1
// buckets (a power of two). All arithmetic is unsigned 32-bit, so it wraps instead of
// overflowing. +0.0 and -0.0 differ only in bit 31 of one pattern; the coefficients are
// odd, so the key differs by a multiple of 0x80000000, which the mask removes: the two
// zeros, which compare equal, always meet in one bucket and weld.
uint32_t WeldBucketOfPosition(uint32_t x, uint32_t y, uint32_t z, uint32_t bucketMask);

// Welds count positions (3 floats each, compacted in place in order of first occurrence).
// remap receives count entries: the kept index of each input position. Returns the number
// of kept positions.
size_t WeldPositions(float* xyz, size_t count, uint32_t* remap);

// Replaces every index by remap[index]; indices at or past remapCount are reported and kept.
void RemapWeldedIndices(uint32_t* indices, size_t count, const uint32_t* remap, size_t remapCount);

// True when at least one vertex was merged; then positions shrink to the kept vertices and
// every index is replaced by its kept vertex. Otherwise positions and indices are unchanged.
// An index that names no position is reported and left as it is.
template<typename TVector3, size_t Align>
bool WeldVertexArray(dynamic_array<TVector3, Align>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    static_assert(sizeof(TVector3) == 3 * sizeof(float) && std::is_trivially_copyable<TVector3>::value,
                  "positions are three packed floats");
    const size_t n = positions.size();
    remap.resize_uninitialized(n);
    if (n == 0)
        return false;
    const size_t kept = WeldPositions(reinterpret_cast<float*>(positions.data()), n, remap.data());
    if (kept == n)
        return false;
    positions.resize(kept);
    RemapWeldedIndices(indices.data(), indices.size(), remap.data(), n);
    return true;
}
