/*
 * Keeps colour and alpha keys in one shared array while sorting and counting them separately. Each
 * setter limits the count, converts times to 16 bits, sorts by time and then lets its validator
 * bring the set up to two keys. Since both sets overlap in m_Keys, code that handles one set must
 * move only its own channels.
 */
#include "core/math/Gradient.h"

#include <utility>

Gradient::Gradient()
    : m_Keys(), m_ColorTimes(), m_AlphaTimes(), m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(0)
{
    m_Keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Slot 0 of both time arrays gets its 0 from the value-initialisation above.
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
}

uint16_t Gradient::TimeToKeyTime(float t)
{
    // The negated test also turns NaN into 0.
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    // Rounds to nearest: 0.5 gives 32767.5 + 0.5 = 32768, and 1.0 gives 65535.5, which is cut to
    // 65535 and still fits 16 bits.
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

void Gradient::SetColorKeys(const ColorKey* colorKeys, int count)
{
    const int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = colorKeys[i].color.r;
        m_Keys[i].g = colorKeys[i].color.g;
        m_Keys[i].b = colorKeys[i].color.b;
        m_ColorTimes[i] = TimeToKeyTime(colorKeys[i].time);
    }
    // Adjacent swaps, stepping back after each swap; equal times keep their order.
    for (int i = 0; i + 1 < n;)
    {
        if (m_ColorTimes[i + 1] < m_ColorTimes[i])
        {
            // Times 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Time and r, g, b move together; alpha
            // stays in its slot.
            std::swap(m_ColorTimes[i], m_ColorTimes[i + 1]);
            std::swap(m_Keys[i].r, m_Keys[i + 1].r);
            std::swap(m_Keys[i].g, m_Keys[i + 1].g);
            std::swap(m_Keys[i].b, m_Keys[i + 1].b);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
    // Stored before validating, because the validator reads it. With a count of 0 the previous key
    // 0 supplies both keys.
    m_NumColorKeys = static_cast<uint8_t>(n);
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const AlphaKey* alphaKeys, int count)
{
    const int n = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = alphaKeys[i].alpha;
        m_AlphaTimes[i] = TimeToKeyTime(alphaKeys[i].time);
    }
    for (int i = 0; i + 1 < n;)
    {
        if (m_AlphaTimes[i + 1] < m_AlphaTimes[i])
        {
            std::swap(m_AlphaTimes[i], m_AlphaTimes[i + 1]);
            // Only alpha moves here, so colours in the same slots keep matching m_ColorTimes.
            std::swap(m_Keys[i].a, m_Keys[i + 1].a);
            if (i > 0)
                --i;
        }
        else
        {
            ++i;
        }
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys >= 2 && m_NumColorKeys <= kMaxKeys)
        return;
    if (m_NumColorKeys > kMaxKeys)
    {
        // Read from damaged data: keep what fits.
        m_NumColorKeys = kMaxKeys;
        return;
    }
    // The colour keys own r, g and b only: key 1's alpha belongs to the alpha keys and
    // stays. An empty gradient keeps key 0 as it is.
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    // A single key loses its own time: one key at 0.3 becomes the same colour at both ends.
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
    m_NumColorKeys = 2;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys >= 2 && m_NumAlphaKeys <= kMaxKeys)
        return;
    if (m_NumAlphaKeys > kMaxKeys)
    {
        m_NumAlphaKeys = kMaxKeys;
        return;
    }
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
    m_NumAlphaKeys = 2;
}
