/*
 * Builds one blank engine texture for a GI kind. The kind is looked up in a table that gives its
 * name suffix, format, colour space, usage and filter; the builder then creates the object, gives
 * it storage, applies those settings, zeroes the pixels and uploads them. A failure at the storage
 * step destroys the new object, so the caller gets either a finished texture or null.
 */
#include "lighting/gi/GISystemTextures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr uint32_t kSystemTextureHideFlags = 61;
constexpr int32_t kColorSpaceGamma = 0;
constexpr int32_t kColorSpaceLinear = 1;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kWrapClamp = 1;

struct KindSettings
{
    const char* suffix;
    int32_t format;
    int32_t colorSpace; // the stored colour space: 1 sRGB data, 0 linear
    int32_t usage;
    bool point;
};

KindSettings SettingsOf(int32_t kind)
{
    // The stored value 1, spelled kColorSpaceLinear, marks sRGB data and 0 marks linear data, so
    // the local names cross the constants on purpose of the table below. Lining them up by name
    // would flip every kind.
    const int32_t srgb = kColorSpaceLinear, linear = kColorSpaceGamma;
    switch (kind)
    {
    case kGITextureCharting: return {" Charting", kTexFormatRGBA32, srgb, 0, true};
    case kGITextureAlbedo: return {" Albedo", kTexFormatRGBA32, srgb, 0, true};
    case kGITextureEmissive: return {" Emissive fp16", kTexFormatRGBAHalf, linear, 0, true};
    case kGITextureIrradiance:
        // Tests the same capability as SelectGITextureFormat; the two choices must agree, as the
        // texture holds texels in the output's format.
        if (GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float])
            return {" Irradiance RGB9e5", kTexFormatRGB9e5Float, linear, 0, false};
        return {" Irradiance RGBM", kTexFormatRGBA32, linear, 9, false};
    case kGITextureDirectionality: return {" Realtime Directionality", kTexFormatRGBA32, linear, 0, false};
    case kGITextureBaked: return {" Baked", kTexFormatRGBA32, srgb, 2, false};
    case kGITextureBakedDirectional: return {" Baked Dir", kTexFormatRGBA32, srgb, 0, false};
    case kGITextureInputWorkspace: return {" Input Workspace", kTexFormatRGBA32, srgb, 0, true};
    case kGITextureBakedAlbedo: return {" Baked Albedo", kTexFormatARGB32, srgb, 0, true};
    case kGITextureBakedEmissive: return {" Baked Emissive fp16", kTexFormatRGBAHalf, linear, 0, true};
    case kGITextureBakedCharting: return {" Baked Charting", kTexFormatRGBA32, srgb, 0, true};
    case kGITextureBakedTexelValidity: return {" Baked Texel Validity", kTexFormatRGBA32, srgb, 0, true};
    // A kind outside the table, such as 8, is logged but still gets a plain RGBA32 texture without
    // a suffix.
    default:
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
        return {"", kTexFormatRGBA32, srgb, 0, false};
    }
}
} // namespace

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind)
{
    const KindSettings settings = SettingsOf(kind);
    char size[64];
    // The suffix brings its own leading space: kind 1 at 64 by 32 becomes "Tolva GI (64x32)
    // Albedo".
    std::snprintf(size, sizeof(size), "Tolva GI (%dx%d)", width, height);
    const std::string name = std::string(size) + settings.suffix;

    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kSystemTextureHideFlags);
    // The size tests come first, so a zero or negative size never reaches InitStorage.
    if (width <= 0 || height <= 0 || !texture->InitStorage(width, height, settings.format, 0, 1, 1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    texture->SetUsageMode(settings.usage);
    texture->SetWrapMode(kWrapClamp);
    texture->SetStoredColorSpace(settings.colorSpace);
    // The pixel data is made this texture's own before the clear writes straight into it, and the
    // upload follows so that it sends the zeroes.
    texture->UnshareData();
    if (SharedTextureData* data = texture->GetTextureData())
        std::memset(data->GetData(), 0, data->GetDataSize());
    texture->UpdateImage();
    if (settings.point)
        texture->SetFilterMode(kFilterPoint);
    return texture;
}
