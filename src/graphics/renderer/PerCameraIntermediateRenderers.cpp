/*
 * Maps camera instance IDs to lists of intermediate renderers, and creates, clears and frees those
 * lists through three installed function pointers. A list is made when a camera first asks for it
 * and stays in the map until RemoveCamera or the destructor takes it out. The process-wide
 * registry is created and deleted by the runtime callbacks registered here.
 */
#include "graphics/renderer/PerCameraIntermediateRenderers.h"

#include <vector>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"

namespace
{
IntermediateRendererListOps gIntermediateListOps;
PerCameraIntermediateRenderers* gPerCameraRenderers = nullptr;

void InitializePerCameraRenderersCallback(void*) { InitializePerCameraIntermediateRenderers(); }
void CleanupPerCameraRenderersCallback(void*) { CleanupPerCameraIntermediateRenderers(); }
RegisterRuntimeInitializeAndCleanup gPerCameraRenderersRegistration(&InitializePerCameraRenderersCallback,
                                                                    &CleanupPerCameraRenderersCallback);

IntermediateRenderers* AsList(void* value) { return static_cast<IntermediateRenderers*>(value); }

// Accepts a null list, so callers can pass a failed lookup straight in; without an installed clear
// operation it does nothing.
void ClearList(IntermediateRenderers* list)
{
    if (list != nullptr && gIntermediateListOps.clear != nullptr)
        gIntermediateListOps.clear(list, 0);
}
} // namespace

// The table is copied, so the caller's struct need not live on. Until a create operation is
// installed, GetRenderers returns null for a camera without a list.
void SetIntermediateRendererListOps(const IntermediateRendererListOps& ops) { gIntermediateListOps = ops; }

PerCameraIntermediateRenderers::PerCameraIntermediateRenderers() : m_Lists(kMemRenderer) {}

PerCameraIntermediateRenderers::~PerCameraIntermediateRenderers()
{
    // RemoveCamera erases from the map, which would disturb a running iteration, so the IDs are
    // collected first.
    std::vector<int32_t> cameras;
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
        cameras.push_back(it->key);
    for (int32_t camera : cameras)
        RemoveCamera(camera);
}

IntermediateRenderers* PerCameraIntermediateRenderers::GetRenderers(int32_t cameraInstanceID)
{
    if (IntermediateRenderers* list = AsList(m_Lists.lookup(cameraInstanceID)))
        return list;
    if (gIntermediateListOps.create == nullptr)
        return nullptr;
    IntermediateRenderers* list = gIntermediateListOps.create();
    // Null is not stored, so a failed creation is tried again at the next request.
    if (list != nullptr)
        m_Lists.insert(cameraInstanceID, list);
    return list;
}

void PerCameraIntermediateRenderers::ClearRenderers(int32_t cameraInstanceID)
{
    ClearList(AsList(m_Lists.lookup(cameraInstanceID)));
}

void PerCameraIntermediateRenderers::RemoveCamera(int32_t cameraInstanceID)
{
    IntermediateRenderers* list = AsList(m_Lists.lookup(cameraInstanceID));
    if (list == nullptr)
        return;
    // The renderers are released while the list still exists, and the map entry goes before the
    // list is freed, so the map does not hold a dangling pointer.
    ClearList(list);
    m_Lists.erase(cameraInstanceID);
    if (gIntermediateListOps.destroy != nullptr)
        gIntermediateListOps.destroy(list);
}

void PerCameraIntermediateRenderers::ClearAll()
{
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
        ClearList(AsList(it->value));
}

PerCameraIntermediateRenderers* GetPerCameraIntermediateRenderers() { return gPerCameraRenderers; }

void InitializePerCameraIntermediateRenderers()
{
    // A second call keeps the existing registry and its lists.
    if (gPerCameraRenderers == nullptr)
        gPerCameraRenderers = TOLVA_NEW(PerCameraIntermediateRenderers, kMemRenderer)();
}

void CleanupPerCameraIntermediateRenderers()
{
    if (gPerCameraRenderers == nullptr)
        return;
    // The destructor clears and frees the remaining lists through the installed operations, so
    // these must still be callable at this point.
    TOLVA_DELETE(gPerCameraRenderers, kMemRenderer);
    gPerCameraRenderers = nullptr;
}
