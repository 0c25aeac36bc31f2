/*
 * Owns the one global generator and seeds it through a start-up callback.
 */
#include "core/math/Random.h"

#include <ctime>

#include "core/init/RuntimeInitializeAndCleanup.h"

namespace
{
// The same state as SetSeed(0) gives, so the generator has a valid, non-zero state even before the
// callback runs.
RandomState s_GlobalRandom = {0, 1, 1812433254u, 1812433254u * 1812433253u + 1u};
// A separate flag, so that 0 remains usable as a chosen seed.
bool s_HasStartSeed = false;
uint32_t s_StartSeed = 0;

void SeedGlobalRandomFromTime(void*)
{
    s_GlobalRandom.SetSeed(s_HasStartSeed ? s_StartSeed : static_cast<uint32_t>(time(nullptr)));
}

RegisterRuntimeInitializeAndCleanup s_SeedGlobalRandom(&SeedGlobalRandomFromTime, nullptr, 0);
} // namespace

void SetGlobalRandomStartSeed(uint32_t seed)
{
    s_HasStartSeed = true;
    s_StartSeed = seed;
}

RandomState& GetGlobalRandomState()
{
    return s_GlobalRandom;
}
