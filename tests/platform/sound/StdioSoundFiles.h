#pragma once
// File callbacks over stdio for the sound kit's tests: the kit reads its files through them,
// as it does through the engine's.
#include <cstdio>

#include "sound/Result.h"

namespace soundtest
{
inline sound::Result StdioOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return sound::kErrFileNotFound;
    std::fseek(file, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    return sound::kOK;
}

inline sound::Result StdioClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return sound::kOK;
}

inline sound::Result StdioRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read < size ? sound::kErrFileEOF : sound::kOK;
}

inline sound::Result StdioSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? sound::kOK : sound::kErrFileBad;
}
} // namespace soundtest
