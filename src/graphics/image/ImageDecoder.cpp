/*
 * Feeds a decoder from memory, advancing the MemorySource with each read; a short count means the
 * end was reached, then 0.
 */
#include "graphics/image/ImageDecoder.h"

#include <algorithm>
#include <cstring>

size_t MemorySourceRead(void* source, void* destination, size_t count)
{
    MemorySource& memory = *static_cast<MemorySource*>(source);
    const size_t copied = std::min(memory.remaining, count);
    if (copied != 0)
    {
        std::memcpy(destination, memory.data, copied);
        memory.data += copied;
        memory.remaining -= copied;
    }
    return copied;
}
