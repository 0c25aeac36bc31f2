#pragma once
// Cubemap (class ID 89): six square faces sharing one size, format and mip count, held in the
// 2D texture's data block as six images (a crunched cube holds one blob). It changes how the
// storage is made, uploaded and how its mips are rebuilt; pixel access is the 2D texture's.
#include <vector>

#include "graphics/textures/Texture2D.h"
#include "objects/transfer/ObjectReferenceField.h"

inline constexpr int32_t kCubemapClassID = 89;

template<> inline const char* ObjectReferenceField<Texture2D>::GetTypeString() { return "PPtr<Texture2D>"; }

class Cubemap : public Texture2D
{
    TOLVA_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override;

    int32_t GetImageCount() const override { return 6; }
    int32_t GetDimension() const override { return kTexDimCUBE; }
    void UploadToDevice() override;
    bool InitStorage(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t imageCount, int32_t mipCount,
                     intptr_t nativeTexture) override;
    void RebuildMipLevels() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::vector<ObjectReferenceField<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

protected:
    int32_t GetSerializedImageCount() const override { return 6; }

private:
    std::vector<ObjectReferenceField<Texture2D>> m_SourceTextures;
};

// One device cube upload of every face and level; crunched data is decrunched first (face
// size = decrunched size / 6). False when decrunching fails.
bool UploadCubemapData(TextureID texture, const uint8_t* data, uint64_t dataSize, uint64_t faceSize, int32_t width, int32_t mipCount,
                       int32_t format, uint32_t uploadFlags, int32_t colorSpace, GfxDevice& device);
