#include "animation/runtime/ControllerMemory.h"

#include <cstring>

#include "files/blob/BlobWriter.h"

namespace kinetor
{
namespace animation
{
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarMemory), 16);
    return block != nullptr ? new (block) AvatarMemory() : nullptr;
}

void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator)
{
    if (avatarMemory != nullptr)
        allocator.Deallocate(avatarMemory);
}

namespace
{
// The blob writer lays every record out as it lies in memory and appends what it points
// to, depth first; all offsets are relative, so the bytes are a valid tree wherever they go.
template<typename T>
T* CopyBlob(T& source, memory::Allocator& allocator, size_t& size)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    // A blob whose written size disagrees with its measured one is not a tree: keep none.
    if (!WriteBlob(source, bytes))
        return nullptr;
    size = bytes.size();
    void* block = allocator.Allocate(bytes.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<T*>(block);
}
} // namespace

ControllerMemory* CopyMemoryBlob(ControllerMemory& source, memory::Allocator& allocator, size_t& size)
{
    return CopyBlob(source, allocator, size);
}

AvatarMemory* CopyMemoryBlob(AvatarMemory& source, memory::Allocator& allocator, size_t& size)
{
    return CopyBlob(source, allocator, size);
}
} // namespace animation
} // namespace kinetor
