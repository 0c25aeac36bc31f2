#pragma once
// Small queries on texture format and render texture format codes shared by the texture
// classes, the image code, render textures and the back ends.
#include <cstdint>

#include "graphics/formats/TextureFormat.h"

bool IsValidTextureFormat(int32_t format);
bool IsCompressedTextureFormat(int32_t format);
// Pixels per block side as texture size rules round them: 4 for the 4x4 block families, 1
// for every other code (PVRTC and ASTC included).
int32_t GetTextureFormatBlockSize(int32_t format);
int32_t GetMinimumTextureMipSize(int32_t format);
// 0 for block-compressed and unlisted codes.
int32_t GetBytesPerPixel(int32_t format);
int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format);
// Spare bytes allocated behind texture data.
int32_t GetTextureDataPadding(int32_t format);
// Zeroed bytes allocated behind the pixels of an owned image.
constexpr int32_t GetImagePaddingBytes() { return 16; }

bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);
bool IsHDRTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
// Formats a render target can be read back into; Alpha8 only for renderer types 8, 11 and 16.
bool IsReadPixelsFormat(int32_t format, int32_t rendererType);

bool IsDepthRenderTextureFormat(int32_t format);
bool IsHDRRenderTextureFormat(int32_t format);
// Half-float (ARGBHalf, RGHalf, RHalf) and float (ARGBFloat, RGFloat, RFloat) render-texture codes.
bool IsHalfRenderTextureFormat(int32_t format);
bool IsFloatRenderTextureFormat(int32_t format);

// From the NPOT support level of the graphics capabilities (0 none, 1 restricted, 2 full).
bool IsNPOTTextureAllowed(bool hasMipMaps);

// The source mip level whose size comes nearest the target size.
int32_t GetClosestMipLevel(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
