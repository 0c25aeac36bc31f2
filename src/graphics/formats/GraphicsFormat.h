#pragma once
// The format description table: one row per graphics format saying how its pixels are laid
// out, which channels it carries, its kind flags, its legacy codes and the format to try
// instead when the device lacks it; with the conversions from the legacy numberings, the
// small queries on a row, image byte sizes, composed names and the decompression warning.
#include <cstdint>

#include "core/strings/String.h"
#include "graphics/formats/TextureFormat.h"

// Channel sources of a row: which stored channel an output channel reads.
enum FormatSwizzle : uint32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

enum FormatPropertyFlags : uint32_t
{
    kFormatPropertyBlockCompressed = 0x1,
    kFormatPropertyPacked = 0x2,
    kFormatPropertySRGB = 0x4,
    kFormatPropertyNormalized = 0x8,
    kFormatPropertyUnsigned = 0x10,
    kFormatPropertySigned = 0x20,
    kFormatPropertyInteger = 0x40,
    kFormatPropertyIEEE754 = 0x80,
    kFormatPropertyDepth = 0x100,
    kFormatPropertyStencil = 0x200,
    // An image is never smaller than one block in each dimension.
    kFormatPropertyMinimumOneBlock = 0x400,
};

struct FormatDesc
{
    uint8_t blockSize;   // bytes of one block, or of one pixel when uncompressed
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t swizzleR;
    uint32_t swizzleG;
    uint32_t swizzleB;
    uint32_t swizzleA;
    uint32_t fallbackFormat;
    uint32_t alphaFormat;
    uint32_t textureFormat;
    uint32_t renderTextureFormat;
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* name;
    uint32_t flags;
};

// The row of a graphics format; codes outside the table give row 0 ("None"), since codes
// come from files.
const FormatDesc& GetGraphicsFormatDesc(uint32_t format);

// The linear entry, or the sRGB one when asked for and the layout has one. Codes outside the
// conversion tables give graphics format 0.
GraphicsFormat GetGraphicsFormat(TextureFormat format, bool sRGB);
GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool sRGB);

TextureFormat GetTextureFormat(uint32_t format);
RenderTextureFormat GetRenderTextureFormat(uint32_t format);

uint32_t GetBlockSize(uint32_t format);
uint32_t GetColorComponentCount(uint32_t format);
uint32_t GetAlphaComponentCount(uint32_t format);

bool IsCompressedFormat(uint32_t format);
bool IsSRGBFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
bool IsStencilFormat(uint32_t format);
bool IsFloatFormat(uint32_t format);
bool IsAlphaOnlyFormat(uint32_t format);
bool IsHalfFormat(uint32_t format);
bool IsFloat32Format(uint32_t format);
// True when the normalised flag is clear or the integer flag set (floating point included).
bool IsUnnormalizedFormat(uint32_t format);

// 1, or the largest block dimension for the families that never go below one block.
uint32_t GetMinimumDimension(uint32_t format);

uint64_t ComputeGraphicsImageSize(int32_t width, int32_t height, uint32_t format);
uint64_t ComputeGraphicsImageSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format);

// "RGBA8 UNorm", "RGB Compressed ETC2 sRGB", "D24 UInt S8 UInt", ...
core::string GetGraphicsFormatName(uint32_t format);

// Printed when a format the device lacks is decompressed on the CPU.
void WarnFormatDecompressed(uint32_t format);

struct MultisampleUsage
{
    uint32_t usageBit;
    uint32_t sampleCount;
};
// Sample-count levels 0 to 3 (1, 2, 4 and 8 samples); levels outside give level 0.
const MultisampleUsage& GetMultisampleUsage(int level);
