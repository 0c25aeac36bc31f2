#pragma once
// The engine's owner of real-time GI. This part keeps the kit's update manager: it builds it
// with the properties the scene's lightmaps mode and the GI irradiance format ask for, rebuilds
// it when the worker thread count, that format or that mode change, and keeps the kit's
// worker properties in step with the scene's GI settings.
#include <cstdint>

#include "core/hash/Hash128.h"
#include "gi/UpdateManager.h"

class HLRTManager;

// Threads for the kit's parallel steps: processor count × the active tier's
// "realtimeGICPUUsage" / 100, truncated, at most the processor count and at least 1.
int32_t CalculateWorkerThreadCount(int32_t processorCount);

class EnlightenRuntimeManager
{
public:
    // Takes the processor count once; zero or less asks the platform.
    explicit EnlightenRuntimeManager(int32_t processorCount = 0);
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // Builds the update manager, replacing (after waiting for it) any existing one; lights
    // and the environment are sent again afterwards.
    void RecreateUpdateManager();
    bool NeedsUpdateManagerRebuild() const;
    // Hands the worker properties to the kit when forced or when the scene's GI settings
    // changed since the last hand-over.
    void UpdateWorkerProperties(bool force);

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }

private:
    void ReleaseUpdateManager();

    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    Hash128 m_EnvironmentHash;
    int32_t m_ProcessorCount;
    // What the current update manager was built for.
    int32_t m_TextureFormat = 0;
    int32_t m_LightmapsMode = 0;
};
