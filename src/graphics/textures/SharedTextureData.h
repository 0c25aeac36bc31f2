#pragma once
// The reference-counted CPU pixel block of 2D textures and cubemaps: every image with its mip
// levels (largest first), image after image. The device reads the bytes of an upload from it,
// on the render thread when threaded, so a block is shared between threads: its count is
// atomic and an upload's reference goes back through GfxDevice::ReleaseSharedTextureData.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "gfx/device/GfxSharedObject.h"
#include "graphics/image/ImageReference.h"

class SharedTextureData : public GfxSharedObject
{
public:
    // An empty block: no bytes, all sizes 0.
    explicit SharedTextureData(MemLabelId label);
    // With allocate, imageSize * imageCount bytes plus one spare pixel of the format; with
    // fill as well, every byte is 0xCD.
    SharedTextureData(MemLabelId label, int32_t width, int32_t height, int32_t format, uint64_t imageSize, int32_t imageCount,
                      int32_t mipCount, bool fill, bool allocate);

    // A view of one mip level of one image; false for block-compressed formats and blocks
    // without bytes.
    bool GetImageReference(ImageReference& out, int32_t image, int32_t mip) const;
    ImageReference GetImageReference(int32_t image, int32_t mip) const;

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = 0;
    uint64_t m_ImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_MipCount = 0;
};

// An image an asynchronous texture upload keeps inside its ring buffer bytes (the 2D data
// brought to its GPU size after the read): where it starts, the bytes of one layer with all
// its mip levels, its level-0 size, format and level count.
struct UploadImageDescriptor
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t mipCount = 0;
};
// One mip level of one image of an upload, without the format check.
ImageReference GetUploadImageReference(const UploadImageDescriptor& image, int32_t imageIndex, int32_t mip);
// Where that level starts; also for block-compressed formats, which an image reference cannot view.
uint8_t* GetUploadImageLevelData(const UploadImageDescriptor& image, int32_t imageIndex, int32_t mip);
// A cleared descriptor describes no image (a request back in its pool holds none).
void ClearUploadImageDescriptor(UploadImageDescriptor& image);
