/*
 * Writes shaders in their stored form, reads the bytes back as ShaderAssetData and checks which
 * platform's program block ends up in the program data. StoredShader supplies the input, and tests
 * damage its arrays after AddBlock to get malformed files. The fixture's Read sends the same bytes
 * through the streamed reader and the type-tree converting reader, so one call parses twice, and
 * expected log lines and decompressor counts come in twos. The active renderer is global state
 * that the fixture sets before a read and clears afterwards. The last test goes the other way and
 * writes a ShaderAssetData.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ShadersTestSupport.h"
#include "files/archive/Decompressor.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "shaders/serialized/SerializedTransferHelpers.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "support/LogCapture.h"

namespace
{
// A shader as a build stores it, with its per-platform blocks.
struct StoredShader
{
    SerializedShader m_ParsedForm;
    // Parallel arrays: entry i of each describes the same block. Offsets and compressed lengths
    // are in bytes within compressedBlob.
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
    std::vector<ShaderDependencyReference> m_Dependencies;
    bool m_ShaderIsBaked = false;

    static const char* GetTypeString() { return "Shader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The streamed reader gets no type tree, so ShaderAssetData must meet these fields in the
        // same order and with the same alignment. Moving one here shifts all the bytes after it.
        transfer.Transfer(m_ParsedForm, "m_ParsedForm");
        TransferAligned(transfer, platforms, "platforms");
        TransferAligned(transfer, offsets, "offsets");
        TransferAligned(transfer, compressedLengths, "compressedLengths");
        TransferAligned(transfer, decompressedLengths, "decompressedLengths");
        TransferAligned(transfer, compressedBlob, "compressedBlob");
        TransferAligned(transfer, m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }

    // Appends one platform's block, compressed.
    void AddBlock(uint32_t platform, const std::string& data)
    {
        Lz4Compressor lz4;
        // The compressor is given the worst-case size as capacity and writes the real size back
        // into packedLength, so only that many bytes are appended below.
        std::vector<uint8_t> packed(lz4.GetCompressBound(data.size()));
        size_t packedLength = packed.size();
        // A failed assertion returns from AddBlock alone, before any array has grown, so the
        // arrays stay the same length while the calling test carries on.
        ASSERT_TRUE(lz4.Compress(data.data(), data.size(), packed.data(), &packedLength));
        platforms.push_back(platform);
        // Taken before the blob grows, so it is where this block will start: 0 for the first
        // block, the first block's packed length for the second.
        offsets.push_back(uint32_t(compressedBlob.size()));
        compressedLengths.push_back(uint32_t(packedLength));
        decompressedLengths.push_back(uint32_t(data.size()));
        compressedBlob.insert(compressedBlob.end(), packed.begin(), packed.begin() + long(packedLength));
    }
};

std::string Bytes(const dynamic_array<uint8_t>& data)
{
    // The length is passed explicitly, so a zero byte in the data does not cut the string short.
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

int gDecompressorsMade = 0;
IDecompressor* CountingCreate(int type, MemLabelId label)
{
    // Counts the request and then hands over to the real factory, so blocks are still truly
    // decompressed.
    ++gDecompressorsMade;
    return CreateDecompressor(type, label);
}

// The real device is a recording device of one renderer; decompressor creations counted.
class ShaderAssetDataTest : public testing::Test
{
protected:
    void UseRenderer(GfxDeviceRenderer renderer)
    {
        // The fixture owns the device while the global setter gets a bare pointer, which is why
        // TearDown clears the global before m_Device is destroyed.
        m_Device = std::make_unique<GfxDeviceRecording>(kMemGfxDevice, renderer);
        SetRealGfxDevice(m_Device.get());
    }
    void SetUp() override
    {
        UseRenderer(kGfxRendererNull);
        gDecompressorsMade = 0;
        SetShaderBlobDecompressorFactory(&CountingCreate);
    }
    void TearDown() override
    {
        SetShaderBlobDecompressorFactory(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // Reads the stored shader through both readers; both must agree.
    ShaderAssetData Read(StoredShader& stored, const char* previous = "")
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteToBytes(stored, bytes));
        ShaderAssetData streamRead;
        // Both targets start out holding the previous text, so a caller can tell data left alone
        // (\"old\" stays) from data that was emptied or replaced.
        streamRead.m_ProgramData.assign(previous, previous + strlen(previous));
        EXPECT_TRUE(ReadFromBytes(streamRead, bytes));
        TypeTree tree;
        // The tree describes StoredShader, the type that wrote the bytes, so the converting reader
        // matches the stored layout against ShaderAssetData's fields.
        GenerateTypeTree(stored, tree);
        ShaderAssetData converted;
        converted.m_ProgramData.assign(previous, previous + strlen(previous));
        EXPECT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
        EXPECT_EQ(Bytes(streamRead.m_ProgramData), Bytes(converted.m_ProgramData));
        return streamRead;
    }

    std::unique_ptr<GfxDeviceRecording> m_Device;
};
} // namespace

TEST_F(ShaderAssetDataTest, TheRunningDevicesPlatformBlockIsKept)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        std::vector<uint32_t> platforms;
        const char* expected;
        const char* logged;
    };
    // The expected text names the index of the chosen block, not its platform. Metal wants
    // platform 14, which is entry 1 of {9, 14}, giving \"block1\". With only {5} on offer it falls
    // back to entry 0 and logs. The null renderer takes entry 0 without a message, and OpenGLES20
    // passes over 9 to take 5.
    const Case cases[] = {
        {kGfxRendererMetal, {9, 14}, "block1", nullptr},
        {kGfxRendererMetal, {5}, "block0", "Desired shader compiler platform 14 is not available in shader blob"},
        {kGfxRendererNull, {9, 14}, "block0", nullptr},
        {kGfxRendererOpenGLES3x, {14, 9}, "block1", nullptr},
        {kGfxRendererOpenGLES20, {9, 5}, "block1", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.renderer));
        UseRenderer(c.renderer);
        StoredShader stored;
        for (size_t i = 0; i < c.platforms.size(); ++i)
            stored.AddBlock(c.platforms[i], "block" + std::to_string(i));
        LogCapture capture;
        ShaderAssetData read = Read(stored);
        EXPECT_EQ(c.expected, Bytes(read.m_ProgramData));
        if (c.logged != nullptr)
        {
            // One message from each of the two readers inside Read.
            EXPECT_EQ(2u, capture.Count(c.logged));
        }
        else
        {
            EXPECT_EQ(0u, capture.Lines().size()) << capture.Text();
        }
    }
    // Without a device (no graphics) the first block is taken silently.
    SetRealGfxDevice(nullptr);
    StoredShader noDevice;
    noDevice.AddBlock(9, "first");
    noDevice.AddBlock(14, "second");
    LogCapture capture;
    EXPECT_EQ("first", Bytes(Read(noDevice).m_ProgramData));
    EXPECT_EQ(0u, capture.Lines().size());

    EXPECT_EQ(9u, GetShaderCompilerPlatform(kGfxRendererOpenGLES3x));
    EXPECT_EQ(14u, GetShaderCompilerPlatform(kGfxRendererMetal));
    // A renderer number without a mapping gives the none value.
    EXPECT_EQ(kShaderCompilerPlatformNone, GetShaderCompilerPlatform(99));
}

TEST_F(ShaderAssetDataTest, BlocksThatCannotBeTakenLeaveTheProgramData)
{
    // No platforms: no decompressor, the data stays.
    StoredShader none;
    EXPECT_EQ("old", Bytes(Read(none, "old").m_ProgramData));
    EXPECT_EQ(0, gDecompressorsMade);

    // A zero decompressed length, an offset past the blob, an index past the length arrays.
    StoredShader zero;
    zero.AddBlock(21, "data");
    zero.decompressedLengths[0] = 0;
    EXPECT_EQ("old", Bytes(Read(zero, "old").m_ProgramData));
    // One decompressor per reader: it is created before the zero length turns the block away,
    // unlike the case without platforms, where none is made.
    EXPECT_EQ(2, gDecompressorsMade);
    StoredShader pastBlob;
    pastBlob.AddBlock(21, "data");
    // An offset equal to the blob's size is already one past its last byte.
    pastBlob.offsets[0] = uint32_t(pastBlob.compressedBlob.size());
    EXPECT_EQ("old", Bytes(Read(pastBlob, "old").m_ProgramData));
    StoredShader shortArrays;
    shortArrays.AddBlock(21, "data");
    // The platform list still has one entry, so the chosen index 0 has no offset to go with it.
    shortArrays.offsets.clear();
    EXPECT_EQ("old", Bytes(Read(shortArrays, "old").m_ProgramData));
}

TEST_F(ShaderAssetDataTest, BlocksFromHostileFilesAreRefused)
{
    LogCapture capture;
    // A compressed range running past the blob's end.
    StoredShader overrun;
    overrun.AddBlock(21, "some program data");
    // The block starts at offset 0 and fills the blob, so the claimed range ends 100 bytes beyond
    // it. It is refused before the old data is touched.
    overrun.compressedLengths[0] += 100;
    EXPECT_EQ("old", Bytes(Read(overrun, "old").m_ProgramData));
    EXPECT_TRUE(capture.Contains("runs past the end of its")) << capture.Text();

    // A length no LZ4 block of that size can produce (it would allocate up to 4 GiB).
    capture.Clear();
    StoredShader huge;
    huge.AddBlock(21, "x");
    // The claim is 4294967280 bytes from a block that packs a single character. The old data
    // surviving shows the refusal comes before the buffer is resized.
    huge.decompressedLengths[0] = 0xFFFFFFF0u;
    EXPECT_EQ("old", Bytes(Read(huge, "old").m_ProgramData));
    EXPECT_TRUE(capture.Contains("more than")) << capture.Text();

    // Longer than the block really is: the data holds the whole block or nothing.
    StoredShader longer;
    longer.AddBlock(21, "0123456789");
    // The block unpacks to 10 bytes but claims 12. This shows up only during decompression, when
    // the old contents are already gone, so the result is empty and not \"old\".
    longer.decompressedLengths[0] = 12;
    EXPECT_TRUE(Read(longer, "old").m_ProgramData.empty());

    // Corrupt compressed bytes.
    StoredShader corrupt;
    corrupt.AddBlock(21, std::string(64, 'a'));
    // The lengths and offset stay valid, so the range checks pass and the failure comes from the
    // decompressor itself.
    for (uint8_t& b : corrupt.compressedBlob)
        b = 0xFF;
    EXPECT_TRUE(Read(corrupt, "old").m_ProgramData.empty());
}

TEST_F(ShaderAssetDataTest, AWrittenShaderCarriesNoProgramsAndIsBaked)
{
    ShaderAssetData shader;
    shader.m_ParsedForm.m_Name = "Hidden/Thing";
    shader.m_ProgramData.resize_uninitialized(5);
    // The resize leaves the five bytes undefined, so they are filled to give the writer real
    // program data to leave out.
    memset(shader.m_ProgramData.data(), 7, 5);
    shader.m_ShaderIsBaked = false;
    ShaderDependencyReference dependency;
    dependency.m_InstanceID = 42;
    shader.m_Dependencies.push_back(dependency);
    ExpectTransferConformance(shader);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(shader, bytes));
    StoredShader stored;
    // A leftover entry that the read must replace; without it an empty list afterwards would prove
    // nothing.
    stored.platforms.push_back(1);
    ASSERT_TRUE(ReadFromBytes(stored, bytes));
    EXPECT_TRUE(stored.platforms.empty());
    EXPECT_TRUE(stored.offsets.empty());
    EXPECT_TRUE(stored.compressedBlob.empty());
    // The source had false here, so the writer stores true whatever the member holds.
    EXPECT_TRUE(stored.m_ShaderIsBaked);
    ASSERT_EQ(1u, stored.m_Dependencies.size());
    EXPECT_EQ(42, stored.m_Dependencies[0].m_InstanceID);

    // The other byte order.
    TypeTree tree;
    GenerateTypeTree(shader, tree);
    // The returned position equals the byte count only if the tree accounts for the whole stream,
    // with nothing left over unswapped.
    ASSERT_EQ(bytes.size(), SwapByTree(RootOf(tree), bytes, 0));
    ShaderAssetData swapped;
    ASSERT_TRUE(ReadFromBytesConverting(swapped, tree, bytes, kTransferSwapBytes));
    EXPECT_STREQ("Hidden/Thing", swapped.m_ParsedForm.m_Name.c_str());
    EXPECT_TRUE(swapped.m_ShaderIsBaked);
    ASSERT_EQ(1u, swapped.m_Dependencies.size());
    EXPECT_EQ(42, swapped.m_Dependencies[0].m_InstanceID);

    // Reference fields carry their meta flags; everything else has none.
    const std::vector<std::string> lines = FlattenTree(tree);
    const char* fields[] = {"1 SerializedShader m_ParsedForm", "1 vector platforms", "1 vector offsets", "1 vector compressedLengths",
                            "1 vector decompressedLengths", "1 vector compressedBlob", "1 vector m_Dependencies", "1 bool m_ShaderIsBaked A"};
    size_t at = 0;
    for (const char* field : fields)
    {
        // Each search starts at the previous match, so the fields must appear in this order and
        // not merely be present.
        auto found = std::find(lines.begin() + long(at), lines.end(), std::string(field));
        ASSERT_NE(found, lines.end()) << field;
        at = size_t(found - lines.begin());
    }
    int referenceFields = 0;
    for (const TypeTreeNode& n : tree.m_Nodes)
    {
        const std::string name = tree.GetString(n.m_NameStrOffset);
        if (name == "m_FileID" || name == "m_PathID")
        {
            ++referenceFields;
            // Comparing with the whole mask requires both bits; a nonzero test would pass with
            // just one of them.
            EXPECT_EQ(0x800001u, n.m_MetaFlag & 0x800001u) << name;
        }
    }
    // One file ID and one path ID: the tree describes the dependency element type once, however
    // many elements the vector holds.
    EXPECT_EQ(2, referenceFields);
}
