#pragma once
// What a shader asset stores after its object name: the parsed form, the compiled programs
// of every shader compiler platform it was built for (each platform's block compressed
// separately into one blob), its shader dependencies and the baked flag. A read keeps only
// the block of the platform the running device needs, decompressed, as the program data;
// the blob itself is never kept. The Shader object owns one of these and calls its transfer
// after the named object's fields.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/serialized/SerializedShader.h"

class IDecompressor;

// A dependency: an instance ID in memory, "PPtr<Shader>" in files.
struct ShaderDependencyReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Shader>"; }
};

inline constexpr uint32_t kShaderCompilerPlatformNone = 21;
// The compression code of the per-platform blocks (LZ4 block format).
inline constexpr int kShaderBlobCompression = 3;

// The shader compiler platform a renderer's programs are built for; 21 for renderers without
// one (and for IDs out of the table).
uint32_t GetShaderCompilerPlatform(int32_t renderer);

// Compressed per-platform program blocks as files store them. Only the data tools keep these
// (to write shaders with programs); a read never does.
struct ShaderProgramBlocks
{
    dynamic_array<uint32_t> platforms{kMemShader};
    dynamic_array<uint32_t> offsets{kMemShader};
    dynamic_array<uint32_t> compressedLengths{kMemShader};
    dynamic_array<uint32_t> decompressedLengths{kMemShader};
    dynamic_array<uint8_t> compressedBlob{kMemShader};
};

struct ShaderAssetData
{
    SerializedShader m_ParsedForm;
    // The decompressed block of the current platform: a uint32 record count, then per record
    // its uint32 offset and length. Empty until a block is decompressed.
    dynamic_array<uint8_t> m_ProgramData{kMemShader};
    std::vector<ShaderDependencyReference> m_Dependencies;
    bool m_ShaderIsBaked = false;
    // What a write stores as the program blocks (empty: a shader without programs).
    ShaderProgramBlocks m_BlocksToWrite;

    static const char* GetTypeString() { return "Shader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The index of the running device's platform in platforms: 0 for the null device; when the
// platform is missing, the error is logged and 0 answered so the first block is used.
uint32_t FindShaderPlatformIndex(const dynamic_array<uint32_t>& platforms);

// Decompresses block [offset, offset + compressedLength) of blob into programData. Nothing
// happens for empty lengths or an offset past the blob; a range past the blob's end or a
// decompressed length above what the compressed bytes can give is refused with a logged
// error; a failed or short decompression leaves programData empty.
void DecompressShaderPlatformData(IDecompressor& decompressor, const dynamic_array<uint8_t>& blob,
                                  dynamic_array<uint8_t>& programData, uint32_t decompressedLength,
                                  uint32_t compressedLength, uint32_t offset);

// Program data from sub-program records: the record count, an offset and a length per record,
// then the records in order.
void BuildShaderProgramData(const std::vector<dynamic_array<uint8_t>>& records, dynamic_array<uint8_t>& out);
// Adds one platform's program data, LZ4-compressed, to the blocks a write stores. False when
// the data cannot be compressed (over the codec's limit).
bool AddShaderProgramBlock(ShaderProgramBlocks& blocks, uint32_t platform, const dynamic_array<uint8_t>& programData);

// Whether reads keep the compressed blocks in m_BlocksToWrite (the data tools, which write
// what they read); off by default.
void SetKeepShaderProgramBlocks(bool keep);

// Where the transfer gets its decompressor (tests count creations); null restores
// CreateDecompressor.
typedef IDecompressor* (*ShaderBlobDecompressorFactory)(int compressionType, MemLabelId label);
void SetShaderBlobDecompressorFactory(ShaderBlobDecompressorFactory factory);
