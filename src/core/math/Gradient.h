#pragma once
// Colour and alpha keys with 16-bit times (t in [0, 1] stored as int(t * 65535 + 0.5)).
#include <cstdint>

#include "core/math/Color.h"

struct Gradient
{
    static constexpr int kMaxKeys = 8;

    struct ColorKey
    {
        ColorRGBAf color; // r, g, b used
        float time;
    };
    struct AlphaKey
    {
        float alpha;
        float time;
    };

    ColorRGBAf m_Keys[kMaxKeys]; // colour keys use r, g, b; alpha keys use a
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    // Two white colour keys and two white alpha keys at times 0 and 65535.
    Gradient();

    // At most 8 keys are taken; times are clamped to [0, 1]; keys end up sorted by time.
    void SetColorKeys(const ColorKey* colorKeys, int count);
    void SetAlphaKeys(const AlphaKey* alphaKeys, int count);
    // Fewer than two keys become exactly two: key 1 copies key 0 (its r, g, b for the colour
    // keys, its alpha for the alpha keys), times 0 and 65535. Run after every read of
    // serialized data and by the setters; a count above 8 from damaged data becomes 8.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    static uint16_t TimeToKeyTime(float t);
};
