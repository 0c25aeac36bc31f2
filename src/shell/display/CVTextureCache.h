#pragma once
// Decoded video frames and render-target pixel buffers as textures of the rendering API,
// through the platform's texture cache. Linux has no Metal: every function takes the OpenGL
// ES road, and asks the caller's API only to refuse the Metal one. CMVideoSampling keeps one
// cache with the texture and image of the last frame, for the video player's texture output.
#include <cstdint>

#include "apple/RefCounted.h"
#include "apple/media/CoreVideo.h"

inline constexpr char kCVTextureCacheCreateError[] = "Error at CVOpenGLESTextureCacheCreate: %d";
inline constexpr char kCVTextureCreateError[] = "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d";

// A cache for the main display's context (the current context when no display exists); null
// after printing the error.
Retained<CVOpenGLESTextureCache> CreateCVTextureCache();
void FlushCVTextureCache(CVOpenGLESTextureCache* cache);
// A texture of the BGRA image; null after printing the error.
Retained<CVOpenGLESTexture> CreateTextureFromCVTextureCache(CVOpenGLESTextureCache* cache, CVPixelBuffer* image,
                                                            int32_t width, int32_t height);
uint32_t GetGLTextureFromCVTextureCache(CVOpenGLESTexture* texture);
// A BGRA pixel buffer of the size for a render target; null for a size it cannot hold.
Retained<CVPixelBuffer> CreateCVPixelBuffer(int32_t width, int32_t height);
// A new pixel buffer of the size (into `pixelBuffer`) and a texture of it through the cache;
// null when either cannot be made.
Retained<CVOpenGLESTexture> CreateCVTextureFromNewPixelBuffer(CVOpenGLESTextureCache* cache, int32_t width, int32_t height,
                                                              Retained<CVPixelBuffer>* pixelBuffer);
int64_t GetTextureFromCVTextureCache(CVOpenGLESTexture* texture);

struct CMVideoSampling
{
    Retained<CVOpenGLESTextureCache> cvTextureCache;
    Retained<CVOpenGLESTexture> cvTextureCacheTexture;
    Retained<CVPixelBuffer> cvImageBuffer;

    void Initialize();
    void Uninitialize();
    // The frame's texture (0 when none was made), with the image's size.
    int64_t SampleBuffer(CMSampleBuffer* buffer, int32_t* width, int32_t* height);
    int64_t LastSampledTexture() const;
};
