#pragma once
// Small value types that cross the graphics device interface: identifiers, renderer codes,
// rectangles and the stage and topology codes the callers pass.
#include <cstdint>

// A 32-bit texture identifier handed out by the device's process-wide counter and shared by
// every thread; 0 means none.
struct TextureID
{
    int32_t m_ID = 0;

    constexpr TextureID() = default;
    constexpr explicit TextureID(int32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    constexpr bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
};

// A compute buffer identifier from the device's second process-wide counter.
struct ComputeBufferID
{
    uint32_t m_ID = 0;

    constexpr ComputeBufferID() = default;
    constexpr explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    constexpr bool operator==(const ComputeBufferID& o) const { return m_ID == o.m_ID; }
};

// Renderer identifiers. Only 4 (the null device), 8, 11, 16 and 17 have a device here; the
// threading rule still names the others.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// A rectangle of whole pixels: position of the minimum corner, then the size.
struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int32_t x_, int32_t y_, int32_t w_, int32_t h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr bool operator==(const RectInt& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// GPU program stages; the device keeps one bound program per stage.
enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

// Primitive topologies of draws.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Clear flag bits.
enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Stereo eyes and the active-eye mask.
enum StereoscopicEye : int32_t
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1,
    // Mono: reads and writes the left eye's records.
    kStereoscopicEyeMono = 2,
};
enum StereoActiveEyeMask : int32_t
{
    kStereoActiveEyeLeft = 1,
    kStereoActiveEyeRight = 2,
    kStereoActiveEyeBoth = 3,
};

// A constant buffer as the device knows it: its size in bytes in the high 32 bits and its
// name's property ID in the low 32 bits.
typedef uint64_t ConstantBufferKey;
inline constexpr ConstantBufferKey MakeConstantBufferKey(int32_t size, int32_t name)
{
    return (uint64_t(uint32_t(size)) << 32) | uint32_t(name);
}

// A native GPU-request handle polled by the deferred GPU request queue.
typedef uint64_t GfxGpuRequestHandle;

// One texture binding of a draw (16 bytes): bind point, sampler bind point, multisampled
// sampler flag and the texture.
struct GfxTextureBinding
{
    int32_t bindPoint = 0;
    int32_t samplerBindPoint = -1;
    int32_t multisampled = 0;
    TextureID texture;
};

// Bits of TextureUploadDesc::uploadFlags.
enum TextureUploadFlags : uint32_t
{
    // The caller keeps the image bytes valid until the render thread has uploaded them, so a
    // threaded device may pass their address instead of copying them.
    kTextureUploadDataOutlivesCall = 1,
};

// A texture upload: the image bytes and their size, the top level's size, the format code,
// the mip count, the upload flags and the colour space; sub-image uploads also give the
// level and the destination offset, cube uploads the byte size of one face.
struct TextureUploadDesc
{
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t format = 0;
    int32_t mipCount = 1;
    uint32_t uploadFlags = 0;
    int32_t colorSpace = 0;
    int32_t mipLevel = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint64_t faceDataSize = 0;
};

// A texture's sampler settings as the texture side hands them to the device (40 bytes).
struct GfxTextureParams
{
    // TextureDimension code; the back ends ignore settings outside 2 to 6.
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t wrapW = 0;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    bool hasMipMap = false;
    int32_t colorSpace = 0;
    int32_t shadowSamplingMode = 0;
};
static_assert(sizeof(GfxTextureParams) == 40, "the sampler settings record is 40 bytes");
