#pragma once
// The graphics library's calls into managed code: the atlas manager's "RequestAtlas" of the
// core module's class table, and the render pipeline asset's default-material methods.
// Installed with the scripting services.
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/sprites/SpriteAtlasManager.h"

class ScriptingSpriteAtlasCalls : public SpriteAtlasManagedCalls
{
public:
    SpriteAtlasRequestResult RequestAtlas(const char* tag, const char* exceptionMessage) override;
};

class ScriptingRenderPipelineCalls : public RenderPipelineManagedCalls
{
public:
    Object* CallObjectMethod(Object& asset, const char* methodName) override;
};

void InstallScriptingGraphicsCalls();
void RemoveScriptingGraphicsCalls();
