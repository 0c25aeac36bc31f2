/*
 * Stores a zone's settings by plain assignment and, on release, takes the zone out of its system's
 * list before freeing it.
 */
#include "sound/Reverb.h"

#include <algorithm>

#include "sound/Result.h"
#include "sound/System.h"

namespace sound
{
Result Reverb::setActive(bool active)
{
    m_Active = active;
    return kOK;
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    // A null position keeps the old one, while both distances are still replaced.
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    m_Properties = *properties;
    return kOK;
}

Result Reverb::release()
{
    System* system = m_System;
    {
        // Unlinked under the lock and freed after it, so nobody walking the list under that lock
        // meets a freed zone.
        std::lock_guard<std::mutex> lock(system->m_GraphLock);
        system->m_Reverbs.erase(std::find(system->m_Reverbs.begin(), system->m_Reverbs.end(), this));
    }
    KitDelete(this);
    return kOK;
}
} // namespace sound
