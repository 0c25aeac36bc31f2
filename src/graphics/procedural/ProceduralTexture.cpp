/*
 * Keeps one output texture of a procedural material on the graphics device, wherever its pixels
 * come from. After a load, AwakeAfterLoad uploads either the pixels stored with the object or a
 * one-texel placeholder, and ApplyOutput later replaces them with what the material generated. The
 * upload state and the device-texture bit in m_Desc record what the device holds, and the upload
 * methods and DeleteDeviceTexture update both. m_BakedData plays two parts: stored pixels waiting
 * for upload, and the readable copy behind ReadPixels32. A clone starts on the placeholder and
 * takes over its material's texture properties with its first generated output.
 */
#include "graphics/procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/textures/Texture2D.h"
#include "objects/transfer/ObjectTransfer.h"

namespace
{
constexpr int32_t kPlaceholderGraphicsFormat = 85;
const uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};

// Baked pixels are used only when their description holds and the bytes cover the chain.
bool BakedPixelsUsable(const TextureParameters& p, size_t byteCount)
{
    // Size and format are checked first, so the mip count and chain size below are computed only
    // from valid values.
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxTextureDimension || p.height > kMaxTextureDimension ||
        !IsValidTextureFormat(p.textureFormat))
        return false;
    if (p.mipLevels < 1 || p.mipLevels > CalculateMipMapCount(p.width, p.height, 1))
        return false;
    // Surplus bytes are accepted, missing ones are not. A 4x4 RGBA32 texture with 3 mips needs 64
    // + 16 + 4 = 84 bytes, so 83 fails and 84 or more passes.
    return uint64_t(byteCount) >= CalculateMipChainSize(p.width, p.height, p.textureFormat, p.mipLevels);
}
} // namespace

template<class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
    transfer.Transfer(mipLevels, "mipLevels");
    transfer.Transfer(textureFormat, "textureFormat");
}

void ProceduralTexture::RegisterClass()
{
    RegisterObjectClass<ProceduralTexture>(
        ObjectClassDescription{"ProceduralTexture", "", kProceduralTextureClassID, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(ProceduralTexture)

ProceduralTexture::ProceduralTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture() = default;

// Only part of m_Desc is stored. The texture ID, generated format and usage code are derived again
// on awake, and the upload state and device flags describe the running session. The order of the
// calls is the order of the stored fields, so reading and writing stay in step only while it is
// kept.
template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_Desc.textureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Desc.type, "Type");
    transfer.Transfer(m_Desc.alphaSource, "AlphaSource");
    transfer.Transfer(m_Desc.alphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_Desc.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Desc.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
    // The single-byte flags above can end off a boundary; the padding keeps m_Mipmaps and what
    // follows aligned in the stream.
    transfer.Align();
    transfer.Transfer(m_Desc.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Desc.format, "Format");
    // A stored format outside 0 to 3 falls back to 0 when read, so later code sees only the four
    // known codes; writing leaves the value alone.
    if constexpr (TransferFunction::kIsReading)
    {
        if (m_Desc.format < 0 || m_Desc.format > 3)
            m_Desc.format = 0;
    }
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    TransferAlignedArray(transfer, m_BakedData, "m_BakedData");
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

void ProceduralTexture::Reset()
{
    Super::Reset();
    m_TextureParameters = TextureParameters();
    m_BakedParameters = TextureParameters();
    m_BakedData.clear();
    m_Desc = ProceduralTextureDesc();
}

// The destructor does not touch the device, so the device texture has to be deleted here, before
// the base class cleans up.
void ProceduralTexture::MainThreadCleanup()
{
    DeleteDeviceTexture();
    Super::MainThreadCleanup();
}

// Brings the derived fields of m_Desc in line with the stored format and usage mode. Usage mode 3
// is turned into 4 in the member itself, so a later save writes 4 and ShuffleOutputs takes its
// branch for 4.
void ProceduralTexture::DeriveGeneratedFormat()
{
    m_Desc.generatedFormat = ProceduralGeneratedFormat(m_Desc.format);
    if (m_UsageMode == 3)
        m_UsageMode = 4;
    m_Desc.usageCode = m_UsageMode;
}

// Runs the derivation ahead of AwakeAfterLoad, because UploadBakedPixels already passes
// m_Desc.usageCode to the device.
void ProceduralTexture::AwakeAfterRead() { DeriveGeneratedFormat(); }

// Chooses the first upload from the stored description and the current state. Stored pixels
// replace nothing or a placeholder; without them a placeholder goes up only when the device has
// nothing yet. A texture in the baked or generated state is left as it is, so a repeated awake
// does not overwrite generated pixels.
void ProceduralTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_Desc.textureID = GetInstanceID();
    if ((int32_t(mode) & 4) == 0)
        PPtrToObject(m_SubstanceMaterial.GetInstanceID());
    const int32_t state = m_Desc.uploadState;
    if (m_BakedParameters.width != 0)
    {
        if (!m_BakedData.empty() && (state == kProceduralUploadNone || state == kProceduralUploadPlaceholder))
            UploadBakedPixels();
        else if (m_BakedData.empty() && state == kProceduralUploadNone)
            UploadPlaceholder();
    }
    else if (state == kProceduralUploadNone)
    {
        UploadPlaceholder();
    }
    // Repeated here for objects that were created in code and did not pass through AwakeAfterRead.
    DeriveGeneratedFormat();
}

// Does nothing unless the device bit is set, so callers may call it without checking. Resetting
// the state to none as well is what lets a later AwakeAfterLoad upload again.
void ProceduralTexture::DeleteDeviceTexture()
{
    if ((m_Desc.deviceFlags & kProceduralDeviceTexture) == 0)
        return;
    GetTextureDevice().DeleteTexture(m_TexID);
    m_Desc.deviceFlags &= ~kProceduralDeviceTexture;
    m_Desc.uploadState = kProceduralUploadNone;
}

// Moves the stored pixels to the device and then drops them from memory. If they do not match
// their description, the placeholder goes up instead, so the texture ID still has something behind
// it.
void ProceduralTexture::UploadBakedPixels()
{
    DeleteDeviceTexture();
    if (!BakedPixelsUsable(m_BakedParameters, m_BakedData.size()))
    {
        // Stored pixels that do not cover their description are not handed to the device.
        LogTextureMessage("Procedural texture baked data does not match its parameters", kLogError, GetInstanceID());
        m_BakedData.clear();
        UploadPlaceholder();
        return;
    }
    // The check above has ruled out a zero width or height, so neither division can fail. A width
    // of 256 gives 0.00390625.
    m_TexelSizeX = 1.0f / float(m_BakedParameters.width);
    m_TexelSizeY = 1.0f / float(m_BakedParameters.height);
    Texture2DUploadData upload;
    upload.texture = m_TexID;
    upload.data = m_BakedData.data();
    upload.dataSize = m_BakedData.size();
    upload.width = m_BakedParameters.width;
    upload.height = m_BakedParameters.height;
    upload.mipCount = m_BakedParameters.mipLevels;
    upload.format = m_BakedParameters.textureFormat;
    upload.usage = m_Desc.usageCode;
    upload.colorSpace = GetActiveTextureColorSpace();
    upload.masterTextureLimit = GetMasterTextureLimit();
    GfxDevice& device = GetTextureDevice();
    UploadTexture2DData(upload, device);
    TextureIDMapInsert(m_TexID, this);
    // Set only after the upload; without this bit DeleteDeviceTexture would skip the texture and
    // leave it on the device.
    m_Desc.deviceFlags |= kProceduralDeviceTexture;
    m_Desc.uploadState = kProceduralUploadBaked;
    ApplyTextureSamplerSettings(m_TextureSettings, device, m_TexID, 2, m_BakedParameters.mipLevels != 1, GetActiveTextureColorSpace(),
                                GetShadowSamplingMode(), false);
    m_TextureParameters = m_BakedParameters;
    // The bytes are not kept once the device has them, so a later ReloadToGfxDevice finds the
    // vector empty and goes back to the disk.
    m_BakedData.clear();
}

// Gives the texture ID one texel to show until real pixels arrive. m_TextureParameters is not
// changed, so it does not describe the placeholder.
void ProceduralTexture::UploadPlaceholder()
{
    DeleteDeviceTexture();
    TextureUploadDesc desc;
    desc.data = kPlaceholderPixel;
    desc.dataSize = sizeof(kPlaceholderPixel);
    desc.width = 1;
    desc.height = 1;
    desc.format = kPlaceholderGraphicsFormat;
    desc.mipCount = 1;
    GfxDevice& device = GetTextureDevice();
    device.UploadTexture2D(m_TexID, desc);
    TextureIDMapInsert(m_TexID, this);
    m_Desc.deviceFlags |= kProceduralDeviceTexture;
    m_Desc.uploadState = kProceduralUploadPlaceholder;
    ApplyTextureSamplerSettings(m_TextureSettings, device, m_TexID, 2, false, 0, GetShadowSamplingMode(), false);
}

// Uploads one generated output, records its description and, for a readable material, keeps a copy
// of the top level in memory. The rebinding of a clone also happens here, because only now does
// the clone have pixels worth showing.
void ProceduralTexture::ApplyOutput(const SubstanceTextureData& data)
{
    const int32_t width = data.level0Width, height = data.level0Height;
    // A mip count of 0 stands for the full chain down to 1x1, so a 256x256 output then has 9
    // levels.
    const int32_t mips = data.mipmapCount != 0 ? data.mipmapCount : CalculateMipMapCount(width, height, 1);
    int32_t format = KitPixelFormatToTextureFormat(data.pixelFormat);
    if (format < 0)
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "Substance output format %d is not supposed to be generated by the Substance engine",
                                int32_t(data.pixelFormat));
        format = kTexFormatRGBA32;
    }
    // An existing device texture is reused only if it already holds generated pixels of the same
    // size, mip count and format. Going from 512x512 to 256x256 deletes it first, and so does the
    // first output after a placeholder or baked upload.
    if (!m_HasGeneratedPixels || width != m_TextureParameters.width || height != m_TextureParameters.height ||
        mips != m_TextureParameters.mipLevels || format != m_TextureParameters.textureFormat)
        DeleteDeviceTexture();
    const uint64_t size = CalculateMipChainSize(width, height, format, mips);
    m_TexelSizeX = width != 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height != 0 ? 1.0f / float(height) : 1.0f;
    Texture2DUploadData upload;
    upload.texture = m_TexID;
    upload.data = static_cast<const uint8_t*>(data.buffer);
    upload.dataSize = size;
    upload.width = width;
    upload.height = height;
    upload.mipCount = mips;
    upload.format = format;
    upload.usage = m_Desc.usageCode;
    upload.colorSpace = GetActiveTextureColorSpace();
    upload.masterTextureLimit = GetMasterTextureLimit();
    GfxDevice& device = GetTextureDevice();
    UploadTexture2DData(upload, device);
    TextureIDMapInsert(m_TexID, this);
    m_Desc.deviceFlags |= kProceduralDeviceTexture;
    m_TextureParameters = TextureParameters{width, height, mips, format};
    m_HasGeneratedPixels = width != 0;

    ProceduralMaterial* owner = dynamic_instanceID_cast<ProceduralMaterial>(m_OwnerMaterial);
    if (owner != nullptr && (format == kTexFormatRGBA32 || format == kTexFormatARGB32) && owner->IsReadable() && data.buffer != nullptr)
    {
        // Only the top level is copied, at 4 bytes per pixel, which is why the format test above
        // admits just the two 32-bit formats. A 256x256 output keeps 262144 bytes.
        const size_t top = size_t(width) * size_t(height) * 4;
        const uint8_t* pixels = static_cast<const uint8_t*>(data.buffer);
        m_BakedData.assign(pixels, pixels + top);
        m_BakedParameters = m_TextureParameters;
    }
    // CopyForClone sets this bit. Clearing it after the rebind makes the takeover happen once, so
    // later outputs leave the material's properties alone.
    if ((m_Desc.deviceFlags & kProceduralRebindProperties) != 0)
    {
        RebindOwnerProperties();
        m_Desc.deviceFlags &= ~kProceduralRebindProperties;
    }
    ApplyTextureSamplerSettings(m_TextureSettings, device, m_TexID, 2, mips != 1, GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                                false);
    m_Desc.uploadState = kProceduralUploadGenerated;
}

// Finds the properties by device texture ID, not by property name: whatever still shows the
// texture with m_MaterialBindingID is pointed at this one, and properties that were since given
// another texture stay untouched.
void ProceduralTexture::RebindOwnerProperties()
{
    ProceduralMaterial* owner = dynamic_instanceID_cast<ProceduralMaterial>(m_OwnerMaterial);
    if (owner == nullptr)
        return;
    // Every texture property that still shows the texture this one was copied from.
    std::vector<int32_t> names;
    for (const auto& entry : owner->GetSavedProperties().m_TexEnvs)
    {
        const Texture* bound = dynamic_instanceID_cast<Texture>(entry.second.m_Texture.GetInstanceID());
        if (bound != nullptr && bound != this && bound->GetTextureID() == m_MaterialBindingID)
            names.push_back(entry.first);
    }
    // The names are gathered first because SetTexture changes the material's properties, which
    // must not happen while m_TexEnvs is being iterated.
    for (int32_t name : names)
        owner->SetTexture(name, this);
    // From here on the material shows this texture, so its own ID becomes the one to look for.
    m_MaterialBindingID = m_TexID;
}

void ProceduralTexture::UnloadFromGfxDevice(bool) { DeleteDeviceTexture(); }

// Restores only textures with a baked description. Bytes still in memory are uploaded directly;
// after an earlier upload they are gone and have to be read again.
void ProceduralTexture::ReloadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return; // the material regenerates its outputs
    if (m_BakedData.empty())
        TryReloadFromDisk();
    else
        UploadBakedPixels();
}

// Copies the kept top level into the target. It needs format 1, a readable owner and a 32-bit copy
// that covers the whole level; the first two failures log a warning that names the owner, the last
// just returns false.
bool ProceduralTexture::ReadPixels32(const ImageReference& target) const
{
    const ProceduralMaterial* owner = dynamic_instanceID_cast<ProceduralMaterial>(m_OwnerMaterial);
    const char* ownerName = owner != nullptr ? owner->GetName() : "";
    if (m_Desc.format != 1)
    {
        LogTextureMessageFormat(kLogWarning, GetInstanceID(), "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                                ownerName);
        return false;
    }
    if (owner == nullptr || !owner->IsReadable())
    {
        LogTextureMessageFormat(kLogWarning, GetInstanceID(),
                                "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.",
                                ownerName);
        return false;
    }
    const int32_t format = m_BakedParameters.textureFormat;
    if ((format != kTexFormatRGBA32 && format != kTexFormatARGB32) || m_BakedParameters.width <= 0 || m_BakedParameters.height <= 0 ||
        m_BakedData.size() < size_t(m_BakedParameters.width) * size_t(m_BakedParameters.height) * 4)
        return false;
    // Wraps the kept bytes without copying them, with rows of width * 4 bytes. The cast is needed
    // because ImageReference takes a mutable pointer; the blit only reads from this side.
    ImageReference baked(m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.width * 4, format,
                         const_cast<uint8_t*>(m_BakedData.data()));
    ImageReference destination = target;
    destination.BlitImage(baked, kBlitCopy);
    return true;
}

// An RGBA32 destination is filled directly, and blitMode plays no part. Other formats go through a
// temporary RGBA32 image of the baked size, so blitMode applies in the second blit.
bool ProceduralTexture::ExtractImage(const ImageReference& destination, int32_t blitMode) const
{
    if (destination.GetFormat() == kTexFormatRGBA32)
    {
        if (!ReadPixels32(destination))
        {
            LogTextureMessage("Texture data not accessible.", kLogError, GetInstanceID());
            return false;
        }
        return true;
    }
    // With no baked description the size would be 0; the lower bound of 1 still gives a valid
    // image, and ReadPixels32 then refuses and reports the failure.
    Image temporary(std::max(1, m_BakedParameters.width), std::max(1, m_BakedParameters.height), kTexFormatRGBA32);
    if (!ReadPixels32(temporary))
    {
        LogTextureMessage("Texture data not accessible.", kLogError, GetInstanceID());
        return false;
    }
    ImageReference target = destination;
    target.BlitImage(temporary, blitMode);
    return true;
}

// Builds the texture that a cloned material uses in place of the source. No pixels are copied: the
// new object gets a placeholder, the source's description and settings, and the rebind bit that
// ApplyOutput acts on.
ProceduralTexture* ProceduralTexture::CopyForClone(const ProceduralTexture& source, ProceduralMaterial* material)
{
    Object* object = Object::Produce(TypeOf<ProceduralTexture>(), TypeOf<ProceduralTexture>(), 0, kMemTexture, kCreateObjectDefault);
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
    texture->Reset();
    texture->m_TextureParameters = TextureParameters{0, 0, 0, 66};
    texture->m_BakedParameters = TextureParameters{0, 0, 0, 66};
    // With a baked width of 0 and nothing uploaded, this awake puts up the placeholder. It has to
    // come before the description is replaced, since it sets the device state saved below.
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    const int32_t materialID = material != nullptr ? material->GetInstanceID() : 0;
    texture->m_SubstanceMaterial.SetInstanceID(materialID);
    texture->m_OwnerMaterial = materialID;
    // Saved because the next line overwrites the whole description with the source's, whose upload
    // state and flags refer to a different device texture.
    const ProceduralTextureDesc placeholder = texture->m_Desc;
    texture->m_Desc = source.GetDescForMaterial();
    texture->m_Desc.textureID = texture->GetInstanceID();
    texture->m_Desc.deviceFlags = (placeholder.deviceFlags & ~kProceduralCopyCleared) | kProceduralRebindProperties;
    texture->m_Desc.uploadState = placeholder.uploadState;
    // Until the first output arrives, the cloned material still shows the source's texture; this
    // ID is how RebindOwnerProperties recognises those properties.
    texture->m_MaterialBindingID = source.GetTextureID();
    texture->SetName(source.GetName());
    texture->SetUsageMode(source.GetUsageMode());
    texture->SetStoredColorSpaceNoApply(source.GetStoredColorSpace());
    texture->m_TextureSettings = source.m_TextureSettings;
    return texture;
}

// Hands out a copy with the ID, usage code and validity filled in fresh, since those fields of
// m_Desc may lag behind the members they come from.
ProceduralTextureDesc ProceduralTexture::GetDescForMaterial() const
{
    ProceduralTextureDesc desc = m_Desc;
    desc.textureID = GetInstanceID();
    desc.usageCode = m_UsageMode;
    desc.valid = m_HasGeneratedPixels && m_TextureParameters.width != 0;
    return desc;
}

// The incoming description may have been copied before the latest upload, so the ID, upload state,
// device flags and validity are kept or worked out from this object. Taking them from outside
// could make DeleteDeviceTexture skip a live texture.
void ProceduralTexture::SetDescFromMaterial(const ProceduralTextureDesc& desc)
{
    const int32_t uploadState = m_Desc.uploadState, deviceFlags = m_Desc.deviceFlags;
    m_Desc = desc;
    m_Desc.textureID = GetInstanceID();
    m_Desc.uploadState = uploadState;
    m_Desc.deviceFlags = deviceFlags;
    m_Desc.valid = m_HasGeneratedPixels && m_TextureParameters.width != 0;
}

// Stores the pixels without checking or uploading them; that happens when AwakeAfterLoad or
// ReloadToGfxDevice reaches UploadBakedPixels.
void ProceduralTexture::SetBakedPixels(const TextureParameters& parameters, const std::vector<uint8_t>& bytes)
{
    m_BakedParameters = parameters;
    m_BakedData = bytes;
}
