#pragma once
// The rendering surface of one display, shared by the shell and the engine: the native colour,
// multisample and depth objects the shell makes on the display's layer and the engine
// surfaces that wrap them. The base is common to both rendering APIs; the OpenGL ES record
// extends it. Both cross the shell/engine boundary with this exact 64-bit layout.
#include <cstddef>
#include <cstdint>

class CAEAGLLayer;
class EAGLContext;
struct RenderSurfaceBase;

// Rendering API codes of the surfaces (the shell's selection).
inline constexpr int32_t apiOpenGLES2 = 2;
inline constexpr int32_t apiOpenGLES3 = 3;
inline constexpr int32_t apiMetal = 4;

struct TolvaDisplaySurfaceBase
{
    // The engine renders the frame into these.
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    // Over the colour that is shown; its depth never has storage.
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    // The texture cache, its texture and pixel buffer, when the target comes from the cache.
    void* textureCache;
    void* textureCacheTexture;
    void* pixelBuffer;
    // The size the engine renders at, and the size of the shown colour (pixels).
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t systemWidth;
    uint32_t systemHeight;
    // 0 or 1: no multisampling.
    int32_t sampleCount;
    int32_t useTextureCache;
    int32_t srgb;
    int32_t wideColor;
    int32_t noDepthStencil;
    // Set once the graphics device is up: the present step may run the frame-capture hook.
    int32_t captureReady;
    int32_t api;
};

// The base comes first, so a pointer to either record is a pointer to the other.
struct TolvaDisplaySurfaceGLES
{
    TolvaDisplaySurfaceBase base;
    CAEAGLLayer* layer;
    EAGLContext* context;
    // Over the layer's renderbuffer.
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    // The target texture's framebuffer; 0 renders straight into the system framebuffer.
    uint32_t targetFramebuffer;
    uint32_t targetColorTexture;
    // 0 without multisampling.
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    // Over the target texture when both multisampling and a target exist (the resolve lands
    // there).
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    // Always GL_RGBA8_OES.
    uint32_t colorFormat;
    // GL_DEPTH24_STENCIL8_OES with packed depth-stencil, else GL_DEPTH_COMPONENT24_OES.
    uint32_t depthFormat;
};

inline constexpr uint32_t kSurfaceColorFormatRGBA8 = 0x8058;
inline constexpr uint32_t kSurfaceDepthFormatDepth24Stencil8 = 0x88F0;
inline constexpr uint32_t kSurfaceDepthFormatDepth24 = 0x81A6;

static_assert(sizeof(TolvaDisplaySurfaceBase) == 104, "the base record is 104 bytes");
static_assert(offsetof(TolvaDisplaySurfaceBase, engineDepthBuffer) == 8 && offsetof(TolvaDisplaySurfaceBase, systemColorBuffer) == 16 &&
                  offsetof(TolvaDisplaySurfaceBase, systemDepthBuffer) == 24 && offsetof(TolvaDisplaySurfaceBase, textureCache) == 32 &&
                  offsetof(TolvaDisplaySurfaceBase, textureCacheTexture) == 40 && offsetof(TolvaDisplaySurfaceBase, pixelBuffer) == 48,
              "pointers of the base record");
static_assert(offsetof(TolvaDisplaySurfaceBase, targetWidth) == 56 && offsetof(TolvaDisplaySurfaceBase, targetHeight) == 60 &&
                  offsetof(TolvaDisplaySurfaceBase, systemWidth) == 64 && offsetof(TolvaDisplaySurfaceBase, systemHeight) == 68 &&
                  offsetof(TolvaDisplaySurfaceBase, sampleCount) == 72 && offsetof(TolvaDisplaySurfaceBase, useTextureCache) == 76 &&
                  offsetof(TolvaDisplaySurfaceBase, srgb) == 80 && offsetof(TolvaDisplaySurfaceBase, wideColor) == 84 &&
                  offsetof(TolvaDisplaySurfaceBase, noDepthStencil) == 88 && offsetof(TolvaDisplaySurfaceBase, captureReady) == 92 &&
                  offsetof(TolvaDisplaySurfaceBase, api) == 96,
              "values of the base record");
static_assert(sizeof(TolvaDisplaySurfaceGLES) == 168, "the OpenGL ES record is 168 bytes");
static_assert(offsetof(TolvaDisplaySurfaceGLES, layer) == 104 && offsetof(TolvaDisplaySurfaceGLES, context) == 112 &&
                  offsetof(TolvaDisplaySurfaceGLES, systemFramebuffer) == 120 &&
                  offsetof(TolvaDisplaySurfaceGLES, systemColorRenderbuffer) == 124 &&
                  offsetof(TolvaDisplaySurfaceGLES, targetFramebuffer) == 128 && offsetof(TolvaDisplaySurfaceGLES, targetColorTexture) == 132 &&
                  offsetof(TolvaDisplaySurfaceGLES, msaaFramebuffer) == 136 && offsetof(TolvaDisplaySurfaceGLES, msaaColorRenderbuffer) == 140 &&
                  offsetof(TolvaDisplaySurfaceGLES, resolvedColorBuffer) == 144 && offsetof(TolvaDisplaySurfaceGLES, depthRenderbuffer) == 152 &&
                  offsetof(TolvaDisplaySurfaceGLES, colorFormat) == 156 && offsetof(TolvaDisplaySurfaceGLES, depthFormat) == 160,
              "fields of the OpenGL ES record");

inline TolvaDisplaySurfaceGLES* AsDisplaySurfaceGLES(TolvaDisplaySurfaceBase* surface)
{
    return reinterpret_cast<TolvaDisplaySurfaceGLES*>(surface);
}
