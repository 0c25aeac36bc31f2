#pragma once
// Pixel rectangles of cameras and full-screen draws: clipping a rectangle to a target and
// rounding it to whole pixels for the device viewport.
#include "core/math/Rectf.h"
#include "gfx/device/GfxDeviceTypes.h"

// The part of rect inside (0, 0, width, height); an empty result keeps a clamped corner.
Rectf ClipRect(const Rectf& rect, float width, float height);

// x and y to the nearest whole pixel; the right and top edges (x + width + 0.5,
// y + height + 0.5) truncated toward zero as unsigned values, so an edge left of or below 0
// becomes 0; width and height are those edges minus the rounded x and y. Values beyond the
// 32-bit range are clamped into it and values that are not numbers count as 0, so no
// conversion overflows.
RectInt RoundRectfToRectInt(const Rectf& rect);
