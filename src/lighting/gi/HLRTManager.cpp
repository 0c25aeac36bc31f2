/*
 * Supplies the kit with systems that can write into a shared atlas. Commits for a bound system
 * copy texels and set the upload flags under the atlas lock; an unbound system commits without
 * either.
 */
#include "lighting/gi/HLRTManager.h"

AtlasedSystem::~AtlasedSystem()
{
    if (atlasBinding != nullptr)
        atlasBinding->referenceCount.fetch_sub(2, std::memory_order_acq_rel);
}

void AtlasedSystem::CommitOutput()
{
    if (solutionSpace == nullptr || !solutionSpace->outputPending)
        return;
    if (atlasBinding == nullptr)
    {
        Enlighten::CommitSolutionSpace(*solutionSpace);
        return;
    }
    // The flags are set inside the lock too, so an uploader holding it sees flags that match the
    // texels.
    std::lock_guard<std::mutex> lock(atlasBinding->texelLock);
    Enlighten::CommitSolutionSpace(*solutionSpace);
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        atlasBinding->needsUpload[slot].store(1, std::memory_order_release);
        atlasBinding->valid[slot].store(Enlighten::IsOutputTextureValid(*solutionSpace, slot) ? 1 : 0,
                                        std::memory_order_release);
    }
}

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties)
    : Enlighten::MultithreadCpuUpdateManager(properties)
{
}

Enlighten::CpuSystem* HLRTManager::CreateSystemObject()
{
    return Geo::GeoNew<AtlasedSystem>();
}
