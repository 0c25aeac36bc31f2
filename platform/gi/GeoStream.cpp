/*
 * Supplies the stream's default bulk read; with 2500 bytes left and enough capacity it reads 1024,
 * 1024 and 452, and a failed piece is not counted.
 */
#include "gi/GeoStream.h"

#include <algorithm>

namespace Geo
{
size_t IGeoStream::ReadAll(void* destination, size_t capacity)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t total = 0;
    while (!IsEof() && total < capacity)
    {
        const size_t piece = size_t(std::min<uint64_t>(std::min<size_t>(1024, capacity - total), Remaining()));
        if (piece == 0 || Read(out + total, 1, piece) != piece)
            break;
        total += piece;
    }
    return total;
}
} // namespace Geo
