// Fuzz target: archive headers (every signature), the blocks-info section with its directory,
// and reads of the data stream through the block cache. Inputs are bounded, and every size
// the reader allocates from is checked against the input's size first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/archive/ArchiveStorageReader.h"

namespace
{
int SwallowConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace

// The player's start-up on the main thread, once before any input: with the full allocator
// set every block comes from the system heap, where the address sanitizer sees it, and no
// fallback pool is set up and released around each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    SetConsoleOutputHook(SwallowConsole);

    ArchiveStorageReader* reader = TOLVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    int result = reader->ReadHeader("fuzz.tolva3d", TOLVA_NEW(MemoryArchiveSource, kMemFile)(data, size), 0, true);
    if (result == kArchiveHeaderOk)
    {
        std::vector<uint8_t> buffer(4096);
        uint64_t got = 0;
        const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
        for (size_t i = 0; i < nodes.size() && i < 16; ++i)
        {
            IsSafeArchiveNodePath(nodes[i].path.c_str(), nodes[i].path.size());
            reader->Read(nodes[i].offset, std::min<uint64_t>(nodes[i].size, buffer.size()), buffer.data(), &got);
        }
        for (uint64_t offset = 0; offset < (64u << 10); offset += buffer.size())
        {
            if (!reader->Read(offset, buffer.size(), buffer.data(), &got) || got == 0)
                break;
        }
        reader->Release();
    }
    reader->ReleaseRef();
    SetConsoleOutputHook(nullptr);
    return 0;
}
