/*
 * A pair of floats with value-returning arithmetic, plus free functions for dot product and
 * length.
 */
#pragma once
#include <cmath>

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2f operator+(const Vector2f& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2f operator-(const Vector2f& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2f operator*(float s) const { return {x * s, y * s}; }
    /* Exact comparison: values that differ by rounding are unequal, and a NaN component makes a
       vector unequal to itself. */
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    /* Index 1 reaches y as the float after x, so the members must stay adjacent and in this order. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
};

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
