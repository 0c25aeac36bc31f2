// The array, volume and cube-array textures: the creation checks in their order, uploads to
// the device, and the serialized forms (with records whose data is short refused).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "TextureTestDevice.h"

namespace
{
// Gives each test the device caps that its expectations are written against. GetGraphicsCaps()
// hands out one shared record by reference and several tests below lower limits or switch support
// off in it, so the values are written again before every test. The device that records uploads
// and Make, which builds the textures, come from the base fixture.
class TextureArrayFixture : public TextureFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the limits written below are the ones in force when a
        // test starts.
        TextureFixture::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has2DArrayTextures = caps.has3DTextures = caps.hasCubeArrayTextures = true;
        // These two limits appear word for word in the expected messages, such as "max supported
        // 2048" for depth, so changing them here means changing the tables too.
        caps.maxTextureArraySlices = 2048;
        caps.maxCubeMapSize = 16384;
    }
};

// One row of a creation table, shared by the three kinds of texture. The depth column means slices
// for an array, depth for a volume and whole cubes, not faces, for a cube array.
struct CreationCase
{
    const char* what;
    int32_t width, height, depth, format;
    bool mips;
    // Empty: created.
    const char* message;
};
} // namespace

TEST_F(TextureArrayFixture, ArrayCreationChecksComeInOrder)
{
    // The two size rows keep each dimension within its limit, so only the total can refuse them. A
    // mipped 2048x2048 RGBA32 slice takes about 22.4 million bytes, and 200 of them about 4.47
    // billion. That is past 2^32, so a 32-bit product would wrap to about 179 million and pass.
    // Without mips a slice is 2^24 bytes, and 128 slices make exactly 2^31, which shows that the
    // limit itself is already refused.
    const CreationCase cases[] = {
        {"invalid format", 4, 4, 2, 999, false, "Invalid texture format (999) for Texture2DArray"},
        {"width 0 names the width, not a size", 0, 4, 2, kTexFormatRGBA32, false,
         "Texture2DArray has out of range width (got 0 max supported 16384)"},
        {"height above the maximum", 4, 16385, 2, kTexFormatRGBA32, false,
         "Texture2DArray has out of range height (got 16385 max supported 16384)"},
        {"depth 0", 4, 4, 0, kTexFormatRGBA32, false, "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {"more than 4 GB with 200 slices", 2048, 2048, 200, kTexFormatRGBA32, true,
         "Texture2DArray is too large; only support up to 2GB sizes"},
        {"exactly 2^31 bytes", 2048, 2048, 128, kTexFormatRGBA32, false, "Texture2DArray is too large; only support up to 2GB sizes"},
        {"compressed formats are accepted", 8, 8, 3, kTexFormatDXT5, true, ""},
        {"plain", 4, 2, 3, kTexFormatRGBA32, true, ""},
    };
    for (const CreationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2DArray* array = Make<Texture2DArray>();
        // A fresh capture for each row keeps the line count below to this row's messages alone.
        LogCapture log;
        const bool made = array->InitStorage(c.width, c.height, c.depth, c.format, c.mips);
        EXPECT_EQ(made, c.message[0] == 0);
        if (!made)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
            // Exactly one line means that creation stops at the first check that fails and does
            // not go on to report others.
            EXPECT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(array->GetData(), nullptr);
            continue;
        }
        // For the plain 4x2 row the levels are 4x2, 2x1 and 1x1, so the count is 3. They hold 8 +
        // 2 + 1 = 11 pixels, or 44 bytes a slice, and three slices make 132 bytes. Each slice
        // stores its whole mip chain before the next slice begins.
        const int32_t mipCount = c.mips ? CalculateMipMapCount(c.width, c.height, 1) : 1;
        EXPECT_EQ(array->GetMipCount(), mipCount);
        EXPECT_EQ(array->GetSliceSize(), CalculateMipChainSize(c.width, c.height, c.format, mipCount));
        EXPECT_EQ(array->GetDataSize(), array->GetSliceSize() * uint64_t(c.depth));
        EXPECT_EQ(array->GetImageCount(), c.depth);
        EXPECT_EQ(array->GetDimension(), 5);
        // Walks the full data size, so the fill must reach every level of every slice and not just
        // the first.
        for (uint64_t i = 0; i < array->GetDataSize(); ++i)
            ASSERT_EQ(array->GetData()[i], 0xFF) << i;
    }
    // Without device support nothing else is checked.
    GetGraphicsCaps().has2DArrayTextures = false;
    LogCapture log;
    // Format 999 would be refused as well, so getting the support message shows which check comes
    // first.
    EXPECT_FALSE(Make<Texture2DArray>()->InitStorage(4, 4, 1, 999, false));
    EXPECT_TRUE(log.Contains("Texture2DArray is not supported on this platform/GPU"));
}

TEST_F(TextureArrayFixture, VolumeCreationChecksComeInOrder)
{
    // The row of 2049 has no mips, so the NPOT rule leaves it alone and the range check answers.
    // The negative height must be caught as a signed number, because as an unsigned one it would
    // be a huge size. The last row is 2048 * 2048 * 128 * 4 = 2^31 bytes with every side in range,
    // so the size limit excludes 2^31 itself.
    const CreationCase cases[] = {
        {"NPOT with mips under restricted support", 16, 16, 12, kTexFormatRGBA32, true, "NPOT Texture3D is not supported (16x16x12)"},
        {"NPOT without mips passes there", 16, 16, 12, kTexFormatRGBA32, false, ""},
        {"invalid format", 4, 4, 4, 999, false, "Invalid texture format (999) for Texture3D"},
        {"compressed is not invalid but refused", 4, 4, 4, kTexFormatDXT1, false,
         "Texture3D does not support compressed formats (format 10)"},
        {"one past 2048", 2049, 1, 1, kTexFormatRGBA32, false,
         "Texture3D has out of range width / height / depth (2049x1x1, max allowed 2048)"},
        {"negative sizes are out of range", 4, -4, 4, kTexFormatRGBA32, false,
         "Texture3D has out of range width / height / depth (4x-4x4, max allowed 2048)"},
        {"exactly 2^31 bytes", 2048, 2048, 128, kTexFormatRGBA32, false, "Texture3D (2048x2048x128) is too large, currently up to 2GB is allowed"},
    };
    // The first two rows depend on this level of support: 16x16x12 is not a power of two in depth,
    // and it is refused with mips but created without them. The other rows use powers of two or no
    // mips, so this rule does not decide them.
    GetGraphicsCaps().npotSupport = 1;
    for (const CreationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture3D* volume = Make<Texture3D>();
        LogCapture log;
        const bool made = volume->InitStorage(c.width, c.height, c.depth, c.format, c.mips);
        EXPECT_EQ(made, c.message[0] == 0);
        if (!made)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
            EXPECT_EQ(volume->GetData(), nullptr);
        }
    }
    // 4 x 4 x 4 with mips: three levels of 64, 8 and 1 pixels, and one spare pixel filled too.
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitStorage(4, 4, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(volume->GetMipCount(), 3);
    // All three sides halve at each level, so the chain is 64 + 8 + 1 = 73 pixels, or 292 bytes at
    // four bytes a pixel. Asking for zero levels gives zero bytes.
    EXPECT_EQ(ComputeTexture3DSize(3, 4, 4, 4, kTexFormatRGBA32), 292u);
    EXPECT_EQ(ComputeTexture3DSize(0, 4, 4, 4, kTexFormatRGBA32), 0u);
    EXPECT_EQ(volume->GetDataSize(), 292u);
    // The bound runs four bytes past GetDataSize() on purpose. It reads the spare RGBA32 pixel,
    // which belongs to the allocation but is not counted in the reported size.
    for (uint64_t i = 0; i < 292 + 4; ++i)
        ASSERT_EQ(volume->GetData()[i], 0xCD) << i;
    EXPECT_EQ(volume->GetDimension(), 3);
    EXPECT_EQ(volume->GetImageCount(), 4);
}

TEST_F(TextureArrayFixture, CubeArrayCreationChecksComeInOrder)
{
    // With 64 slices and six faces to a cube, the limit is 64 / 6 = 10 whole cubes. Eleven cubes
    // need 66 faces and are refused, while ten need 60 and fit. The width limit of 1024 lets the
    // 2048 row fail on its height.
    GetGraphicsCaps().maxCubeMapSize = 1024;
    GetGraphicsCaps().maxTextureArraySlices = 64;
    const CreationCase cases[] = {
        {"invalid format", 4, 4, 1, 999, false, "Invalid texture format (999) for TextureCubeArray"},
        {"width 0", 0, 4, 1, kTexFormatRGBA32, false, "TextureCubeArray has out of range width (got 0 max supported 1024)"},
        {"height is checked though faces take the width", 4, 2048, 1, kTexFormatRGBA32, false,
         "TextureCubeArray has out of range height (got 2048 max supported 1024)"},
        {"count whose six faces pass the slice limit reports slices / 6", 4, 4, 11, kTexFormatRGBA32, false,
         "TextureCubeArray has out of range cubemap count (got 11 max supported 10)"},
        {"count 0", 4, 4, 0, kTexFormatRGBA32, false, "TextureCubeArray has out of range cubemap count (got 0 max supported 10)"},
        {"ten cubes fit", 4, 4, 10, kTexFormatRGBA32, true, ""},
    };
    for (const CreationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CubemapArray* cubes = Make<CubemapArray>();
        LogCapture log;
        const bool made = cubes->InitCubemapArray(c.width, c.height, c.depth, c.format, c.mips);
        EXPECT_EQ(made, c.message[0] == 0);
        if (!made)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
    }
    // More than 2 GB, refused before anything is allocated.
    GetGraphicsCaps().maxCubeMapSize = 16384;
    LogCapture log;
    // One Alpha8 face is 16384 * 16384 = 2^28 bytes. Two cubes have twelve faces, which makes 3 *
    // 2^30 bytes, above the 2^31 limit. Twelve slices still fit the 64 allowed, so the total is
    // what refuses it.
    EXPECT_FALSE(Make<CubemapArray>()->InitCubemapArray(16384, 16384, 2, kTexFormatAlpha8, false));
    EXPECT_TRUE(log.Contains("TextureCubeArray is too large; only support up to 2GB sizes"));

    CubemapArray* cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(8, 8, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(cubes->GetMipCount(), 4);
    // A face holds 64 + 16 + 4 + 1 = 85 pixels over four levels, or 340 bytes, so the twelve faces
    // take 4080. The image count is in faces, although the texture was created with a count of
    // cubes.
    EXPECT_EQ(cubes->GetFaceSize(), CalculateMipChainSize(8, 8, kTexFormatRGBA32, 4));
    EXPECT_EQ(cubes->GetDataSize(), 12 * cubes->GetFaceSize());
    EXPECT_EQ(cubes->GetImageCount(), 12);
    EXPECT_EQ(cubes->GetDimension(), 6);
    EXPECT_EQ(cubes->GetData()[cubes->GetDataSize() - 1], 0xFF);
    GetGraphicsCaps().hasCubeArrayTextures = false;
    EXPECT_FALSE(Make<CubemapArray>()->InitCubemapArray(8, 8, 1, kTexFormatRGBA32, false));
    EXPECT_TRUE(log.Contains("TextureCubeArray is not supported on this platform/GPU"));
}

TEST_F(TextureArrayFixture, UploadsHandTheDeviceEveryElementAndDropUnreadableData)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitStorage(4, 4, 3, kTexFormatRGBA32, true));
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i);
    // Slice 1's top level becomes the average of its own pixels once mips are rebuilt.
    array->SetIsReadable(false);
    // Apply rebuilds the lower levels, uploads, and then frees the pixels because the array was
    // marked unreadable. The mark has to be set before the call for the data to be dropped here.
    array->Apply(true);
    ASSERT_EQ(device.arrayUploads.size(), 1u);
    // This refers to an element of the device's list, so it must not be used after device.Forget()
    // empties that list. The checks look at the device's bytes because the array's own pixels are
    // gone by now.
    const TextureTestDevice::Upload& upload = device.arrayUploads[0];
    const uint64_t slice = CalculateMipChainSize(4, 4, kTexFormatRGBA32, 3);
    EXPECT_EQ(upload.desc.faceDataSize, slice);
    EXPECT_EQ(upload.desc.dataSize, 3 * slice);
    EXPECT_EQ(upload.desc.depth, 3);
    EXPECT_EQ(upload.desc.mipCount, 3);
    EXPECT_EQ(upload.desc.format, int32_t(GetGraphicsFormat(kTexFormatRGBA32, false)));
    // A slice is 16 + 4 + 1 = 21 pixels, or 84 bytes, so this is the first byte of slice 1. It
    // belongs to the top level, which a mip rebuild only reads, and so it still holds the 84
    // written by the loop above.
    EXPECT_EQ(upload.bytes[slice], uint8_t(slice));
    EXPECT_EQ(Texture::FindTextureByID(array->GetTextureID()), array);
    ASSERT_NE(device.LastParamsFor(array->GetTextureID()), nullptr);
    EXPECT_EQ(device.LastParamsFor(array->GetTextureID())->params.dimension, 5);
    EXPECT_TRUE(array->IsUploaded());
    EXPECT_EQ(array->GetData(), nullptr);
    // Nothing left to rebuild or upload.
    device.Forget();
    array->Apply(true);
    EXPECT_TRUE(device.arrayUploads.empty());

    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitStorage(2, 2, 2, kTexFormatAlpha8, false));
    volume->Apply(false);
    ASSERT_EQ(device.volumeUploads.size(), 1u);
    EXPECT_EQ(device.volumeUploads[0].desc.dataSize, 8u);
    EXPECT_EQ(device.volumeUploads[0].desc.depth, 2);
    // Without 3D support the upload does nothing.
    GetGraphicsCaps().has3DTextures = false;
    // Clears the earlier volume upload, without which the empty check below could not tell a
    // skipped upload from an old one.
    device.Forget();
    volume->Apply(false);
    EXPECT_TRUE(device.volumeUploads.empty());

    CubemapArray* cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(2, 2, 2, kTexFormatRGBA32, false));
    cubes->UploadCubemapArray(false);
    ASSERT_EQ(device.cubeArrayUploads.size(), 1u);
    // A 2x2 RGBA32 face is 16 bytes and two cubes have twelve faces, 192 bytes in all. The depth
    // given to the device counts cubes, unlike GetImageCount(), which counts faces.
    EXPECT_EQ(device.cubeArrayUploads[0].desc.faceDataSize, 16u);
    EXPECT_EQ(device.cubeArrayUploads[0].desc.dataSize, 12u * 16u);
    EXPECT_EQ(device.cubeArrayUploads[0].desc.depth, 2);
    // This texture was never marked unreadable, so its pixels stay after the upload.
    EXPECT_EQ(cubes->GetData()[0], 0xFF);

    LogCapture log;
    Texture2DArray* compressed = Make<Texture2DArray>();
    ASSERT_TRUE(compressed->InitStorage(8, 8, 1, kTexFormatDXT1, true));
    compressed->RebuildMipLevels();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed 2DArray textures is not supported"));

    // A cube array rebuilds the chain of every face of every cube, the last one included.
    CubemapArray* mipped = Make<CubemapArray>();
    ASSERT_TRUE(mipped->InitCubemapArray(2, 2, 2, kTexFormatRGBA32, true));
    const uint64_t faceSize = mipped->GetFaceSize();
    // Each face is 16 bytes of level 0 and 4 of level 1, so the last of the twelve faces starts at
    // byte 220 of 240. The pointer is used again after the upload, which works because a readable
    // texture keeps its buffer.
    uint8_t* lastFace = mipped->GetData() + 11 * faceSize;
    // Writes only the top level: the red bytes become 40, 44, 48 and 52 and the other channels 0.
    // Level 1 keeps its 0xFF fill until the rebuild, so a face that was skipped would show.
    for (int i = 0; i < 16; ++i)
        lastFace[i] = uint8_t(i % 4 == 0 ? 40 + 4 * (i / 4) : 0);
    device.Forget();
    mipped->UploadCubemapArray(true);
    ASSERT_EQ(device.cubeArrayUploads.size(), 1u);
    EXPECT_EQ(device.cubeArrayUploads[0].desc.mipCount, 2);
    // Reds 40, 44, 48 and 52 average to 46; the first face's level 1 stays the 0xFF it had.
    EXPECT_EQ(lastFace[16], 46);
    EXPECT_EQ(lastFace[17], 0);
    EXPECT_EQ(mipped->GetData()[16], 0xFF);
    CubemapArray* compressedCubes = Make<CubemapArray>();
    ASSERT_TRUE(compressedCubes->InitCubemapArray(8, 8, 1, kTexFormatDXT1, true));
    // A copy taken before the call, to show that a refused rebuild leaves every byte as it was and
    // does not just log.
    const std::vector<uint8_t> before(compressedCubes->GetData(), compressedCubes->GetData() + compressedCubes->GetDataSize());
    compressedCubes->RebuildCubemapArrayMips();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed CubemapArray textures is not supported"));
    EXPECT_EQ(before, std::vector<uint8_t>(compressedCubes->GetData(), compressedCubes->GetData() + compressedCubes->GetDataSize()));
}

TEST_F(TextureArrayFixture, SerializedFormsConformAndRoundTrip)
{
    TextureView<Texture2DArray> array;
    ASSERT_TRUE(array.object->InitStorage(4, 4, 2, kTexFormatRGBA32, true));
    // A single odd byte among the 0xFF fill. The round trip below looks for it, so data that was
    // refilled on load instead of read would be noticed.
    array.object->GetData()[7] = 3;
    ExpectTransferConformance(array);
    TextureView<Texture3D> volume;
    // At three bytes a pixel the levels hold 16 + 2 + 1 = 19 pixels, or 57 bytes. The data
    // therefore does not end on a multiple of four.
    ASSERT_TRUE(volume.object->InitStorage(4, 2, 2, kTexFormatRGB24, true));
    ExpectTransferConformance(volume);
    // The volume's stored type marks its level count as aligned; the array's does not.
    const auto mipCountFlags = [](auto& view) {
        TypeTree tree;
        GenerateTypeTree(view, tree);
        for (const TypeTreeNode& node : tree.m_Nodes)
            if (strcmp(tree.GetString(node.m_NameStrOffset), "m_MipCount") == 0)
                return node.m_MetaFlag & ~uint32_t(kMetaAnyChildAligns);
        return ~0u;
    };
    EXPECT_EQ(mipCountFlags(volume), 0x10u | kMetaAlignAfter);
    EXPECT_EQ(mipCountFlags(array), 0x10u);
    TextureView<CubemapArray> cubes;
    ASSERT_TRUE(cubes.object->InitCubemapArray(2, 2, 1, kTexFormatRGBA32, false));
    cubes.object->SetWrapMode(1);
    ExpectTransferConformance(cubes);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*array.object, bytes, 0));
    Texture2DArray* copy = Make<Texture2DArray>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    ASSERT_EQ(copy->GetDataSize(), array.object->GetDataSize());
    EXPECT_EQ(copy->GetData()[7], 3);
    EXPECT_EQ(copy->GetSliceSize(), array.object->GetSliceSize());
    EXPECT_EQ(copy->GetMipCount(), 3);

    ASSERT_TRUE(WriteObjectToMemory(*cubes.object, bytes, 0));
    CubemapArray* cubeCopy = Make<CubemapArray>();
    ASSERT_TRUE(ReadObjectFromMemory(*cubeCopy, bytes, 0));
    EXPECT_EQ(cubeCopy->GetFaceSize(), 16u);
    // SetWrapMode was called with one value, so this checks both that it reached the W axis and
    // that the setting survives the round trip.
    EXPECT_EQ(cubeCopy->GetSettings().m_WrapW, 1);
}

namespace
{
// The stored form of an array, field by field, so a record can claim what its bytes do not hold.
struct StoredArray
{
    std::string name = "slices";
    // The defaults describe a valid shape: 4x4 RGBA32 with one level is 64 bytes a slice. The data
    // size and the bytes start empty, and each case fills them in.
    int32_t width = 4, height = 4, depth = 2, format = kTexFormatRGBA32, mipCount = 1;
    uint32_t dataSize = 0;
    GLTextureSettings settings;
    int32_t colorSpace = 0;
    bool readable = true;
    std::vector<uint8_t> data;
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture2DArray"; }
    // The record is read back without a type tree, so the order, widths and alignment here have to
    // match what Texture2DArray reads. A field moved or an Align dropped would shift everything
    // after it, and cases would fail for the wrong reason.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        int32_t fallback = 4;
        bool downscale = false;
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        // The count comes from the bytes really present, while m_DataSize above is written as
        // given. Keeping the two apart is what lets a record claim more than it holds.
        int32_t count = int32_t(data.size());
        transfer.TransferTypelessSize(count, "image data");
        transfer.TransferTypelessBytes(count, data.data());
        transfer.Transfer(stream, "m_StreamData");
    }
};
} // namespace

TEST_F(TextureArrayFixture, ShortOrOverclaimingArrayRecordsLoadWithoutData)
{
    // dataSize is what the record claims and bytes is how much it carries inline. kept says
    // whether the load should accept the record.
    struct RecordCase
    {
        const char* what;
        int32_t depth, format, mipCount;
        uint32_t dataSize;
        size_t bytes;
        const char* streamPath;
        bool kept;
    };
    const uint32_t slice = 64;
    // Three levels need 84 bytes a slice, so two slices need 168 and the 128 given fall short. A
    // 4x4 image has only three levels, so a count of 4 is refused even with 4096 bytes, which
    // leaves size out of the question. The last two rows differ only in their path: with no inline
    // bytes, a record is accepted only if it names a resource file.
    const RecordCase cases[] = {
        {"whole", 2, kTexFormatRGBA32, 1, 2 * slice, 2 * slice, "", true},
        {"one slice short, as claimed", 2, kTexFormatRGBA32, 1, slice, slice, "", false},
        {"claims more bytes than it holds", 2, kTexFormatRGBA32, 1, 2 * slice, slice, "", false},
        {"mips the data lacks", 2, kTexFormatRGBA32, 3, 2 * slice, 2 * slice, "", false},
        {"mips beyond the chain", 2, kTexFormatRGBA32, 4, 4096, 4096, "", false},
        {"depth 0 with data", 0, kTexFormatRGBA32, 1, 2 * slice, 2 * slice, "", false},
        {"invalid format", 2, 999, 1, 2 * slice, 2 * slice, "", false},
        {"bytes in a resource file", 2, kTexFormatRGBA32, 1, 2 * slice, 0, "archive:/slices.resS", true},
        {"no bytes and no resource file", 2, kTexFormatRGBA32, 1, 2 * slice, 0, "", false},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredArray stored;
        stored.depth = c.depth;
        stored.format = c.format;
        stored.mipCount = c.mipCount;
        stored.dataSize = c.dataSize;
        stored.data.assign(c.bytes, 0x5A);
        stored.stream.path = c.streamPath;
        // Set for every row, even those without a path, so a stream size alone must not make a
        // record acceptable.
        stored.stream.size = c.dataSize;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes, 0));
        Texture2DArray* array = Make<Texture2DArray>();
        LogCapture log;
        // The result is not checked. The verdict is read from the log and from the state of the
        // array.
        ReadObjectFromMemory(*array, bytes, 0);
        EXPECT_EQ(!log.Contains("Texture2DArray 'slices' has invalid data"), c.kept) << log.Text();
        if (c.kept)
        {
            EXPECT_EQ(array->GetImageCount(), c.depth);
            // The slice size follows from the claimed size: 128 / 2 = 64. Kept rows have a depth
            // above zero, so the division is sound.
            EXPECT_EQ(array->GetSliceSize(), c.dataSize / uint32_t(c.depth));
            // A record whose bytes lie in a resource file is accepted, but it has no pixels in
            // memory at this point.
            EXPECT_EQ(array->GetData() != nullptr, c.bytes != 0);
        }
        else
        {
            EXPECT_EQ(array->GetData(), nullptr);
            EXPECT_EQ(array->GetImageCount(), 0);
            EXPECT_EQ(array->GetSliceSize(), 0u);
            // Nothing reaches the device from a refused record.
            device.Forget();
            array->AwakeAfterLoad(kDidLoadFromDisk);
            EXPECT_TRUE(device.arrayUploads.empty());
        }
    }
}

TEST_F(TextureArrayFixture, AVolumeRecordMustHoldEveryLevel)
{
    TextureView<Texture3D> volume;
    ASSERT_TRUE(volume.object->InitStorage(4, 4, 4, kTexFormatRGBA32, true));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*volume.object, bytes, 0));
    Texture3D* copy = Make<Texture3D>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetDataSize(), 292u);
    EXPECT_EQ(copy->GetData()[291], 0xCD);

    // The same volume claiming one level more than the chain holds.
    Texture3D* wrong = Make<Texture3D>();
    // Made without mips, so the record holds only the 256 bytes of level 0. Raising the stored
    // count to 3 below makes it need 292.
    ASSERT_TRUE(wrong->InitStorage(4, 4, 4, kTexFormatRGBA32, false));
    std::vector<uint8_t> flat;
    ASSERT_TRUE(WriteObjectToMemory(*wrong, flat, 0));
    // m_MipCount follows the format field: name, fallback, downscale, width, height, depth, format.
    const size_t nameBytes = 4 + ((strlen(wrong->GetName()) + 3) & ~size_t(3));
    // A string is stored as a four-byte length and its characters padded to a multiple of four, so
    // a five-letter name would take 12 bytes. The 8 is the fallback format plus the downscale flag
    // with its padding, and the 16 is width, height, depth and format. The count would then sit at
    // byte 36.
    const size_t mipAt = nameBytes + 8 + 16;
    int32_t mips = 0;
    std::memcpy(&mips, flat.data() + mipAt, 4);
    // Guards the computed offset. If the stored layout changes, the test stops here instead of
    // overwriting some other field.
    ASSERT_EQ(mips, 1);
    mips = 3;
    std::memcpy(flat.data() + mipAt, &mips, 4);
    Texture3D* refused = Make<Texture3D>();
    LogCapture log;
    ReadObjectFromMemory(*refused, flat, 0);
    EXPECT_TRUE(log.Contains("Texture3D '' has invalid data")) << log.Text();
    EXPECT_EQ(refused->GetData(), nullptr);
}

namespace
{
// A version-1 volume: whether it has mips instead of their count.
struct OldVolume
{
    std::string name = "old";
    int32_t width = 4, height = 4, depth = 4, format = kTexFormatAlpha8;
    bool mipMap = true;
    uint32_t dataSize = 0;
    GLTextureSettings settings;
    bool readable = true;
    std::vector<uint8_t> data;
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture3D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the layout as version 1, so that the reader can tell the old flag from the present
        // level count.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        int32_t fallback = 4;
        bool downscale = false;
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        // Stands where the current form has m_MipCount. It is a single byte, so the Align after it
        // is needed to put m_DataSize on a four-byte boundary.
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        int32_t count = int32_t(data.size());
        transfer.TransferTypelessSize(count, "image data");
        transfer.TransferTypelessBytes(count, data.data());
        transfer.Transfer(stream, "m_StreamData");
    }
};
} // namespace

TEST_F(TextureArrayFixture, AVersionOneVolumeTakesItsMipCountFromTheMipFlag)
{
    OldVolume old;
    // One byte a pixel makes the full chain 64 + 8 + 1 = 73 bytes, the amount that the set flag
    // implies for a 4x4x4 volume.
    old.dataSize = uint32_t(ComputeTexture3DSize(3, 4, 4, 4, kTexFormatAlpha8));
    old.data.assign(old.dataSize, 0x33);
    TypeTree tree;
    // The tree describes the fields and not their values, so it also serves the second, shorter
    // record below.
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes, 0));
    TextureView<Texture3D> volume;
    // The converting read matches the old fields to the current ones through the tree. A plain
    // read would take the flag's bytes for the level count.
    ASSERT_TRUE(ReadFromBytesConverting(volume, tree, bytes, 0, kMemDefault, nullptr));
    EXPECT_EQ(volume.object->GetMipCount(), 3);
    ASSERT_EQ(volume.object->GetDataSize(), 73u);
    // Index 72 is the single pixel of the last level, so the whole chain was loaded.
    EXPECT_EQ(volume.object->GetData()[72], 0x33);

    // The flag with the bytes of one level only is refused.
    old.dataSize = 64;
    // The flag is still set, so three levels and 73 bytes are implied while the record claims and
    // holds 64. Its claim and its contents agree, which leaves the missing levels as the only
    // reason to refuse it.
    old.data.assign(64, 0x44);
    ASSERT_TRUE(WriteToBytes(old, bytes, 0));
    TextureView<Texture3D> refused;
    LogCapture log;
    ReadFromBytesConverting(refused, tree, bytes, 0, kMemDefault, nullptr);
    EXPECT_EQ(refused.object->GetData(), nullptr);
    EXPECT_TRUE(log.Contains("Texture3D 'old' has invalid data"));
}
