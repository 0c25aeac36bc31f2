#include "gfx/caps/GraphicsCaps.h"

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
