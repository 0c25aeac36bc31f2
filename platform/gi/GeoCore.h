#pragma once
// The GI kit's base services: the 16-byte GUID that names systems, probe sets, lights and
// environments, the allocator hook every kit record and block goes through, and the error
// reporting the kit's readers and workers send their messages to.
#include <cstddef>
#include <cstdint>

namespace Geo
{
struct GeoGuid
{
    uint8_t bytes[16] = {};

    bool operator==(const GeoGuid& o) const;
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    // By the first 8 bytes as an unsigned 64-bit number, then the last 8.
    bool operator<(const GeoGuid& o) const;
    uint64_t Word(int index) const;
};

// The allocator hook. Alignment is a power of two; Free takes what Allocate returned (or null).
struct GeoMemoryAllocator
{
    void* (*allocate)(size_t size, size_t alignment);
    void (*free)(void* memory);
};
// Null restores the default allocator (the engine heap under the GI label).
void SetMemoryAllocator(const GeoMemoryAllocator* allocator);
void* AlignedMalloc(size_t size, size_t alignment);
void AlignedFree(void* memory);

template<class T, class... Args>
T* GeoNew(Args&&... args)
{
    void* memory = AlignedMalloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}
template<class T>
void GeoDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    AlignedFree(object);
}

enum GeoSeverity : int32_t
{
    kGeoInfo = 0,
    kGeoWarning = 1,
    kGeoError = 2,
};
typedef void (*GeoErrorHandler)(GeoSeverity severity, const char* message);
// Messages go nowhere until a handler is installed; null removes it.
void SetErrorHandler(GeoErrorHandler handler);
void ReportError(GeoSeverity severity, const char* message);
} // namespace Geo
