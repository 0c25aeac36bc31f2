#pragma once
// What Texture2D::EncodeTo writes. The top mip level of frame 0 is handed to the PNG, JPEG or
// EXR encoder; block-compressed textures and textures without CPU pixels are refused.
#include <cstdint>

enum TextureEncodingKind : int32_t
{
    kTextureEncodePNG = 0,
    kTextureEncodeJPG = 1, // flags: the JPEG quality
    kTextureEncodeEXR = 2, // flags: EXRFlags (ImageEncoding.h); HDR formats only
};

// Message texts.
inline constexpr char kEncodeCompressedFormatMessage[] =
    "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.";
inline constexpr char kEncodeEXRNeedsHDRMessage[] =
    "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.";
