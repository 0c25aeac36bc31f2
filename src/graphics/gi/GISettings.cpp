/*
 * Answers whether real-time global illumination applies and routes requests for writable settings
 * to the installed provider.
 */
#include "graphics/gi/GISettings.h"

namespace
{
WritableGISettingsProvider gProvider = nullptr;
}

bool GISettings::UsesRealtimeGI() const
{
    if (m_EnableRealtimeLightmaps == 0)
        return false;
    // Mode 1 with baked lightmaps on answers false; with them off, true.
    return m_EnvironmentLightingMode == 0 || m_EnableBakedLightmaps == 0;
}

void SetWritableGISettingsProvider(WritableGISettingsProvider provider) { gProvider = provider; }

GISettings* GetWritableGISettings() { return gProvider != nullptr ? gProvider() : nullptr; }
