#pragma once
// Second-order spherical harmonics for ambient and probe lighting: 9 coefficients for red,
// then 9 for green, then 9 for blue.
#include "core/math/Color.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kChannelCount = 3;

    float sh[kCoefficientCount * kChannelCount];

    SphericalHarmonicsL2() { Clear(); }

    float& Get(int channel, int coefficient) { return sh[channel * kCoefficientCount + coefficient]; }
    float Get(int channel, int coefficient) const { return sh[channel * kCoefficientCount + coefficient]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddAmbient(const ColorRGBAf& color);
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // Seven vectors: A for r, g, b; B for r, g, b; then C.
    void GetShaderConstants(Vector4f out[7]) const;
};
