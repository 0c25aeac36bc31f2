#pragma once
// A reverb zone. Its settings are kept and answered back; the mix does not apply them.
#include "sound/Memory.h"
#include "sound/SoundTypes.h"

namespace sound
{
class Reverb
{
public:
    Result setActive(bool active);
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result release();

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend class System;
    explicit Reverb(System* system) : m_System(system) {}
    System* m_System;
    bool m_Active = true;
    Vector m_Position{};
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    ReverbProperties m_Properties{};
};
} // namespace sound
