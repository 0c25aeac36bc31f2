/*
 * Keeps one atomic count of live tables, shared by every instantiation of the cache template.
 */
#include "gfx/caches/GfxDoubleCache.h"

namespace
{
std::atomic<int> gLiveTables{0};
}

int GetGfxDoubleCacheLiveTableCount()
{
    return gLiveTables.load(std::memory_order_acquire);
}

void AdjustGfxDoubleCacheLiveTableCount(int delta)
{
    gLiveTables.fetch_add(delta, std::memory_order_acq_rel);
}
