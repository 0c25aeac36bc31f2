#pragma once
// CubemapArray: cubemaps that share one square face size, format and mip count, addressed by
// cube index and direction. Only code makes one (the class has no ID of its own in stored
// files). The pixels are one plain block: cube 0 faces 0-5, cube 1 ..., each face a complete
// mip chain.
#include <cstdint>

#include "graphics/image/ImageReference.h"
#include "graphics/textures/PlainTextureData.h"
#include "graphics/textures/Texture.h"

// A class ID of this engine's own (no stored data names it).
inline constexpr int32_t kCubemapArrayClassID = 1190;

class CubemapArray : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode);
    ~CubemapArray() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return int64_t(m_Data.GetSize()); }

    // Texture
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Width; }
    int32_t GetImageCount() const override { return m_CubemapCount * 6; }
    int32_t GetDimension() const override { return kTexDimCubeArray; }
    bool IsReadable() const override { return m_IsReadable; }
    bool FillAsyncUploadRequest(AsyncUploadRequest& request) override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void ReloadToGfxDevice() override;
    int32_t GetCubemapCount() const { return m_CubemapCount; }

    bool InitCubemapArray(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipmaps);
    void UploadCubemapArray(bool rebuildMipmaps);
    void RebuildCubemapArrayMips();
    // Face 0, level 0 blitted into the destination; false without data.
    bool ExtractFaceImage(const ImageReference& destination, int32_t blitMode) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.Get(); }
    uint64_t GetDataSize() const { return m_Data.GetSize(); }
    uint64_t GetFaceSize() const { return m_FaceSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

private:
    void UploadToDevice();
    void DeleteGPUTexture();

    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format = 5;
    PlainTextureData m_Data;
    uint64_t m_FaceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};

// The array texture classes: Texture2DArray and, made by code only, CubemapArray.
void RegisterTextureArrayClasses();
