#include "core/math/Gradient.h"

#include <utility>

Gradient::Gradient()
    : keys(), colorTimes(), alphaTimes(), numColorKeys(2), numAlphaKeys(2), mode(0)
{
    keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    colorTimes[1] = 65535;
    alphaTimes[1] = 65535;
}

uint16_t Gradient::TimeToKeyTime(float t)
{
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

void Gradient::SetColorKeys(const ColorKey* colorKeys, int count)
{
    const int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        keys[i].r = colorKeys[i].color.r;
        keys[i].g = colorKeys[i].color.g;
        keys[i].b = colorKeys[i].color.b;
        colorTimes[i] = TimeToKeyTime(colorKeys[i].time);
    }
    // Adjacent swaps, stepping back after each swap; equal times keep their order.
    for (int i = 0; i + 1 < n;)
    {
        if (colorTimes[i + 1] < colorTimes[i])
        {
            std::swap(colorTimes[i], colorTimes[i + 1]);
            std::swap(keys[i].r, keys[i + 1].r);
            std::swap(keys[i].g, keys[i + 1].g);
            std::swap(keys[i].b, keys[i + 1].b);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
    numColorKeys = static_cast<uint8_t>(n);
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const AlphaKey* alphaKeys, int count)
{
    const int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        keys[i].a = alphaKeys[i].alpha;
        alphaTimes[i] = TimeToKeyTime(alphaKeys[i].time);
    }
    for (int i = 0; i + 1 < n;)
    {
        if (alphaTimes[i + 1] < alphaTimes[i])
        {
            std::swap(alphaTimes[i], alphaTimes[i + 1]);
            std::swap(keys[i].a, keys[i + 1].a);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
    numAlphaKeys = static_cast<uint8_t>(n);
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    if (numColorKeys >= 2 && numColorKeys <= kMaxKeys)
        return;
    if (numColorKeys > kMaxKeys)
    {
        // Read from damaged data: keep what fits.
        numColorKeys = kMaxKeys;
        return;
    }
    // The whole colour of key 0 (an empty gradient keeps key 0 as it is).
    keys[1] = keys[0];
    colorTimes[0] = 0;
    colorTimes[1] = 65535;
    numColorKeys = 2;
}

void Gradient::ValidateAlphaKeys()
{
    if (numAlphaKeys >= 2 && numAlphaKeys <= kMaxKeys)
        return;
    if (numAlphaKeys > kMaxKeys)
    {
        numAlphaKeys = kMaxKeys;
        return;
    }
    keys[1].a = keys[0].a;
    alphaTimes[0] = 0;
    alphaTimes[1] = 65535;
    numAlphaKeys = 2;
}
