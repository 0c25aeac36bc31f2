#include "graphics/init/GraphicsRuntimeInitializers.h"

#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "graphics/scene/RendererScene.h"

namespace
{
void InitRendererScene(void*)
{
    CreateRendererScene();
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

const RuntimeInitializeAndCleanupEntry kGraphicsEntries[] = {
    {&InitCanvasBatchRendererPool, &CleanupCanvasBatchRendererPoolEntry, kCanvasBatchRendererPoolOrder},
    {&InitRendererScene, &CleanupRendererScene, kRendererSceneOrder},
};
bool gGraphicsProcessRegistryDone = false;
}

void RegisterGraphicsRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    RegisterRuntimeEntries(kGraphicsEntries, sizeof(kGraphicsEntries) / sizeof(kGraphicsEntries[0]), registry,
                           gGraphicsProcessRegistryDone);
}
