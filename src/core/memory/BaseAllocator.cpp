/*
 * Numbers allocators from 1 upwards through one atomic counter, and supplies the default release
 * that checks ownership first.
 */
#include "core/memory/BaseAllocator.h"

namespace
{
std::atomic<int> gNextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(gNextAllocatorIdentifier.fetch_add(1) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}
