/*
 * Lends out temporary render textures and reuses returned ones whose description matches. A
 * texture is recorded either in m_Taken, keyed by instance ID, or in the free list, which runs
 * from the longest-returned to the latest. GetTempBuffer moves an entry from free to taken or
 * creates a texture, ReleaseTempBuffer moves it back, and GarbageCollect destroys those left
 * unused too long. Records hold instance IDs, not pointers, so a texture destroyed elsewhere is
 * found missing at lookup.
 */
#include "graphics/renderer/RenderBufferManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/base/Object.h"
#include "player/settings/PlayerSettings.h"

// A node of the doubly linked free list. It keeps the description under which the texture was
// handed out, and later requests are compared with that.
struct RenderBufferManager::FreeEntry
{
    FreeEntry* previous;
    FreeEntry* next;
    int32_t releasedFrame;
    int32_t instanceID;
    RenderTextureDesc desc;
};

namespace
{
constexpr uint32_t kPoolSRGB = 0x4;
// Only these flag bits must agree for reuse: 0x400, 0x100, 0x40, 0x10 and 0x4, the last being
// kPoolSRGB. Differences in other bits, such as 0x80 or 0x02, do not prevent a match.
constexpr uint32_t kPoolMatchedFlags = 0x554;
constexpr uint32_t kPooledTextureHideFlags = 61;
RenderBufferManager* gRenderBufferManager = nullptr;

RenderTexture* FindPooledTexture(int32_t instanceID)
{
    return AsRenderTexture(InstanceIDToLoadedObject(instanceID));
}

void NotifyTaken(RenderTexture* texture) { RenderTexture::NotifySurfacesTaken(texture, 0xE, 0, 1, 0, 1.0f); }
} // namespace

RenderBufferManager::RenderBufferManager()
{
    static_assert(sizeof(FreeEntry) <= 72, "free entries come from the 72-byte block pool");
    m_EntryPool = TOLVA_NEW(MemoryPool, kMemRenderer)(true, "mempoolalloc", 72, 32768, 16);
}

RenderBufferManager::~RenderBufferManager()
{
    // Drops the records without destroying textures; ReleaseAll has to run first if those should
    // go too. The entries are returned before the pool that owns their memory is deleted.
    ForgetAll();
    TOLVA_DELETE(m_EntryPool, kMemRenderer);
}

void RenderBufferManager::ForgetAll()
{
    m_Taken.clear();
    while (m_FreeHead != nullptr)
        UnlinkFree(m_FreeHead);
}

bool RenderBufferManager::Matches(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    return a.width == b.width && a.height == b.height && a.antiAliasing == b.antiAliasing && a.volumeDepth == b.volumeDepth &&
           a.bindMS == b.bindMS && a.colorFormat == b.colorFormat && a.depthFormat == b.depthFormat &&
           a.dimension == b.dimension && a.usage == b.usage && a.memorylessMode == b.memorylessMode &&
           (a.flags & kPoolMatchedFlags) == (b.flags & kPoolMatchedFlags);
}

// Where a neighbour is missing, the head or tail pointer is updated in its place. The entry's
// memory is given back here, so callers must copy what they need from it beforehand.
void RenderBufferManager::UnlinkFree(FreeEntry* entry)
{
    (entry->previous != nullptr ? entry->previous->next : m_FreeHead) = entry->next;
    (entry->next != nullptr ? entry->next->previous : m_FreeTail) = entry->previous;
    --m_FreeCount;
    m_EntryPool->Deallocate(entry);
}

RenderTexture* RenderBufferManager::GetTempBuffer(const RenderTextureDesc& desc)
{
    // The other overload adjusts sizes and flags in its argument, so a constant description is
    // copied first.
    RenderTextureDesc copy = desc;
    return GetTempBuffer(copy);
}

RenderTexture* RenderBufferManager::GetTempBuffer(RenderTextureDesc& desc)
{
    GfxDevice& device = GetTextureDevice();
    // The resolved format serves only the sRGB decision. The description keeps the format as
    // requested, so a request for a default format matches entries requested the same way, not
    // ones naming the concrete format.
    int32_t resolved = desc.colorFormat;
    if (resolved == kRTFormatDefaultHDR)
        resolved = device.GetDefaultHDRRTFormat();
    else if (resolved == kRTFormatDefault)
        resolved = device.GetDefaultRTFormat();
    // The sRGB flag survives only if it was requested, the active colour space is 1 and the format
    // is not the device's default HDR format. Settling it before the search matters, because the
    // flag is part of the match.
    const bool sRGB = (desc.flags & kPoolSRGB) != 0 && GetActiveColorSpace() == 1 && resolved != device.GetDefaultHDRRTFormat();
    desc.flags = sRGB ? (desc.flags | kPoolSRGB) : (desc.flags & ~kPoolSRGB);

    if (desc.width < 1 || desc.height < 1)
    {
        int32_t cameraWidth = 0, cameraHeight = 0;
        // Cube maps cannot take their size from the camera, and without a current camera there is
        // nothing to measure against; both cases return null.
        if (desc.dimension == kTexDimCUBE || !GetRenderTextureCameraHooks().GetCurrentCameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        // Zero means the camera's size and a negative value divides it: for a camera 1920 wide, -2
        // gives 960. A divisor larger than the camera gives 0, which is raised to 1 below.
        // Positive values are kept, so one side may be fixed and the other relative.
        auto relative = [](int32_t value, int32_t camera) { return value == 0 ? camera : value < 0 ? camera / -value : value; };
        desc.width = std::max(relative(desc.width, cameraWidth), 1);
        desc.height = std::max(relative(desc.height, cameraHeight), 1);
    }
    if (desc.dimension == kTexDimCUBE && (desc.width != desc.height || !IsPowerOfTwoTextureSize(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;

    // The search starts with the texture returned longest ago and takes the first match. Entries
    // whose texture no longer exists are passed over and stay until GarbageCollect or ReleaseAll
    // removes them.
    for (FreeEntry* entry = m_FreeHead; entry != nullptr; entry = entry->next)
    {
        RenderTexture* texture = FindPooledTexture(entry->instanceID);
        if (texture == nullptr || !Matches(entry->desc, desc))
            continue;
        // The description is copied before UnlinkFree gives the entry's memory back.
        m_Taken[entry->instanceID] = entry->desc;
        UnlinkFree(entry);
        // The last user may have changed the sampling settings, so they are set to fixed values
        // before the texture is handed out again.
        GLTextureSettings& settings = texture->GetSettingsForWriting();
        settings.m_FilterMode = 1;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
        texture->ApplySettings();
        // Deferred creation follows the new request, not the one the texture was first made for.
        const bool deferred = (desc.flags & kRTCreateDeferred) != 0;
        texture->SetCreationDeferred(deferred);
        if (deferred)
            texture->DiscardContents();
        RenderTexture::CorrectVerticalTexelSize(texture, true);
        NotifyTaken(texture);
        return texture;
    }

    // The counter only makes texture names distinct, and it advances even if the creation below
    // fails.
    ++m_CreationCounter;
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kPooledTextureHideFlags);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreationCounter, desc.width, desc.height);
    texture->SetName(name);
    // The description must be set before Create, which builds the surfaces from it.
    texture->SetRenderTextureDesc(desc);
    texture->SetUseDynamicScale((desc.flags & kRTCreateDynamicallyScalable) != 0 && GetGraphicsCaps().hasDynamicResolution);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // A deferred request gets the texture object without its surfaces being created here.
    if ((desc.flags & kRTCreateDeferred) == 0)
        texture->Create();
    // Recorded with the adjusted description, so after release the entry matches requests that
    // settle to the same sizes and flags.
    m_Taken[texture->GetInstanceID()] = desc;
    NotifyTaken(texture);
    return texture;
}

RenderTexture* RenderBufferManager::GetTempBufferFromParams(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                                            uint32_t creationFlags, int32_t volumeDepth, int32_t readWrite,
                                                            int32_t, int32_t antiAliasing, int32_t memoryless)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.volumeDepth = volumeDepth;
    desc.antiAliasing = antiAliasing;
    desc.memorylessMode = uint32_t(memoryless);
    // The cube bit wins over the array bit: creationFlags 0x21 gives a cube map. With neither bit
    // the texture is plain 2D.
    desc.dimension = (creationFlags & 0x01) != 0 ? kTexDimCUBE : (creationFlags & 0x20) != 0 ? kTexDim2DArray : kTexDim2D;
    desc.bindMS = 0;
    desc.shadowSamplingMode = 2;
    desc.usage = 0;
    uint32_t flags = 0x82;
    // Any readWrite value but 1 asks for sRGB; GetTempBuffer may still clear the flag.
    if (readWrite != 1)
        flags |= kPoolSRGB;
    if ((creationFlags & 0x10) != 0)
        flags |= 0x10;
    if ((creationFlags & 0x02) != 0)
        flags |= kRTCreateDeferred;
    if ((creationFlags & 0x04) != 0)
        flags |= 0x40;
    if ((creationFlags & 0x40) != 0)
        flags |= kRTCreateDynamicallyScalable;
    desc.flags = flags;
    return GetTempBuffer(desc);
}

RenderTexture* RenderBufferManager::GetTempBufferSimple(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                                        uint32_t creationFlags, int32_t readWrite, int32_t antiAliasing,
                                                        int32_t memoryless)
{
    return GetTempBufferFromParams(width, height, depthFormat, colorFormat, creationFlags, 1, readWrite, 0, antiAliasing, memoryless);
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Only textures currently lent out are accepted. Releasing the same texture twice fails here
    // the second time, since the first release erased its record; the error is logged and the free
    // list stays unchanged.
    auto taken = m_Taken.find(texture->GetInstanceID());
    if (taken == m_Taken.end())
    {
        LogTextureMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", kLogError,
                          texture->GetInstanceID());
        return;
    }
    FreeEntry* entry = static_cast<FreeEntry*>(m_EntryPool->Allocate());
    // Appending at the tail keeps the list in release order. ID and description are copied before
    // the taken record is erased.
    entry->previous = m_FreeTail;
    entry->next = nullptr;
    entry->releasedFrame = m_FrameCounter;
    entry->instanceID = taken->first;
    entry->desc = taken->second;
    (m_FreeTail != nullptr ? m_FreeTail->next : m_FreeHead) = entry;
    m_FreeTail = entry;
    ++m_FreeCount;
    m_Taken.erase(taken);
    RenderTexture::NotifySurfacesReturned(texture, 0);
}

void RenderBufferManager::GarbageCollect(int32_t maxAge)
{
    // Age is counted in calls to this method, not in time. With maxAge 2, a texture released at
    // counter 10 has ages 1 and 2 in the next two calls and is destroyed in the third, at age 3. A
    // negative age also leads to destruction.
    ++m_FrameCounter;
    for (FreeEntry* entry = m_FreeHead; entry != nullptr;)
    {
        // The successor is read first, because UnlinkFree may give this entry's memory back.
        FreeEntry* next = entry->next;
        const int32_t age = m_FrameCounter - entry->releasedFrame;
        if (age > maxAge || age < 0)
        {
            const int32_t instanceID = entry->instanceID;
            UnlinkFree(entry);
            if (RenderTexture* texture = FindPooledTexture(instanceID))
                DestroySingleObject(texture);
        }
        entry = next;
    }
}

void RenderBufferManager::ReleaseAll()
{
    // All IDs are gathered and both records emptied before the first texture is destroyed, so the
    // manager no longer lists a texture while it is going. Textures still lent out are destroyed
    // as well, so their users must be finished with them.
    std::vector<int32_t> textures;
    for (const auto& taken : m_Taken)
        textures.push_back(taken.first);
    m_Taken.clear();
    while (m_FreeHead != nullptr)
    {
        textures.push_back(m_FreeHead->instanceID);
        UnlinkFree(m_FreeHead);
    }
    for (int32_t instanceID : textures)
        if (RenderTexture* texture = FindPooledTexture(instanceID))
            DestroySingleObject(texture);
}

RenderBufferManager& GetRenderBufferManager()
{
    // Created on first use and installed at once as the temporary texture pool.
    if (gRenderBufferManager == nullptr)
    {
        gRenderBufferManager = TOLVA_NEW(RenderBufferManager, kMemRenderer)();
        SetTemporaryRenderTexturePool(gRenderBufferManager);
    }
    return *gRenderBufferManager;
}

void DestroyRenderBufferManager(bool destroyTextures)
{
    if (gRenderBufferManager == nullptr)
        return;
    // Without destroyTextures the textures live on and only the manager's records of them are
    // dropped.
    if (destroyTextures)
        gRenderBufferManager->ReleaseAll();
    // The grab passes' textures were the pool's.
    GrabPass::ForgetTextures();
    // The pool is uninstalled only if it is still this manager, so a different pool installed
    // since then stays in place.
    if (&GetTemporaryRenderTexturePool() == gRenderBufferManager)
        SetTemporaryRenderTexturePool(nullptr);
    TOLVA_DELETE(gRenderBufferManager, kMemRenderer);
}
