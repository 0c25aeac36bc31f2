#pragma once
// The stored form of a compressed clip's rotation curves: key times in hundredths of a unit
// stored as differences, key values as 32-bit quaternions, slopes as 6-bit quantised floats
// (in-slopes only when every key's out-slope equals its in-slope), each bit-packed. The clip's
// stream writer compresses every rotation curve and its readers decompress them.
#include <cstdint>

#include "core/curves/AnimationCurve.h"
#include "core/curves/PackedBitVector.h"
#include "core/strings/String.h"

struct CompressedAnimationCurve
{
    core::string m_Path{kMemAnimation};
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    // Fills this (empty) record from the curve.
    void CompressQuatCurve(const QuaternionCurve& curve);
    // Rebuilds the curve's keys, modes and path. A record whose counts disagree (values not
    // one per time, slopes not 4 or 8 per key) or whose data is short logs an error and gives
    // a curve without keys.
    void DecompressQuatCurve(QuaternionCurve& curve) const;

    // Times relative to the earliest negative one (or 0), in hundredths, as differences.
    template<class Key>
    void CompressTimes(const Key* keys, uint32_t count);
    // Key i's time from the running sum; false when the data is short.
    template<class Key>
    bool DecompressTimes(Key* keys) const;
};
