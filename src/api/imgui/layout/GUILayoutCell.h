#pragma once
// The geometry of the automatic GUI layout. During a Layout event every control that asks for
// a rectangle is recorded as a cell and every group as a box holding its cells in order; at
// the end of that event four passes run over the tree (widths bottom-up, horizontal placement
// top-down, heights bottom-up, vertical placement top-down), and the later events of the
// frame hand each control the rectangle of its cell. A scroll box may hold more than it
// shows; a wrapping cell's height follows the width it is given.
#include <cmath>

#include "api/imgui/GUIStyle.h"
#include "api/transforms/RectOffset.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine
{
// What a layout parameter constrains. 8 to 12 mean nothing and are skipped.
enum class GUILayoutParamKind : int32_t
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    Spacing = 13,
};

// One constraint on a cell: a boxed float for the size kinds, a boxed int for the stretch
// kinds and Spacing. Another boxed type raises InvalidCastException when applied.
class GUILayoutParam : public System::Object
{
    CIL_CLASS(GUILayoutParam, System::Object)
public:
    CIL_FIELD(internal, GUILayoutParamKind, kind);
    CIL_FIELD(internal, cilnat::Ref<System::Object>, value);

public:
    GUILayoutParam() {}
    CIL_CONSTRUCTOR(public, GUILayoutParam, (GUILayoutParamKind kind_, cilnat::Ref<System::Object> value_))
        : kind(kind_), value(value_) {}
};

using GUILayoutParamArray = cilnat::Array<cilnat::Ref<GUILayoutParam>>;

// The rounding every stacking placement hands its children: halves go to the even neighbour.
// Inline and without a library call: the placements round two numbers per cell. Adding and
// taking away 2^23 leaves a float below 2^23 rounded to an integer by the processor's
// round-to-nearest-even (2^23 is even, so ties keep their parity); larger floats are
// integers already. The sign is put back so that negative numbers rounding to zero give -0.
// This gives, for every float, exactly the half-to-even rounding computed in double (the
// layout tests compare the two over the whole range the layout can produce).
inline float LayoutRound(float x)
{
    constexpr float kIntegerStep = 8388608.0f; // 2^23
    if (!(std::fabs(x) < kIntegerStep))
        return x; // integral already, infinite or NaN
    const float rounded = x >= 0.0f ? (x + kIntegerStep) - kIntegerStep : (x - kIntegerStep) + kIntegerStep;
    return std::copysign(rounded, x);
}

class GUILayoutCell : public System::Object
{
    CIL_CLASS(GUILayoutCell, System::Object)
public:
    CIL_FIELD(public, float, minWidth);
    CIL_FIELD(public, float, maxWidth);
    CIL_FIELD(public, float, minHeight);
    CIL_FIELD(public, float, maxHeight);
    CIL_FIELD(public, Rect, rect);
    CIL_FIELD(public, int32_t, stretchWidth);
    CIL_FIELD(public, int32_t, stretchHeight);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Style);
    // The margin's edges as the last size pass of each axis read them, for the placement of
    // that axis (the passes read every margin once per axis).
    CIL_FIELD(internal, int32_t, keptMarginLeft);
    CIL_FIELD(internal, int32_t, keptMarginRight);
    CIL_FIELD(internal, int32_t, keptMarginTop);
    CIL_FIELD(internal, int32_t, keptMarginBottom);

    CIL_STATIC_FIELD(internal, Rect, emptyRect);
    CIL_STATIC_FIELD(internal, int32_t, indent);
    CIL_CLASS_CONSTRUCTOR();

public:
    // A null style becomes the empty style.
    CIL_CONSTRUCTOR(public, GUILayoutCell, (float minW, float maxW, float minH, float maxH, cilnat::Ref<GUIStyle> style));
    // A null style stays null (and fails when adopted); the parameters apply after the style.
    CIL_CONSTRUCTOR(public, GUILayoutCell,
                    (float minW, float maxW, float minH, float maxH, cilnat::Ref<GUIStyle> style,
                     cilnat::Ref<GUILayoutParamArray> params));

    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_style, ()) { return m_Style; }
    CIL_METHOD(public, void, set_style, (cilnat::Ref<GUIStyle> value))
    {
        m_Style = value;
        AdoptStyle(value);
    }
    CIL_PROPERTY(style, get_style, set_style);

    // Inline, as the passes call them directly for plain cells.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<RectOffset>, get_margin, ()) { return m_Style->get_margin(); }
    CIL_PROPERTY(margin, get_margin, );
    CIL_VIRTUAL_METHOD(public, void, ComputeWidths, ()) {}
    CIL_VIRTUAL_METHOD(public, void, ComputeHeights, ()) {}
    CIL_VIRTUAL_METHOD(public, void, PlaceHorizontally, (float x, float width))
    {
        rect.set_x(x);
        rect.set_width(width);
    }
    CIL_VIRTUAL_METHOD(public, void, PlaceVertically, (float y, float height))
    {
        rect.set_y(y);
        rect.set_height(height);
    }
    CIL_VIRTUAL_METHOD(public, void, AdoptStyle, (cilnat::Ref<GUIStyle> style));
    CIL_VIRTUAL_METHOD(public, void, ApplyParams, (cilnat::Ref<GUILayoutParamArray> params));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

protected:
    // For subclasses that run the first constructor's steps from their own constructor.
    GUILayoutCell() {}
    void Construct(float minW, float maxW, float minH, float maxH, cilnat::Ref<GUIStyle> style);
};

class GUILayoutBox : public GUILayoutCell
{
    CIL_CLASS(GUILayoutBox, GUILayoutCell)
public:
    CIL_FIELD(public, (cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<GUILayoutCell>>>), cells);
    CIL_FIELD(public, bool, vertical);
    CIL_FIELD(public, bool, startAtOrigin);
    CIL_FIELD(public, float, spacing);
    CIL_FIELD(public, bool, windowRoot);
    CIL_FIELD(public, int32_t, windowId);
    CIL_FIELD(public, int32_t, cursor);
    CIL_FIELD(public, int32_t, stretchCountX);
    CIL_FIELD(public, int32_t, stretchCountY);
    CIL_FIELD(public, bool, heightParamSeen);
    CIL_FIELD(public, bool, widthParamSeen);
    CIL_FIELD(public, float, childMinWidth);
    CIL_FIELD(public, float, childMaxWidth);
    CIL_FIELD(public, float, childMinHeight);
    CIL_FIELD(public, float, childMaxHeight);
    CIL_FIELD(public, cilnat::Ref<RectOffset>, ownMargin);

public:
    GUILayoutBox();

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<RectOffset>, get_margin, ()) { return ownMargin; }
    CIL_OVERRIDE_METHOD(public, void, ComputeWidths, ());
    CIL_OVERRIDE_METHOD(public, void, ComputeHeights, ());
    CIL_OVERRIDE_METHOD(public, void, PlaceHorizontally, (float x, float width));
    CIL_OVERRIDE_METHOD(public, void, PlaceVertically, (float y, float height));
    CIL_OVERRIDE_METHOD(public, void, AdoptStyle, (cilnat::Ref<GUIStyle> style));
    CIL_OVERRIDE_METHOD(public, void, ApplyParams, (cilnat::Ref<GUILayoutParamArray> params));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_METHOD(public, void, RewindCursor, ()) { cursor = 0; }
    // The next recorded cell; ArgumentException past the last one.
    CIL_METHOD(public, cilnat::Ref<GUILayoutCell>, NextCell, ());
    // The rect of the cell handed out last; logs an error and gives emptyRect when there is none.
    CIL_METHOD(public, Rect, LastCellRect, ());
    CIL_METHOD(public, void, AddCell, (cilnat::Ref<GUILayoutCell> cell));

    // Not the empty style.
    bool IsStyled();
};

class GUIScrollBox : public GUILayoutBox
{
    CIL_CLASS(GUIScrollBox, GUILayoutBox)
public:
    CIL_FIELD(public, float, contentMinWidth);
    CIL_FIELD(public, float, contentMaxWidth);
    CIL_FIELD(public, float, contentMinHeight);
    CIL_FIELD(public, float, contentMaxHeight);
    CIL_FIELD(public, float, clientWidth);
    CIL_FIELD(public, float, clientHeight);
    CIL_FIELD(public, bool, scrollsHorizontally);
    CIL_FIELD(public, bool, scrollsVertically);
    CIL_FIELD(public, bool, needsHorizontalBar);
    CIL_FIELD(public, bool, needsVerticalBar);
    CIL_FIELD(public, cilnat::Ref<GUIStyle>, horizontalBarStyle);
    CIL_FIELD(public, cilnat::Ref<GUIStyle>, verticalBarStyle);

public:
    GUIScrollBox();

    CIL_OVERRIDE_METHOD(public, void, ComputeWidths, ());
    CIL_OVERRIDE_METHOD(public, void, PlaceHorizontally, (float x, float width));
    CIL_OVERRIDE_METHOD(public, void, ComputeHeights, ());
    CIL_OVERRIDE_METHOD(public, void, PlaceVertically, (float y, float height));
};

class GUIWrappingCell : public GUILayoutCell
{
    CIL_CLASS(GUIWrappingCell, GUILayoutCell)
public:
    CIL_FIELD(public, cilnat::Ref<GUIContent>, content);
    CIL_FIELD(public, float, forcedMinHeight);
    CIL_FIELD(public, float, forcedMaxHeight);

public:
    GUIWrappingCell() {}
    // The content is copied, so later changes by the caller leave the layout alone.
    CIL_CONSTRUCTOR(public, GUIWrappingCell,
                    (cilnat::Ref<GUIStyle> style, cilnat::Ref<GUIContent> content, cilnat::Ref<GUILayoutParamArray> params));

    CIL_OVERRIDE_METHOD(public, void, ComputeWidths, ());
    CIL_OVERRIDE_METHOD(public, void, ComputeHeights, ());
};
} // namespace TolvaEngine
