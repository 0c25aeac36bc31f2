#include "lighting/gi/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>

#include "camera/settings/GraphicsSettings.h"
#include "core/threads/ThreadPlatform.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/gi/HLRTThreadGroup.h"
#include "lighting/settings/LightmapSettings.h"

namespace
{
int32_t GetActiveLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : kDirectionalLightmapsMode;
}
} // namespace

int32_t CalculateWorkerThreadCount(int32_t processorCount)
{
    float usage = 0.0f;
    if (const GraphicsSettings* settings = GetGraphicsSettings())
        usage = float(settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).realtimeGICPUUsage) / 100.0f;
    usage = std::isnan(usage) ? 1.0f : std::clamp(usage, 0.0f, 1.0f);
    const int32_t threads = std::min(int32_t(std::trunc(float(processorCount) * usage)), processorCount);
    return threads < 2 ? 1 : threads;
}

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_ProcessorCount(processorCount > 0 ? processorCount : GetProcessorCount())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    ReleaseUpdateManager();
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->FlushAndWait();
    m_UpdateManager->StopWorker();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    ReleaseUpdateManager();
    // The kit's lights and environment went with the old manager: send them again.
    m_EnvironmentHash = Hash128();

    m_TextureFormat = GetGITextureFormat(kGIOutputIrradiance);
    m_LightmapsMode = GetActiveLightmapsMode();
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);

    Enlighten::UpdateManagerProperties properties;
    properties.m_SolveType = m_LightmapsMode == kDirectionalLightmapsMode ? 1 : 0;
    properties.m_IrradianceOutputFormat = m_TextureFormat == kTexFormatRGB9e5Float ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    m_UpdateManager = Geo::GeoNew<HLRTManager>(properties);

    UpdateWorkerProperties(true);
}

bool EnlightenRuntimeManager::NeedsUpdateManagerRebuild() const
{
    return CalculateWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount ||
           GetGITextureFormat(kGIOutputIrradiance) != m_TextureFormat || GetActiveLightmapsMode() != m_LightmapsMode;
}

void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    float bounceScale = 1.0f, temporalCoherence = 1.0f, indirectScale = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounceScale = gi.m_BounceScale;
        temporalCoherence = gi.m_TemporalCoherenceThreshold;
        indirectScale = gi.m_IndirectOutputScale;
    }
    Enlighten::UpdateManagerWorkerProperties& record = m_WorkerProperties;
    if (!force && record.m_MaxOutstandingUpdates == 2 && record.m_BounceScale == bounceScale &&
        record.m_TemporalCoherenceThreshold == temporalCoherence && record.m_IndirectOutputScale == indirectScale)
        return;
    record.m_Reserved5 = 0.2f;
    record.m_BounceScale = bounceScale;
    record.m_TemporalCoherenceThreshold = temporalCoherence;
    record.m_IndirectOutputScale = indirectScale;
    record.m_MaxOutstandingUpdates = 2;
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(record);
    m_UpdateManager->SetAllUpdateCounters(-1);
}
