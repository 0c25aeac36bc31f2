// Fuzz target: a controller constant read from arbitrary bytes by the stream reader and by
// the converting reader with its own tree (also stamped as the older state and blend node
// versions, so the upgrades run), then validated and written back. The blob may not grow
// far beyond the input.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/ControllerConstantValidation.h"
#include "animation/runtime/AvatarConstant.h"
#include "core/logging/Log.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;

int SilentControllerHook(int, const char*, va_list)
{
    return 0;
}

size_t ReservedBytes(const memory::ChainedAllocator& allocator)
{
    size_t total = 0;
    for (const memory::ChainedAllocator::BlockHeader* block = allocator.GetHead(); block != nullptr; block = block->next)
        total += block->capacity;
    return total;
}

void Check(ControllerConstant& constant, memory::ChainedAllocator& allocator, size_t inputSize)
{
    // Records are at most a few dozen times their smallest stream form; the writer adds the
    // default records of pointers the input left null.
    if (ReservedBytes(allocator) > 64 * inputSize + 64 * 1024)
        abort();
    ValidateControllerConstant(constant);
    std::vector<uint8_t> written;
    WriteToBytes(constant, written, 0, &allocator);
}

void StampVersions(TypeTree& tree, int16_t stateVersion, int16_t nodeVersion)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
    {
        const char* type = TypeTreeIterator(&tree, i).GetType();
        if (std::strcmp(type, "StateConstant") == 0)
            tree.m_Nodes[i].m_Version = stateVersion;
        else if (std::strcmp(type, "BlendTreeNodeConstant") == 0)
            tree.m_Nodes[i].m_Version = nodeVersion;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        RegisterControllerConstantConversions();
        RegisterStateConstantConversions();
        RegisterAvatarConstantConversions();
        started = true;
    }
    SetConsoleOutputHook(SilentControllerHook);
    const std::vector<uint8_t> bytes(data, data + size);
    {
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant constant;
        if (ReadFromBytes(constant, bytes, 0, kMemDefault, &allocator))
            Check(constant, allocator, size);
    }
    ControllerConstant layout;
    TypeTree tree;
    GenerateTypeTree(layout, tree);
    const int16_t versions[][2] = {{3, 2}, {2, 1}, {1, 1}};
    for (const auto& version : versions)
    {
        StampVersions(tree, version[0], version[1]);
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant constant;
        if (ReadFromBytesConverting(constant, tree, bytes, 0, kMemDefault, &allocator))
            Check(constant, allocator, size);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
