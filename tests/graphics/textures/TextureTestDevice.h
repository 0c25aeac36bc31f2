/*
 * Lets a test act on textures and then check what reached the graphics device. The sampler and
 * upload overrides append to a vector and then forward to the base recorder, so both records cover
 * the same calls. The fixture owns the device and the objects made through it: it installs the
 * device before the test body runs and destroys the objects while the device is still in place.
 */
#pragma once
// A recording device that also keeps what the texture tests look at: every sampler record and
// every upload with a copy of its bytes. The fixture installs it as the textures' device and
// gives each test fresh capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "support/LogCapture.h"

class TextureTestDevice : public GfxDeviceRecording
{
public:
    explicit TextureTestDevice(GfxDeviceRenderer renderer = kGfxRendererNull) : GfxDeviceRecording(kMemGfxDevice, renderer) {}

    struct Params
    {
        TextureID texture;
        GfxTextureParams params;
    };
    // One upload as it was at the time of the call. The copied desc still holds the caller's data
    // pointer, which may no longer be valid once the call has returned, so read the pixels from
    // bytes.
    struct Upload
    {
        TextureID texture;
        TextureUploadDesc desc;
        std::vector<uint8_t> bytes;
    };
    // Records stay in call order, which the backward searches below rely on to find the newest
    // one.
    std::vector<Params> params;
    std::vector<Upload> uploads;
    std::vector<Upload> cubeUploads;
    // 2D array, volume and cube-array uploads.
    std::vector<Upload> arrayUploads;
    std::vector<Upload> volumeUploads;
    std::vector<Upload> cubeArrayUploads;
    // ReadbackImage fills the rectangle with this byte and reports success.
    uint8_t readbackByte = 0x42;

    void SetTextureParams(TextureID texture, const GfxTextureParams& p) override
    {
        params.push_back({texture, p});
        GfxDeviceRecording::SetTextureParams(texture, p);
    }
    void UploadTexture2D(TextureID texture, const TextureUploadDesc& desc) override
    {
        uploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        GfxDeviceRecording::UploadTexture2D(texture, desc);
    }
    void UploadTextureCube(TextureID texture, const TextureUploadDesc& desc) override
    {
        cubeUploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        GfxDeviceRecording::UploadTextureCube(texture, desc);
    }
    void UploadTexture2DArray(TextureID texture, const TextureUploadDesc& desc) override
    {
        arrayUploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        GfxDeviceRecording::UploadTexture2DArray(texture, desc);
    }
    void UploadTexture3D(TextureID texture, const TextureUploadDesc& desc) override
    {
        volumeUploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        GfxDeviceRecording::UploadTexture3D(texture, desc);
    }
    void UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& desc) override
    {
        cubeArrayUploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        GfxDeviceRecording::UploadTextureCubeArray(texture, desc);
    }
    // Stands in for a real readback with a recognisable fill, so a test can tell which pixels were
    // written. The base call only adds to the record; its result is ignored and the answer is true
    // whatever the rectangle.
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override
    {
        GfxDeviceRecording::ReadbackImage(image, x, y, width, height, destX, destY);
        ImageReference target = image.ClipImage(destX, destY, width, height);
        // The bounds come from the clipped view, not from the arguments. The fill assumes four
        // bytes a pixel: a row of 3 pixels gets 12 bytes of readbackByte.
        for (int32_t row = 0; row < target.GetHeight(); ++row)
            std::memset(target.GetRowPtr(row), readbackByte, size_t(target.GetWidth()) * 4);
        return true;
    }
    // Searches from the newest record back, so with records for textures A, B, A a search for A
    // gives the third. The pointer leads into the vector: the next sampler call or Forget can
    // invalidate it. Null means no record for that texture.
    const Params* LastParamsFor(TextureID texture) const
    {
        for (auto it = params.rbegin(); it != params.rend(); ++it)
            if (it->texture == texture)
                return &*it;
        return nullptr;
    }
    // Looks at plain 2D uploads only. A texture filled through the cube, array or volume calls
    // gives null here, and its records must be read from their own vectors.
    const Upload* LastUploadFor(TextureID texture) const
    {
        for (auto it = uploads.rbegin(); it != uploads.rend(); ++it)
            if (it->texture == texture)
                return &*it;
        return nullptr;
    }
    // Drops the records kept here and the base recorder's calls together, so that a test can
    // ignore the traffic of its own preparation. readbackByte keeps its value.
    void Forget()
    {
        params.clear();
        uploads.clear();
        cubeUploads.clear();
        arrayUploads.clear();
        volumeUploads.clear();
        cubeArrayUploads.clear();
        ClearCalls();
    }
};

// Fresh capabilities (full NPOT support, a large maximum size), the test device installed
// as the textures' device and the policies at their start values; undone afterwards.
class TextureFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first because it would otherwise undo the overrides below.
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        caps.hasMirrorOnce = true;
        for (bool& supported : caps.textureFormatSupported)
            supported = true;
        SetTextureDevice(&device);
        InitializeLogMessageOnceSet();
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1, true);
    }
    void TearDown() override
    {
        // The objects go while the device and the test capabilities are still in force, so a
        // device call made during destruction still reaches the recorder.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        // These settings are static and would otherwise carry over into the next test.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1, true);
        SetTextureDevice(nullptr);
        CleanupLogMessageOnceSet();
        ResetGraphicsCaps();
    }
    // Creates an object that the fixture owns and destroys in TearDown. A test that destroys one
    // itself must pass it to the fixture's Forget, or TearDown would destroy it a second time.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(object);
        return object;
    }
    // A failed InitStorage marks the test as failed but does not stop it; the texture is returned
    // all the same and stays owned by the fixture.
    Texture2D* MakeTexture(int32_t width, int32_t height, int32_t format, bool mips)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitStorage(width, height, format, mips ? kTextureCreateMipMaps : 0, 1, -1, 0));
        return texture;
    }
    // Gives up ownership without destroying the object. This is separate from the device's Forget,
    // which clears records.
    void Forget(Object* object)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == object)
                m_Objects.erase(m_Objects.begin() + std::ptrdiff_t(i));
    }

    TextureTestDevice device;
    std::vector<Object*> m_Objects;
};

// A texture object seen as a serializable value, so the conformance harness applies.
template<class T>
struct TextureView
{
    TextureView() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~TextureView() { DestroySingleObject(object); }
    // The view owns its object and destroys it at the end, so a copy would destroy the same object
    // twice.
    TextureView(const TextureView&) = delete;
    TextureView& operator=(const TextureView&) = delete;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    T* object;
};
