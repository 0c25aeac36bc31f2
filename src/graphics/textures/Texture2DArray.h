#pragma once
// Texture2DArray (class ID 187): `depth` slices of one size and format sampled as one GPU 2D
// array texture. The pixels are one plain block, slice after slice, each slice holding its
// mip levels. Engine code creates and fills it; assets load it.
#include <cstdint>

#include "graphics/image/ImageReference.h"
#include "graphics/textures/PlainTextureData.h"
#include "graphics/textures/Texture.h"

inline constexpr int32_t kTexture2DArrayClassID = 187;

class Texture2DArray : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return int64_t(m_Data.GetSize()); }

    // Texture
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_Depth; }
    int32_t GetDimension() const override { return kTexDim2DArray; }
    bool IsReadable() const override { return m_IsReadable; }
    bool FillAsyncUploadRequest(AsyncUploadRequest& request) override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void ReloadToGfxDevice() override;
    // Slice 0, mip 0 blitted into the destination; false without data.
    bool ExtractImage(const ImageReference& destination, int32_t blitMode) const;

    bool InitStorage(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps);
    void Apply(bool updateMipmaps);
    void UploadToDevice();
    void RebuildMipLevels();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.Get(); }
    uint64_t GetDataSize() const { return m_Data.GetSize(); }
    uint64_t GetSliceSize() const { return m_SliceSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

private:
    void DeleteGPUTexture();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    PlainTextureData m_Data;
    uint64_t m_SliceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
