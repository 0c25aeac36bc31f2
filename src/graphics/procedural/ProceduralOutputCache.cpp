/*
 * Keeps the generated outputs of a procedural material on disk and brings them back. The hash of
 * the data picks a folder, and each output has its own file there: a fixed header followed by one
 * LZ4 block. ReadCachedOutputs decodes what it can into the system's current table and notes the
 * outputs it restored; WriteCachedOutputs takes that set to skip them and stores the rest. An info
 * file in the folder lists the paths that belong to the entry, and both functions keep it in step
 * with the files.
 */
#include "graphics/procedural/ProceduralOutputCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/archive/Decompressor.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/File.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/textures/Texture2D.h"
#include "player/cache/AssetBundleCache.h"
#include "player/cache/CachingManager.h"

namespace
{
// LZ4 blocks never expand more than 255 to 1; a larger claim cannot be a block of ours.
constexpr uint64_t kLz4MaxRatio = 255;

uint32_t CacheU32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

void PutCacheU32(uint8_t* p, uint32_t v)
{
    // Low byte first whatever the machine's own order, matching CacheU32.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void* AllocateCachePixels(size_t bytes)
{
    // Decoded pixels end up in the system's output table, whose buffers are released with
    // system->Free, so they must come from its allocator when it exists. FreeCachePixels makes the
    // same choice, so a buffer must be freed under the same condition it was allocated in.
    if (SubstanceSystem* system = GetSubstanceSystem())
        return system->Allocate(bytes, 16);
    return MemoryAllocate(bytes, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void FreeCachePixels(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Free(pointer);
    else
        TOLVA_FREE(kMemSubstance, pointer);
}

bool UsesOutputCache(const ProceduralMaterialData& data)
{
    // Files are found by the hash of the data alone, so a material flagged with changed inputs
    // neither reads nor writes them.
    return (data.loadingBehavior == kProceduralLoadingCache || data.loadingBehavior == kProceduralLoadingDoNothingAndCache) &&
           !data.HasFlag(kSubstanceInputsChanged);
}

AssetBundleCache* OutputCache()
{
    return GetCachingManager().GetCurrentCache();
}

core::string CacheFilePath(const core::string& folder, uint32_t uid)
{
    // The longest name, a slash, ten digits and the extension, takes 17 characters, so it always
    // fits.
    char name[32];
    std::snprintf(name, sizeof(name), "/%u.cache", uid);
    return folder + name;
}

// The chain size of a header's description; 0 when the description is not one of ours.
uint64_t CachedChainSize(uint32_t width, uint32_t height, uint8_t kitFormat, uint8_t mips)
{
    const int32_t format = KitPixelFormatToTextureFormat(kitFormat);
    if (format < 0 || width == 0 || height == 0 || width > uint32_t(kMaxTextureDimension) || height > uint32_t(kMaxTextureDimension))
        return 0;
    const int32_t full = CalculateMipMapCount(int32_t(width), int32_t(height), 1);
    // A count of 0 stands for the full chain. More levels than the size allows is refused: 512 x
    // 512 has 10, so 11 gives 0.
    const int32_t levels = mips == 0 ? full : mips;
    if (levels > full)
        return 0;
    return CalculateMipChainSize(int32_t(width), int32_t(height), format, levels);
}

bool ReadCacheFile(const core::string& path, const ProceduralTextureDesc& desc, std::map<int32_t, SubstanceTextureData>& table)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    const uint64_t length = file.GetLength();
    uint8_t header[kProceduralCacheHeaderSize];
    // The order matters: the length test guards the header read, and the magic and exact total
    // length are checked before memory is taken for the whole file. A truncated file or one with
    // trailing bytes fails here.
    bool ok = length >= kProceduralCacheHeaderSize && file.Read(0, kProceduralCacheHeaderSize, header) == kProceduralCacheHeaderSize &&
              CacheU32(header) == kProceduralCacheMagic && length == uint64_t(CacheU32(header + 12)) + kProceduralCacheHeaderSize;
    std::vector<uint8_t> bytes;
    if (ok)
    {
        bytes.resize(size_t(length));
        ok = file.Read(0, length, bytes.data()) == length;
    }
    file.Close();
    SubstanceTextureData decoded{};
    if (!ok || !DecodeProceduralCacheFile(bytes.data(), bytes.size(), decoded))
        return false;
    // Two outputs with the same texture ID share one entry, so the earlier buffer is freed before
    // it is replaced. A new entry starts with a null buffer, which FreeCachePixels ignores.
    SubstanceTextureData& entry = table[desc.textureID];
    FreeCachePixels(entry.buffer);
    entry = decoded;
    return true;
}

bool WriteCacheFile(const core::string& path, const ProceduralTextureDesc& desc, const SubstanceTextureData& texture, AssetBundleCache& cache)
{
    // For baked or generated outputs an existing file is kept unread and counts as success, so the
    // caller still lists it. In any other upload state it is written again.
    if (FileExists(path) && (desc.uploadState == kProceduralUploadBaked || desc.uploadState == kProceduralUploadGenerated))
        return true;
    const uint64_t size = CachedChainSize(texture.level0Width, texture.level0Height, texture.pixelFormat, texture.mipmapCount);
    if (size == 0 || size > 0x7FFFFFFFull || texture.buffer == nullptr)
        return false;
    File file;
    // Failures after this point can leave an empty or partial file behind; the caller deletes the
    // path whenever false is returned.
    if (!file.Open(path, kFileWrite))
        return false;
    Lz4Compressor compressor;
    const size_t bound = compressor.GetCompressBound(size_t(size));
    uint8_t* compressed = static_cast<uint8_t*>(MemoryAllocate(bound, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (compressed == nullptr)
    {
        ErrorStringMsg("Could not allocate %d bytes for cache data compression", int32_t(bound));
        file.Close();
        return false;
    }
    size_t compressedSize = bound;
    bool ok = compressor.Compress(texture.buffer, size_t(size), compressed, &compressedSize);
    if (!ok)
        ErrorString("LZ4 compression failure during cache data compression");
    // Space can only be requested once the compressed size is known, and it must be granted before
    // anything is written.
    if (ok && !cache.FreeSpace(int64_t(compressedSize) + int64_t(kProceduralCacheHeaderSize)))
        ok = false;
    else if (ok)
    {
        uint8_t header[kProceduralCacheHeaderSize] = {};
        PutCacheU32(header, kProceduralCacheMagic);
        // Sizes take two bytes, low byte first: a width of 1024 (0x0400) is stored as 0, 4.
        header[4] = uint8_t(texture.level0Width);
        header[5] = uint8_t(texture.level0Width >> 8);
        header[6] = uint8_t(texture.level0Height);
        header[7] = uint8_t(texture.level0Height >> 8);
        header[8] = texture.pixelFormat;
        header[9] = texture.channelsOrder;
        header[10] = texture.mipmapCount;
        header[11] = 0;
        PutCacheU32(header + 12, uint32_t(compressedSize));
        PutCacheU32(header + 16, uint32_t(size));
        // An empty block counts as a failure because the decoder rejects a compressed size of 0.
        ok = compressedSize != 0 && file.Write(header, sizeof(header)) && file.Write(compressed, compressedSize);
        if (!ok)
            ErrorString("Error while writing compressed cache data");
    }
    TOLVA_FREE(kMemSubstance, compressed);
    file.Close();
    if (ok)
        TolvaSetExcludeFromBackup(path.c_str(), true);
    return ok;
}

void RemoveCachePath(TextStringList& names, const core::string& path)
{
    names.erase(std::remove(names.begin(), names.end(), path), names.end());
}
} // namespace

std::string ProceduralCacheFolderName(const Hash128& hash)
{
    uint8_t bytes[16];
    std::memcpy(bytes, hash.u64, sizeof(bytes));
    std::string name;
    // Each byte is written in decimal without padding or separator: 10, 0, 255 becomes "100255".
    // Changing this form would leave existing folders unfound.
    for (uint8_t b : bytes)
        name += std::to_string(unsigned(b));
    return name;
}

bool DecodeProceduralCacheFile(const uint8_t* bytes, size_t size, SubstanceTextureData& out)
{
    // Cleared first, so every failure leaves the caller an empty result. On success the caller
    // owns the buffer.
    out = SubstanceTextureData{};
    if (bytes == nullptr || size < kProceduralCacheHeaderSize || CacheU32(bytes) != kProceduralCacheMagic)
        return false;
    const uint32_t compressedSize = CacheU32(bytes + 12);
    const uint32_t pixelSize = CacheU32(bytes + 16);
    // The sum is done in 64 bits, so a huge compressed size cannot wrap round to match the real
    // length.
    if (compressedSize == 0 || pixelSize == 0 || uint64_t(size) != uint64_t(compressedSize) + kProceduralCacheHeaderSize)
        return false;
    const uint16_t width = uint16_t(bytes[4] | (bytes[5] << 8));
    const uint16_t height = uint16_t(bytes[6] | (bytes[7] << 8));
    const uint8_t format = bytes[8], order = bytes[9], mips = bytes[10];
    // The upload reads the chain of the description from the buffer: it must be exactly that.
    if (uint64_t(pixelSize) != CachedChainSize(width, height, format, mips) || uint64_t(pixelSize) > uint64_t(compressedSize) * kLz4MaxRatio)
        return false;
    void* pixels = AllocateCachePixels(pixelSize);
    if (pixels == nullptr)
        return false;
    Lz4Decompressor decompressor;
    size_t sourceLength = compressedSize, produced = pixelSize;
    // A block that decodes to fewer bytes than claimed is refused too, since the tail of the
    // buffer would hold no pixels.
    if (!decompressor.Decompress(bytes + kProceduralCacheHeaderSize, &sourceLength, pixels, &produced) || produced != pixelSize)
    {
        FreeCachePixels(pixels);
        return false;
    }
    out = SubstanceTextureData{pixels, width, height, format, order, mips, 0};
    return true;
}

bool ReadCachedOutputs(ProceduralMaterialData& data, std::set<uint32_t>& restored)
{
    // True only when no output with a texture failed to load. False can still mean a partial
    // result: the outputs in the restored set are in the system's table and only the others need
    // generating.
    if (!UsesOutputCache(data))
        return false;
    AssetBundleCache* cache = OutputCache();
    SubstanceSystem* system = GetSubstanceSystem();
    if (cache == nullptr || system == nullptr)
        return false;
    const core::string folder = cache->GetEntryPath(core::string(ProceduralCacheFolderName(data.hash).c_str()), false);
    TextStringList names;
    uint64_t time = 0;
    if (folder.empty() || !AssetBundleCache::ReadInfoFile(folder, &time, &names) || names.empty())
        return false;
    bool result = true;
    std::map<int32_t, SubstanceTextureData> table;
    for (const ProceduralTextureDesc& desc : data.outputs)
    {
        if (desc.textureID == 0)
            continue;
        const core::string path = CacheFilePath(folder, desc.PersistentUID());
        if (ReadCacheFile(path, desc, table))
        {
            restored.insert(desc.PersistentUID());
            continue;
        }
        // An unreadable file is deleted and unlisted, so a later write starts afresh.
        DeleteFileOrDirectory(path.c_str(), false);
        RemoveCachePath(names, path);
        result = false;
    }
    std::map<int32_t, SubstanceTextureData>& current = system->GetCurrentOutputs();
    // The previous buffers must be freed before the assignment drops their pointers. The copy then
    // hands the new buffers to the system, and the local table frees nothing.
    for (auto& entry : current)
        system->Free(entry.second.buffer);
    current = table;
    if (names.empty())
    {
        cache->DeleteEntry(folder);
        return false;
    }
    const uint64_t now = uint64_t(std::time(nullptr));
    // Reading counts as use, so the same new time goes to the info file and the cache's own
    // record.
    AssetBundleCache::WriteInfoFile(folder, names, now);
    cache->UpdateEntryTimestamp(folder, now);
    return result;
}

void WriteCachedOutputs(ProceduralMaterialData& data, const std::map<int32_t, SubstanceTextureData>& table, const std::set<uint32_t>& restored)
{
    if (!UsesOutputCache(data) || data.HasFlag(kSubstanceCacheWritten))
        return;
    AssetBundleCache* cache = OutputCache();
    if (cache == nullptr)
        return;
    const core::string folder = cache->GetEntryPath(core::string(ProceduralCacheFolderName(data.hash).c_str()), true);
    if (folder.empty())
        return;
    TextStringList names;
    // Starts from the names already listed, so files this call does not touch stay part of the
    // entry.
    AssetBundleCache::ReadInfoFile(folder, nullptr, &names);
    // The folder is held while written: making space never evicts it.
    const bool held = cache->MarkEntryInUse(folder);
    for (const auto& [textureID, texture] : table)
    {
        // The table is keyed by texture ID but files are named by persistent UID, so the
        // description links the two. A texture without a matching output is skipped.
        const ProceduralTextureDesc* desc = nullptr;
        for (const ProceduralTextureDesc& each : data.outputs)
            if (each.textureID == textureID)
            {
                desc = &each;
                break;
            }
        if (desc == nullptr || restored.count(desc->PersistentUID()) != 0)
            continue;
        const core::string path = CacheFilePath(folder, desc->PersistentUID());
        if (!WriteCacheFile(path, *desc, texture, *cache))
        {
            DeleteFileOrDirectory(path.c_str(), false);
            RemoveCachePath(names, path);
        }
        else if (std::find(names.begin(), names.end(), path) == names.end())
        {
            names.push_back(path);
        }
    }
    if (held)
        cache->ReleaseEntryInUse(folder);
    if (names.empty())
    {
        cache->DeleteEntry(folder);
        return;
    }
    int64_t total = 0;
    // Adds up every listed file, not just those written now: a restored file of 3000 bytes and a
    // new one of 5000 record 8000.
    for (const core::string& name : names)
        total += int64_t(GetFileLength(name));
    const uint64_t now = uint64_t(std::time(nullptr));
    cache->UpdateEntrySize(folder, total, now);
    AssetBundleCache::WriteInfoFile(folder, names, now);
    // Set only once the entry has been recorded, so the early returns above leave a later call
    // free to try again.
    data.flags |= kSubstanceCacheWritten;
}
