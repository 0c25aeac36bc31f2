#pragma once
// Requests, transports, handlers and their buffers live under the web-request memory label,
// 16-byte aligned, and go back to it through the same label.
#include "core/memory/MemoryManager.h"

#define TOLVA_NEW_WEB_REQUEST(type) TOLVA_NEW_ALIGNED(type, kMemWebRequest, 16)

// Runs the most derived destructor of a polymorphic web-request object and frees its block.
template<class T>
inline void DeleteWebRequestObject(T* object)
{
    if (object == nullptr)
        return;
    void* block = dynamic_cast<void*>(object);
    object->~T();
    MemoryFree(block, kMemWebRequest);
}
