#pragma once
// The global state every shader pass is applied with: the keywords switched on globally and
// the sheet of global shader properties (values and textures set for all draws, such as the
// framebuffer inputs of a render pass). One instance exists from graphics start-up to
// shutdown; the first use makes it when start-up has not.
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

struct ShaderPassContext
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
};

void CreateShaderPassContext();
void DestroyShaderPassContext();
ShaderPassContext& GetDefaultPassContext();
