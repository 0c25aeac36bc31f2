#pragma once
// The pool of temporary render textures: image effects, shadows, probes and stereo eyes take
// a render target for part of a frame and give it back; a released texture waits in a free
// list and goes to the next request with the same description. Free textures nobody takes
// within the age limit are destroyed. One pool per process; main thread only.
#include <cstdint>
#include <map>

#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/RenderTextureHooks.h"

class MemoryPool;
class RenderTexture;

class RenderBufferManager final : public TemporaryRenderTexturePool
{
public:
    RenderBufferManager();
    ~RenderBufferManager() override;
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // The description may be changed in place (relative sizes, the sRGB flag). Null for an
    // invalid request (cube with a relative or non-square or non-power-of-two size, a relative
    // size without a current camera, anti-aliasing below 1).
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc) override;
    RenderTexture* GetTempBuffer(RenderTextureDesc& desc);
    // The parameter form: creation flags 0x01 cube, 0x20 2D array, 0x10 random write,
    // 0x02 do not create now, 0x04 depth-surface flag, 0x40 dynamic scale; read-write mode 1
    // is linear (no sRGB).
    RenderTexture* GetTempBufferFromParams(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                           uint32_t creationFlags, int32_t volumeDepth, int32_t readWrite, int32_t unused,
                                           int32_t antiAliasing, int32_t memoryless);
    RenderTexture* GetTempBufferSimple(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                       uint32_t creationFlags, int32_t readWrite, int32_t antiAliasing, int32_t memoryless);
    void ReleaseTempBuffer(RenderTexture* texture) override;
    // Advances the frame and destroys free textures older than maxAge frames (all with 0).
    void GarbageCollect(int32_t maxAge);
    // Destroys every texture of the pool, taken or free.
    void ReleaseAll();
    // Drops the pool's records without touching the textures (the objects are already gone).
    void ForgetAll();

    int32_t GetStereoMode() override { return m_StereoMode; }
    void SetStereoMode(int32_t mode) override { m_StereoMode = mode; }

    int32_t GetTakenCount() const { return int32_t(m_Taken.size()); }
    int32_t GetFreeCount() const { return m_FreeCount; }
    int32_t GetCreatedCount() const { return m_CreationCounter; }

private:
    struct FreeEntry;
    static bool Matches(const RenderTextureDesc& a, const RenderTextureDesc& b);
    void UnlinkFree(FreeEntry* entry);

    FreeEntry* m_FreeHead = nullptr;
    FreeEntry* m_FreeTail = nullptr;
    int32_t m_FreeCount = 0;
    std::map<int32_t, RenderTextureDesc> m_Taken;
    int32_t m_CreationCounter = 0;
    int32_t m_FrameCounter = 0;
    MemoryPool* m_EntryPool = nullptr;
    int32_t m_StereoMode = 0;
};

// Made on first use (and installed as the temporary pool render textures reach).
RenderBufferManager& GetRenderBufferManager();
// Releases every pooled texture first unless the objects are already gone (after shutdown's
// destruction of every object).
void DestroyRenderBufferManager(bool destroyTextures);
