#pragma once
// The global state every shader pass is applied with: the keywords switched on globally and
// the sheet of global shader properties (values and textures set for all draws, such as the
// framebuffer inputs of a render pass). One instance exists from graphics start-up to
// shutdown; the first use makes it when start-up has not. Render loops save and restore it
// whole with CopyFrom.
#include <cstdint>

#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

struct ShaderPassContext
{
    // Kept for the render loops' own use; only initialised and copied here.
    uint64_t userData = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    // Read by pass application; 1 when made. While it is off, applying a pass keeps the
    // device's stencil state, passes only the pass's stencil reference and records it here
    // (render loops that set their own stencil state OR it into theirs).
    bool applyFlag = true;
    int32_t passStencilReference = 0;

    void CopyFrom(const ShaderPassContext& source)
    {
        userData = source.userData;
        keywords = source.keywords;
        properties.CopyFrom(source.properties);
        applyFlag = source.applyFlag;
        passStencilReference = source.passStencilReference;
    }
};

void CreateShaderPassContext();
void DestroyShaderPassContext();
ShaderPassContext& GetDefaultPassContext();
