#include "shaders/init/ShadersRuntimeInitializers.h"

#include "gfx/shaderprops/ShaderKeywordMap.h"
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

const RuntimeInitializeAndCleanupEntry kShadersEntries[] = {
    {&InitShaderTags, &CleanupShaderTagRegistry, kShaderTagsOrder},
};
bool gShadersProcessRegistryDone = false;
}

void RegisterShadersRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    RegisterRuntimeEntries(kShadersEntries, sizeof(kShadersEntries) / sizeof(kShadersEntries[0]), registry,
                           gShadersProcessRegistryDone);
}
