/*
 * Ties the set-up and tear-down of the graphics library's global state to the runtime
 * initialisation registry. Small adapter functions with the registry's void* signature wrap the
 * real create and destroy calls and ignore their argument. A constant table pairs them with their
 * order values, and one function hands that table to the registry. Some entries also install
 * function pointers through which other modules reach code of this library.
 */
#include "graphics/init/GraphicsRuntimeInitializers.h"

#include "graphics/geometry/BillboardParams.h"
#include "graphics/grab/GrabPass.h"
#include "core/memory/MemoryManager.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/renderer/RendererSceneRegistration.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "graphics/scene/RendererScene.h"
#include "shaders/material/Material.h"

namespace
{
// The per-camera lists of intermediate renderers are the scene's list type.
IntermediateRenderers* CreateIntermediateRendererList()
{
    return TOLVA_NEW(IntermediateRenderers, kMemRenderer)();
}
void ClearIntermediateRendererList(IntermediateRenderers* list, size_t start)
{
    list->Clear(start);
}
// Must free with the label used by CreateIntermediateRendererList, kMemRenderer, since the two
// form a pair in the operations installed below.
void DestroyIntermediateRendererList(IntermediateRenderers* list)
{
    TOLVA_DELETE(list, kMemRenderer);
}

// Besides creating the scene, this installs the three list operations, so that their user can
// create, clear and destroy lists through function pointers alone.
void InitRendererScene(void*)
{
    CreateRendererScene();
    IntermediateRendererListOps ops;
    ops.create = &CreateIntermediateRendererList;
    ops.clear = &ClearIntermediateRendererList;
    ops.destroy = &DestroyIntermediateRendererList;
    SetIntermediateRendererListOps(ops);
}
void CleanupRendererScene(void*)
{
    DestroyRendererScene();
}
void InitCanvasBatchRendererPool(void*)
{
    InitializeCanvasBatchRendererPool();
}
void CleanupCanvasBatchRendererPoolEntry(void*)
{
    CleanupCanvasBatchRendererPool();
}

void InitRendererRegistration(void*)
{
    CreateRenderersPerGameObject();
    CreateRendererUpdateManager();
    CreateSortingGroupRegistry();
}
// Tears down in the reverse order of InitRendererRegistration, so the table created first is the
// last to go.
void CleanupRendererRegistration(void*)
{
    DestroySortingGroupRegistry();
    DestroyRendererUpdateManager();
    DestroyRenderersPerGameObject();
}

void InitGrabPasses(void*)
{
    GrabPass::InstallGrabOperations();
}
// The textures are released while the grab operations are still installed; keep this order.
void CleanupGrabPasses(void*)
{
    GrabPass::ReleaseTextures();
    GrabPass::RemoveGrabOperations();
}

void InitPipelineDefaultMaterial(void*)
{
    Material::SetPipelineDefaultMaterialFunction(&GetDefaultMaterialFromRenderPipeline);
}
// Null takes the hook out again, so Material holds no pointer to the function after clean-up.
void CleanupPipelineDefaultMaterial(void*)
{
    Material::SetPipelineDefaultMaterialFunction(nullptr);
}

void InitBillboardKeyword(void*)
{
    InitializeBillboardKeyword();
}

// Each row is initialiser, clean-up and order value. A null clean-up, as for the billboard
// keyword, means there is nothing to undo. A new subsystem needs a row here; the count is taken
// from the array size.
const RuntimeInitializeAndCleanupEntry kGraphicsEntries[] = {
    {&InitCanvasBatchRendererPool, &CleanupCanvasBatchRendererPoolEntry, kCanvasBatchRendererPoolOrder},
    {&InitRendererScene, &CleanupRendererScene, kRendererSceneOrder},
    {&InitRendererRegistration, &CleanupRendererRegistration, kRendererRegistrationOrder},
    {&InitGrabPasses, &CleanupGrabPasses, kGrabPassOrder},
    {&InitPipelineDefaultMaterial, &CleanupPipelineDefaultMaterial, kPipelineDefaultMaterialOrder},
    {&InitBillboardKeyword, nullptr, kBillboardKeywordOrder},
};
// Lives for the whole process and is passed to the registration call, which uses it to recognise a
// repeated call for the process registry.
bool gGraphicsProcessRegistryDone = false;
}

void RegisterGraphicsRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    RegisterRuntimeEntries(kGraphicsEntries, sizeof(kGraphicsEntries) / sizeof(kGraphicsEntries[0]), registry,
                           gGraphicsProcessRegistryDone);
}
