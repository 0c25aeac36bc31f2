/*
 * Brings a gradient with fewer than two colour or alpha keys up to two, copying key 0 to key 1 and
 * spanning times 0 to 65535.
 */
#include "files/serialize/SerializedValueTypes.h"

void RepairGradientKeyCounts(Gradient& g)
{
    if (g.m_NumColorKeys < 2)
    {
        g.m_NumColorKeys = 2;
        g.m_Keys[1].r = g.m_Keys[0].r;
        g.m_Keys[1].g = g.m_Keys[0].g;
        g.m_Keys[1].b = g.m_Keys[0].b;
        g.m_ColorTimes[0] = 0;
        g.m_ColorTimes[1] = 65535;
    }
    if (g.m_NumAlphaKeys < 2)
    {
        g.m_NumAlphaKeys = 2;
        g.m_Keys[1].a = g.m_Keys[0].a;
        g.m_AlphaTimes[0] = 0;
        g.m_AlphaTimes[1] = 65535;
    }
}
