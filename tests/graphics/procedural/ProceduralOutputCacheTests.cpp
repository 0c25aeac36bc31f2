// The output cache of procedural materials: folder names, the file layout, files that are
// refused and computed again, outputs restored without being written again, and materials
// whose inputs changed at run time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/archive/Decompressor.h"
#include "files/vfs/FileSystem.h"
#include "graphics/procedural/ProceduralOutputCache.h"
#include "graphics/procedural/ProceduralTestWorld.h"
#include "player/cache/AssetBundleCache.h"
#include "player/cache/CachingManager.h"

namespace
{
// A file that is missing or cannot be opened gives an empty vector, because an iterator over a
// failed stream already equals the end iterator. Tests therefore check the size before they index
// into the result.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The stream creates no folders, so the hash folder must already
// exist, which a cached material generated earlier takes care of.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads little-endian and checks no bounds, so the vector needs at least at + 4 bytes. Each byte
// is widened to unsigned before its shift, so a high byte such as 0xF0 never reaches the sign bit
// of an int.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; }

// The inverse of U32At: 0xF0000D01 is stored as 01 0D 00 F0.
void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A valid cache file of a 4 x 4 RGBA 8-bit output, one level, every byte `value`.
std::vector<uint8_t> CacheFileOf(uint8_t value)
{
    // 4 x 4 pixels of four bytes each make 64 bytes.
    std::vector<uint8_t> pixels(64, value);
    Lz4Compressor compressor;
    std::vector<uint8_t> block(compressor.GetCompressBound(pixels.size()));
    // Goes in as the room available in the block and comes back as the length actually written.
    // Only that many bytes are copied into the file below.
    size_t size = block.size();
    EXPECT_TRUE(compressor.Compress(pixels.data(), pixels.size(), block.data(), &size));
    // A 20-byte header, then the compressed block. The zero fill already gives the format, the
    // channel order, byte 11 and the high bytes of width and height their values, so only the
    // other fields are set.
    std::vector<uint8_t> file(20 + size, 0);
    PutU32At(file, 0, 0xF0000D01u);
    file[4] = 4;
    file[6] = 4;
    file[10] = 1;
    PutU32At(file, 12, uint32_t(size));
    PutU32At(file, 16, 64);
    std::memcpy(file.data() + 20, block.data(), size);
    return file;
}
} // namespace

// Points both the current directory and the path of the process-wide bundle cache at a fresh
// temporary folder. Files of one test cannot be restored by another, although they all use the
// same hash.
class ProceduralCacheFixture : public ProceduralFixture
{
protected:
    void SetUp() override
    {
        ProceduralFixture::SetUp();
        char pattern[] = "/tmp/tolva-proctex-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        CreateFileSystem();
        m_PreviousCurrent = GetFileSystem()->SetCurrentDirectory(m_Root.c_str());
        AssetBundleCache* cache = GetCachingManager().GetCurrentCache();
        cache->WaitForIndexRead(); // the index thread reads the path
        m_PreviousPath = cache->GetPath();
        cache->SetPath(m_Root.c_str());
        cache->StartIndexRead(true);
        cache->WaitForIndexRead();
    }
    void TearDown() override
    {
        // The base class goes first: it waits for running work and destroys the materials while
        // the cache folder and path they use are still in place.
        ProceduralFixture::TearDown();
        AssetBundleCache* cache = GetCachingManager().GetCurrentCache();
        cache->WaitForIndexRead();
        cache->SetPath(m_PreviousPath);
        cache->StartIndexRead(true);
        cache->WaitForIndexRead();
        GetFileSystem()->SetCurrentDirectory(m_PreviousCurrent.c_str());
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }

    static Hash128 TestHash()
    {
        // Mixes bytes of one and three digits and a zero, so that padding or separators in the
        // folder name would show.
        Hash128 hash;
        const uint8_t bytes[16] = {1, 255, 0, 7, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8};
        std::memcpy(hash.u64, bytes, 16);
        return hash;
    }
    std::string Folder() const { return m_Root + "/" + ProceduralCacheFolderName(TestHash()); }
    std::string FileOf(uint32_t uid) const { return Folder() + "/" + std::to_string(uid) + ".cache"; }

    // A cached material (behaviour 4) of the test hash, generated.
    ProceduralMaterial* MakeCachedMaterial(const std::vector<uint32_t>& uids, const std::vector<float>& color)
    {
        // MakeMaterial awakes the material before the hash can be set, so it starts with a
        // behaviour other than the cached one. The hash comes next, then the cache behaviour, and
        // only the rebuild after that runs with both in place.
        ProceduralMaterial* material = MakeMaterial(uids, kProceduralLoadingBakeAndKeep, 0, color);
        material->GetDataForWriting().hash = TestHash();
        material->SetLoadingBehavior(kProceduralLoadingCache);
        material->RebuildTextures();
        // Callers look at the pixels and the files as soon as this returns, so the generation has
        // to be finished here.
        Wait();
        return material;
    }

    std::string m_Root;
    core::string m_PreviousPath;
    std::string m_PreviousCurrent;
};

TEST_F(ProceduralCacheFixture, FolderNamesAreTheHashBytesInDecimal)
{
    // The bytes 1, 255, 0, 7 join as "125507", without padding; the whole name has 18 digits, of
    // which the first 17 are compared.
    EXPECT_EQ("12550799991234567", ProceduralCacheFolderName(TestHash()).substr(0, 17));
    EXPECT_EQ(0u, ProceduralCacheFolderName(TestHash()).find("12550"));
    // Sixteen zero bytes give one digit each.
    EXPECT_EQ("0000000000000000", ProceduralCacheFolderName(Hash128()));
}

TEST_F(ProceduralCacheFixture, AGeneratedOutputIsWrittenInTheFileLayout)
{
    ProceduralMaterial* material = MakeCachedMaterial({kColorOutput}, {0, 1, 0, 1});
    const std::vector<uint8_t> file = ReadAll(FileOf(kColorOutput));
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0}), std::vector<uint8_t>(file.begin(), file.begin() + 4));
    EXPECT_EQ(4, file[4] | file[5] << 8);
    EXPECT_EQ(4, file[6] | file[7] << 8);
    EXPECT_EQ(0, file[8]);  // kit RGBA 8-bit
    EXPECT_EQ(0, file[9]);  // channel order
    EXPECT_EQ(1, file[10]); // mips
    EXPECT_EQ(0, file[11]);
    const uint32_t compressed = U32At(file, 12), size = U32At(file, 16);
    // The length field counts the block alone; the 20 header bytes come on top.
    EXPECT_EQ(file.size(), size_t(compressed) + 20);
    EXPECT_EQ(64u, size);
    SubstanceTextureData decoded{};
    // Decoding hands over a buffer that the caller must give back through the system's Free, so
    // the pixels are copied out first.
    ASSERT_TRUE(DecodeProceduralCacheFile(file.data(), file.size(), decoded));
    const std::vector<uint8_t> pixels(static_cast<uint8_t*>(decoded.buffer), static_cast<uint8_t*>(decoded.buffer) + 64);
    GetSubstanceSystem()->Free(decoded.buffer);
    EXPECT_EQ(LastPixels(*TextureOf(*material)), pixels);
    EXPECT_TRUE(material->GetData().HasFlag(kSubstanceCacheWritten));
    // The folder's list names the file.
    TextStringList names;
    ASSERT_TRUE(AssetBundleCache::ReadInfoFile(Folder().c_str(), nullptr, &names));
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(FileOf(kColorOutput), std::string(names[0].c_str()));

    // A second material of the same hash restores it instead of computing its own colour.
    ProceduralMaterial* second = MakeCachedMaterial({kColorOutput}, {1, 0, 0, 1});
    // This material asks for red, so getting the first one's green pixels shows that they came
    // from the file.
    EXPECT_EQ(pixels, LastPixels(*TextureOf(*second)));
}

TEST_F(ProceduralCacheFixture, DamagedFilesAreDeletedAndTheirOutputsComputed)
{
    // C is the block length stored at offset 12 and U the unpacked size at offset 16. For this
    // output U must be 64, so 68 and 60 are each one pixel off. Every case changes a new intact
    // file, so each refusal has a single cause.
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"one byte longer than C + 20", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"one byte shorter", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"U above the chain size", [](std::vector<uint8_t>& f) { PutU32At(f, 16, 68); }},
        {"U below the chain size", [](std::vector<uint8_t>& f) { PutU32At(f, 16, 60); }},
        {"a chain the description cannot have", [](std::vector<uint8_t>& f) { f[10] = 9; }},
        {"a format never generated", [](std::vector<uint8_t>& f) { f[8] = 33; }},
        {"a block that does not decode", [](std::vector<uint8_t>& f) { std::memset(f.data() + 20, 0xFF, f.size() - 20); }},
        {"wrong magic", [](std::vector<uint8_t>& f) { f[3] = 0; }},
    };
    // Creates the hash folder that WriteAll needs in the loop.
    MakeCachedMaterial({kColorOutput}, {0, 1, 0, 1});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = CacheFileOf(0x33);
        c.damage(file);
        WriteAll(FileOf(kColorOutput), file);
        ProceduralMaterial* material = MakeCachedMaterial({kColorOutput}, {0, 0, 1, 1});
        const std::vector<uint8_t> pixels = LastPixels(*TextureOf(*material));
        ASSERT_EQ(64u, pixels.size());
        // Had the file been accepted, both bytes would be 0x33, which is 51.
        EXPECT_EQ(0, pixels[0]);
        EXPECT_EQ(255, pixels[2]); // computed: the material's own blue
        // Written again, whole.
        const std::vector<uint8_t> rewritten = ReadAll(FileOf(kColorOutput));
        ASSERT_GE(rewritten.size(), 20u);
        EXPECT_EQ(rewritten.size(), size_t(U32At(rewritten, 12)) + 20);
    }
    // An intact file of the same description is restored.
    WriteAll(FileOf(kColorOutput), CacheFileOf(0x33));
    // Asks for blue again but must get 0x33. Without this check, a cache that refused every file
    // would pass the loop above.
    ProceduralMaterial* restored = MakeCachedMaterial({kColorOutput}, {0, 0, 1, 1});
    EXPECT_EQ(std::vector<uint8_t>(64, 0x33), LastPixels(*TextureOf(*restored)));
}

TEST_F(ProceduralCacheFixture, RestoredOutputsAreNotWrittenAgain)
{
    MakeCachedMaterial({kColorOutput, kCheckerOutput}, {0, 1, 0, 1});
    const std::vector<uint8_t> crafted = CacheFileOf(0x44);
    WriteAll(FileOf(kCheckerOutput), crafted);
    // With this file gone and the checker's replaced, the next material finds one of its two
    // outputs in the cache and has to compute the other.
    std::filesystem::remove(FileOf(kColorOutput));
    ProceduralMaterial* material = MakeCachedMaterial({kColorOutput, kCheckerOutput}, {1, 0, 1, 1});
    // The colour was computed and written; the checker came from its file, which stayed.
    const std::vector<uint8_t> color = LastPixels(*TextureOf(*material, 0));
    ASSERT_EQ(64u, color.size());
    // Magenta starts with 255, 0; the first material's green would start with 0, 255.
    EXPECT_EQ(255, color[0]);
    EXPECT_EQ(0, color[1]);
    EXPECT_EQ(std::vector<uint8_t>(64, 0x44), LastPixels(*TextureOf(*material, 1)));
    EXPECT_TRUE(std::filesystem::exists(FileOf(kColorOutput)));
    // Compares the whole file: writing it again from computed checker pixels would change its
    // block.
    EXPECT_EQ(crafted, ReadAll(FileOf(kCheckerOutput)));
}

TEST_F(ProceduralCacheFixture, InputsSetAtRunTimeNeitherReadNorWriteTheCache)
{
    ProceduralMaterial* material = MakeCachedMaterial({kColorOutput}, {0, 1, 0, 1});
    const std::vector<uint8_t> crafted = CacheFileOf(0x55);
    WriteAll(FileOf(kColorOutput), crafted);
    SubstanceValue red;
    red.scalar[0] = 1;
    red.scalar[3] = 1;
    material->SetInputValue("color", red);
    // The stored file belongs to the inputs the material was loaded with. Once this flag is set,
    // the rebuild below has to compute its pixels and leave the file alone.
    EXPECT_TRUE(material->GetData().HasFlag(kSubstanceInputsChanged));
    material->RebuildTextures();
    Wait();
    const std::vector<uint8_t> pixels = LastPixels(*TextureOf(*material));
    ASSERT_EQ(64u, pixels.size());
    // Red gives 255 and 0, while a restored file would give 0x55, or 85, in both places.
    EXPECT_EQ(255, pixels[0]);
    EXPECT_EQ(0, pixels[1]);
    EXPECT_EQ(crafted, ReadAll(FileOf(kColorOutput)));
}
