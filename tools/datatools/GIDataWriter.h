#pragma once
// Writes GI data files: the chunk files of a GI system ("iws", "vis", "caw", "rsc", "rgb",
// "ecm") and of a probe set ("rpc", "pos") in the layout the engine's GI readers take, into a
// scene's GI folder. The authoring tools that make real GI data are not part of this system;
// tests, fuzz seeds and data descriptions make theirs here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/hash/Hash128.h"

namespace gidata
{
typedef std::vector<uint8_t> Bytes;

// A data block; with `damagedLength` the header stores `storedLength` in place of the
// payload's length (to write damaged chunks).
struct Block
{
    uint16_t kind = 0;
    uint16_t layout = 5;
    Bytes payload;
    bool damagedLength = false;
    int32_t storedLength = 0;
};

struct SamplePoint
{
    float position[3];
    float normal[3];
};

struct System
{
    Hash128 hash;
    std::vector<SamplePoint> samplePoints;
    int32_t outputWidth = 4;
    int32_t outputHeight = 4;
    Bytes visibility;
    // Optional blocks: input workspace sections 2, 8, 16; system core sections 8, 4, 1.
    Block inputWorkspaceOptional[3];
    Block systemCoreMain;
    Block systemCoreOptional[3];
    Block materialA;
    Block materialB;
    int32_t rgbxWidth = 2;
    int32_t rgbxHeight = 2;
    // Chart index per texel at the albedo render resolution (twice the output size), row by
    // row; empty: every texel in chart 0.
    std::vector<int32_t> chartMap;
    int32_t chartMapWidth = -1; // -1: twice the output width
    int32_t chartMapHeight = -1;
};

struct ProbePositionRecord
{
    float x, y, z, w;
};

struct ProbeSet
{
    Hash128 hash;
    std::vector<ProbePositionRecord> positions;
    Block optional[5]; // sections 1, 8, 2, 4, 16
};

// Gives the blocks every reader requires (visibility, both material blocks, the system core's
// main block) small payloads of their own.
void FillRequiredBlocks(System& system);

void PutUInt16(Bytes& out, uint16_t value);
void PutInt32(Bytes& out, int32_t value);
void PutUInt32(Bytes& out, uint32_t value);
void PutFloat(Bytes& out, float value);
void PutBlock(Bytes& out, const Block& block);

// The chunks' bytes. The kit chunks take their magic and version unless given.
Bytes InputWorkspaceChunk(const System& system, uint32_t version = 17, uint32_t magic = 0xAD105174u);
Bytes VisibilityChunk(const System& system);
Bytes MaterialDataChunk(const System& system, uint32_t version = 12, uint32_t magic = 0xAD105174u);
Bytes SystemCoreChunk(const System& system, uint32_t version = 37, uint32_t magic = 0xAD105174u);
Bytes RgbxChunk(const System& system);
Bytes ChartMapChunk(const System& system);
Bytes ProbeSetCoreChunk(const ProbeSet& probeSet, uint32_t version = 40, uint32_t magic = 0xAD105174u);
Bytes PositionsChunk(const ProbeSet& probeSet);

// The file name of a chunk below the GI folder, as the engine looks for it ("iws", "rsc" and
// "rpc" carry the running layout's ".neo").
std::string ChunkRelativePath(const Hash128& hash, const std::string& tag);
// Writes the bytes to <giFolder>/<relative path>, making the folders; false on failure.
bool WriteChunkFile(const std::string& giFolder, const Hash128& hash, const std::string& tag, const Bytes& bytes);
bool WriteSystemFiles(const std::string& giFolder, const System& system);
bool WriteProbeSetFiles(const std::string& giFolder, const ProbeSet& probeSet);
} // namespace gidata
