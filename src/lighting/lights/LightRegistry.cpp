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
