// Textures uploaded through the GL layer on Mesa, headless: the levels, the NPOT copies, the
// compressed formats (drawn into an RGBA8 target first), the cube faces, the layers of arrays,
// volumes and cube arrays, and streamed textures read back as the texture side prepared them,
// within 1 per channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "../graphics/crunch/CrunchWriter.h"
#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "files/async/AsyncReadManager.h"
#include "files/vfs/FileSystem.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gles/BlitProgramGLES.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLWrapperGLES.h"
#include "gles/TextureUploadGLES.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/procedural/ProceduralTexture.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "proctex/PackageBuilder.h"
#include "proctex/Substance.h"
#include "support/LogCapture.h"

namespace
{
// A recording device whose 2D and cube uploads go through the GL layer's upload.
class MesaUploadDevice : public GfxDeviceRecording
{
public:
    // The wrapper is held by reference, so it has to outlive the device; the fixture declares its
    // wrapper before the device for this.
    explicit MesaUploadDevice(GLWrapperGLES& wrapper) : GfxDeviceRecording(kMemGfxDevice, kGfxRendererOpenGLES3x), m_Wrapper(wrapper) {}
    // Deletes the GL textures still in the records. DeleteTexture erases a record when it deletes
    // the GL name, so no name is deleted twice. The context must still be current at this point,
    // which is why TearDown resets the device before it clears the context.
    ~MesaUploadDevice() override
    {
        for (auto& entry : records)
            m_Wrapper.DeleteTexture(entry.second.glName);
    }
    void UploadTexture2D(TextureID texture, const TextureUploadDesc& upload) override
    {
        // The GL upload comes first, then the base class is given the same call to record. A 2D
        // image has no faces or layers, so the face stride is 0 and the depth stays at its default
        // of 1.
        Upload(texture, GL_TEXTURE_2D, upload, 0, upload.height);
        GfxDeviceRecording::UploadTexture2D(texture, upload);
    }
    void UploadTextureCube(TextureID texture, const TextureUploadDesc& upload) override
    {
        // Cube faces are square, so the width also serves as the height. faceDataSize tells the
        // upload how far apart the faces lie in the data.
        Upload(texture, GL_TEXTURE_CUBE_MAP, upload, upload.faceDataSize, upload.width);
        GfxDeviceRecording::UploadTextureCube(texture, upload);
    }
    void UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload) override
    {
        // For an array, depth is the number of slices and faceDataSize is the distance from one
        // slice's data to the next.
        Upload(texture, GL_TEXTURE_2D_ARRAY, upload, upload.faceDataSize, upload.height, upload.depth);
        GfxDeviceRecording::UploadTexture2DArray(texture, upload);
    }
    void UploadTexture3D(TextureID texture, const TextureUploadDesc& upload) override
    {
        // A volume passes a stride of 0, unlike an array: its depth is a dimension of the image,
        // not a count of separate images.
        Upload(texture, GL_TEXTURE_3D, upload, 0, upload.height, upload.depth);
        GfxDeviceRecording::UploadTexture3D(texture, upload);
    }
    void UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload) override
    {
        // GL counts the layers of a cube array in faces, so the depth in cubes is multiplied by 6:
        // two cubes give 12 layers, which the tests read as layers 0 to 11.
        Upload(texture, GL_TEXTURE_CUBE_MAP_ARRAY, upload, upload.faceDataSize, upload.width, 6 * upload.depth);
        GfxDeviceRecording::UploadTextureCubeArray(texture, upload);
    }
    // As the device does: the GL texture goes, a later upload makes a new one.
    void DeleteTexture(TextureID texture) override
    {
        // Looks up with find, as operator[] would add an empty record for an ID that was never
        // uploaded. The base class is told of the deletion in either case.
        const auto found = records.find(texture.m_ID);
        if (found != records.end())
        {
            m_Wrapper.DeleteTexture(found->second.glName);
            records.erase(found);
        }
        GfxDeviceRecording::DeleteTexture(texture);
    }
    // Keyed by the texture's m_ID. It is public because the fixture looks up GL names here to read
    // the textures back.
    std::map<int32_t, TextureRecordGLES> records;

private:
    // Shared by all the upload overrides. The first upload of an ID generates the GL name and
    // fixes its target; later uploads of that ID reuse the same record, until DeleteTexture
    // removes it.
    void Upload(TextureID texture, uint32_t target, const TextureUploadDesc& upload, uint64_t faceStride, int32_t height, int32_t depth = 1)
    {
        // operator[] creates the record on the first upload. A glName of 0, which GL never hands
        // out for a texture, marks a record that has no GL texture yet.
        TextureRecordGLES& record = records[texture.m_ID];
        if (record.glName == 0)
        {
            record.glName = m_Wrapper.GenTexture();
            record.glTarget = target;
        }
        UploadTexture(m_Wrapper, m_State, record, uint32_t(upload.format), upload.data, faceStride, upload.width, height, depth,
                      upload.mipCount);
    }
    GLWrapperGLES& m_Wrapper;
    // Passed to each upload and owned by this device, so it starts afresh with the device that
    // SetUp makes for each test.
    DeviceStateGLES m_State;
};

// The GL context and the object model are shared by the whole suite, while the wrapper, the device
// and the list of made objects belong to one test. Tests fill a texture's CPU data, upload it
// through the device, then read the GL texture back and compare it with the CPU bytes.
class MesaTextureTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite()
    {
        // The classes have to be registered before Make can produce any texture object.
        InitializeObjectModel(&RegisterGraphicsClasses);
        // Ownership passes to the raw static pointer, which TearDownTestSuite deletes. It may be
        // null on a machine without OpenGL ES 3; SetUp checks for that and skips the test.
        context = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
    }
    static void TearDownTestSuite()
    {
        // The context stops being current before it is deleted, so no deleted context is left as
        // the thread's current one.
        EAGLContext::ClearCurrent();
        delete context;
        context = nullptr;
        CleanupObjectModel();
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        if (context == nullptr || !context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        {
            // The capture lives only for the Init call, so tests that examine the log with a
            // capture of their own are not affected by it.
            LogCapture quiet;
            ASSERT_EQ(wrapper.Init(2), 2);
        }
        handle = wrapper.GetCurrentContext();
        // Tells the wrapper that framebuffer 0 of this context is the default one. The same pair
        // of 0 and handle is used wherever a helper goes back to the default framebuffer.
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
        device = std::make_unique<MesaUploadDevice>(wrapper);
        // From here on, texture objects upload through this device. It can only be set once the
        // device exists.
        SetTextureDevice(device.get());
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // Objects are destroyed while the texture device is still set, so a texture that
            // releases its GL side still has a device to call. The blit program and the device go
            // after that, while the context is current.
            for (Object* object : made)
                DestroySingleObject(object);
            made.clear();
            SetTextureDevice(nullptr);
            blit.Destroy();
            device.reset();
            // GL keeps an error flag until it is read, so this one check catches an error raised
            // by an earlier direct GL call of the test or by the cleanup above. It has to run
            // before the context is cleared.
            EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
        }
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }
    // Produces an object of type T through the object model and notes it in made. The fixture
    // destroys it, so a test must not do so itself.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(object);
        return object;
    }
    // Gives 0 for an ID that was never uploaded through the device, so a test that asserts a
    // nonzero name also proves that the upload got here.
    uint32_t GLName(TextureID texture) { return device->records[texture.m_ID].glName; }

    // One level (or cube face) attached to a framebuffer, read as RGBA8.
    std::vector<uint8_t> ReadLevel(uint32_t name, uint32_t imageTarget, int32_t level, int32_t width, int32_t height)
    {
        const GLEntryPointsGLES& gl = wrapper.gl;
        FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
        // Bound with 1, the framebuffer is the one that the GL_READ_FRAMEBUFFER calls below act
        // on; ReadThroughBlit uses 0 for the draw side.
        wrapper.BindFramebuffer(1, framebuffer);
        // imageTarget is GL_TEXTURE_2D for a plain texture or one of the six face targets for a
        // cubemap, which is how the same helper reads both.
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, name, level);
        // Starts as zeros. If the framebuffer is incomplete, the check below fails but the helper
        // goes on; glReadPixels then raises an error and the zeros are returned.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // With four bytes per pixel every row is a multiple of GL's default pack alignment of 4,
        // so the rows come back without gaps even for a level one pixel wide.
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
        return pixels;
    }
    // One layer of one level of an array, volume or cube array, read as RGBA8.
    std::vector<uint8_t> ReadLayer(uint32_t name, int32_t level, int32_t layer, int32_t width, int32_t height)
    {
        const GLEntryPointsGLES& gl = wrapper.gl;
        FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
        wrapper.BindFramebuffer(1, framebuffer);
        // The layer is a slice of an array, a depth of a volume, or cube * 6 + face in a cube
        // array, so one call serves all three.
        gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, level, layer);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
        return pixels;
    }
    static void FillBytes(uint8_t* data, uint64_t size, int32_t seed)
    {
        // A fixed pattern, so failures can be repeated. With seed 5 the first byte is 455 & 0xFF =
        // 199, then come 236 and, after wrapping, 17.
        for (uint64_t i = 0; i < size; ++i)
            data[i] = uint8_t((i * 37 + uint64_t(seed) * 91) & 0xFF);
    }
    // A texture the framebuffer cannot hold (compressed): drawn with the back end's blit into an
    // RGBA8 target of its size, which is then read.
    std::vector<uint8_t> ReadThroughBlit(uint32_t name, int32_t width, int32_t height)
    {
        const GLEntryPointsGLES& gl = wrapper.gl;
        // The target has exactly the size of the source, so each pixel drawn corresponds to one
        // texel.
        uint32_t target = wrapper.CreateTexture(GL_TEXTURE_2D, kRGBA8, 1, 1, width, height, 1);
        FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
        wrapper.BindFramebuffer(0, framebuffer);
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, width, height);
        wrapper.SetCullMode(0);
        // The source is chosen by this bind: the ID given to Blit below is the same constant
        // whatever texture is asked for.
        wrapper.BindTexture(0, name, GL_TEXTURE_2D);
        // GL's default minification filter needs mipmaps, which a texture with one level may not
        // have. Nearest filtering also keeps neighbouring texels from being mixed, so the pixels
        // can be compared directly.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        EXPECT_TRUE(blit.Create(wrapper, *device, 1, false));
        blit.Blit(*device, TextureID(1));
        // The draw binding goes back to the default framebuffer before the temporary one is
        // deleted. The target texture survives that and is read through ReadLevel's own
        // framebuffer.
        wrapper.BindFramebuffer(0, FramebufferHandleGLES{0, handle});
        wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
        std::vector<uint8_t> pixels = ReadLevel(target, GL_TEXTURE_2D, 0, width, height);
        wrapper.DeleteTexture(target);
        return pixels;
    }
    static std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }
    // Counts bytes, not pixels, that differ by more than 1, which leaves room for rounding. {10,
    // 20} against {11, 22} gives 1. Different sizes add one mismatch, so a short or empty result
    // cannot pass as equal.
    static int CountMismatches(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int wrong = a.size() != b.size() ? 1 : 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            wrong += std::abs(int(a[i]) - int(b[i])) > 1;
        return wrong;
    }
    // The same pattern as FillBytes, written over the whole of the texture's data, including all
    // its mip levels and faces.
    static void Fill(SharedTextureData& data, int32_t seed)
    {
        for (size_t i = 0; i < data.GetDataSize(); ++i)
            data.GetData()[i] = uint8_t((i * 37 + size_t(seed) * 91) & 0xFF);
    }

    static constexpr uint32_t kRGBA8 = 8;
    static EAGLContext* context;
    GLWrapperGLES wrapper;
    GLContextHandleGLES handle = kNoContext;
    std::unique_ptr<MesaUploadDevice> device;
    BlitProgramGLES blit;
    std::vector<Object*> made;
};
EAGLContext* MesaTextureTest::context = nullptr;

TEST_F(MesaTextureTest, AnRGBA32TextureReadsBackLevelByLevel)
{
    // 16 x 8 with mipmaps gives five levels: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. Every level
    // gets its own bytes from Fill, so they are not scaled copies of level 0.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(16, 8, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    SharedTextureData& data = *texture->GetTextureData();
    Fill(data, 1);
    texture->UploadToDevice();
    const uint32_t name = GLName(texture->GetTextureID());
    ASSERT_NE(name, 0u);
    for (int32_t level = 0; level < texture->GetMipCount(); ++level)
    {
        // The shorter side reaches 1 first and must stay there: at level 4 the height would be 8
        // >> 4 = 0.
        const int32_t w = std::max(16 >> level, 1), h = std::max(8 >> level, 1);
        // The size of a chain of that many levels is the offset of the next one. Level 2 starts at
        // 512 + 128 = 640 bytes.
        const uint64_t offset = CalculateMipChainSize(16, 8, kTexFormatRGBA32, level);
        EXPECT_EQ(CountMismatches(ReadLevel(name, GL_TEXTURE_2D, level, w, h), Bytes(data.GetData() + offset, size_t(w) * h * 4)), 0)
            << "level " << level;
    }
}

TEST_F(MesaTextureTest, AnNPOTTextureOnPOTOnlyCapsReadsBackAsItsScaledUploadAndItsPaddedCopy)
{
    // Without NPOT support, the 20 x 12 image is uploaded twice at 32 x 16, the next powers of
    // two: once scaled to fill it and once unscaled with padding. The cap has to be set before the
    // texture is uploaded.
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(20, 12, kTexFormatRGBA32, 0, 1, -1, 0));
    SharedTextureData& data = *texture->GetTextureData();
    Fill(data, 2);
    texture->UploadToDevice();
    ASSERT_TRUE(texture->IsPaddedCopyUploaded());
    // A row of the source is 20 * 4 = 80 bytes. The expected image is made with the bilinear CPU
    // blit from the same pixels.
    ImageReference source(20, 12, 80, kTexFormatRGBA32, data.GetData());
    Image scaled(32, 16, kTexFormatRGBA32);
    scaled.BlitImage(source, kBlitBilinearScale);
    EXPECT_EQ(CountMismatches(ReadLevel(GLName(texture->GetMainTextureID()), GL_TEXTURE_2D, 0, 32, 16),
                              Bytes(scaled.GetImageData(), 32 * 16 * 4)),
              0);
    const std::vector<uint8_t> padded = ReadLevel(GLName(texture->GetSecondTextureID()), GL_TEXTURE_2D, 0, 32, 16);
    // The padded copy has rows of 32 * 4 = 128 bytes, of which the first 80 hold the source. Row 1
    // compares bytes 128 to 207 with source bytes 80 to 159. Columns 20 to 31 and rows 12 to 15
    // are padding and are not compared.
    for (int32_t row = 0; row < 12; ++row)
        EXPECT_EQ(CountMismatches(std::vector<uint8_t>(padded.begin() + row * 128, padded.begin() + row * 128 + 80),
                                  Bytes(data.GetData() + row * 80, 80)),
                  0)
            << "row " << row;
}

TEST_F(MesaTextureTest, CompressedTexturesReadBackAsTheCPUDecodersOutput)
{
    // ETC2 is sampled by Mesa itself; llvmpipe has no PVRTC, so the upload decodes it here.
    for (int32_t format : {int32_t(kTexFormatETC2_RGB), int32_t(kTexFormatPVRTC_RGB4)})
    {
        SCOPED_TRACE(format);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitStorage(16, 16, format, 0, 1, -1, 0));
        SharedTextureData& data = *texture->GetTextureData();
        Fill(data, format);
        {
            // The upload of a format the device lacks says so, naming the format; one the
            // device samples says nothing.
            LogCapture capture;
            texture->UploadToDevice();
            // Drives both log checks, so the warning must appear for PVRTC and must be absent for
            // ETC2.
            const bool decompressed = format == kTexFormatPVRTC_RGB4;
            EXPECT_EQ(capture.Contains("WARNING: RGB Compressed PVRTC 4BPP"), decompressed);
            EXPECT_EQ(capture.Contains(" format is not supported, decompressing texture\n"), decompressed);
        }
        std::vector<uint8_t> decoded(16 * 16 * 4);
        // The expected pixels come from decoding the same blocks on the CPU.
        ASSERT_TRUE(DecompressTextureImage(format, kTexFormatRGBA32, 16, 16, data.GetData(), size_t(data.GetImageSize()), 16, 16,
                                           decoded.data()));
        // Read through the blit because a compressed texture cannot be a framebuffer attachment.
        // The path works equally for the texture that was decompressed on upload.
        EXPECT_EQ(CountMismatches(ReadThroughBlit(GLName(texture->GetTextureID()), 16, 16), decoded), 0);
    }
}

TEST_F(MesaTextureTest, ACubemapReadsBackFaceByFace)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitStorage(8, 8, kTexFormatRGBA32, 0, 6, -1, 0));
    SharedTextureData& data = *cube->GetTextureData();
    Fill(data, 3);
    cube->UploadToDevice();
    const uint32_t name = GLName(cube->GetTextureID());
    ASSERT_NE(name, 0u);
    // GL numbers the six face targets consecutively from POSITIVE_X, in the order +X, -X, +Y, -Y,
    // +Z, -Z, and the data holds the faces in that order, one image size apart.
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(CountMismatches(ReadLevel(name, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), 0, 8, 8),
                                  Bytes(data.GetData() + size_t(face) * data.GetImageSize(), 8 * 8 * 4)),
                  0)
            << "face " << face;
}

TEST_F(MesaTextureTest, ArraysVolumesAndCubeArraysReadBackLayerByLayer)
{
    // These caps are set before any storage is made, with limits well above the sizes used below.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = caps.has3DTextures = true;
    caps.maxTextureArraySlices = 64;
    caps.maxCubeMapSize = 64;

    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitStorage(8, 4, 3, kTexFormatRGBA32, true));
    FillBytes(array->GetData(), array->GetDataSize(), 5);
    // Copied before Apply, so the comparison does not depend on what Apply leaves in the CPU data.
    const std::vector<uint8_t> arrayBytes = Bytes(array->GetData(), size_t(array->GetDataSize()));
    array->Apply(false);
    ASSERT_NE(GLName(array->GetTextureID()), 0u);
    for (int32_t slice = 0; slice < 3; ++slice)
        for (int32_t level = 0; level < array->GetMipCount(); ++level)
        {
            const int32_t w = std::max(8 >> level, 1), h = std::max(4 >> level, 1);
            // Each slice holds its whole mip chain before the next slice begins. Level 1 of slice
            // 1 therefore lies one slice size plus 128 bytes in, 128 being the size of the 8 x 4
            // level.
            const size_t offset = size_t(slice) * size_t(array->GetSliceSize()) + size_t(CalculateMipChainSize(8, 4, kTexFormatRGBA32, level));
            EXPECT_EQ(CountMismatches(ReadLayer(GLName(array->GetTextureID()), level, slice, w, h),
                                      std::vector<uint8_t>(arrayBytes.begin() + long(offset), arrayBytes.begin() + long(offset) + w * h * 4)),
                      0)
                << "slice " << slice << " level " << level;
        }

    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitStorage(4, 4, 4, kTexFormatRGBA32, false));
    FillBytes(volume->GetData(), volume->GetDataSize(), 6);
    volume->Apply(false);
    // A slice is 4 * 4 * 4 = 64 bytes. The fill pattern moves on by 64 from one slice to the next,
    // so slices in the wrong order would not match.
    for (int32_t z = 0; z < 4; ++z)
        EXPECT_EQ(CountMismatches(ReadLayer(GLName(volume->GetTextureID()), 0, z, 4, 4), Bytes(volume->GetData() + z * 64, 64)), 0)
            << "depth " << z;

    // Cube arrays need OpenGL ES 3.2 or the extension.
    const char* version = reinterpret_cast<const char*>(wrapper.gl.glGetString(GL_VERSION));
    if (version == nullptr || std::strstr(version, "OpenGL ES 3.2") == nullptr)
        GTEST_SKIP() << "no cube map arrays: " << (version != nullptr ? version : "?");
    caps.hasCubeArrayTextures = true;
    CubemapArray* cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(4, 4, 2, kTexFormatRGBA32, false));
    FillBytes(cubes->GetData(), cubes->GetDataSize(), 7);
    cubes->UploadCubemapArray(false);
    // Two cubes make 12 faces of 64 bytes, stored cube after cube. Layer 7 is the second face of
    // the second cube and starts at byte 448.
    for (int32_t face = 0; face < 12; ++face)
        EXPECT_EQ(CountMismatches(ReadLayer(GLName(cubes->GetTextureID()), 0, face, 4, 4), Bytes(cubes->GetData() + face * 64, 64)), 0)
            << "face " << face;
}

// Streamed textures: their bytes come from a stream file through the asynchronous upload,
// which the texture waits for when it is needed; the crunched one is decrunched on the way.
TEST_F(MesaTextureTest, StreamedTexturesReadBackAsTheirData)
{
    CreateFileSystem();
    CreateAsyncReadManager();
    // The process ID keeps test processes that run at the same time out of each other's folder.
    const std::string folder = testing::TempDir() + "mesa_streamed_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/textures.resS";

    std::vector<uint8_t> plain(16 * 8 * 4);
    FillBytes(plain.data(), plain.size(), 8);
    crn_writer::Blob blob;
    blob.format = 10; // ETC1 blocks
    blob.width = blob.height = 8;
    // An 8 x 8 image is four blocks of 4 x 4 pixels at 8 bytes each, 32 bytes in all.
    std::vector<uint8_t> blocks(4 * 8);
    FillBytes(blocks.data(), blocks.size(), 9);
    blob.levels.push_back({blocks});
    const std::vector<uint8_t> crn = crn_writer::Write(blob);
    {
        // The inner scope closes the file, so everything is written out before the uploads read
        // it. The plain pixels take bytes 0 to 511 and the crunched data follows straight after.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
        file.write(reinterpret_cast<const char*>(crn.data()), std::streamsize(crn.size()));
    }

    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(16, 8, kTexFormatRGBA32, 0, 1, -1, 0));
    StreamingInfo info;
    info.path = path;
    info.offset = 0;
    info.size = uint32_t(plain.size());
    texture->SetStreamData(info);
    Texture2D* crunched = Make<Texture2D>();
    ASSERT_TRUE(crunched->InitStorage(8, 8, kTexFormatETC_RGB4Crunched, 0, 1, -1, 0));
    // The crunched data begins where the plain pixels end, at byte 512, so this texture also
    // covers reading from an offset other than 0.
    info.offset = uint32_t(plain.size());
    info.size = uint32_t(crn.size());
    crunched->SetStreamData(info);

    // Both requests are started before either is waited for, so each texture has to finish its own
    // and not just the latest one.
    ASSERT_TRUE(texture->StartAsyncUpload());
    ASSERT_TRUE(crunched->StartAsyncUpload());
    // Needed at once: each waits for its own request.
    texture->AwakeAfterLoad(kDidLoadFromDisk);
    crunched->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_FALSE(texture->HasPendingAsyncUpload());
    EXPECT_FALSE(crunched->HasPendingAsyncUpload());

    EXPECT_EQ(CountMismatches(ReadLevel(GLName(texture->GetTextureID()), GL_TEXTURE_2D, 0, 16, 8), plain), 0);
    // Size and format are variables because the decode below uses them as DecrunchTextureData
    // leaves them, not as they were for the crunched data.
    uint32_t size = uint32_t(crn.size());
    int32_t format = kTexFormatETC_RGB4Crunched;
    uint8_t* decoded = DecrunchTextureData(crn.data(), size, format, 1, 8, 8, 1, kMemTempAlloc);
    ASSERT_NE(decoded, nullptr);
    std::vector<uint8_t> expected(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(format, kTexFormatRGBA32, 8, 8, decoded, size, 8, 8, expected.data()));
    // Freed under the same memory label that was passed to DecrunchTextureData.
    TOLVA_FREE(kMemTempAlloc, decoded);
    EXPECT_EQ(CountMismatches(ReadThroughBlit(GLName(crunched->GetTextureID()), 8, 8), expected), 0);

    std::filesystem::remove_all(folder);
    ReleaseAsyncReadManager();
}
} // namespace

// A procedural texture's output as the kit generates it: a constant colour, every level.
TEST_F(MesaTextureTest, AConstantColourProceduralOutputReadsBackAsItsColour)
{
    proctex::Prototype flat;
    flat.name = "Flat";
    // The output size is given as powers of two: {3, 2} means 8 x 4. The colour is the constant
    // that every pixel of the output should have.
    flat.inputs = {proctex::MakeInput(1, 3, "color", {0.2f, 0.6f, 1.0f, 0.8f}), proctex::MakeInput(2, 8, "$outputsize", {3, 2})};
    flat.outputs = {proctex::MakeConstantOutput(10, 1)};
    const std::vector<uint8_t> package = proctex::WritePackage(proctex::Package{{flat}});
    SubstanceContext* kit = nullptr;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    // This local hides the fixture's handle of the same name, which is the GL context's, for the
    // rest of the test.
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(0, substanceContextInit(&kit, kSubstanceEngineVersion, nullptr));
    ASSERT_EQ(0, substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, kSubstanceLinkerTarget));
    ASSERT_EQ(0, substanceLinkerHandleInit(&linker, linkerContext));
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    SubstanceShuffle shuffle{};
    // Takes each channel c of the composed output from channel c of output 10, so the colour keeps
    // its channel order.
    for (uint32_t c = 0; c < 4; ++c)
        shuffle.channels[c] = SubstanceShuffleChannel{10, c, 0, 1};
    uint32_t uid = 0;
    // Writes the new output's identifier to uid, which is what is pushed for computing further
    // down.
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(linker, &uid, 0, 0, 2, &shuffle));
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker, 1, 10));
    const void* linked = nullptr;
    size_t linkedSize = 0;
    ASSERT_EQ(0, substanceLinkerHandleLink(linker, &linked, &linkedSize));
    ASSERT_EQ(0, substanceHandleInit(&handle, kit, linked, linkedSize));
    ASSERT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1));
    ASSERT_EQ(0, substanceHandleCompute(handle));
    SubstanceTextureData output{};
    ASSERT_EQ(0, substanceHandleGetOutputTexture(handle, 0, &output));

    ProceduralTexture* texture = Make<ProceduralTexture>();
    texture->Reset();
    texture->AwakeAfterLoad(kDidLoadFromDisk);
    texture->ApplyOutput(output);
    // The buffer from substanceHandleGetOutputTexture is the caller's to free. The kit's objects
    // are then released in the reverse order of their creation. Since the read back comes later,
    // the pixels must have reached the texture by the end of ApplyOutput.
    std::free(output.buffer);
    substanceHandleRelease(handle);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    substanceContextRelease(kit);

    const uint32_t name = GLName(texture->GetTextureID());
    ASSERT_NE(name, 0u);
    ASSERT_EQ(texture->GetMipCount(), 4); // 8 x 4, 4 x 2, 2 x 1, 1 x 1
    for (int32_t level = 0; level < texture->GetMipCount(); ++level)
    {
        const int32_t w = std::max(8 >> level, 1), h = std::max(4 >> level, 1);
        std::vector<uint8_t> expected;
        // The input colour times 255: 0.2 gives 51, 0.6 gives 153, 1.0 gives 255 and 0.8 gives
        // 204. Scaling a constant image down does not change it, so every level expects the same
        // four bytes per pixel.
        for (int32_t i = 0; i < w * h; ++i)
            expected.insert(expected.end(), {51, 153, 255, 204});
        EXPECT_EQ(CountMismatches(ReadLevel(name, GL_TEXTURE_2D, level, w, h), expected), 0) << "level " << level;
    }
}
