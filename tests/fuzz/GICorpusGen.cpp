// Writes the seed corpora of the GI fuzz targets: each chunk kind as our GI data writer makes
// it (tag byte and flags first), and paged-stream runs of reads and seeks.
// Usage: gi_corpus_gen <chunks folder> <stream folder>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "datatools/GIDataWriter.h"

namespace
{
bool WriteSeed(const std::string& path, uint8_t tag, uint8_t flags, const gidata::Bytes& chunk)
{
    std::vector<uint8_t> bytes = {tag, flags};
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return WriteCorpusFile(path, bytes);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    const std::string chunks = argv[1], stream = argv[2];
    gidata::System system;
    system.hash.u64[0] = 0x1d;
    system.samplePoints = {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}};
    system.outputWidth = 2;
    system.outputHeight = 2;
    system.visibility = gidata::Bytes(20, 5);
    system.materialA.payload = gidata::Bytes(8, 1);
    system.materialB.payload = gidata::Bytes(4, 2);
    system.systemCoreMain.payload = gidata::Bytes(12, 3);
    for (int i = 0; i < 3; ++i)
    {
        system.systemCoreOptional[i].payload = gidata::Bytes(size_t(6 + i), uint8_t(i));
        system.inputWorkspaceOptional[i].payload = gidata::Bytes(size_t(2 + i), uint8_t(i));
    }
    gidata::ProbeSet probeSet;
    probeSet.hash = system.hash;
    probeSet.positions = {{0, 0, 0, 1}, {1, 2, 3, 1}};
    for (int i = 0; i < 5; ++i)
        probeSet.optional[i].payload = gidata::Bytes(size_t(i + 1), uint8_t(i));

    bool ok = WriteSeed(chunks + "/iws.bin", 0, 0, gidata::InputWorkspaceChunk(system)) &&
              WriteSeed(chunks + "/vis.bin", 1, 0, gidata::VisibilityChunk(system)) &&
              WriteSeed(chunks + "/caw.bin", 2, 0, gidata::MaterialDataChunk(system)) &&
              WriteSeed(chunks + "/rsc.bin", 3, 0, gidata::SystemCoreChunk(system)) &&
              WriteSeed(chunks + "/rgb.bin", 4, 0, gidata::RgbxChunk(system)) &&
              WriteSeed(chunks + "/ecm.bin", 5, 0, gidata::ChartMapChunk(system)) &&
              WriteSeed(chunks + "/rpc.bin", 6, 0, gidata::ProbeSetCoreChunk(probeSet)) &&
              WriteSeed(chunks + "/pos.bin", 7, 1, gidata::PositionsChunk(probeSet));

    // Reads of 1, 2 and 3-byte elements around the first page boundary, a seek back, a large read.
    std::vector<uint8_t> run = {6, 0, 0xFE, 0x0F, 3, 3, 0, 0, 10, 0, 2, 8, 0, 1, 0x00, 0x14, 2, 0xFF, 0xFF};
    for (int i = 0; i < 64; ++i)
        run.push_back(uint8_t(i * 13));
    ok = ok && WriteCorpusFile(stream + "/pages.bin", run);
    std::vector<uint8_t> small = {2, 1, 4, 0, 1, 200, 0, 'a', 'b', 'c'};
    ok = ok && WriteCorpusFile(stream + "/short.bin", small);
    return ok ? 0 : 1;
}
