#pragma once
// The per-camera lists of one-frame intermediate renderers: a process-wide map from a
// camera's instance ID to the list of renderers made for that camera alone. It exists from
// engine start to shutdown. The list type belongs to the renderer scene; its three operations
// reach this registry through IntermediateRendererListOps, which the scene installs. Only the
// thread that renders cameras uses it (and start-up and shutdown).
#include <cstdint>

#include "core/containers/IntToPointerHashMap.h"

class IntermediateRenderers;

struct IntermediateRendererListOps
{
    // A new empty list (memory label Renderer); null without a list type.
    IntermediateRenderers* (*create)() = nullptr;
    // Releases every renderer from index start on.
    void (*clear)(IntermediateRenderers* list, size_t start) = nullptr;
    // Frees an (already cleared) list.
    void (*destroy)(IntermediateRenderers* list) = nullptr;
};
void SetIntermediateRendererListOps(const IntermediateRendererListOps& ops);

class PerCameraIntermediateRenderers
{
public:
    PerCameraIntermediateRenderers();
    ~PerCameraIntermediateRenderers();
    PerCameraIntermediateRenderers(const PerCameraIntermediateRenderers&) = delete;
    PerCameraIntermediateRenderers& operator=(const PerCameraIntermediateRenderers&) = delete;

    // The camera's list, made empty on first use (null without a list type).
    IntermediateRenderers* GetRenderers(int32_t cameraInstanceID);
    // Releases the camera's renderers; a camera without a list gets none.
    void ClearRenderers(int32_t cameraInstanceID);
    // Releases the camera's renderers and frees its list.
    void RemoveCamera(int32_t cameraInstanceID);
    // Releases every list's renderers, keeping the lists.
    void ClearAll();
    int32_t GetCameraCount() const { return m_Lists.size(); }

private:
    IntToPointerHashMap m_Lists;
};

// Null before engine start and after shutdown.
PerCameraIntermediateRenderers* GetPerCameraIntermediateRenderers();
// Engine start and shutdown (runtime init and cleanup callbacks); shutdown removes every camera.
void InitializePerCameraIntermediateRenderers();
void CleanupPerCameraIntermediateRenderers();
