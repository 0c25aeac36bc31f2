/*
 * Keeps the stack of nested GUI clip regions and derives from it the visible rectangle, the mouse
 * position in local coordinates and, on repaint, the device's projection and clip matrix.
 * GUIClipBeginTopLevel stores the event's absolute mouse and resets the state; pushes, pops and
 * matrix changes then edit the stack or the matrix and end in GUIClipApply, which recomputes the
 * rest. GUIClipEndTopLevel puts the absolute mouse back into the event. Each entry's rectangle is
 * already cut to its parent's, so the innermost entry alone decides what is visible.
 */
#include "imgui/clip/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/logging/Log.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "imgui/state/GUIState.h"
#include "objects/application/ApplicationStartup.h"
#include "player/platform/ScreenManager.h"

namespace
{
// The top level is a square from -10000 to 30000 on both axes, large enough to act as unclipped.
constexpr float kTopLevelExtent = 40000.0f;
constexpr float kTopLevelOrigin = -10000.0f;

// The pointer leads into the entry stack, so it must not be used after a push or pop.
const GUIClipEntry* TopEntry(const GUIClipState& state)
{
    return state.entries.empty() ? nullptr : &state.entries.back();
}

// The offset that takes innermost-region coordinates to screen coordinates.
Vector2f RegionOrigin(const GUIClipState& state)
{
    const GUIClipEntry* top = TopEntry(state);
    if (top == nullptr)
        return Vector2f();
    return Vector2f(top->scrollOffset.x + top->visibleRect.x, top->scrollOffset.y + top->visibleRect.y);
}

// The bounding box of the rect's four corners through the matrix (affine part).
Rectf TransformedBounds(const Matrix4x4f& matrix, const Rectf& rect)
{
    // Under rotation any corner can become the outermost one, so all four are needed.
    const Vector2f corners[4] = {Vector2f(rect.x, rect.y), Vector2f(rect.GetXMax(), rect.y),
                                 Vector2f(rect.x, rect.GetYMax()), Vector2f(rect.GetXMax(), rect.GetYMax())};
    Vector2f low = GUITransformPointAffine(matrix, corners[0]);
    Vector2f high = low;
    for (int i = 1; i < 4; ++i)
    {
        const Vector2f p = GUITransformPointAffine(matrix, corners[i]);
        low = Vector2f(std::min(low.x, p.x), std::min(low.y, p.y));
        high = Vector2f(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    return Rectf(low.x, low.y, high.x - low.x, high.y - low.y);
}

// The length of a matrix column is the scale along that axis, and rotation does not change it.
float AxisLength(const Matrix4x4f& m, int column)
{
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

// Intersects the innermost region with the top-level rectangle, in the region's own coordinates.
// There the region runs from -scroll to size - scroll: with x 10, width 100 and scroll -5, the
// result spans 5 to 105.
void ComputeVisibleRect(GUIClipState& state)
{
    const Rectf box = TransformedBounds(state.inverseGuiMatrix, state.topLevelRect);
    const GUIClipEntry* top = TopEntry(state);
    if (top == nullptr)
    {
        state.visibleRect = box;
        return;
    }
    const float width = top->visibleRect.width, height = top->visibleRect.height;
    // If either rectangle has practically no area, the result is wholly empty rather than a thin
    // sliver.
    if (width <= 1e-5f || box.height <= 1e-5f || box.width <= 1e-5f || height <= 1e-5f)
    {
        state.visibleRect = Rectf();
        return;
    }
    const float minX = box.x - (top->visibleRect.x + top->scrollOffset.x);
    const float minY = box.y - (top->visibleRect.y + top->scrollOffset.y);
    const float x = std::max(-top->scrollOffset.x, minX);
    const float y = std::max(-top->scrollOffset.y, minY);
    const float right = std::min(width - top->scrollOffset.x, minX + box.width);
    const float bottom = std::min(height - top->scrollOffset.y, minY + box.height);
    state.visibleRect = Rectf(x, y, right - x, bottom - y);
}

bool Overlap(const Rectf& a, const Rectf& b)
{
    return a.x <= b.GetXMax() && b.x <= a.GetXMax() && a.y <= b.GetYMax() && b.y <= a.GetYMax();
}

bool MouseInside(const GUIClipState& state, const Vector2f& p)
{
    // The point has been through the inverse matrix but has not had the region's origin
    // subtracted, which is the space the entries' rectangles are stored in.
    if (const GUIClipEntry* top = TopEntry(state))
        return top->visibleRect.Contains(p.x, p.y);
    const Rectf topLevel(kTopLevelOrigin, kTopLevelOrigin, kTopLevelExtent, kTopLevelExtent);
    // With no region open, the area tested is the box around the visible rectangle and the
    // top-level square, as long as the two touch.
    if (!Overlap(state.visibleRect, topLevel))
        return state.visibleRect.Contains(p.x, p.y);
    const float left = std::min(state.visibleRect.x, topLevel.x), top = std::min(state.visibleRect.y, topLevel.y);
    const float right = std::max(state.visibleRect.GetXMax(), topLevel.GetXMax());
    const float bottom = std::max(state.visibleRect.GetYMax(), topLevel.GetYMax());
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

// Starts from the stored absolute positions, not from the event's current ones, so it can run
// after each change without errors adding up. With a matrix scale of 2 and a region origin of 10,
// an absolute x of 100 becomes 40; a previous x of 90 becomes 35, so the delta is 5.
void GUIClipCalcMouse(GUIClipState& state, InputEvent& event)
{
    const Vector2f position = GUIClipClip(state, state.absoluteMouse);
    event.mousePosition[0] = position.x;
    event.mousePosition[1] = position.y;
    const Vector2f p = GUITransformPoint(state.inverseGuiMatrix, state.absoluteMouse);
    state.mouseInsideVisibleArea = MouseInside(state, p) ? -1 : 0;
    // For a scroll wheel event the delta holds the wheel amount, not pointer movement, so it is
    // left alone.
    if (event.type != kEventScrollWheel)
    {
        const Vector2f previous = GUIClipClip(state, state.previousAbsoluteMouse);
        event.mouseDelta[0] = position.x - previous.x;
        event.mouseDelta[1] = position.y - previous.y;
    }
}

// The size repaint draws into: the active render texture's, else that of the event's display.
void GetTargetSize(GfxDevice& device, int32_t displayIndex, float& width, float& height)
{
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    if (target != nullptr && target->backBuffer == 0 && target->width > 0 && target->height > 0)
    {
        width = float(target->width);
        height = float(target->height);
        return;
    }
    const Rectf display = GetScreenManager().GetDisplayRect(displayIndex);
    width = display.width;
    height = display.height;
}

void ApplyRepaint(const GUIClipState& state, const InputEvent& event)
{
    // Without a device (headless start-up, tests of the input side) nothing is drawn.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    float targetWidth = 0.0f, targetHeight = 0.0f;
    GetTargetSize(device, event.displayIndex, targetWidth, targetHeight);
    // Nothing to draw into: no projection can be built.
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;
    // With no region open, the default entry's scroll cancels its origin, so local 0 is drawn at
    // 0.
    const GUIClipEntry top = state.entries.empty() ? GetDefaultGUIClipEntry() : state.entries.back();
    // Render offsets shift only where the content is drawn; the visible rectangle and the mouse
    // ignore them.
    const Vector2f offset(top.visibleRect.x - top.accumulatedRenderOffset.x, top.visibleRect.y - top.accumulatedRenderOffset.y);
    const Vector2f size(std::max(top.visibleRect.width, 0.0f), std::max(top.visibleRect.height, 0.0f));
    // The projection below spans just the region's size, so the content is shrunk by region over
    // target to keep its scale. With a region 200 wide, a target of 800 and one pixel per point,
    // 200 points shrink to 50, a quarter of the span, and so cover 200 pixels.
    const Vector3f k(size.x / targetWidth, size.y / targetHeight, 1.0f);
    const Vector2f p = GUITransformPoint(state.guiMatrix, offset);
    Matrix4x4f placement;
    placement.SetTRS(Vector3f(k.x * p.x, k.y * p.y, 0.0f), Quaternionf::identity(), k);

    RectInt viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = int32_t(std::lround(targetWidth));
    viewport.height = int32_t(std::lround(targetHeight));
    // The viewport takes in the whole target; cutting to the region is left to the clip rectangle
    // set at the end.
    device.SetViewport(viewport);

    // -scroll is the region's top left corner in local coordinates, so the projection starts where
    // the visible content does.
    const Vector2f q = GUITransformPoint(state.guiMatrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const float left = k.x * q.x, topEdge = k.y * q.y;
    const float ppp = GetCurrentGUIPixelsPerPoint();
    Matrix4x4f matrix;
    MultiplyMatrices4x4(placement, state.guiMatrix, matrix);
    // The bottom value is the larger one, which makes y grow downwards.
    LoadGUIPixelMatrix(matrix, left, left + top.visibleRect.width / ppp, topEdge + top.visibleRect.height / ppp, topEdge);
    SetGUIClipRect(state.visibleRect);
}
} // namespace

GUIClipEntry GetDefaultGUIClipEntry()
{
    GUIClipEntry entry;
    entry.visibleRect = entry.givenRect = Rectf(kTopLevelOrigin, kTopLevelOrigin, kTopLevelExtent, kTopLevelExtent);
    entry.scrollOffset = Vector2f(10000.0f, 10000.0f);
    return entry;
}

// Treats the point as lying at z 0 and divides by w. Where w is almost 0 the point has no usable
// image, and the answer is (0, 0).
Vector2f GUITransformPoint(const Matrix4x4f& m, const Vector2f& point)
{
    const float x = m.Get(0, 0) * point.x + m.Get(0, 1) * point.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * point.x + m.Get(1, 1) * point.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * point.x + m.Get(3, 1) * point.y + m.Get(3, 3);
    if (std::fabs(w) > 1e-7f)
        return Vector2f(x / w, y / w);
    return Vector2f();
}

Vector2f GUITransformPointAffine(const Matrix4x4f& m, const Vector2f& point)
{
    return Vector2f(m.Get(0, 0) * point.x + m.Get(0, 1) * point.y + m.Get(0, 3),
                    m.Get(1, 0) * point.x + m.Get(1, 1) * point.y + m.Get(1, 3));
}

// The rectangle is given in the innermost region's coordinates and stored in the space shared by
// all entries. With a parent at x 10, width 100 and scroll -5, a child at x 2, width 50 first
// spans 7 to 57, then is cut to 10 to 57 with scroll -3. Its origin, 10 - 3, is still 7. Without a
// parent nothing is cut.
void GUIClipPush(GUIClipState& state, InputEvent& event, const Rectf& rect, Vector2f scroll, const Vector2f& renderOffset,
                 bool resetOffset)
{
    float left = rect.x, top = rect.y, right = rect.GetXMax(), bottom = rect.GetYMax();
    Vector2f parentScroll, parentRender;
    if (const GUIClipEntry* parent = TopEntry(state))
    {
        const Rectf& pv = parent->visibleRect;
        const float dx = pv.x + parent->scrollOffset.x, dy = pv.y + parent->scrollOffset.y;
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        // What is cut on the left and top moves into the scroll offset, so the content still
        // lands where it would without the cut.
        if (left < pv.x)
        {
            scroll.x += left - pv.x;
            left = pv.x;
        }
        if (top < pv.y)
        {
            scroll.y += top - pv.y;
            top = pv.y;
        }
        // The outer max keeps the size from going negative: a child wholly to the right of its
        // parent ends with width 0.
        right = std::max(std::min(right, pv.GetXMax()), left);
        bottom = std::max(std::min(bottom, pv.GetYMax()), top);
        parentScroll = parent->accumulatedScrollOffset;
        parentRender = parent->accumulatedRenderOffset;
    }
    const float width = right - left, height = bottom - top;
    GUIClipEntry entry;
    entry.givenRect = rect;
    if (!resetOffset)
    {
        entry.visibleRect = Rectf(left, top, width, height);
        entry.scrollOffset = scroll;
        entry.accumulatedScrollOffset = parentScroll + scroll;
        entry.accumulatedRenderOffset = parentRender + renderOffset;
    }
    else
    {
        // The GUI matrix's scale is undone.
        const Matrix4x4f& m = state.guiMatrix;
        // The small addend avoids a division by zero. The rectangle shrinks about its centre: at
        // scale 2 a width of 100 becomes 50 and the left edge moves in by 25.
        const float ix = 1.0f / (m.Get(0, 0) + 1e-6f), iy = 1.0f / (m.Get(1, 1) + 1e-6f);
        entry.visibleRect = Rectf(left + width * (1.0f - ix) * 0.5f, top + height * (1.0f - iy) * 0.5f, width * ix, height * iy);
        entry.scrollOffset = Vector2f(m.Get(0, 3) * ix, m.Get(1, 3) * iy);
        entry.accumulatedScrollOffset = parentScroll + entry.scrollOffset;
        // The parent's render offset is dropped here. Adding the rectangle's position makes it
        // cancel out when ApplyRepaint subtracts this sum from the same position.
        entry.accumulatedRenderOffset = renderOffset + entry.scrollOffset + entry.visibleRect.GetPosition();
    }
    state.entries.push_back(entry);
    GUIClipApply(state, event);
}

void GUIClipPop(GUIClipState& state, InputEvent& event)
{
    if (state.entries.empty())
    {
        ErrorString(kGUIClipInvalidPopMessage);
        return;
    }
    state.entries.pop_back();
    GUIClipApply(state, event);
}

// Must follow each change to the entries or the matrix. The order matters: the mouse test reads
// the visible rectangle when no region is open, and the repaint hands that rectangle to the
// device.
void GUIClipApply(GUIClipState& state, InputEvent& event)
{
    const Matrix4x4f& m = state.guiMatrix;
    state.scale = (AxisLength(m, 0) + AxisLength(m, 1)) * 0.5f;
    ComputeVisibleRect(state);
    GUIClipCalcMouse(state, event);
    if (event.type == kEventRepaint)
        ApplyRepaint(state, event);
}

Vector2f GUIClipUnclip(const GUIClipState& state, const Vector2f& point)
{
    return GUITransformPoint(state.guiMatrix, point) + RegionOrigin(state);
}

Vector2f GUIClipClip(const GUIClipState& state, const Vector2f& point)
{
    return GUITransformPoint(state.inverseGuiMatrix, point) - RegionOrigin(state);
}

void GUIClipSetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverting into a local first keeps the matrix and its inverse a matching pair; a matrix that
    // cannot be inverted leaves the state as it was.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString(kGUIClipInvalidMatrixMessage);
        return;
    }
    state.guiMatrix = matrix;
    state.inverseGuiMatrix = inverse;
    GUIClipApply(state, event);
}

void GUIClipBeginTopLevel(GUIClipState& state, InputEvent& event)
{
    // The event must still hold absolute coordinates here, since GUIClipApply overwrites them with
    // local ones at the end.
    state.absoluteMouse = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    state.previousAbsoluteMouse =
        Vector2f(event.mousePosition[0] - event.mouseDelta[0], event.mousePosition[1] - event.mouseDelta[1]);
    state.guiMatrix.SetIdentity();
    state.inverseGuiMatrix.SetIdentity();
    state.entries.clear();
    state.topLevelRect = Rectf(kTopLevelOrigin, kTopLevelOrigin, kTopLevelExtent, kTopLevelExtent);
    GUIClipApply(state, event);
}

void GUIClipEndTopLevel(GUIClipState& state, InputEvent& event)
{
    // Handling of a used or ignored event may stop with regions still open, so that is no error;
    // the next GUIClipBeginTopLevel clears them.
    if (event.type != kEventIgnore && event.type != kEventUsed && !state.entries.empty())
    {
        ErrorString(kGUIClipUnbalancedMessage);
        state.entries.clear();
    }
    state.scale = 1.0f;
    // Begin derived the previous position from the delta, so this subtraction gives the original
    // delta back, for wheel events too.
    event.mouseDelta[0] = state.absoluteMouse.x - state.previousAbsoluteMouse.x;
    event.mouseDelta[1] = state.absoluteMouse.y - state.previousAbsoluteMouse.y;
    event.mousePosition[0] = state.absoluteMouse.x;
    event.mousePosition[1] = state.absoluteMouse.y;
}

// Does not recompute anything: the visible rectangle and the event's mouse keep their last values
// until the next GUIClipApply.
void GUIClipClear(GUIClipState& state)
{
    state.entries.clear();
}

void LoadGUIPixelMatrix(const Matrix4x4f& matrix, float left, float right, float bottom, float top)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho, projection;
    ortho.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    // The GUI matrix acts first, then the orthographic mapping. As the projection carries both,
    // the view matrix is reset to add nothing of its own.
    MultiplyMatrices4x4(ortho, matrix, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m;
    // Maps the rectangle to 0.0625..0.9375 on each axis, leaving a margin of one sixteenth on
    // either side. For x 5 and width 100 the scale is 0.00875, so 5 lands on 0.0625 and 105 on
    // 0.9375. The size test also catches negative sizes, which would otherwise mirror the mapping.
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    // The parameter's index is looked up by name once and kept for later calls.
    static int32_t index = -1;
    if (!IsGfxDevice())
        return;
    if (index < 0 && !FindBuiltinMatrixParam("tolva_GUIClipTextureMatrix", &index))
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.matrices[index] = MakeGUIClipTextureMatrix(rect);
    // The matrix is written straight into the device's value block, so the change has to be
    // flagged by hand.
    values.stateDirty = true;
}
