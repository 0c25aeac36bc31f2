#include "graphics/textures/GraphicsPreloadServices.h"

#include <cstdint>

#include "files/preload/AsyncOperation.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "graphics/textures/Texture.h"

namespace
{
// An upload fence travels through the integration queue as two words: the request, then the
// generation it was queued with.
AsyncUploadFence FenceFromDescriptor(const uint64_t (&descriptor)[2])
{
    return AsyncUploadFence{reinterpret_cast<AsyncUploadRequest*>(uintptr_t(descriptor[0])), uint32_t(descriptor[1])};
}

class GraphicsPreloadServices final : public PreloadNeighbourServices
{
public:
    // Each preload tick gives the uploads the quality level's slice, as the frame step does.
    void UploadManagerStep() override
    {
        const QualitySettings* quality = GetQualitySettings();
        int32_t sliceMs = 2, bufferSizeMB = 4;
        if (quality != nullptr)
        {
            sliceMs = quality->GetCurrent().asyncUploadTimeSlice;
            bufferSizeMB = quality->GetCurrent().asyncUploadBufferSize;
        }
        GetTextureDevice().AsyncResourceUpload(sliceMs, bufferSizeMB, TextureID());
    }
    // Loading thread, right after the object was read: a texture whose pixels are in a stream
    // file starts its upload here, and the load integrates it once the fence is done.
    bool GetUploadDescriptor(Object* object, uint64_t (&descriptor)[2]) override
    {
        if (object == nullptr || !object->Is<Texture>())
            return false;
        Texture* texture = static_cast<Texture*>(object);
        if (!texture->HasPendingAsyncUpload() && !texture->StartAsyncUpload())
            return false;
        const AsyncUploadFence fence = texture->GetAsyncUploadFence();
        descriptor[0] = uint64_t(uintptr_t(fence.request));
        descriptor[1] = fence.generation;
        return true;
    }
    bool IsUploadFinished(const uint64_t (&descriptor)[2]) override
    {
        return descriptor[0] == 0 || AsyncUploadManager::IsDone(FenceFromDescriptor(descriptor));
    }

    bool HasSubstanceSystem() override { return GetSubstanceSystem() != nullptr; }
    void SubstanceIncrementLoading() override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->IncrementLoadingCount();
    }
    bool SubstanceIsBusy() override
    {
        SubstanceSystem* system = GetSubstanceSystem();
        return system != nullptr && system->IsProcessing();
    }
    void SubstanceUpdate(bool forced) override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(forced);
    }
};
GraphicsPreloadServices gGraphicsPreloadServices;
} // namespace

void InstallGraphicsPreloadServices()
{
    if (&GetPreloadNeighbourServices() != &gGraphicsPreloadServices)
        SetPreloadNeighbourServices(&gGraphicsPreloadServices);
}

void RemoveGraphicsPreloadServices()
{
    if (&GetPreloadNeighbourServices() == &gGraphicsPreloadServices)
        SetPreloadNeighbourServices(nullptr);
}
