#include "shaders/init/ShadersRuntimeInitializers.h"

#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
void InitShaderTags(void*)
{
    // Keywords first, then tags, whichever library's entry ran first at this order.
    ShaderKeywordMap::Create();
    InitializeShaderTags();
}
void CleanupShaderTagRegistry(void*)
{
    CleanupShaderTags();
}

// The shader objects' services, and the pending lists freed at the end.
void InitShaderObjects(void*)
{
    InstallShaderObjectServices();
}
void CleanupShaderObjects(void*)
{
    Shader::FreePendingLists();
    UninstallShaderObjectServices();
}

const RuntimeInitializeAndCleanupEntry kShadersEntries[] = {
    {&InitShaderTags, &CleanupShaderTagRegistry, kShaderTagsOrder},
    {&InitShaderObjects, &CleanupShaderObjects, kShaderObjectsOrder},
};
bool gShadersProcessRegistryDone = false;
}

void RegisterShadersRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    RegisterRuntimeEntries(kShadersEntries, sizeof(kShadersEntries) / sizeof(kShadersEntries[0]), registry,
                           gShadersProcessRegistryDone);
}
