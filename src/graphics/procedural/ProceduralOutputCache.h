#pragma once
// The output cache of procedural materials with loading behaviour 4 or 5: one folder per
// material inside the player's download cache, named after the material's hash, holding one
// "%u.cache" file per output (its description and its LZ4-compressed pixels). Read and
// written on the procedural material system's worker.
//
// File layout (little-endian): magic 0xF0000D01, u16 width, u16 height, u8 kit pixel format,
// u8 channel order, u8 mip count, u8 0, u32 compressed size C, u32 pixel size U, then one LZ4
// block of C bytes holding the U bytes of every mip level. A file is read only when its
// length is C + 20, U is the chain size of its width, height, format and mips, and the block
// decodes to exactly U bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/hash/Hash128.h"
#include "graphics/procedural/ProceduralTypes.h"

inline constexpr uint32_t kProceduralCacheMagic = 0xF0000D01u;
inline constexpr size_t kProceduralCacheHeaderSize = 20;

// The folder name of a hash: its 16 bytes as unsigned decimals, concatenated.
std::string ProceduralCacheFolderName(const Hash128& hash);

// Decodes a whole cache file held in memory into a pixel buffer allocated through the
// procedural material system (or the Substance label without one). False for anything that
// does not pass the checks above; nothing is left allocated then.
bool DecodeProceduralCacheFile(const uint8_t* bytes, size_t size, SubstanceTextureData& out);

// True when every output with a texture was restored; fills the system's current outputs
// table and the restored persistent UIDs. Files that fail are deleted.
bool ReadCachedOutputs(ProceduralMaterialData& data, std::set<uint32_t>& restored);
// Writes the outputs of the table not restored from the cache.
void WriteCachedOutputs(ProceduralMaterialData& data, const std::map<int32_t, SubstanceTextureData>& table, const std::set<uint32_t>& restored);
