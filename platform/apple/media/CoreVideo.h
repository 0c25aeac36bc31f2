#pragma once
// Image buffers and their textures: pixel buffers are plain BGRA memory; sample buffers pair
// one with its presentation time; the OpenGL ES texture cache uploads an image into a GL
// texture of the context it was made for (there is no shared-memory path here).
#include <cstdint>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/media/MediaTime.h"

class EAGLContext;

typedef int32_t CVReturn;
inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;

inline constexpr uint32_t kCVPixelFormatType_32ARGB = 0x00000020;
inline constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'

class CVPixelBuffer : public RefCounted
{
public:
    // A BGRA buffer of the size, cleared to zero; null for a size of 0 or one too large.
    static Retained<CVPixelBuffer> Create(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    size_t GetBytesPerRow() const { return size_t(m_Width) * 4; }
    uint32_t GetPixelFormatType() const { return kCVPixelFormatType_32BGRA; }
    uint8_t* GetBaseAddress() { return m_Pixels.data(); }
    const uint8_t* GetBaseAddress() const { return m_Pixels.data(); }

private:
    CVPixelBuffer(int32_t width, int32_t height);
    int32_t m_Width;
    int32_t m_Height;
    std::vector<uint8_t> m_Pixels;
};

class CMSampleBuffer : public RefCounted
{
public:
    static Retained<CMSampleBuffer> Create(Retained<CVPixelBuffer> image, CMTime presentationTime)
    {
        return Retained<CMSampleBuffer>::Adopt(new CMSampleBuffer(std::move(image), presentationTime));
    }
    CVPixelBuffer* GetImageBuffer() const { return m_Image.Get(); }
    CMTime GetPresentationTimeStamp() const { return m_Time; }

private:
    CMSampleBuffer(Retained<CVPixelBuffer> image, CMTime time) : m_Image(std::move(image)), m_Time(time) {}
    Retained<CVPixelBuffer> m_Image;
    CMTime m_Time;
};

// A GL texture made of one image; the texture is deleted with the object.
class CVOpenGLESTexture : public RefCounted
{
public:
    uint32_t GetName() const { return m_Name; }
    uint32_t GetTarget() const { return m_Target; }
    CVPixelBuffer* GetImage() const { return m_Image.Get(); }

private:
    friend class CVOpenGLESTextureCache;
    CVOpenGLESTexture(uint32_t name, uint32_t target, Retained<CVPixelBuffer> image)
        : m_Name(name), m_Target(target), m_Image(std::move(image)) {}
    ~CVOpenGLESTexture() override;
    uint32_t m_Name;
    uint32_t m_Target;
    Retained<CVPixelBuffer> m_Image;
};

class CVOpenGLESTextureCache : public RefCounted
{
public:
    // A cache for the context; kCVReturnInvalidArgument without one.
    static CVReturn Create(EAGLContext* context, Retained<CVOpenGLESTextureCache>* cache);
    // A texture of the image: target GL_TEXTURE_2D, internal format GL_RGBA, format
    // GL_BGRA_EXT or GL_RGBA, type GL_UNSIGNED_BYTE, plane 0; the size must be the image's.
    CVReturn CreateTextureFromImage(CVPixelBuffer* image, uint32_t target, int32_t internalFormat, int32_t width,
                                    int32_t height, uint32_t format, uint32_t type, size_t plane,
                                    Retained<CVOpenGLESTexture>* texture);
    void Flush(uint64_t options);
    uint32_t GetFlushCount() const { return m_Flushes; }

    // Tests: the next creations (of caches or textures) fail with the code; 0 ends that.
    static void SetCreateFailureForTests(CVReturn code);
    static void SetTextureFailureForTests(CVReturn code);

private:
    explicit CVOpenGLESTextureCache(EAGLContext* context) : m_Context(context) {}
    EAGLContext* m_Context;
    uint32_t m_Flushes = 0;
};

inline constexpr uint32_t GL_BGRA_EXT_FORMAT = 0x80E1;
