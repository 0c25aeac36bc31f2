/*
 * Makes the engine's small built-in textures in code and hands them out by name, by role or as the
 * default for a texture dimension. InitializeBuiltinTextures creates and fills them one after
 * another and stores their instance IDs in a single state record, from which the getters look the
 * objects up again. The slot records and the device's built-in texture properties are written from
 * those IDs, so they come after the textures they refer to. A texture that was not made, such as a
 * volume on a device without 3D textures, is answered with null or an empty ID.
 */
#include "graphics/textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/base/Object.h"

namespace
{
// Hidden and never saved; the 2D look-up textures are also kept through unused-asset sweeps.
constexpr uint32_t kBuiltin2DHideFlags = 125;
constexpr uint32_t kBuiltinHideFlags = 61;
constexpr float kPi = 3.14159265358979f;

// The values index both kBuiltinTextureNames and the ID array in BuiltinTextureState, so a new
// entry goes before kBuiltinTextureCount, which sizes both, and needs its name at the same
// position in the table.
enum BuiltinTextureIndex
{
    kNormalMap,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGrey,
    kGrayscaleRamp,
    kHalo,
    kAttenuation,
    kBlackCube,
    kDefault2D,
    kDefault3D,
    kDefault2DArray,
    kDefaultCubeArray,
    kDefaultCube,
    kDitherMask2D,
    kDitherMask3D,
    kNHxRoughness,
    kBuiltinTextureCount,
    kNoBuiltinTexture = -1,
};

const char* const kBuiltinTextureNames[kBuiltinTextureCount] = {
    "TolvaNormalMap", "TolvaWhite",       "TolvaBlack",         "TolvaRandomRotation", "TolvaRed",
    "TolvaGrey",      "TolvaGrayscaleRamp", "TolvaHalo",        "TolvaAttenuation",    "TolvaBlackCube",
    "TolvaDefault2D", "TolvaDefault3D",   "TolvaDefault2DArray", "TolvaDefaultCubeArray", "TolvaDefaultCube",
    "TolvaDitherMask2D", "TolvaDitherMask3D", "TolvaNHxRoughness",
};

// The texture of each built-in texture property (indices 0 to 20; 21 and 22 are not bound here).
constexpr int32_t kBoundTexEnvCount = 21;
// The position is the property index and BindBuiltinTextureProperties reads the table by it, so
// reordering entries changes what shaders receive. Property 16, for example, gets the 3D dither
// mask, or an ID of 0 where that mask was not made.
const BuiltinTextureIndex kTexEnvTextures[kBoundTexEnvCount] = {
    kWhite, kBlack, kRed,   kGrey,  kGrey,  kGrayscaleRamp, kGrayscaleRamp, kNormalMap,   kBlackCube,   kBlack,    kBlack,
    kBlack, kWhite, kBlack, kBlack, kBlack, kDitherMask3D,  kDitherMask2D,  kRandomRotation, kNHxRoughness, kBlackCube,
};

struct BuiltinTextureState
{
    bool initialized = false;
    // Instance IDs (0 = not made): the objects are destroyed with every other object.
    int32_t textures[kBuiltinTextureCount] = {};
    // The default texture of each dimension code.
    int32_t defaults[7] = {};
    BuiltinTexEnvValue slots[7];
    BuiltinTexEnvValue multisampledSlot;
};

BuiltinTextureState& State()
{
    static BuiltinTextureState state;
    return state;
}

// IDs are kept instead of pointers, so each use goes back to the object table and callers must
// allow for null. ID 0 means not made and is answered without a look-up.
Texture* Lookup(int32_t instanceID) { return instanceID != 0 ? static_cast<Texture*>(InstanceIDToLoadedObject(instanceID)) : nullptr; }

Texture* GetBuiltin(BuiltinTextureIndex index) { return Lookup(State().textures[index]); }

void Remember(BuiltinTextureIndex index, Texture* texture) { State().textures[index] = texture != nullptr ? texture->GetInstanceID() : 0; }

template<class T>
T* NewTextureObject()
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTexture, kCreateObjectDefault));
    if (texture != nullptr)
        texture->Reset();
    return texture;
}

template<class T>
void Awake(T* texture)
{
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// Creates the 2D texture and fills it: `fillRow` writes every pixel in row order.
template<class FillPixels>
Texture2D* CreateFilledTexture(const char* name, int32_t width, int32_t height, int32_t format, bool sRGB, bool mips, FillPixels fillPixels)
{
    Texture2D* texture = NewTextureObject<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltin2DHideFlags);
    if (!texture->InitStorage(width, height, format, mips ? kTextureCreateMipMaps : 0, 1, -1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpaceNoApply(sRGB ? 1 : 0);
    texture->SetName(name);
    texture->GetSettingsForWriting().m_Aniso = 0;
    texture->UnshareData();
    SharedTextureData* data = texture->GetTextureData();
    if (data != nullptr && data->GetDataSize() != 0)
        fillPixels(data->GetData());
    // The lower levels are computed from the top one, so this has to follow the fill, and Awake
    // comes last so that it finds the finished pixels.
    if (mips)
        texture->RebuildMipLevels();
    Awake(texture);
    return texture;
}

void Clamp(Texture* texture)
{
    if (texture != nullptr)
        texture->SetWrapMode(kTexWrapClamp);
}

// Clamping first keeps the result within a byte, and the added half rounds to nearest: 0.5 gives
// 127.5 + 0.5 = 128, and 1.0 gives 255.
uint8_t ToByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The light attenuation curve.
float Attenuation(float t)
{
    if (t > 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * t);
    // From 0.64 on a linear factor pulls the curve down to 0 at 1. The factor starts at 1, so
    // there is no step: at 0.64 the value is 1 / 17, about 0.059, and at 0.82 the factor is 0.5,
    // which gives about 0.023.
    if (t >= 0.64f)
        a *= 1.0f - (t - 0.64f) / 0.36f;
    return a;
}

float AttenuationValue(int32_t x, int32_t width)
{
    // The last column is set to 0 because the curve there is still slightly above it, at t = 1023
    // / 1024 for the 1024-wide table. With the clamp wrap mode, look-ups beyond the range then
    // read 0.
    return x < width - 1 ? Attenuation(float(x) / float(width)) : 0.0f;
}

// The normalised, sRGB-encoded specular term of column x, row y of a w x h table.
float NHxRoughnessValue(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The column position is the fourth power of nh, which spends most columns on values near 1:
    // the middle of the table, 0.5, already stands for about 0.84.
    const float nh = std::pow(float(x) / float(w - 1), 0.25f);
    const float r = float(y) / (float(h) - 0.5f);
    // The argument of the logarithm stays between 0.03 and 0.998, so the logarithm is never 0 and
    // the division holds. Row 0 gives about -3462, and squaring removes the sign: n is then about
    // 3 million, while in the last row it is close to 1.
    const float base = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = base * base * 0.25f;
    float value = std::pow(nh, n) * (n + 2.0f) / (2.0f * kPi) / 445.72195f;
    value = ShaderLinearToGamma(std::clamp(value, 0.0f, 1.0f));
    // Fades the brightest column out towards row 0. With 64 rows this touches rows 0 to 3: row 0
    // becomes 0, row 1 is scaled by about 0.31 and row 3 by about 0.94, while row 4, at r = 0.063,
    // is left alone.
    if (x == w - 1 && r <= 0.05f)
        value *= r / 0.05f;
    return value;
}

// Each number from 0 to 7 stands once and 9 fills the other eight places, so those stay dark
// through layer 7 and are lit from layer 8 on. Layer 3 lights the places holding 0, 1 and 2, which
// are pixels 0, 10 and 8.
constexpr uint8_t kDitherPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

// Pixel j of dither layer L: layers 0 to 7 light 0 to 7 pixels, layers 8 to 15 light 9 to 16.
uint8_t DitherMaskByte(int32_t layer, int32_t j)
{
    if (layer < 8)
        return kDitherPattern[j] < layer ? 255 : 0;
    return kDitherPattern[j] >= 15 - layer ? 255 : 0;
}

void FillPixels(uint8_t* data, int32_t pixelCount, int32_t pixelBytes, ColorRGBA32 color)
{
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    for (int32_t i = 0; i < pixelCount; ++i)
        std::memcpy(data + size_t(i) * size_t(pixelBytes), bytes, size_t(std::min(pixelBytes, 4)));
}

Texture2D* MakeSolid(const char* name, int32_t size, ColorRGBA32 color, bool sRGB, bool mips = false)
{
    return CreateFilledTexture(name, size, size, kTexFormatRGBA32, sRGB, mips,
                               [&](uint8_t* data) { FillPixels(data, size * size, 4, color); });
}

constexpr ColorRGBA32 kDefaultGrey{128, 128, 128, 128};

void SetSlot(BuiltinTexEnvValue& slot, TextureID texture, int32_t dimension, bool multisampled)
{
    slot.values[0] = int32_t(texture.m_ID);
    slot.values[1] = dimension;
    slot.values[3] = 0;
    slot.values[4] = multisampled ? 1 : 0;
}

void BindBuiltinTextureProperties()
{
    BuiltinShaderParamValues& values = GetTextureDevice().GetBuiltinParamValues();
    for (int32_t i = 0; i < kBoundTexEnvCount; ++i)
    {
        const Texture* texture = GetBuiltin(kTexEnvTextures[i]);
        values.texEnvs[i].values[0] = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0;
        values.texEnvs[i].values[1] = texture != nullptr ? texture->GetDimension() : 0;
    }
    values.stateDirty = true;
}
} // namespace

uint32_t BuiltinTextureRandom::Get()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

BuiltinTextureRandom& GetBuiltinTextureRandom()
{
    // One generator serves every caller of this function, so the numbers a texture gets depend on
    // how many were drawn before it. Initialising again after a clean-up continues the sequence
    // where it stands instead of starting over.
    static BuiltinTextureRandom random;
    return random;
}

ColorRGBA32 RandomRotationPixel(uint32_t draw)
{
    // The low 23 bits over 2^23 give a fraction from 0 up to but not including 1, and so less than
    // a full turn. The pixel stores the rotation matrix cos, -sin, sin, cos, each moved from -1..1
    // to 0..1. Draw 0 has angle 0 and gives 255, 128, 128, 255.
    const float angle = float(draw & 0x7FFFFFu) * (1.0f / 8388608.0f) * 2.0f * kPi;
    const float s = std::sin(angle), c = std::cos(angle);
    ColorRGBA32 pixel;
    pixel.r = ToByte(c * 0.5f + 0.5f);
    pixel.g = ToByte(0.5f - s * 0.5f);
    pixel.b = ToByte(s * 0.5f + 0.5f);
    pixel.a = pixel.r;
    return pixel;
}

Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill fill, bool sRGB,
                                bool mips)
{
    const int32_t pixelBytes = GetBytesPerPixel(format);
    return CreateFilledTexture(name, width, height, format, sRGB, mips, [&](uint8_t* data) {
        // Without a fill function, or where GetBytesPerPixel gives 0 or less, the texture is still
        // made and returned, with its pixels as InitStorage left them.
        if (fill == nullptr || pixelBytes <= 0)
            return;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                fill(x, y, width, height, data + (size_t(y) * size_t(width) + size_t(x)) * size_t(pixelBytes));
    });
}

Texture2D* CreateBuiltinTexture16(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill16 fill, bool sRGB,
                                  bool mips)
{
    // Clearing the low bit turns a 1-byte format into a step of 0, so nothing is written instead
    // of 2-byte values running over their neighbours. In a 4-byte format only the first 2 bytes of
    // each pixel are set.
    const int32_t step = GetBytesPerPixel(format) & ~1;
    return CreateFilledTexture(name, width, height, format, sRGB, mips, [&](uint8_t* data) {
        if (fill == nullptr || step <= 0)
            return;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint16_t value = 0;
                fill(x, y, width, height, &value);
                std::memcpy(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(step), &value, 2);
            }
    });
}

Cubemap* CreateBuiltinCubemap(const char* name, ColorRGBA32 color)
{
    Cubemap* cube = NewTextureObject<Cubemap>();
    if (cube == nullptr)
        return nullptr;
    cube->SetHideFlags(kBuiltinHideFlags);
    if (!cube->InitStorage(1, 1, kTexFormatRGBA32, 0, 6, 1, 0))
    {
        DestroySingleObject(cube);
        return nullptr;
    }
    cube->SetStoredColorSpaceNoApply(1);
    cube->SetName(name);
    cube->UnshareData();
    // 24 bytes are six faces of one 4-byte pixel, so one run of 6 pixels colours the whole cube.
    if (SharedTextureData* data = cube->GetTextureData(); data != nullptr && data->GetDataSize() >= 24)
        FillPixels(data->GetData(), 6, 4, color);
    // Cubes sample with clamp; the upload sets it.
    Awake(cube);
    return cube;
}

Cubemap* NewCubemapObject() { return NewTextureObject<Cubemap>(); }
Texture2DArray* NewTexture2DArrayObject() { return NewTextureObject<Texture2DArray>(); }
CubemapArray* NewCubemapArrayObject() { return NewTextureObject<CubemapArray>(); }

bool AreBuiltinTexturesInitialized() { return State().initialized; }

void InitializeBuiltinTextures()
{
    BuiltinTextureState& state = State();
    if (state.initialized)
        return;
    // Set before the work, so a nested call returns at once and AreBuiltinTexturesInitialized
    // answers true while the textures are still being made.
    state.initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool has16Bit = caps.textureFormatSupported[kTexFormatAlpha16];
    // The attenuation and roughness tables share this format, and their fill functions must scale
    // to match it: 0.5 is stored as 32768 with 16 bits and as 128 with 8.
    const int32_t lookupFormat = has16Bit ? kTexFormatAlpha16 : kTexFormatAlpha8;

    Remember(kNormalMap, MakeSolid("TolvaNormalMap", 4, ColorRGBA32{127, 127, 255, 255}, false));
    Remember(kWhite, MakeSolid("TolvaWhite", 4, ColorRGBA32{255, 255, 255, 255}, true));
    Remember(kBlack, MakeSolid("TolvaBlack", 4, ColorRGBA32{0, 0, 0, 0}, true));
    Remember(kRandomRotation, CreateFilledTexture("TolvaRandomRotation", 16, 16, kTexFormatRGBA32, false, false, [](uint8_t* data) {
                 for (int32_t i = 0; i < 256; ++i)
                 {
                     const ColorRGBA32 pixel = RandomRotationPixel(GetBuiltinTextureRandom().Get());
                     const uint8_t bytes[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
                     std::memcpy(data + 4 * i, bytes, 4);
                 }
             }));
    Remember(kRed, MakeSolid("TolvaRed", 4, ColorRGBA32{255, 0, 0, 0}, true, true));
    Remember(kGrey, MakeSolid("TolvaGrey", 4, ColorRGBA32{127, 127, 127, 127}, true));
    Remember(kGrayscaleRamp, CreateBuiltinTexture("TolvaGrayscaleRamp", 256, 2, kTexFormatRGBA32,
                                                  [](int32_t x, int32_t, int32_t, int32_t, uint8_t* out) { std::memset(out, x, 4); }));
    Clamp(GetBuiltin(kGrayscaleRamp));
    Remember(kHalo, CreateBuiltinTexture("TolvaHalo", 64, 64, kTexFormatAlpha8, [](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out) {
                 // The added half measures from pixel centres and keeps the disc symmetric:
                 // columns 31 and 32 lie at -1/64 and 1/64. Alpha falls with the squared distance
                 // and is 0 from the circle touching the edges outwards.
                 const int32_t cx = w / 2, cy = h / 2;
                 const float dx = (float(x - cx) + 0.5f) / float(cx), dy = (float(y - cy) + 0.5f) / float(cy);
                 *out = uint8_t((1.0f - std::min(1.0f, dx * dx + dy * dy)) * 255.0f + 0.5f);
             }));
    Clamp(GetBuiltin(kHalo));
    if (has16Bit)
        Remember(kAttenuation, CreateBuiltinTexture16("TolvaAttenuation", 1024, 1, lookupFormat,
                                                      [](int32_t x, int32_t, int32_t w, int32_t, uint16_t* out) {
                                                          *out = uint16_t(AttenuationValue(x, w) * 65535.0f + 0.5f);
                                                      }));
    else
        Remember(kAttenuation, CreateBuiltinTexture("TolvaAttenuation", 1024, 1, lookupFormat,
                                                    [](int32_t x, int32_t, int32_t w, int32_t, uint8_t* out) {
                                                        *out = uint8_t(AttenuationValue(x, w) * 255.0f + 0.5f);
                                                    }));
    Clamp(GetBuiltin(kAttenuation));
    Remember(kBlackCube, CreateBuiltinCubemap("TolvaBlackCube", ColorRGBA32{0, 0, 0, 0}));
    Remember(kDefault2D, CreateFilledTexture("TolvaDefault2D", 16, 16, kTexFormatRGBA32, true, false,
                                             [](uint8_t* data) { FillPixels(data, 256, 4, kDefaultGrey); }));
    if (caps.has3DTextures)
    {
        Texture3D* volume = NewTextureObject<Texture3D>();
        if (volume == nullptr)
            return;
        volume->SetHideFlags(kBuiltinHideFlags);
        volume->SetName("TolvaDefault3D");
        volume->SetStoredColorSpaceNoApply(1);
        // The ID is stored only once the volume has storage. Otherwise it stays 0 and the 3D
        // default is an empty ID, the same as on a device without 3D textures.
        if (volume->InitStorage(1, 1, 1, kTexFormatRGBA32, false))
        {
            FillPixels(volume->GetData(), 1, 4, kDefaultGrey);
            Awake(volume);
            Remember(kDefault3D, volume);
        }
        else
        {
            DestroySingleObject(volume);
        }
    }
    if (caps.has2DArrayTextures)
    {
        Texture2DArray* array = NewTextureObject<Texture2DArray>();
        if (array == nullptr)
            return;
        array->SetHideFlags(kBuiltinHideFlags);
        array->SetName("TolvaDefault2DArray");
        array->SetStoredColorSpaceNoApply(1);
        if (array->InitStorage(1, 1, 1, kTexFormatRGBA32, false))
        {
            FillPixels(array->GetData(), 1, 4, kDefaultGrey);
            Awake(array);
            Remember(kDefault2DArray, array);
        }
        else
        {
            DestroySingleObject(array);
        }
    }
    if (caps.hasCubeArrayTextures)
    {
        CubemapArray* cubes = NewTextureObject<CubemapArray>();
        if (cubes == nullptr)
            return;
        cubes->SetHideFlags(kBuiltinHideFlags);
        cubes->SetName("TolvaDefaultCubeArray");
        cubes->SetStoredColorSpaceNoApply(1);
        if (cubes->InitCubemapArray(1, 1, 1, kTexFormatRGBA32, false))
        {
            FillPixels(cubes->GetData(), 6, 4, kDefaultGrey);
            Awake(cubes);
            Remember(kDefaultCubeArray, cubes);
        }
        else
        {
            DestroySingleObject(cubes);
        }
    }
    Remember(kDefaultCube, CreateBuiltinCubemap("TolvaDefaultCube", kDefaultGrey));

    // The default textures by dimension ("any" joins at the end), and their slot records.
    state.defaults[kTexDim2D] = state.textures[kDefault2D];
    state.defaults[kTexDim3D] = state.textures[kDefault3D];
    state.defaults[kTexDimCUBE] = state.textures[kDefaultCube];
    state.defaults[kTexDim2DArray] = state.textures[kDefault2DArray];
    state.defaults[kTexDimCubeArray] = state.textures[kDefaultCubeArray];
    for (int32_t dimension = 0; dimension < 7; ++dimension)
    {
        const Texture* texture = Lookup(state.defaults[dimension]);
        SetSlot(state.slots[dimension], texture != nullptr ? texture->GetTextureID() : TextureID(), dimension, false);
    }
    const Texture* default2D = GetBuiltin(kDefault2D);
    SetSlot(state.multisampledSlot, default2D != nullptr ? default2D->GetTextureID() : TextureID(), kTexDim2D, true);

    // The dither masks: 16 layers of 4 x 4 pixels; the volume holds the same bytes.
    Texture2D* dither = CreateBuiltinTexture("TolvaDitherMask2D", 4, 64, kTexFormatAlpha8,
                                             [](int32_t x, int32_t y, int32_t, int32_t, uint8_t* out) {
                                                 *out = DitherMaskByte(y / 4, (y % 4) * 4 + x);
                                             });
    if (dither != nullptr)
    {
        // CreateFilledTexture gave the mask the 2D hide flags, which are replaced here. Nearest
        // filtering keeps each pixel fully on or off instead of blending it with its neighbours.
        dither->SetHideFlags(kBuiltinHideFlags);
        dither->SetFilterMode(kTexFilterNearest);
    }
    Remember(kDitherMask2D, dither);
    if (caps.has3DTextures && dither != nullptr)
    {
        Texture3D* volume = NewTextureObject<Texture3D>();
        if (volume == nullptr)
            return;
        volume->SetHideFlags(kBuiltinHideFlags);
        volume->SetName("TolvaDitherMask3D");
        volume->GetSettingsForWriting().m_FilterMode = kTexFilterNearest;
        if (volume->InitStorage(4, 4, 16, kTexFormatAlpha8, false) && dither->GetTextureData() != nullptr)
        {
            // Both hold 4 x 64 = 4 x 4 x 16 = 256 one-byte pixels, and the rows of the tall
            // texture are the slices in order. Row 14 is the third row of layer 3, so its first
            // pixel is place 8 of the pattern.
            std::memcpy(volume->GetData(), dither->GetTextureData()->GetData(), 256);
            Awake(volume);
            Remember(kDitherMask3D, volume);
        }
        else
        {
            DestroySingleObject(volume);
        }
    }

    if (has16Bit)
        Remember(kNHxRoughness, CreateBuiltinTexture16("TolvaNHxRoughness", 256, 64, lookupFormat,
                                                       [](int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out) {
                                                           *out = uint16_t(NHxRoughnessValue(x, y, w, h) * 65535.0f + 0.5f);
                                                       }));
    else
        Remember(kNHxRoughness, CreateBuiltinTexture("TolvaNHxRoughness", 256, 64, lookupFormat,
                                                     [](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out) {
                                                         *out = uint8_t(NHxRoughnessValue(x, y, w, h) * 255.0f + 0.5f);
                                                     }));
    Clamp(GetBuiltin(kNHxRoughness));

    state.defaults[kTexDimAny] = state.textures[kDefault2D];
    // Has to come after the last texture is made, because it reads the stored IDs, the roughness
    // table's included.
    BindBuiltinTextureProperties();
}

void CleanupBuiltinTextures()
{
    // The objects themselves are not destroyed here. With the IDs at 0 the texture getters give
    // null, and the cleared flag lets InitializeBuiltinTextures build a new set.
    BuiltinTextureState& state = State();
    state.initialized = false;
    std::fill(std::begin(state.textures), std::end(state.textures), 0);
    std::fill(std::begin(state.defaults), std::end(state.defaults), 0);
    for (BuiltinTexEnvValue& slot : state.slots)
        slot = BuiltinTexEnvValue();
}

Texture2D* GetWhiteTexture() { return static_cast<Texture2D*>(GetBuiltin(kWhite)); }
Texture2D* GetBlackTexture() { return static_cast<Texture2D*>(GetBuiltin(kBlack)); }
Texture2D* GetAttenuationTexture() { return static_cast<Texture2D*>(GetBuiltin(kAttenuation)); }
Texture2D* GetHaloTexture() { return static_cast<Texture2D*>(GetBuiltin(kHalo)); }
Cubemap* GetBlackCubeTexture() { return static_cast<Cubemap*>(GetBuiltin(kBlackCube)); }

TextureID GetBlackTextureID()
{
    const Texture* texture = GetBuiltin(kBlack);
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

TextureID GetBlackCubeTextureID()
{
    const Texture* texture = GetBuiltin(kBlackCube);
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

Texture* FindBuiltinTexture(const char* name)
{
    // The name must not be null, as strcmp reads it. A known name whose texture was not made gives
    // null, just as an unknown name does.
    for (int32_t i = 0; i < kBuiltinTextureCount; ++i)
        if (std::strcmp(kBuiltinTextureNames[i], name) == 0)
            return GetBuiltin(BuiltinTextureIndex(i));
    return nullptr;
}

TextureID GetBuiltinDefaultTextureID(int32_t dimension)
{
    if (dimension < 0 || dimension >= 7)
        return TextureID();
    const Texture* texture = Lookup(State().defaults[dimension]);
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

const BuiltinTexEnvValue& GetDefaultTextureIDByDimension(int32_t dimension, bool multisampled)
{
    BuiltinTextureState& state = State();
    if (multisampled)
        return state.multisampledSlot;
    // A dimension out of range takes the nearest record, so 9 gives slot 6, where
    // GetBuiltinDefaultTextureID would answer with an empty ID. The reference points into the
    // static state, so what it shows changes when the textures are initialised or cleaned up.
    return state.slots[std::clamp(dimension, 0, 6)];
}
