#pragma once
// Texture3D (class ID 117): a volume of width x height x depth texels of one uncompressed
// format, with optional mip levels that shrink in all three dimensions. The pixels are one
// plain block: mip 0 (depth slices) then the smaller levels, plus one spare pixel.
#include <cstdint>

#include "graphics/image/ImageReference.h"
#include "graphics/textures/PlainTextureData.h"
#include "graphics/textures/Texture.h"

inline constexpr int32_t kTexture3DClassID = 117;
inline constexpr int32_t kMaxTexture3DSize = 2048;

// Bytes of a volume's first `mipCount` levels; 0 for a count of 0 or less.
uint64_t ComputeTexture3DSize(int32_t mipCount, int32_t width, int32_t height, int32_t depth, int32_t format);

class Texture3D : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(Texture3D, Texture)
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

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
    int32_t GetDimension() const override { return kTexDim3D; }
    bool IsReadable() const override { return m_IsReadable; }
    bool FillAsyncUploadRequest(AsyncUploadRequest& request) override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void ReloadToGfxDevice() override;
    // The first depth slice of mip 0 blitted into the destination; false without data.
    bool ExtractImage(const ImageReference& destination, int32_t blitMode) const;

    bool InitStorage(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps);
    void Apply(bool updateMipmaps);
    void UploadToDevice();
    void RebuildMipLevels();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t GetDepth() const { return m_Depth; }
    int32_t GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.Get(); }
    uint64_t GetDataSize() const { return m_Data.GetSize(); }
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
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
