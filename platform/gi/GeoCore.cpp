/*
 * Holds the kit's process-wide hooks and the GUID's comparisons. Allocator and error handler are
 * atomic pointers, so any thread may use them while another installs one. The default allocator
 * goes to the engine heap.
 */
#include "gi/GeoCore.h"

#include <atomic>
#include <cstring>

#include "core/memory/MemoryManager.h"

namespace Geo
{
namespace
{
void* DefaultAllocate(size_t size, size_t alignment)
{
    return TOLVA_MALLOC_ALIGNED(kMemGI, size, alignment);
}
void DefaultFree(void* memory)
{
    TOLVA_FREE(kMemGI, memory);
}
const GeoMemoryAllocator kDefaultAllocator = {&DefaultAllocate, &DefaultFree};
std::atomic<const GeoMemoryAllocator*> gAllocator{&kDefaultAllocator};
std::atomic<GeoErrorHandler> gErrorHandler{nullptr};

// The first byte is the lowest, on any platform, so GUIDs sort the same everywhere: a leading byte
// of 1 followed by zeros gives 1.
uint64_t LoadWord(const uint8_t* bytes)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word |= uint64_t(bytes[i]) << (8 * i);
    return word;
}
} // namespace

bool GeoGuid::operator==(const GeoGuid& o) const
{
    return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0;
}

uint64_t GeoGuid::Word(int index) const
{
    return LoadWord(bytes + 8 * index);
}

bool GeoGuid::operator<(const GeoGuid& o) const
{
    return Word(0) != o.Word(0) ? Word(0) < o.Word(0) : Word(1) < o.Word(1);
}

// AlignedFree uses whichever allocator is current, so swap only while no kit memory is held from
// the previous one.
void SetMemoryAllocator(const GeoMemoryAllocator* allocator)
{
    gAllocator.store(allocator ? allocator : &kDefaultAllocator, std::memory_order_release);
}

void* AlignedMalloc(size_t size, size_t alignment)
{
    // A request for 0 bytes becomes 1.
    return gAllocator.load(std::memory_order_acquire)->allocate(size == 0 ? 1 : size, alignment);
}

void AlignedFree(void* memory)
{
    if (memory != nullptr)
        gAllocator.load(std::memory_order_acquire)->free(memory);
}

void SetErrorHandler(GeoErrorHandler handler)
{
    gErrorHandler.store(handler, std::memory_order_release);
}

void ReportError(GeoSeverity severity, const char* message)
{
    if (GeoErrorHandler handler = gErrorHandler.load(std::memory_order_acquire))
        handler(severity, message);
}
} // namespace Geo
