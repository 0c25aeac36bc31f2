#pragma once
// GUI pixel snapping, shared by GUI texture drawing and the immediate-mode GUI: a point snaps
// to floor(v + 0.5) per coordinate; a rect snaps its four edges that way and keeps the
// snapped edges. Nothing in this system sets a GUI-to-device matrix, so points snap directly.
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"

Vector2f SnapPointToPixels(const Vector2f& point);
Rectf SnapRectToPixels(const Rectf& rect);
