// Writing a seed of a fuzz target's corpus: the corpus generators' one file writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes the bytes to the path, replacing it; false when the file cannot be written whole.
inline bool WriteCorpusFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
