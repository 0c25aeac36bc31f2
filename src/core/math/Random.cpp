#include "core/math/Random.h"

#include <ctime>

#include "core/init/RuntimeInitializeAndCleanup.h"

namespace
{
RandomState s_GlobalRandom = {0, 1, 1812433254u, 1812433254u * 1812433253u + 1u};

void SeedGlobalRandomFromTime(void*)
{
    s_GlobalRandom.SetSeed(static_cast<uint32_t>(time(nullptr)));
}

RegisterRuntimeInitializeAndCleanup s_SeedGlobalRandom(&SeedGlobalRandomFromTime, nullptr, 0);
} // namespace

RandomState& GetGlobalRandomState()
{
    return s_GlobalRandom;
}
