/*
 * Turns pixel buffers into GL textures through a CVOpenGLESTextureCache and reports failures as
 * null or 0 after printing to the console. CMVideoSampling builds on the free functions:
 * Initialize makes the cache, each SampleBuffer call swaps in the next frame's image and texture,
 * and Uninitialize drops everything. Its texture handles are GL names widened to 64 bits, with 0
 * meaning no texture.
 */
#include "shell/display/CVTextureCache.h"

#include "apple/EAGLContext.h"
#include "core/logging/Log.h"
#include "gles/GLEntryPointsGLES.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/TolvaAppController.h"

namespace
{
constexpr int32_t kApiMetal = 4;

// The few GL calls of the sampling step, found by name as the back end finds its own.
struct SamplingGL
{
    PFNGLGETINTEGERVPROC getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(ResolveGLEntryPoint("glGetIntegerv"));
    PFNGLBINDTEXTUREPROC bindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(ResolveGLEntryPoint("glBindTexture"));
    PFNGLTEXPARAMETERIPROC texParameteri = reinterpret_cast<PFNGLTEXPARAMETERIPROC>(ResolveGLEntryPoint("glTexParameteri"));
};

const SamplingGL& GetSamplingGL()
{
    // The lookup happens once, at the first call. A name that does not resolve then stays null for
    // the rest of the process, which is why SampleBuffer tests the pointers before using them.
    static const SamplingGL gl;
    return gl;
}

bool IsMetalSelected()
{
    return TolvaSelectedRenderingAPI() == kApiMetal;
}
}

Retained<CVOpenGLESTextureCache> CreateCVTextureCache()
{
    Retained<CVOpenGLESTextureCache> cache;
    EAGLContext* context = TolvaGetMainEAGLContext();
    if (context == nullptr)
        context = EAGLContext::GetCurrent();
    // There is no Metal cache on this platform: the Metal road fails as a cache would.
    CVReturn result = IsMetalSelected() ? kCVReturnError : CVOpenGLESTextureCache::Create(context, &cache);
    if (result != kCVReturnSuccess)
    {
        PrintConsole(kCVTextureCacheCreateError, result);
        PrintConsole("\n");
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(CVOpenGLESTextureCache* cache)
{
    if (cache != nullptr)
        cache->Flush(0);
}

Retained<CVOpenGLESTexture> CreateTextureFromCVTextureCache(CVOpenGLESTextureCache* cache, CVPixelBuffer* image,
                                                            int32_t width, int32_t height)
{
    Retained<CVOpenGLESTexture> texture;
    // A null cache takes the same path as a failed creation, so callers may pass on the result of
    // CreateCVTextureCache unchecked and get the printed error and null.
    CVReturn result = cache == nullptr
                          ? kCVReturnInvalidArgument
                          : cache->CreateTextureFromImage(image, GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA_EXT_FORMAT,
                                                          GL_UNSIGNED_BYTE, 0, &texture);
    if (result != kCVReturnSuccess)
    {
        PrintConsole(kCVTextureCreateError, result);
        PrintConsole("\n");
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVOpenGLESTexture* texture)
{
    // Asking for a GL name while Metal is selected is treated as a caller's mistake and asserts.
    // GetTextureFromCVTextureCache tests for Metal first and so returns 0 quietly.
    if (IsMetalSelected())
    {
        ShellAssertionFailure("GetGLTextureFromCVTextureCache: Classes/Tolva/CVTextureCache: TolvaSelectedRenderingAPI() != apiMetal");
        return 0;
    }
    return texture != nullptr ? texture->GetName() : 0;
}

Retained<CVPixelBuffer> CreateCVPixelBuffer(int32_t width, int32_t height)
{
    return CVPixelBuffer::Create(width, height);
}

// pixelBuffer must not be null, and its old content is replaced even on failure. If only the
// texture fails, the caller still holds the new buffer.
Retained<CVOpenGLESTexture> CreateCVTextureFromNewPixelBuffer(CVOpenGLESTextureCache* cache, int32_t width, int32_t height,
                                                              Retained<CVPixelBuffer>* pixelBuffer)
{
    *pixelBuffer = CreateCVPixelBuffer(width, height);
    if (!*pixelBuffer)
        return nullptr;
    return CreateTextureFromCVTextureCache(cache, pixelBuffer->Get(), width, height);
}

int64_t GetTextureFromCVTextureCache(CVOpenGLESTexture* texture)
{
    if (texture == nullptr || IsMetalSelected())
        return 0;
    return int64_t(GetGLTextureFromCVTextureCache(texture));
}

// Drops whatever an earlier run left before making a new cache. If that fails the cache stays
// null, and each SampleBuffer call then prints the creation error and returns 0.
void CMVideoSampling::Initialize()
{
    cvTextureCache = nullptr;
    cvTextureCacheTexture = nullptr;
    cvImageBuffer = nullptr;
    cvTextureCache = CreateCVTextureCache();
}

void CMVideoSampling::Uninitialize()
{
    cvImageBuffer = nullptr;
    cvTextureCacheTexture = nullptr;
    cvTextureCache = nullptr;
}

// Replaces the kept frame with the one in buffer. The previous texture is released on the way, so
// a handle from the last call should not be used after this one. A null buffer also clears the old
// frame and reports a size of 0 by 0; width and height may each be null.
int64_t CMVideoSampling::SampleBuffer(CMSampleBuffer* buffer, int32_t* width, int32_t* height)
{
    cvImageBuffer = nullptr;
    if (buffer != nullptr)
        cvImageBuffer = Retained<CVPixelBuffer>::Retain(buffer->GetImageBuffer());
    int32_t w = cvImageBuffer ? cvImageBuffer->GetWidth() : 0;
    int32_t h = cvImageBuffer ? cvImageBuffer->GetHeight() : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (cvTextureCacheTexture)
    {
        // The reference has to go before the flush, because a flush only recycles textures that
        // nobody holds any more.
        cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(cvTextureCache.Get());
    }
    cvTextureCacheTexture = CreateTextureFromCVTextureCache(cvTextureCache.Get(), cvImageBuffer.Get(), w, h);
    int64_t handle = GetTextureFromCVTextureCache(cvTextureCacheTexture.Get());
    const SamplingGL& gl = GetSamplingGL();
    // Sampling state is set only when there is a texture and all three calls were found; otherwise
    // the handle is still returned, with its parameters untouched.
    if (handle != 0 && gl.getIntegerv != nullptr && gl.bindTexture != nullptr && gl.texParameteri != nullptr)
    {
        // The engine's own binding is saved here and restored at the end, so sampling a frame does
        // not disturb the texture it had bound.
        GLint previous = 0;
        gl.getIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl.bindTexture(GL_TEXTURE_2D, GLuint(handle));
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // GL's default minifying filter expects mipmaps, and a texture with a single level would
        // count as incomplete under it. Clamping is likewise what OpenGL ES 2 demands for sizes
        // that are not powers of two, which video frames often have.
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.bindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    return handle;
}

int64_t CMVideoSampling::LastSampledTexture() const
{
    // Does no new work: it gives the handle of the texture still held, or 0 before the first
    // frame, after a failed one and after Uninitialize.
    return GetTextureFromCVTextureCache(cvTextureCacheTexture.Get());
}
