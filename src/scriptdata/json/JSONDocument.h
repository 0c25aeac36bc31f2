#pragma once
// The document types both JSON back ends share. Private to the back ends' sources: the
// library's templates are heavy, so only .cpp files include this header.
//
// Values live in a pool over the engine allocator (the temporary label, 16-byte aligned):
// the pool frees in bulk, so destroying a deeply nested document does not recurse, and
// iterative parsing keeps deep nesting off the machine stack too.
#include <cstddef>

#include <rapidjson/document.h>

#include "core/memory/MemoryManager.h"

// The allocator concept the library expects, over the engine memory manager.
class JSONEngineAllocator
{
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size)
    {
        return size != 0 ? MemoryAllocate(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__) : nullptr;
    }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        return MemoryReallocate(block, newSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    }
    static void Free(void* block)
    {
        if (block != nullptr)
            MemoryFree(block, kMemTempAlloc);
    }
};

typedef rapidjson::MemoryPoolAllocator<JSONEngineAllocator> JSONValueAllocator;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONValueAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONValueAllocator, JSONEngineAllocator> JSONDocumentValue;

// The parse stack starts at this many bytes.
inline constexpr size_t kJSONParseStackCapacity = 1024;
// What the reader accepts beyond strict JSON: NaN, Inf and Infinity with an optional sign.
inline constexpr unsigned kJSONParseFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;
