/*
 * Accumulates ambient and directional light into the coefficients, then packs them for a shader.
 * Contributions simply add, so their order matters only for rounding; Clear starts a new sum.
 */
#include "core/math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::Clear()
{
    for (float& v : sh)
        v = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kCoefficientCount * kChannelCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kCoefficientCount * kChannelCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Coefficient 0 is the term that doesn't vary with direction.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    Get(0, 0) += color.r;
    Get(1, 0) += color.g;
    Get(2, 0) += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    static const float kBasis[9] = {0.2820948f, 0.48860252f, 0.48860252f, 0.48860252f, 1.0925485f,
                                    1.0925485f, 0.9461747f, 1.0925485f, 0.54627424f};
    static const float kWindow[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                     -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};
    // The polynomials expect a unit d. Entries with a leading minus meet a negative kWindow
    // factor, so the signs cancel. For d = (0, 0, 1) only entries 0, 2 and 6 are non-zero: 1, 1
    // and 2/3.
    const float p[9] = {1.0f,
                        -d.y,
                        d.z,
                        -d.x,
                        d.x * d.y,
                        -d.y * d.z,
                        d.z * d.z - 0.33333334f,
                        -d.x * d.z,
                        d.x * d.x - d.y * d.y};
    const float channels[3] = {color.r, color.g, color.b};
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k)
            Get(ch, k) += channels[ch] * 2.956793f * kBasis[k] * kWindow[k] * p[k];
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[7]) const
{
    for (int ch = 0; ch < 3; ++ch)
    {
        // Coefficient 6 stands for 3zz - 1: its -1 is folded into the constant here and its 3 into
        // the zz term below. With coefficients 0 and 6 at 1 and 0.2, w is 0.8 and the zz factor
        // 0.6.
        out[ch] = Vector4f(Get(ch, 3), Get(ch, 1), Get(ch, 2), Get(ch, 0) - Get(ch, 6));
        out[3 + ch] = Vector4f(Get(ch, 4), Get(ch, 5), 3.0f * Get(ch, 6), Get(ch, 7));
    }
    out[6] = Vector4f(Get(0, 8), Get(1, 8), Get(2, 8), 1.0f);
}
