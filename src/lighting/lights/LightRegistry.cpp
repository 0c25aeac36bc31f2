#include "lighting/lights/LightRegistry.h"

#include <algorithm>

#include "lighting/lights/SharedLightData.h"

LightRegistry& LightRegistry::Get()
{
    static LightRegistry registry;
    return registry;
}

LightRegistry::~LightRegistry()
{
    Clear();
}

int32_t LightRegistry::Add(SharedLightData& light, uint64_t sceneMask)
{
    light.AddRef();
    const int32_t handle = m_NextHandle++;
    m_Entries.push_back({&light, sceneMask, handle});
    return handle;
}

bool LightRegistry::Remove(int32_t handle)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [handle](const Entry& e) { return e.handle == handle; });
    if (found == m_Entries.end())
        return false;
    SharedLightData* light = found->light;
    m_Entries.erase(found);
    light->Release();
    return true;
}

bool LightRegistry::Replace(int32_t handle, SharedLightData& light)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [handle](const Entry& e) { return e.handle == handle; });
    if (found == m_Entries.end())
        return false;
    light.AddRef();
    SharedLightData* old = found->light;
    found->light = &light;
    old->Release();
    return true;
}

void LightRegistry::Clear()
{
    std::vector<Entry> entries;
    entries.swap(m_Entries);
    for (Entry& entry : entries)
        entry.light->Release();
}

SharedLightData* LightRegistry::FindByOwner(int32_t ownerInstanceID) const
{
    if (ownerInstanceID == 0)
        return nullptr;
    for (const Entry& entry : m_Entries)
        if (entry.light->ownerInstanceID == ownerInstanceID)
            return entry.light;
    return nullptr;
}

SharedLightData* LightRegistry::FindMainLight() const
{
    std::vector<const SharedLightData*> directional;
    for (const Entry& entry : m_Entries)
        if (entry.light->type == kLightDirectional)
            directional.push_back(entry.light);
    const int32_t brightest = FindBrightestLight(directional.data(), int32_t(directional.size()));
    return brightest >= 0 ? const_cast<SharedLightData*>(directional[size_t(brightest)]) : nullptr;
}

SharedLightData* LightRegistry::FindSun(int32_t sunInstanceID) const
{
    SharedLightData* sun = FindByOwner(sunInstanceID);
    return sun != nullptr ? sun : FindMainLight();
}
