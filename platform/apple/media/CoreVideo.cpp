/*
 * Keeps images in ordinary memory and uploads a copy of them as GL textures.
 * CreateTextureFromImage checks its arguments, converts the pixels to RGBA, uploads them into a
 * new texture and returns an object that also retains the image. GL work needs a current
 * EAGLContext on the calling thread, both for the upload and for deleting the texture. Two atomic
 * codes let tests force the creation calls to fail before their arguments are looked at.
 */
#include "apple/media/CoreVideo.h"

#include <GLES3/gl3.h>
#include <atomic>

#include "apple/EAGLContext.h"

namespace
{
// Limits the area, not the sides: 16384 x 4096 is just allowed. At 4 bytes a pixel the largest
// buffer takes 256 MiB.
constexpr int64_t kMaxBufferPixels = int64_t(8192) * 8192;
std::atomic<CVReturn> gCacheFailure{kCVReturnSuccess};
std::atomic<CVReturn> gTextureFailure{kCVReturnSuccess};
}

CVPixelBuffer::CVPixelBuffer(int32_t width, int32_t height)
    : m_Width(width), m_Height(height), m_Pixels(size_t(width) * size_t(height) * 4, 0)
{
}

Retained<CVPixelBuffer> CVPixelBuffer::Create(int32_t width, int32_t height)
{
    // The signs are checked first and the product is taken in 64 bits, so the constructor's size_t
    // casts get positive sides and the area cannot overflow.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBufferPixels)
        return nullptr;
    return Retained<CVPixelBuffer>::Adopt(new CVPixelBuffer(width, height));
}

CVOpenGLESTexture::~CVOpenGLESTexture()
{
    // A texture outliving every context has nothing left to delete.
    if (m_Name != 0 && EAGLContext::GetCurrent() != nullptr)
        glDeleteTextures(1, &m_Name);
}

CVReturn CVOpenGLESTextureCache::Create(EAGLContext* context, Retained<CVOpenGLESTextureCache>* cache)
{
    *cache = nullptr;
    if (CVReturn failure = gCacheFailure.load())
        return failure;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    *cache = Retained<CVOpenGLESTextureCache>::Adopt(new CVOpenGLESTextureCache(context));
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCache::CreateTextureFromImage(CVPixelBuffer* image, uint32_t target, int32_t internalFormat,
                                                        int32_t width, int32_t height, uint32_t format, uint32_t type,
                                                        size_t plane, Retained<CVOpenGLESTexture>* texture)
{
    *texture = nullptr;
    if (CVReturn failure = gTextureFailure.load())
        return failure;
    if (image == nullptr || target != GL_TEXTURE_2D || internalFormat != GL_RGBA || plane != 0 ||
        (format != GL_BGRA_EXT_FORMAT && format != GL_RGBA) || type != GL_UNSIGNED_BYTE ||
        width != image->GetWidth() || height != image->GetHeight())
        return kCVReturnInvalidArgument;
    if (EAGLContext::GetCurrent() == nullptr)
        return kCVReturnError;

    // GLES has no BGRA upload with an RGBA internal format: the channels are swapped here.
    std::vector<uint8_t> rgba(image->GetBaseAddress(), image->GetBaseAddress() + size_t(width) * size_t(height) * 4);
    // Works on the copy, leaving the image itself in BGRA: bytes 10, 20, 30, 255 become 30, 20,
    // 10, 255.
    if (format == GL_BGRA_EXT_FORMAT)
    {
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    }
    // Clears errors left by earlier GL calls, which the check after the upload would otherwise
    // blame on this texture.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // The caller's 2D binding is remembered and put back after the upload.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are width * 4 bytes long, so an alignment of 4 adds no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (name == 0 || glGetError() != GL_NO_ERROR)
    {
        if (name != 0)
            glDeleteTextures(1, &name);
        return kCVReturnAllocationFailed;
    }
    *texture = Retained<CVOpenGLESTexture>::Adopt(new CVOpenGLESTexture(name, target, Retained<CVPixelBuffer>::Retain(image)));
    return kCVReturnSuccess;
}

// The cache holds no textures, so there is nothing to drop; the call is just counted.
void CVOpenGLESTextureCache::Flush(uint64_t)
{
    m_Flushes++;
}

void CVOpenGLESTextureCache::SetCreateFailureForTests(CVReturn code)
{
    gCacheFailure.store(code);
}

void CVOpenGLESTextureCache::SetTextureFailureForTests(CVReturn code)
{
    gTextureFailure.store(code);
}
