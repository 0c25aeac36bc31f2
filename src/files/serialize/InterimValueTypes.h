#pragma once
// INTERIM: minimal stand-ins for the engine's math, colour, curve and hash value types,
// which are being written in core/math, core/curves and core/hash. Only the members the
// serialized forms need are here. When the real types land, this header goes and
// SerializedValueTypes.h includes theirs instead (its using-block is the one place to
// change).
#include <cstdint>
#include <cstring>
#include <vector>

namespace tolva_interim
{
struct Vector2f
{
    float x = 0, y = 0;
};
struct Vector3f
{
    float x = 0, y = 0, z = 0;
};
struct Vector4f
{
    float x = 0, y = 0, z = 0, w = 0;
};
struct Quaternionf
{
    float x = 0, y = 0, z = 0, w = 1;
};
struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
};
struct ColorRGBAf
{
    float r = 0, g = 0, b = 0, a = 0;
};
struct ColorRGBA32
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct Hash128
{
    uint64_t u64[2] = {0, 0};
};
struct Keyframe
{
    float time = 0, value = 0, inSlope = 0, outSlope = 0;
};
struct AnimationCurve
{
    std::vector<Keyframe> m_Curve;
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;
    int32_t m_RotationOrder = 4;
    // Evaluation cache validity; a read invalidates it.
    bool m_CacheValid = false;
    void InvalidateCache() { m_CacheValid = false; }
};
struct Gradient
{
    ColorRGBAf m_Keys[8];
    uint16_t m_ColorTimes[8] = {};
    uint16_t m_AlphaTimes[8] = {};
    uint8_t m_NumColorKeys = 2;
    uint8_t m_NumAlphaKeys = 2;
    int32_t m_Mode = 0;
};
} // namespace tolva_interim
