#pragma once
// Texture2D (class ID 28): the 2D texture asset. Its pixels live in a reference-counted
// block (SharedTextureData) that an upload can hold while the main thread goes on; every
// write unshares the block first, so bytes the device holds are never written. Where the
// device needs power-of-two sizes an NPOT texture uploads a scaled copy to its main ID and
// the unscaled pixels, padded, to a second ID that draws then use.
#include <cstdint>

#include "core/math/Color.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture.h"

inline constexpr int32_t kTexture2DClassID = 28;
inline constexpr int32_t kMaxTextureDimension = 16384;

// Creation flags.
enum TextureCreationFlags : int32_t
{
    kTextureCreateMipMaps = 1,
    kTextureCreateUnfilled = 4,
    kTextureCreateKeepGPUTexture = 8,
    kTextureCreateNative = 16,
};

// The usage code whose upload block is the padded block itself.
inline constexpr int32_t kTextureUsageRawPadded = 6;

// Pixel dimension of one side on the GPU: rounded up to the format's block size, to a power
// of two where the device asks for it.
int32_t GetGPUSize(int32_t size, bool hasMips, int32_t format);
bool IsCrunchedTextureFormat(int32_t format);

class SharedTextureData;
struct TextureImageSource;
// Stored 2D data the device cannot take as it is (not a whole number of blocks, or not a
// power of two where the device needs one) is brought to its GPU size as two images: `upload`
// the image scaled to that size (decompressed to RGBA32 when compressed; none for the raw
// padded usage) and `padded` the stored pixels in an image of that size (crunched data
// decoded). This gives their sizes and formats (data left null; `upload` cleared when there
// is none), for one image of the given size, format and level count.
void GetGPUSizeImageDescriptors(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t usage, bool hasMips,
                                UploadImageDescriptor& upload, UploadImageDescriptor& padded);
// Fills both images (every image and level of the stored data) from the stored data; an
// `upload` without data is skipped.
void FillGPUSizeImages(const TextureImageSource& stored, const UploadImageDescriptor& upload, const UploadImageDescriptor& padded);
// The same two images as blocks of their own, each with one reference for the caller (no
// `upload` for the raw padded usage).
void ConvertTexture2DToGPUSize(const SharedTextureData& data, int32_t usage, bool hasMips, SharedTextureData*& upload,
                               SharedTextureData*& padded);

// Skips top mip levels for the master texture limit and the device's maximum size; see the
// upload. Moves data, width and height to the first level kept; true when they fit.
bool ComputeMipSkip(int32_t limit, int32_t format, int32_t mipCount, const uint8_t*& data, int32_t& width, int32_t& height,
                    int32_t& skipped, int32_t reduction);

// What one 2D upload hands the device.
struct Texture2DUploadData
{
    TextureID texture;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t format = 0;
    uint32_t uploadFlags = 0;
    int32_t usage = 0;
    int32_t colorSpace = 0;
    int32_t masterTextureLimit = 0;
    // The padded-data mark: one level less is skipped for the master limit.
    bool paddedData = false;
};
// Decrunches when needed, skips levels, falls back to a 1x1 pixel for a texture too large
// even after skipping, and uploads. False only for crunched data that does not decode.
bool UploadTexture2DData(const Texture2DUploadData& upload, GfxDevice& device);

class Texture2D : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(Texture2D, Texture)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return int64_t(sizeof(*this)); }

    // Texture
    void ApplySettings() override;
    TextureID GetTextureID() const override { return m_PaddedUploaded ? m_SecondTexID : m_TexID; }
    int32_t GetGPUWidth() const override { return m_GPUWidth; }
    int32_t GetGPUHeight() const override { return m_GPUHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool CanUseNPOTSize() const override;
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return 1; }
    int32_t GetDimension() const override { return m_TextureDimension; }
    bool FinishAsyncUpload() override;
    // Streams as it is stored; data that needs converting to the GPU size is not streamed.
    bool FillAsyncUploadRequest(AsyncUploadRequest& request) override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void ReloadToGfxDevice() override;
    // The data block's level blitted into the destination; false without data.
    virtual bool ExtractImage(const ImageReference& destination, int32_t blitMode, bool useClosestMip, int32_t frame) const;

    // Texture2D's own operations.
    virtual void UploadToDevice();
    int32_t GetTextureFormat() const { return m_TextureFormat; }
    virtual bool InitStorage(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t imageCount, int32_t mipCount,
                             intptr_t nativeTexture);
    void UpdateImage();
    void UpdateImageKeepMips() { UploadToDevice(); }
    virtual void RebuildMipLevels();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Data and flags.
    SharedTextureData* GetTextureData() const { return m_TexData; }
    void UnshareData();
    void ReleaseData();
    bool GetWriteImageReference(ImageReference& image, int32_t frame, int32_t mip);
    int32_t GetCreationFlags() const { return m_CreationFlags; }
    int32_t GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPaddedCopyUploaded() const { return m_PaddedUploaded; }
    TextureID GetMainTextureID() const { return m_TexID; }
    TextureID GetSecondTextureID() const { return m_SecondTexID; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // What Apply does with makeNoLongerReadable: scripts lose the pixels, and the texture
    // can no longer be rebuilt from them after a device loss.
    void MakeNoLongerReadable()
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }

    // Pixel access.
    void SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBAf& color);
    ColorRGBAf GetPixelBilinear(int32_t frame, float u, float v);
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, int32_t colorCount, int32_t mip,
                   int32_t frame);
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* colors, int32_t frame);
    bool GetPixels32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA32* colors, int32_t frame);
    // The whole of mip level `mip` of frame 0 as RGBA32 into a buffer of pixelCount pixels
    // (rows of the mip's width; block formats at least one block each way). False without
    // CPU pixel data, for a degenerate image, a short buffer or an unreadable format.
    bool GetPixels32(int32_t mip, ColorRGBA32* colors, int32_t pixelCount);
    bool SetPixels32(int32_t mip, const ColorRGBA32* colors, int32_t count);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int32_t width, int32_t height, int32_t format, bool mipmaps);
    // Flag byte 0: flip the rectangle vertically; flag byte 1: rebuild the mips afterwards.
    void ReadPixels(int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                    uint32_t flags);

    // The top mip level as a PNG, JPG or EXR file appended to output (TextureEncodingKind,
    // graphics/image/TextureEncoding.h, which implements it).
    bool EncodeTo(dynamic_array<uint8_t>& output, int32_t kind, int32_t flags);

protected:
    // The block to upload and the padded block (each one reference the caller drops).
    void PrepareUploadData(SharedTextureData*& upload, SharedTextureData*& padded);
    bool CheckPixelAccess();
    // The number of images the serialized form must hold.
    virtual int32_t GetSerializedImageCount() const { return 1; }
    void SetDataBlock(SharedTextureData* block);
    MemLabelId GetDataLabel() const;
    void UpdateTexelSizeAndPOT();

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
    TextureID m_SecondTexID;
    SharedTextureData* m_TexData = nullptr;
};

// A new, empty 2D texture made from code: produced under the label with an instance ID,
// reset, then awoken with the mode. Null when the class cannot be produced.
Texture2D* NewTexture2DObject(AwakeFromLoadMode mode, MemLabelId label);

// Message texts.
inline constexpr char kTextureNotReadableMessage[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.";
