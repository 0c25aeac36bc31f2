#pragma once
// System.Random: the class library's subtractive generator (Knuth's subtractive method,
// seed 161803398, a table of 56 entries read 21 apart), so a seeded sequence is the same
// as the class library's.
#include "cilnat/System/Array.h"

namespace System
{
class Random : public Object
{
    CIL_CLASS(Random, Object)
public:
    Random() {}
    // Seeded from the tick count when no seed is given.
    static cilnat::Ref<Random> New();
    static cilnat::Ref<Random> New(int32_t seed);

    int32_t Next();                          // 0 <= n < Int32.MaxValue
    int32_t Next(int32_t maxValue);          // ArgumentOutOfRangeException when negative
    int32_t Next(int32_t minValue, int32_t maxValue);
    double NextDouble();
    void NextBytes(cilnat::Ref<Array> buffer);

    void Seed(int32_t seed);

    CIL_FIELD(internal, int32_t, inext);
    CIL_FIELD(internal, int32_t, inextp);
    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<int32_t>>, SeedArray);   // 56 entries

private:
    int32_t InternalSample();
    double Sample();
    double GetSampleForLargeRange();
};
} // namespace System
