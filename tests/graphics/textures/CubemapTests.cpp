// Cubemaps: the creation checks, one cube upload of six faces (crunched ones decoded first),
// clamp wrapping after upload, the upload refused without faces, and the serialized form.
#include <gtest/gtest.h>

#include <random>

#include "graphics/crunch/CrunchWriter.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/Cubemap.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "TextureTestDevice.h"

namespace
{
// Owns one Cubemap and gives it the shape ExpectTransferConformance works on: a default
// constructor, a type string and a Transfer that forwards to the object. Copying is deleted
// because the destructor destroys the object, and a copy would destroy it a second time.
struct CubemapView
{
    CubemapView()
        : object(static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), TypeOf<Cubemap>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~CubemapView() { DestroySingleObject(object); }
    CubemapView(const CubemapView&) = delete;
    CubemapView& operator=(const CubemapView&) = delete;
    static const char* GetTypeString() { return "Cubemap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    Cubemap* object;
};
} // namespace

// Each refusal isolates one check. 64 x 32 has power-of-two edges, so the square check alone can
// refuse it; 48 x 48 is square but lies between 32 and 64, so its fate hangs on npotSupport: 0
// refuses it, 2 accepts it.
TEST_F(TextureFixture, CubemapFacesMustBeSquareAndPowerOfTwoWhereTheDeviceSaysSo)
{
    LogCapture log;
    Cubemap* cube = Make<Cubemap>();
    EXPECT_FALSE(cube->InitStorage(64, 32, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    GetGraphicsCaps().npotSupport = 0;
    EXPECT_FALSE(cube->InitStorage(48, 48, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_TRUE(log.Contains("NPOT Cubemaps are not supported"));
    GetGraphicsCaps().npotSupport = 2;
    // The same object that was refused twice is used again, so a failed InitStorage must leave it
    // fit for another try.
    ASSERT_TRUE(cube->InitStorage(48, 48, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), 4);
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
}

TEST_F(TextureFixture, ACubemapUploadsAllFacesOnceAndSamplesWithClamp)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitStorage(16, 16, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    // Set to 0 on purpose: the wrap value 1 found in the applied parameters below then cannot come
    // from this setting.
    cube->SetWrapMode(0);
    // This must come before the upload, because the upload is the step that drops the CPU copy of
    // an unreadable cubemap.
    cube->SetIsReadable(false);
    device.Forget();
    cube->UploadToDevice();
    ASSERT_EQ(device.cubeUploads.size(), 1u);
    // A reference into the device's record. The second Forget below empties that vector, so
    // `upload` must not be read after it.
    const TextureTestDevice::Upload& upload = device.cubeUploads[0];
    // Five levels, 16, 8, 4, 2 and 1 pixels wide, at 4 bytes a pixel: 4 * (256 + 64 + 16 + 4 + 1)
    // = 1364 bytes a face, and 8184 for all six.
    const uint64_t face = CalculateMipChainSize(16, 16, kTexFormatRGBA32, 5);
    EXPECT_EQ(upload.desc.faceDataSize, face);
    EXPECT_EQ(upload.desc.dataSize, 6 * face);
    EXPECT_EQ(upload.desc.mipCount, 5);
    EXPECT_EQ(upload.desc.uploadFlags, 1u);
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);
    const TextureTestDevice::Params* applied = device.LastParamsFor(cube->GetTextureID());
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->params.dimension, 4);
    EXPECT_EQ(applied->params.wrapU, 1);
    EXPECT_EQ(applied->params.wrapW, 1);
    // Not readable: no CPU copy afterwards, and pixel reads fail.
    EXPECT_EQ(cube->GetTextureData(), nullptr);
    LogCapture log;
    ColorRGBAf color[1];
    EXPECT_FALSE(cube->GetPixels(0, 0, 1, 1, 0, color, 0));

    // Uploading again without data only logs.
    device.Forget();
    // The first upload dropped the data, so the check on size and image count stops this one
    // before anything reaches the device.
    cube->UploadToDevice();
    EXPECT_TRUE(log.Contains("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"));
    EXPECT_TRUE(device.cubeUploads.empty());
}

// Calls UploadCubemapData directly with a bare texture ID, so no Cubemap object takes part. The
// blob holds one level for each of six faces, and the test compares what the device receives with
// the blocks that went into the writer.
TEST_F(TextureFixture, ACrunchedCubemapUploadsItsDecodedFaces)
{
    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(89);
    crn_writer::Blob blob;
    blob.format = 0;
    blob.width = blob.height = 8;
    blob.faces = 6;
    std::vector<std::vector<uint8_t>> faces;
    for (int face = 0; face < 6; ++face)
    {
        // An 8 x 8 DXT1 level has 2 x 2 blocks of 8 bytes, which makes 32 bytes.
        std::vector<uint8_t> blocks(4 * 8);
        for (uint8_t& b : blocks)
            b = uint8_t(random());
        faces.push_back(blocks);
    }
    // Levels are the outer index and faces the inner one, so this single push adds level 0 of all
    // six faces.
    blob.levels.push_back(faces);
    const std::vector<uint8_t> crn = crn_writer::Write(blob);

    device.Forget();
    ASSERT_TRUE(UploadCubemapData(TextureID(5), crn.data(), crn.size(), crn.size(), 8, 1, kTexFormatDXT1Crunched, 3, 0, device));
    ASSERT_EQ(device.cubeUploads.size(), 1u);
    const TextureTestDevice::Upload& upload = device.cubeUploads[0];
    // Each decoded face holds a whole chain of levels; the face size is a sixth of the data.
    const uint64_t face = CalculateFullMipChainSize(8, 8, kTexFormatDXT1);
    // A face takes 32 + 8 + 8 + 8 = 56 bytes, since levels smaller than a block still fill one.
    // Six faces make 336.
    EXPECT_EQ(upload.desc.dataSize, 6u * face);
    EXPECT_EQ(upload.desc.faceDataSize, upload.desc.dataSize / 6);
    EXPECT_EQ(upload.desc.format, int32_t(GetGraphicsFormat(kTexFormatDXT1, false)));
    EXPECT_EQ(upload.desc.uploadFlags, 2u);
    // Face f starts at f * 56. Just its first 32 bytes are compared, because level 0 is the one
    // level the blob supplied.
    for (size_t f = 0; f < 6; ++f)
        EXPECT_EQ(std::vector<uint8_t>(upload.bytes.begin() + std::ptrdiff_t(f * face), upload.bytes.begin() + std::ptrdiff_t(f * face + 32)),
                  faces[f]);
    // Sixteen bytes cut the file short, and the upload must report failure.
    EXPECT_FALSE(UploadCubemapData(TextureID(5), crn.data(), 16, 16, 8, 1, kTexFormatDXT1Crunched, 3, 0, device));
}

TEST_F(TextureFixture, TheCubemapFormConformsAndRefusesOtherImageCounts)
{
    CubemapView view;
    ASSERT_TRUE(view.object->InitStorage(4, 4, kTexFormatRGB24, 0, 1, -1, 0));
    ExpectTransferConformance(view);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*view.object, bytes, 0));
    Cubemap* copy = Make<Cubemap>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    ASSERT_NE(copy->GetTextureData(), nullptr);
    EXPECT_EQ(copy->GetTextureData()->GetImageCount(), 6);

    // The same bytes as a 2D texture hold six images: refused.
    Texture2D* flat = Make<Texture2D>();
    LogCapture log;
    // The cut removes the tail that a cubemap writes after its texture part: a 4-byte count and
    // six source texture entries of 12 bytes, 76 bytes in all. What is left can be read as a
    // Texture2D whose image count is 6. The refusal shows in the missing data and the log, so the
    // return value is not looked at.
    ReadObjectFromMemory(*flat, std::vector<uint8_t>(bytes.begin(), bytes.end() - 4 - 6 * 12), 0);
    EXPECT_EQ(flat->GetTextureData(), nullptr);
    EXPECT_TRUE(log.Contains("has invalid data"));
}

// Averaging pixels of one colour gives that colour again, so a rebuilt level that mixes in a
// neighbouring face shows up as a wrong value. The face values 10, 50, 90, 130, 170 and 210 all
// fit in a byte.
TEST_F(TextureFixture, RebuildingMipsWorksFaceByFaceAndRefusesCompressedOrMissingFaces)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitStorage(4, 4, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    SharedTextureData* data = cube->GetTextureData();
    ASSERT_NE(data, nullptr);
    // Each face's level 0 one flat colour; its smaller levels must come out the same colour.
    for (int32_t face = 0; face < 6; ++face)
        std::fill_n(data->GetData() + uint64_t(face) * data->GetImageSize(), 4 * 4 * 4, uint8_t(40 * face + 10));
    LogCapture log;
    cube->RebuildMipLevels();
    // Fetched again so that the checks read the block the cubemap holds after the rebuild, not a
    // pointer taken before it.
    data = cube->GetTextureData();
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t mip = 1; mip < 3; ++mip)
        {
            // Skips the earlier faces, then the levels before `mip`. A 4 x 4 chain is 64 + 16 + 4
            // = 84 bytes, so level 1 of face 2 starts at 2 * 84 + 64 = 232 and must hold 90.
            const uint8_t* level = data->GetData() + uint64_t(face) * data->GetImageSize() + CalculateMipChainSize(4, 4, kTexFormatRGBA32, mip);
            EXPECT_EQ(level[0], uint8_t(40 * face + 10)) << "face " << face << " mip " << mip;
        }
    EXPECT_TRUE(log.Lines().empty());

    struct Case
    {
        const char* what;
        int32_t format;
        bool dropData;
        const char* message;
    };
    const Case cases[] = {
        {"compressed", kTexFormatDXT1, false, "Rebuilding mipmaps of compressed textures is not supported"},
        {"no faces", kTexFormatRGBA32, true, "Cubemap must have 6 faces"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cubemap* other = Make<Cubemap>();
        ASSERT_TRUE(other->InitStorage(8, 8, c.format, kTextureCreateMipMaps, 1, -1, 0));
        // An unreadable cubemap loses its CPU copy on upload, which is how this case arrives at a
        // cubemap without faces.
        if (c.dropData)
        {
            other->SetIsReadable(false);
            other->UploadToDevice();
            ASSERT_EQ(other->GetTextureData(), nullptr);
        }
        // Opened after the setup, so the message found must come from RebuildMipLevels itself.
        LogCapture refused;
        other->RebuildMipLevels();
        EXPECT_TRUE(refused.Contains(c.message));
    }
}
