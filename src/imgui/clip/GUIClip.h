#pragma once
// The GUI clip stack of one display's GUI state. Groups, scroll views and windows push a
// rectangular region, draw inside it in coordinates relative to it and pop it again. The
// stack keeps the regions in screen coordinates, re-expresses the current event's mouse in
// the innermost region while GUI code runs, tells whether the mouse is inside the visible
// area and, for repaint events, loads the device's pixel projection and the clip-texture
// matrix that cut drawing at the region's edges. The scripts' GUI matrix is applied here.
//
// The parent and mouse matrices of the general form never leave identity in this system, so
// they are folded away: the combined matrix is the GUI matrix.
//
// Main thread only; each display's state has its own stack.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"

struct InputEvent;

struct GUIClipEntry
{
    // The region cut to its parent, in screen coordinates.
    Rectf visibleRect;
    // As pushed, in the parent's coordinates.
    Rectf givenRect;
    // The pushed scroll offset plus what the cut took off the left and top.
    Vector2f scrollOffset;
    Vector2f accumulatedScrollOffset;
    Vector2f accumulatedRenderOffset;
};

struct GUIClipState
{
    dynamic_array<GUIClipEntry> entries{kMemDynamicArray};
    // Mean length of the GUI matrix's first two axes; text generation scales by it.
    float scale = 1.0f;
    Matrix4x4f guiMatrix;
    Matrix4x4f inverseGuiMatrix;
    Vector2f absoluteMouse;
    Vector2f previousAbsoluteMouse;
    // The visible part of the innermost region, in that region's coordinates.
    Rectf visibleRect;
    Rectf topLevelRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
    // 0 or -1.
    int32_t mouseInsideVisibleArea = 0;
};

// The region that stands in for the top of an empty stack.
GUIClipEntry GetDefaultGUIClipEntry();

void GUIClipPush(GUIClipState& state, InputEvent& event, const Rectf& rect, Vector2f scrollOffset,
                 const Vector2f& renderOffset, bool resetOffset);
void GUIClipPop(GUIClipState& state, InputEvent& event);
void GUIClipApply(GUIClipState& state, InputEvent& event);
// Innermost-region coordinates to screen coordinates, and back.
Vector2f GUIClipUnclip(const GUIClipState& state, const Vector2f& point);
Vector2f GUIClipClip(const GUIClipState& state, const Vector2f& point);
// A matrix without an inverse is refused with an error.
void GUIClipSetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix);
void GUIClipBeginTopLevel(GUIClipState& state, InputEvent& event);
// Logs pushes left on the stack (except for ignored and used events) and empties it; the
// event's mouse is absolute again afterwards.
void GUIClipEndTopLevel(GUIClipState& state, InputEvent& event);
// Empties the stack without a message and without recomputing anything.
void GUIClipClear(GUIClipState& state);

// The device side of a repaint: an orthographic projection over (left, right, bottom, top)
// times the matrix, with an identity view; and the clip-texture matrix that maps the rect to
// the clip texture's opaque texels.
void LoadGUIPixelMatrix(const Matrix4x4f& matrix, float left, float right, float bottom, float top);
void SetGUIClipRect(const Rectf& rect);
// The clip-texture matrix of a rect (what SetGUIClipRect stores).
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);

// Points through a matrix as (x, y, 0, 1): the point form divides by w (|w| > 1e-7, else
// (0, 0)); the affine form does not.
Vector2f GUITransformPoint(const Matrix4x4f& matrix, const Vector2f& point);
Vector2f GUITransformPointAffine(const Matrix4x4f& matrix, const Vector2f& point);

inline constexpr const char* kGUIClipInvalidPopMessage = "Invalid GUIClip stack popping";
inline constexpr const char* kGUIClipInvalidMatrixMessage =
    "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?";
inline constexpr const char* kGUIClipUnbalancedMessage =
    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
