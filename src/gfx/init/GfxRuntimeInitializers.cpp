/*
 * Collects the start and clean-up functions of the graphics subsystems in one table and hands it
 * to the runtime registry. The small wrappers give each subsystem call the signature the table
 * needs, with an ignored user pointer.
 */
#include "gfx/init/GfxRuntimeInitializers.h"

#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/timing/FrameTimingManager.h"

namespace
{
void CleanupDynamicResolutionRegistry(void*)
{
    DestroyDynamicResolutionRegistry();
}

void InitPluginRegistry(void*)
{
    CreatePluginInterfaceRegistry();
}
void CleanupPluginRegistry(void*)
{
    DestroyPluginInterfaceRegistry();
}
void InitGraphicsPluginInterface(void*)
{
    RegisterGraphicsPluginInterface();
}
void InitPropertyNames(void*)
{
    InitializePropertyNameRegistry();
}
void CleanupPropertyNames(void*)
{
    CleanupPropertyNameRegistry();
}
void InitShaderKeywords(void*)
{
    ShaderKeywordMap::Create();
}
void CleanupShaderKeywords(void*)
{
    ShaderKeywordMap::Destroy();
}
void InitShaderState(void*)
{
    CreateShaderPassContext();
    // Created after the pass context and destroyed before it, so the hooks never exist without a
    // context.
    CreateGfxExtensionHooks();
}
void CleanupShaderState(void*)
{
    DestroyGfxExtensionHooks();
    DestroyShaderPassContext();
}
void InitInstancing(void*)
{
    InitializeInstancing();
}
void CleanupInstancingState(void*)
{
    CleanupInstancing();
}

// A null function means the entry has no work in that phase. The third value carries the order,
// not the row: the keyword map at -1 stands below an entry at 0.
const RuntimeInitializeAndCleanupEntry kGfxEntries[] = {
    {nullptr, &CleanupDynamicResolutionRegistry, kDynamicResolutionRegistryOrder},
    {&InitPluginRegistry, &CleanupPluginRegistry, kPluginInterfaceRegistryOrder},
    {&InitGraphicsPluginInterface, nullptr, kGraphicsPluginInterfaceOrder},
    {&InitShaderKeywords, &CleanupShaderKeywords, kShaderKeywordsOrder},
    {&InitPropertyNames, &CleanupPropertyNames, kPropertyNameRegistryOrder},
    {&InitShaderState, &CleanupShaderState, kShaderStateOrder},
    {&InitInstancing, &CleanupInstancingState, kInstancingOrder},
    {&InitializeFrameTimingManager, &CleanupFrameTimingManager, kFrameTimingManagerOrder},
};
// Outlives the call, so a repeated registration with the process registry can be recognised.
bool gProcessRegistryDone = false;
}

void RegisterGfxRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    // The entry count is computed from the array, so a new row needs no other change.
    RegisterRuntimeEntries(kGfxEntries, sizeof(kGfxEntries) / sizeof(kGfxEntries[0]), registry, gProcessRegistryDone);
}
