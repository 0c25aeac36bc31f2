#include "lighting/gi/HLRTManager.h"

AtlasedSystem::~AtlasedSystem()
{
    if (atlasBinding != nullptr)
        atlasBinding->referenceCount.fetch_sub(2, std::memory_order_acq_rel);
}

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties)
    : Enlighten::MultithreadCpuUpdateManager(properties)
{
}

Enlighten::CpuSystem* HLRTManager::CreateSystemObject()
{
    return Geo::GeoNew<AtlasedSystem>();
}
