// The script metadata file parser against damaged input.
#include <cstddef>
#include <cstdint>

#include "cilnat/Runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cilnat::MetadataHeader header;
    if (cilnat::ParseMetadataFile(data, size, &header) && size != 20)
        __builtin_trap();
    return 0;
}
