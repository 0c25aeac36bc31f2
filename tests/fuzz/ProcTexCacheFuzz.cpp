// Fuzz target: procedural output cache files ("%u.cache") as the worker reads them.
#include <cstddef>
#include <cstdint>

#include "core/memory/MemoryManager.h"
#include "graphics/procedural/ProceduralOutputCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceTextureData out{};
    if (DecodeProceduralCacheFile(data, size, out))
        TOLVA_FREE(kMemSubstance, out.buffer);
    return 0;
}
