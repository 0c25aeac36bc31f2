/*
 * Copies texture contents at four scales: a whole texture, one element with all its mips, one mip
 * of one element, or a rectangle within a mip. An element is a cube face, an array layer or a
 * volume's depth slice. The overloads check their arguments first, logging an error and returning
 * false on a mismatch, then copy the CPU pixels if both sides keep them, and issue the device copy
 * last. The all-mips overload does its work through the single-mip one. GetElementMipData hides
 * the different CPU layouts from the mip and region copies.
 */
#include "graphics/textures/TextureCopy.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"

namespace
{
// Which CPU data layout a texture keeps.
enum CopyFamily
{
    // Textures of this family have no CPU path here, so copies involving them touch the device
    // alone.
    kCopyFamilyNone,
    kCopyFamily2D, // Texture2D and Cubemap: a shared block of images
    kCopyFamilyArray,
    kCopyFamily3D,
};

// The result decides which static_cast the callers may use, so a new family needs a matching
// branch in GetTextureElementData or GetElementMipData and in the whole-texture copy.
CopyFamily GetCopyFamily(const Texture& texture)
{
    if (texture.Is<Texture2D>())
        return kCopyFamily2D;
    if (texture.Is<Texture2DArray>())
        return kCopyFamilyArray;
    if (texture.Is<Texture3D>())
        return kCopyFamily3D;
    return kCopyFamilyNone;
}

// The CPU bytes of one element of a flat or array texture (made private to the texture
// first) and their format; null when the texture keeps none.
struct ElementData
{
    uint8_t* data = nullptr;
    int32_t format = 0;
};

// The element must already be known to be non-negative and below GetImageCount(), which
// ValidateElements ensures. The array branch does no range check of its own.
ElementData GetTextureElementData(Texture& texture, int32_t element)
{
    ElementData result;
    switch (GetCopyFamily(texture))
    {
        case kCopyFamily2D:
        {
            Texture2D& flat = static_cast<Texture2D&>(texture);
            // The returned pointer may be written through, so the block must belong to this
            // texture alone; otherwise a copy would also change the other textures that share it.
            // The block is fetched after this call, so that the pointer is to the private one.
            flat.UnshareData();
            SharedTextureData* block = flat.GetTextureData();
            if (block == nullptr || block->GetDataSize() == 0 || element >= block->GetImageCount())
                return ElementData();
            result.format = block->GetFormat();
            // Images lie one after another, each with its full mip chain. With an image size of
            // 340 bytes (8x8 at 4 bytes per pixel, 4 mips), element 2 starts at byte 680. The
            // 64-bit product keeps large offsets from overflowing.
            result.data = block->GetData() + uint64_t(element) * block->GetImageSize();
            break;
        }
        case kCopyFamilyArray:
        {
            Texture2DArray& array = static_cast<Texture2DArray&>(texture);
            if (array.GetData() == nullptr)
                return ElementData();
            result.format = array.GetTextureFormat();
            result.data = array.GetData() + uint64_t(element) * array.GetSliceSize();
            break;
        }
        // Volumes are handled in GetElementMipData before it calls this function, because their
        // slices are not separate mip chains.
        case kCopyFamily3D:
        case kCopyFamilyNone:
            break;
    }
    return result;
}

// The CPU bytes of one mip level of one element; null when the texture keeps none (or, for a
// volume, the level has no such slice).
struct MipData
{
    uint8_t* data = nullptr;
    uint64_t size = 0;
    // Size of this level in the CPU data, which is taken from the data size and not from the GPU
    // size that the callers compare.
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
};

// The mip must be a valid level of the texture, as it is used directly as a shift count. Calling
// this can unshare a 2D texture's block, even when the caller means only to read.
MipData GetElementMipData(Texture& texture, int32_t element, int32_t mip)
{
    MipData result;
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    result.width = std::max(width >> mip, 1);
    result.height = std::max(height >> mip, 1);
    if (GetCopyFamily(texture) == kCopyFamily3D)
    {
        // A volume's levels are whole volumes: the slice lies within its level.
        Texture3D& volume = static_cast<Texture3D&>(texture);
        // The slice count shrinks with the level. A volume of depth 8 has 2 slices at mip 2, so
        // elements 2 to 7 pass ValidateElements, which compares with the full depth, but have no
        // CPU bytes here.
        const int32_t levelDepth = std::max(volume.GetDepth() >> mip, 1);
        if (volume.GetData() == nullptr || element >= levelDepth)
            return MipData();
        result.format = volume.GetTextureFormat();
        // Passing mip as the level count gives the bytes of all larger levels, which is the offset
        // of this one. For 4x4x4 at 4 bytes per pixel, mip 1 slice 1 starts at 256 + 16 = 272.
        result.data = volume.GetData() + ComputeTexture3DSize(mip, width, height, volume.GetDepth(), result.format) +
                      uint64_t(element) * CalculateImageSize(result.width, result.height, result.format);
        result.size = CalculateImageSize(result.width, result.height, result.format);
        return result;
    }
    const ElementData elementData = GetTextureElementData(texture, element);
    if (elementData.data == nullptr)
        return MipData();
    result.format = elementData.format;
    // Unlike a volume, each element holds its own mip chain, so the larger levels to step over are
    // those of this element alone.
    result.data = elementData.data + CalculateMipChainSize(width, height, result.format, mip);
    result.size = CalculateMipLevelSize(width, height, result.format, mip);
    return result;
}

// Must run before the other checks, which take references. The callers chain it with || so that a
// null pointer ends the test before it is dereferenced.
bool CheckNotNull(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// Both textures are checked against their own mip and image counts, so source and destination may
// use different indices. Sizes and formats are left to the callers.
bool ValidateElements(const Texture& source, int32_t sourceElement, int32_t sourceMip, const Texture& destination,
                      int32_t destinationElement, int32_t destinationMip)
{
    // Later code shifts sizes by the mip, so a negative or too large value must be stopped here.
    if (sourceMip < 0 || sourceMip >= source.GetMipCount())
    {
        LogTextureMessageFormat(kLogError, source.GetInstanceID(),
                                "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip,
                                source.GetMipCount());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination.GetMipCount())
    {
        LogTextureMessageFormat(kLogError, destination.GetInstanceID(),
                                "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", destinationMip,
                                destination.GetMipCount());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= source.GetImageCount())
    {
        LogTextureMessageFormat(kLogError, source.GetInstanceID(),
                                "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                                sourceElement, source.GetImageCount());
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination.GetImageCount())
    {
        LogTextureMessageFormat(kLogError, destination.GetInstanceID(),
                                "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                                destinationElement, destination.GetImageCount());
        return false;
    }
    // Copying within one texture is allowed as long as the mip or the element differs. Two regions
    // of the same mip and element are refused even when they do not overlap.
    if (sourceMip == destinationMip && sourceElement == destinationElement && source.GetTextureID() == destination.GetTextureID())
    {
        LogTextureMessageFormat(kLogError, source.GetInstanceID(),
                                "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, "
                                "dstElement %i, dstMip %i).",
                                sourceElement, sourceMip, destinationElement, destinationMip);
        return false;
    }
    return true;
}

// The copies that cover all levels use one mip index for both textures, so a missing level on
// either side would break the pairing.
bool CheckEqualMipCounts(const Texture& source, const Texture& destination)
{
    if (source.GetMipCount() == destination.GetMipCount())
        return true;
    LogTextureMessageFormat(kLogError, source.GetInstanceID(), "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                            source.GetMipCount(), destination.GetMipCount());
    return false;
}

// Levels stop shrinking at 1: a size of 5 gives 2 at mip 1 and 1 at mip 3, where the plain shift
// gives 0.
int32_t MipSize(int32_t size, int32_t mip) { return std::max(1, size >> mip); }
} // namespace

// Needs equal dimension, GPU size, image count and mip count. Formats are not compared directly; a
// difference shows up as unequal data sizes when both sides keep CPU pixels.
bool CopyTexture(Texture* source, Texture* destination)
{
    if (!CheckNotNull(source, destination))
        return false;
    const int32_t id = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        LogTextureMessageFormat(kLogError, id, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                                source->GetDimension(), destination->GetDimension());
        return false;
    }
    // The image count is the depth for a volume, so this covers all three of its dimensions.
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight() ||
        source->GetImageCount() != destination->GetImageCount())
    {
        LogTextureMessageFormat(kLogError, id, "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                                source->GetGPUWidth(), source->GetGPUHeight(), source->GetImageCount(), destination->GetGPUWidth(),
                                destination->GetGPUHeight(), destination->GetImageCount());
        return false;
    }
    if (!CheckEqualMipCounts(*source, *destination))
        return false;
    if (source->GetTextureID() == destination->GetTextureID())
    {
        LogTextureMessage("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", kLogError, id);
        return false;
    }

    // The CPU copy, when both keep data of one layout; sizes are compared before any byte moves.
    const CopyFamily family = GetCopyFamily(*source);
    // Different families store their bytes in different orders, so a raw copy between them would
    // scramble pixels; such a pair goes to the device copy alone.
    if (family != kCopyFamilyNone && family == GetCopyFamily(*destination))
    {
        uint8_t* from = nullptr;
        uint8_t* to = nullptr;
        uint64_t fromSize = 0, toSize = 0, copySize = 0;
        if (family == kCopyFamily2D)
        {
            Texture2D& a = static_cast<Texture2D&>(*source);
            Texture2D& b = static_cast<Texture2D&>(*destination);
            // Both blocks are made private before their pointers are taken. If the two textures
            // shared one block, memcpy would otherwise get the same range twice, and other users
            // of the destination's block would see the change.
            a.UnshareData();
            b.UnshareData();
            SharedTextureData* sa = a.GetTextureData();
            SharedTextureData* sb = b.GetTextureData();
            if (sa != nullptr && sb != nullptr && sa->GetDataSize() != 0 && sb->GetDataSize() != 0)
            {
                from = sa->GetData();
                to = sb->GetData();
                // The size check compares single images, while the copy covers all of them.
                fromSize = sa->GetImageSize();
                toSize = sb->GetImageSize();
                // Every image (all six faces of a cube), not only the first.
                copySize = std::min({fromSize * uint64_t(sa->GetImageCount()), sa->GetDataSize(), sb->GetDataSize()});
            }
        }
        else if (family == kCopyFamilyArray)
        {
            // Arrays and volumes each keep a single block for everything, so the same total serves
            // for the check and for the copy.
            Texture2DArray& a = static_cast<Texture2DArray&>(*source);
            Texture2DArray& b = static_cast<Texture2DArray&>(*destination);
            from = a.GetData();
            to = b.GetData();
            fromSize = copySize = a.GetDataSize();
            toSize = b.GetDataSize();
        }
        else
        {
            Texture3D& a = static_cast<Texture3D&>(*source);
            Texture3D& b = static_cast<Texture3D&>(*destination);
            from = a.GetData();
            to = b.GetData();
            fromSize = copySize = a.GetDataSize();
            toSize = b.GetDataSize();
        }
        // If either side keeps no pixels, this step is skipped without an error and the device
        // copy still runs.
        if (from != nullptr && to != nullptr)
        {
            // Equal sizes also keep the memcpy within the destination. Leaving here means that
            // neither the CPU pixels nor the device texture have been touched.
            if (fromSize != toSize)
            {
                LogTextureMessageFormat(kLogError, id,
                                        "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                        "(srcsize=%i dstsize=%i)",
                                        int32_t(fromSize), int32_t(toSize));
                return false;
            }
            std::memcpy(to, from, size_t(copySize));
        }
    }
    GetTextureDevice().CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement)
{
    // Mip 0 stands in for all levels: the element indices are the same for each, and equal mip
    // counts make every index in the loop valid on both sides.
    if (!CheckNotNull(source, destination) || !ValidateElements(*source, sourceElement, 0, *destination, destinationElement, 0) ||
        !CheckEqualMipCounts(*source, *destination))
        return false;
    // Each level goes through the single-mip overload with its own size checks. The loop ends at
    // the first failure, and the levels before it stay copied.
    for (int32_t mip = 0; mip < source->GetMipCount(); ++mip)
        if (!CopyTexture(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement,
                 int32_t destinationMip)
{
    if (!CheckNotNull(source, destination) ||
        !ValidateElements(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    // Each size is taken at its own mip, so the levels need not match: mip 1 of a 256x256 texture
    // can be copied to mip 0 of a 128x128 one.
    const int32_t sw = MipSize(source->GetGPUWidth(), sourceMip), sh = MipSize(source->GetGPUHeight(), sourceMip);
    const int32_t dw = MipSize(destination->GetGPUWidth(), destinationMip), dh = MipSize(destination->GetGPUHeight(), destinationMip);
    if (sw != dw || sh != dh)
    {
        LogTextureMessageFormat(kLogError, source->GetInstanceID(), "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)",
                                sw, sh, dw, dh);
        return false;
    }
    const MipData from = GetElementMipData(*source, sourceElement, sourceMip);
    // The destination is looked up only when the source has pixels, which avoids unsharing its
    // block for a copy that will not happen.
    const MipData to = from.data != nullptr ? GetElementMipData(*destination, destinationElement, destinationMip) : MipData();
    if (from.data != nullptr && to.data != nullptr)
    {
        // Byte sizes are compared, not formats, so two formats with equally large levels pass and
        // the bytes are copied without conversion.
        if (from.size != to.size)
        {
            LogTextureMessageFormat(kLogError, source->GetInstanceID(),
                                    "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? "
                                    "(srcsize=%i dstsize=%i)",
                                    int32_t(from.size), int32_t(to.size));
            return false;
        }
        // Source and destination may be the same texture at another mip or element, so both
        // pointers can lie in one block; memmove accepts any overlap.
        std::memmove(to.data, from.data, size_t(from.size));
    }
    // Runs whether or not there were CPU pixels, since the device holds its own copy of the
    // texture.
    GetTextureDevice().CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, destination->GetTextureID(),
                                          destinationElement, destinationMip);
    return true;
}

// Unlike the single-mip overload, the two levels may differ in size, as long as the rectangle fits
// in both. A width or height of 0 passes the checks and copies no CPU pixels.
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width,
                 int32_t height, Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                 int32_t destinationY)
{
    if (!CheckNotNull(source, destination) ||
        !ValidateElements(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    const int32_t id = source->GetInstanceID();
    // With negative values gone, the fit tests below need to check only the far edges.
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        LogTextureMessageFormat(kLogError, id,
                                "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                                "srcHeight %i, dstX %i, dstY %i)",
                                sourceX, sourceY, width, height, destinationX, destinationY);
        return false;
    }
    const int32_t sw = MipSize(source->GetGPUWidth(), sourceMip), sh = MipSize(source->GetGPUHeight(), sourceMip);
    // The sum is made in 64 bits, because a large offset plus a large width could overflow int32_t
    // and seem to fit. On a mip 64 wide, x 16 with width 48 just fits and x 17 does not.
    if (int64_t(sourceX) + width > sw || int64_t(sourceY) + height > sh)
    {
        LogTextureMessageFormat(kLogError, id,
                                "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, "
                                "srcHeight %i, srcMip %i)",
                                sourceX, sourceY, width, height, sourceMip);
        return false;
    }
    const int32_t dw = MipSize(destination->GetGPUWidth(), destinationMip), dh = MipSize(destination->GetGPUHeight(), destinationMip);
    if (int64_t(destinationX) + width > dw || int64_t(destinationY) + height > dh)
    {
        LogTextureMessageFormat(kLogError, destination->GetInstanceID(),
                                "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth "
                                "%i, srcHeight %i, dstMip %i)",
                                destinationX, destinationY, width, height, destinationMip);
        return false;
    }
    // The depth check comes before any byte moves.
    const bool depth = source->IsDepthTexture();
    // The source offsets need no test: a region as large as the source mip passes the fit check
    // above only at offset 0.
    const bool wholeMip = width == sw && height == sh && destinationX == 0 && destinationY == 0;
    if (depth && !wholeMip)
    {
        LogTextureMessage("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", kLogError, id);
        return false;
    }

    const MipData from = GetElementMipData(*source, sourceElement, sourceMip);
    const MipData to = from.data != nullptr ? GetElementMipData(*destination, destinationElement, destinationMip) : MipData();
    if (from.data != nullptr && to.data != nullptr)
    {
        // A compressed format on either side gives a warning, not an error: the CPU pixels stay as
        // they are, while the device copy below still takes place. Such formats store blocks of
        // texels, so a rectangle of single texels cannot be cut out by rows.
        if (IsCompressedTextureFormat(from.format))
            LogTextureMessageFormat(kLogWarning, id,
                                    "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source "
                                    "texture format %i)",
                                    from.format);
        else if (IsCompressedTextureFormat(to.format))
            LogTextureMessageFormat(kLogWarning, id,
                                    "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                    "(destination texture format %i)",
                                    to.format);
        else if (width > 0 && height > 0)
        {
            // The views cover the whole level first, so the row size is that of the full mip and
            // not of the rectangle; clipping then picks the part to copy. No byte sizes are
            // compared here, because the levels may differ in size.
            const ImageReference fromImage(from.width, from.height, GetRowBytesFromWidthAndFormat(from.width, from.format), from.format,
                                           from.data);
            const ImageReference toImage(to.width, to.height, GetRowBytesFromWidthAndFormat(to.width, to.format), to.format, to.data);
            ImageReference target = toImage.ClipImage(destinationX, destinationY, width, height);
            target.BlitImage(fromImage.ClipImage(sourceX, sourceY, width, height), 0);
        }
    }
    GfxDevice& device = GetTextureDevice();
    // Depth textures take the whole-level call. The check above has already ensured that the
    // region is the full source mip and that all offsets are 0, so nothing is lost by not passing
    // them.
    if (depth)
        device.CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, destination->GetTextureID(), destinationElement,
                                  destinationMip);
    else
        device.CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width, height,
                                 destination->GetTextureID(), destinationElement, destinationMip, destinationX, destinationY);
    return true;
}
