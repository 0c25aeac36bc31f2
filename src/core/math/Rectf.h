/*
 * Stores a rectangle as corner and size and derives the maximum edges and centre on demand, so
 * moving x or y moves the whole rectangle.
 */
#pragma once
#include "core/math/Vector2f.h"

// An axis-aligned rectangle: position of its minimum corner and its size.
struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    Vector2f GetPosition() const { return {x, y}; }
    Vector2f GetSize() const { return {width, height}; }
    Vector2f GetCenter() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The minimum edges are inside and the maximum edges outside, so rectangles that share an edge
    // don't both claim a point on it. A zero or negative size contains nothing.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
