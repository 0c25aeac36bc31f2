// Writes the seed corpus of the archive fuzz target into the folder given: small archives
// of every layout the reader knows. With a second and third argument (the data of an old
// archive and its xz --format=lzma encoding) it also writes a "TolvaWeb" seed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive/ArchiveWriter.h"

namespace
{
// Makes repeatable data that is partly compressible. In each run of 7 bytes, 4 are letters that
// change every 13 positions and 3 come from the top byte of a generator that wraps at 32 bits. For
// example, bytes 0 to 3 are 'a', 4 to 6 are generated, and byte 14 is 'b'.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        out[i] = (i % 7 < 4) ? uint8_t('a' + (i / 13) % 5) : uint8_t(x >> 24);
    }
    return out;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Archive(const std::string& dir, const char* name, const ArchiveWriterOptions& options)
{
    TolvaFSArchiveWriter writer(options);
    std::vector<uint8_t> a = Bytes(900, 1), b = Bytes(2500, 2);
    writer.AddDirectory("sub");
    writer.AddFile("level0", a.data(), a.size(), kArchiveNodeSerializedFile);
    // With the 1024-byte blocks main sets, these 2500 bytes cannot fit in one block, so reading
    // them crosses a block boundary.
    writer.AddFile("sub/b.bin", b.data(), b.size());
    return writer.WriteToFile((dir + "/" + name).c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: archive_corpus_gen <folder> [old-data lzma-file]\n");
        return 1;
    }
    std::string dir = argv[1];
    ArchiveWriterOptions o;
    o.blockSize = 1024;
    bool ok = Archive(dir, "fs_lz4.bin", o);
    // Each variant starts as a copy of o, so it keeps the small block size and differs only in the
    // fields set after it.
    ArchiveWriterOptions stored = o;
    stored.blockCompression = kCompressionNone;
    stored.blocksInfoCompression = kCompressionNone;
    ok = ok && Archive(dir, "fs_stored.bin", stored);
    ArchiveWriterOptions end = o;
    end.blockCompression = kCompressionLz4HC;
    end.blocksInfoAtEnd = true;
    ok = ok && Archive(dir, "fs_lz4hc_info_at_end.bin", end);
    ArchiveWriterOptions web = o;
    web.signature = "TolvaWeb";
    web.oldWebPluginHeaderLength = true;
    ok = ok && Archive(dir, "web_v6.bin", web);
    ok = ok && WriteBytesToFile((dir + "/raw_v3.bin").c_str(),
                                WriteTolvaRawArchive({{"level0", Bytes(600, 3)}, {"a.txt", Bytes(50, 4)}}, 3));
    // Both extra files are needed; with just one, this seed is skipped. The old data gives only
    // its uncompressed size, while the archive's contents come from the lzma file.
    if (argc >= 4)
    {
        std::vector<uint8_t> data = ReadAll(argv[2]);
        std::vector<uint8_t> lzma = ReadAll(argv[3]);
        ok = ok && WriteBytesToFile((dir + "/web_lzma_v5.bin").c_str(),
                                    WriteOldFormatArchive("TolvaWeb", 5, lzma, uint32_t(data.size())));
    }
    return ok ? 0 : 1;
}
