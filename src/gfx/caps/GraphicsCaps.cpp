#include "gfx/caps/GraphicsCaps.h"

#include "core/callbacks/GlobalCallbacks.h"

namespace
{
GraphicsCaps gGraphicsCaps;
}

GraphicsCaps& GetGraphicsCaps()
{
    return gGraphicsCaps;
}

void ResetGraphicsCaps()
{
    gGraphicsCaps = GraphicsCaps();
}

bool GraphicsCaps::SupportsGlslProgramType(int32_t type) const
{
    const int32_t count = glslProgramTypeCount < kMaxGlslProgramTypes ? glslProgramTypeCount : kMaxGlslProgramTypes;
    for (int32_t i = 0; i < count; ++i)
    {
        if (glslProgramTypes[i] == type)
            return true;
    }
    return false;
}

void NotifyGraphicsCapsReady()
{
    GlobalCallbacks::Get().graphicsCapsReady.Invoke();
}
