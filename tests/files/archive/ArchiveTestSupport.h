#pragma once
// Helpers of the archive tests: temporary folders, the Debian lz4 and xz tools run through a
// fixed argument vector, and readers over bytes in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "files/archive/ArchiveStorageReader.h"

namespace archivetest
{
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Bytes that compress to some degree: runs, repeated phrases and noise, from a seed.
std::vector<uint8_t> MakeData(size_t size, uint32_t seed);

std::vector<uint8_t> ReadFile(const std::string& path);

// Runs a program found on PATH with the arguments as given (no shell), standard output going
// to outputPath. Returns the exit status, or -1 when it could not run.
int RunTool(const std::vector<std::string>& argv, const std::string& outputPath);

// xz --format=lzma of the bytes: 5 property bytes, 64-bit length, then the stream.
std::vector<uint8_t> XzLzma(const TempDir& dir, const std::vector<uint8_t>& data, const char* preset = "-6");
// The LZMA stream as the block codec takes it: the properties followed by the stream.
std::vector<uint8_t> WithoutLzmaLength(const std::vector<uint8_t>& lzmaAlone);

// Blocks of an LZ4 frame made by the lz4 tool: each block's encoded bytes and whether it is
// stored rather than compressed.
struct Lz4FrameBlock
{
    std::vector<uint8_t> bytes;
    bool stored;
};
bool ParseLz4Frame(const std::vector<uint8_t>& frame, std::vector<Lz4FrameBlock>& blocks);
std::vector<uint8_t> Lz4Tool(const TempDir& dir, const std::vector<uint8_t>& data, const std::vector<std::string>& options);

// A reader over bytes the caller keeps alive; the header result goes to *result. The reader
// still holds the file after a successful ReadHeader (as after a mount's first step).
ArchiveStorageReader* OpenReader(const std::vector<uint8_t>& bytes, int* result, const char* name = "test.tolva3d");

// Releases the held reader's reference at the end of a test.
struct ReaderHolder
{
    ArchiveStorageReader* reader = nullptr;
    ~ReaderHolder()
    {
        if (reader)
            reader->ReleaseRef();
    }
};
} // namespace archivetest
