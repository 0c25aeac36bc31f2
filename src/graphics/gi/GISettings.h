#pragma once
// The global-illumination settings record of the lightmap settings, and the way to change it.
#include <cstdint>

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    int32_t m_EnvironmentLightingMode = 0;
    uint8_t m_EnableBakedLightmaps = 1;
    uint8_t m_EnableRealtimeLightmaps = 1;

    // Real-time lightmaps are on, and either the environment lighting is real-time (mode 0)
    // or there are no baked lightmaps.
    bool UsesRealtimeGI() const;
};

// The lighting side owns the lightmap settings; it installs the routine that makes their
// shared data private and answers their record. Null until it has.
typedef GISettings* (*WritableGISettingsProvider)();
void SetWritableGISettingsProvider(WritableGISettingsProvider provider);
// The lightmap settings' record, ready to be changed; null without lightmap settings.
GISettings* GetWritableGISettings();
