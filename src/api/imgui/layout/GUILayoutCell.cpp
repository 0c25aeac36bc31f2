#include "api/imgui/layout/GUILayoutCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "api/imgui/Event.h"
#include "api/imgui/layout/GUILayoutUtility.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// One axis of the layout passes: the width passes read the width members and the left and
// right edges, the height passes the height members and the top and bottom edges. A box
// stacks its cells along the axis when its orientation matches; otherwise every cell spans it.
struct LayoutAxis
{
    float GUILayoutCell::*min;
    float GUILayoutCell::*max;
    int32_t GUILayoutCell::*stretch;
    // Where the size pass keeps a cell's two margin edges for the placement.
    int32_t GUILayoutCell::*keptLead;
    int32_t GUILayoutCell::*keptTrail;
    float GUILayoutBox::*childMin;
    float GUILayoutBox::*childMax;
    int32_t GUILayoutBox::*stretchCount;
    // The flag that makes an unstyled box keep its children's edge margins as insets: the
    // width pass reads the height flag and the height pass the width flag.
    bool GUILayoutBox::*insetFlag;
    int32_t (RectOffset::*lead)();
    int32_t (RectOffset::*trail)();
    void (RectOffset::*setLead)(int32_t);
    void (RectOffset::*setTrail)(int32_t);
    float (GUIStyle::*fixedSize)();
    bool (GUIStyle::*styleStretch)();
    void (GUILayoutCell::*compute)();
    void (GUILayoutCell::*place)(float, float);
    // The orientation (GUILayoutBox::vertical) of a box that stacks along this axis.
    bool stackingVertical;
    // Across the stacking direction, the width pass counts each cell's margins in the
    // children's range; the height pass does not.
    bool acrossAddsMargins;
};

constexpr LayoutAxis kWidthAxis = {
    &GUILayoutCell::minWidth,          &GUILayoutCell::maxWidth,       &GUILayoutCell::stretchWidth,
    &GUILayoutCell::keptMarginLeft,    &GUILayoutCell::keptMarginRight,
    &GUILayoutBox::childMinWidth,      &GUILayoutBox::childMaxWidth,   &GUILayoutBox::stretchCountX,
    &GUILayoutBox::heightParamSeen,    &RectOffset::get_left,          &RectOffset::get_right,
    &RectOffset::set_left,             &RectOffset::set_right,
    &GUIStyle::get_fixedWidth,         &GUIStyle::get_stretchWidth,    &GUILayoutCell::ComputeWidths,
    &GUILayoutCell::PlaceHorizontally, false,                          true,
};

constexpr LayoutAxis kHeightAxis = {
    &GUILayoutCell::minHeight,         &GUILayoutCell::maxHeight,      &GUILayoutCell::stretchHeight,
    &GUILayoutCell::keptMarginTop,     &GUILayoutCell::keptMarginBottom,
    &GUILayoutBox::childMinHeight,     &GUILayoutBox::childMaxHeight,  &GUILayoutBox::stretchCountY,
    &GUILayoutBox::widthParamSeen,     &RectOffset::get_top,           &RectOffset::get_bottom,
    &RectOffset::set_top,              &RectOffset::set_bottom,
    &GUIStyle::get_fixedHeight,        &GUIStyle::get_stretchHeight,   &GUILayoutCell::ComputeHeights,
    &GUILayoutCell::PlaceVertically,   true,                           false,
};

// Templates on the axis, so that the edge getter is a direct call rather than a call through a
// member pointer.
template<const LayoutAxis& a>
int32_t Lead(const Ref<RectOffset>& o)
{
    return ((*o).*a.lead)();
}
template<const LayoutAxis& a>
int32_t Trail(const Ref<RectOffset>& o)
{
    return ((*o).*a.trail)();
}

// The two edges of a spacing along the axis, read once.
struct Edges
{
    int32_t lead, trail;
    int32_t Sum() const { return lead + trail; }
};
template<const LayoutAxis& a>
Edges EdgesOf(const Ref<RectOffset>& o)
{
    return Edges{Lead<a>(o), Trail<a>(o)};
}

// Plain cells, by far the most common, have no size operations of their own and the one-line
// placement of the base class: the passes run those directly rather than through the virtual
// slots. Every other class goes through its overrides.
bool IsPlainCell(const GUILayoutCell& cell) { return cell.GetClass() == GUILayoutCell::StaticClass(); }

template<const LayoutAxis& a>
void ComputeCell(GUILayoutCell& cell)
{
    if (!IsPlainCell(cell))
        (cell.*a.compute)();
}

template<const LayoutAxis& a>
void PlaceCell(GUILayoutCell& cell, float at, float extent)
{
    if (!IsPlainCell(cell))
        (cell.*a.place)(at, extent);
    else if constexpr (a.stackingVertical)
        cell.GUILayoutCell::PlaceVertically(at, extent);
    else
        cell.GUILayoutCell::PlaceHorizontally(at, extent);
}

// A cell's margin. Plain and wrapping cells keep the base class's (their style's) and boxes
// return their own: for those classes it is read without the virtual call; any other class
// goes through its override.
Ref<RectOffset> MarginOf(GUILayoutCell& cell)
{
    const cilnat::ClassInfo* klass = cell.GetClass();
    if (klass == GUILayoutCell::StaticClass() || klass == GUIWrappingCell::StaticClass())
        return cell.GUILayoutCell::get_margin();
    if (klass == GUILayoutBox::StaticClass() || klass == GUIScrollBox::StaticClass())
        return static_cast<GUILayoutBox&>(cell).ownMargin;
    return cell.get_margin();
}

// The size pass of an axis reads every cell's two margin edges of that axis once, after the
// cell's own size pass (which sets a box's margin), and keeps them on the cell; the placement
// of the axis uses the kept edges. The four passes run back to back with no script code in
// between, so a margin cannot change from a size pass to its placement, and the next size
// pass reads it afresh.
//
// Within one box's size pass, consecutive plain cells of one style (a row of buttons, a
// column of labels) share that style's margin, which is read once for the run: nothing is
// called between two plain cells' reads (their size operations are skipped), so it cannot
// change within the run. Any other cell ends the run.
struct MarginRun
{
    GUIStyle* style = nullptr;
    Edges edges{0, 0};
};

template<const LayoutAxis& a>
Edges KeepMarginEdges(GUILayoutCell& cell, MarginRun& run)
{
    Edges edges;
    GUIStyle* style = cell.get_style().Get();
    if (!IsPlainCell(cell))
    {
        run.style = nullptr;
        edges = EdgesOf<a>(MarginOf(cell));
    }
    else if (style != nullptr && style == run.style)
    {
        edges = run.edges;
    }
    else
    {
        edges = EdgesOf<a>(MarginOf(cell));
        run = MarginRun{style, edges};
    }
    cell.*a.keptLead = edges.lead;
    cell.*a.keptTrail = edges.trail;
    return edges;
}
template<const LayoutAxis& a>
Edges KeptMarginEdges(const GUILayoutCell& cell)
{
    return Edges{cell.*a.keptLead, cell.*a.keptTrail};
}

// Spacing cells count in the size sums but take no part in margin handling. The spacer style
// is read once per pass.
GUIStyle* SpacerStyle() { return GUILayoutUtility::s_SpacerStyle.Get().Get(); }
bool IsSpacer(GUILayoutCell& cell, GUIStyle* spacer)
{
    return spacer != nullptr && cell.get_style().Get() == spacer;
}

// The sizes of a box along one axis, from its children (the box's ComputeWidths and
// ComputeHeights).
template<const LayoutAxis& a>
void ComputeBoxSizes(GUILayoutBox& box)
{
    Ref<GUIStyle> style = box.get_style();
    float& ownMin = box.*a.min;
    float& ownMax = box.*a.max;
    const int32_t count = box.cells->Count();
    if (count == 0)
    {
        ownMin = ownMax = float(EdgesOf<a>(style->get_padding()).Sum());
        return;
    }
    float& childMin = box.*a.childMin;
    float& childMax = box.*a.childMax;
    childMin = childMax = 0.0f;
    box.*a.stretchCount = 0;

    const bool stacking = box.vertical == a.stackingVertical;
    bool first = true;            // no non-spacer cell seen yet
    int32_t lead = 0, trail = 0;  // across: the smallest edge margins
    int32_t previousTrail = 0;    // stacking: the trailing margin of the last non-spacer cell
    int32_t firstLead = 0;        // stacking: the leading margin of the first cell
    GUIStyle* spacerStyle = SpacerStyle();
    MarginRun run;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GUILayoutCell> cell = (*box.cells)[i];
        ComputeCell<a>(*cell);
        const bool spacer = IsSpacer(*cell, spacerStyle);
        // Kept for every cell (the placement spans spacers too); a spacer's margin counts here
        // only as the first cell of a stacking box.
        const Edges margin = KeepMarginEdges<a>(*cell, run);
        if (i == 0 && stacking)
            firstLead = margin.lead;
        if (stacking)
        {
            if (spacer)
            {
                childMin += (*cell).*a.min;
                childMax += (*cell).*a.max;
            }
            else
            {
                const float gap = first ? 0.0f : float(std::max(margin.lead, previousTrail));
                first = false;
                childMin += (*cell).*a.min + box.spacing + gap;
                childMax += (*cell).*a.max + box.spacing + gap;
                previousTrail = margin.trail;
            }
        }
        else if (!spacer)
        {
            if (first)
            {
                lead = margin.lead;
                trail = margin.trail;
                first = false;
            }
            else
            {
                lead = std::min(lead, margin.lead);
                trail = std::min(trail, margin.trail);
            }
            const float marginSum = a.acrossAddsMargins ? float(margin.Sum()) : 0.0f;
            childMin = std::max(childMin, (*cell).*a.min + marginSum);
            childMax = std::max(childMax, (*cell).*a.max + marginSum);
        }
        box.*a.stretchCount += (*cell).*a.stretch;
    }

    int32_t leadEdge, trailEdge;
    if (stacking)
    {
        // One spacing too many was added.
        childMin -= box.spacing;
        childMax -= box.spacing;
        leadEdge = firstLead;
        trailEdge = previousTrail;
    }
    else
    {
        if (a.acrossAddsMargins)
        {
            childMin -= float(lead + trail);
            childMax -= float(lead + trail);
        }
        leadEdge = lead;
        trailEdge = trail;
    }

    float leadInset = 0.0f, trailInset = 0.0f;
    if (box.IsStyled() || box.*a.insetFlag)
    {
        Ref<RectOffset> padding = style->get_padding();
        leadInset = float(std::max(Lead<a>(padding), leadEdge));
        trailInset = float(std::max(Trail<a>(padding), trailEdge));
    }
    else
    {
        // Without a style of its own the box passes its children's edge margins outwards.
        ((*box.ownMargin).*a.setLead)(leadEdge);
        ((*box.ownMargin).*a.setTrail)(trailEdge);
    }

    ownMin = std::max(ownMin, childMin + leadInset + trailInset);
    if (ownMax == 0.0f)
    {
        box.*a.stretch += box.*a.stretchCount + (((*style).*a.styleStretch)() ? 1 : 0);
        ownMax = childMax + leadInset + trailInset;
    }
    else
    {
        box.*a.stretch = 0;
    }
    ownMax = std::max(ownMax, ownMin);
    const float fixed = ((*style).*a.fixedSize)();
    if (fixed != 0.0f)
    {
        ownMin = ownMax = fixed;
        box.*a.stretch = 0;
    }
}

// Places a box's cells along one axis, the box's own rect already stored.
template<const LayoutAxis& a>
void PlaceBoxCells(GUILayoutBox& box, float origin, float size)
{
    const int32_t count = box.cells->Count();
    if (count == 0)
        return;
    float pos = box.startAtOrigin ? 0.0f : origin;
    Ref<GUIStyle> style = box.get_style();

    if (box.vertical != a.stackingVertical)
    {
        // Every cell spans the box.
        if (!box.IsStyled())
        {
            const Edges own = EdgesOf<a>(MarginOf(box));
            pos -= float(own.lead);
            const float available = size + float(own.Sum());
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutCell> cell = (*box.cells)[i];
                const Edges margin = KeptMarginEdges<a>(*cell);
                const float extent = available - float(margin.Sum());
                PlaceCell<a>(*cell, pos + float(margin.lead),
                             (*cell).*a.stretch != 0 ? extent : Mathf::Clamp(extent, (*cell).*a.min, (*cell).*a.max));
            }
        }
        else
        {
            const Edges padding = EdgesOf<a>(style->get_padding());
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutCell> cell = (*box.cells)[i];
                const Edges margin = KeptMarginEdges<a>(*cell);
                const float l = float(std::max(margin.lead, padding.lead));
                const float r = float(std::max(margin.trail, padding.trail));
                const float extent = size - r - l;
                PlaceCell<a>(*cell, pos + l,
                             (*cell).*a.stretch != 0 ? extent : Mathf::Clamp(extent, (*cell).*a.min, (*cell).*a.max));
            }
        }
        return;
    }

    // The cells share the box along the axis.
    if (box.IsStyled())
    {
        Ref<RectOffset> padding = style->get_padding();
        const float l = float(std::max(Lead<a>(padding), KeptMarginEdges<a>(*(*box.cells)[0]).lead));
        const float r = float(std::max(Trail<a>(padding), KeptMarginEdges<a>(*(*box.cells)[count - 1]).trail));
        size -= l + r;
        pos += l;
    }
    size -= box.spacing * float(count - 1);
    const float childMin = box.*a.childMin;
    const float childMax = box.*a.childMax;
    const float t = childMin != childMax ? Mathf::Clamp01((size - childMin) / (childMax - childMin)) : 0.0f;
    const int32_t stretchCount = box.*a.stretchCount;
    const float extra = size > childMax && stretchCount > 0 ? (size - childMax) / float(stretchCount) : 0.0f;
    bool first = true;
    int32_t previousTrail = 0;
    GUIStyle* spacerStyle = SpacerStyle();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GUILayoutCell> cell = (*box.cells)[i];
        float extent = Mathf::Lerp((*cell).*a.min, (*cell).*a.max, t);
        if (!IsSpacer(*cell, spacerStyle))
        {
            const Edges margin = KeptMarginEdges<a>(*cell);
            if (!first)
                pos += float(std::max(previousTrail, margin.lead));
            first = false;
            previousTrail = margin.trail;
        }
        extent += extra * float((*cell).*a.stretch);
        PlaceCell<a>(*cell, LayoutRound(pos), LayoutRound(extent));
        pos += extent + box.spacing;
    }
}
} // namespace

// ---- GUILayoutCell ---------------------------------------------------------------------------
void GUILayoutCell::ClassConstructor()
{
    emptyRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    indent = 0;
}

GUILayoutCell::GUILayoutCell(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style)
{
    Construct(minW, maxW, minH, maxH, style);
}

GUILayoutCell::GUILayoutCell(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style,
                             Ref<GUILayoutParamArray> params)
{
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    AdoptStyle(style);
    ApplyParams(params);
}

void GUILayoutCell::Construct(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style)
{
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    AdoptStyle(style.Get() != nullptr ? style : GUIStyle::get_none());
}

void GUILayoutCell::AdoptStyle(Ref<GUIStyle> style)
{
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

void GUILayoutCell::ApplyParams(Ref<GUILayoutParamArray> params)
{
    if (params.Get() == nullptr)
        return;
    for (int32_t i = 0; i < params->Length(); ++i)
    {
        Ref<GUILayoutParam> param = (*params)[i];
        switch (param->kind)
        {
        case GUILayoutParamKind::FixedWidth:
            minWidth = maxWidth = cilnat::Unbox<float>(param->value);
            stretchWidth = 0;
            break;
        case GUILayoutParamKind::FixedHeight:
            minHeight = maxHeight = cilnat::Unbox<float>(param->value);
            stretchHeight = 0;
            break;
        case GUILayoutParamKind::MinWidth:
            minWidth = cilnat::Unbox<float>(param->value);
            maxWidth = std::max(maxWidth, minWidth);
            break;
        case GUILayoutParamKind::MaxWidth:
            maxWidth = cilnat::Unbox<float>(param->value);
            minWidth = std::min(minWidth, maxWidth);
            stretchWidth = 0;
            break;
        case GUILayoutParamKind::MinHeight:
            minHeight = cilnat::Unbox<float>(param->value);
            maxHeight = std::max(maxHeight, minHeight);
            break;
        case GUILayoutParamKind::MaxHeight:
            maxHeight = cilnat::Unbox<float>(param->value);
            minHeight = std::min(minHeight, maxHeight);
            stretchHeight = 0;
            break;
        case GUILayoutParamKind::StretchWidth:
            stretchWidth = cilnat::Unbox<int32_t>(param->value);
            break;
        case GUILayoutParamKind::StretchHeight:
            stretchHeight = cilnat::Unbox<int32_t>(param->value);
            break;
        default:
            break;
        }
    }
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

Ref<System::String> GUILayoutCell::ToString()
{
    std::string text(size_t(std::max(indent.Get(), 0)), ' ');
    text += m_Style.Get() != nullptr ? m_Style->get_name()->ToUtf8() : std::string("<no style>");
    char line[256];
    std::snprintf(line, sizeof line, "-%s (x:%g-%g, y:%g-%g) - W: %g-%g%s, H: %g-%g%s",
                  GetClass()->name.c_str(), rect.get_x(), rect.get_xMax(), rect.get_y(), rect.get_yMax(), minWidth,
                  maxWidth, stretchWidth != 0 ? "+" : "", minHeight, maxHeight, stretchHeight != 0 ? "+" : "");
    text += line;
    return System::String::New(text.c_str());
}

// ---- GUILayoutBox ----------------------------------------------------------------------------
GUILayoutBox::GUILayoutBox()
{
    cells = System::Collections::Generic::List<Ref<GUILayoutCell>>::New();
    vertical = true;
    startAtOrigin = false;
    spacing = 0.0f;
    windowRoot = false;
    windowId = -1;
    cursor = 0;
    stretchCountX = stretchCountY = 100;
    heightParamSeen = widthParamSeen = false;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100.0f;
    ownMargin = cilnat::NewObject<RectOffset>();
    Construct(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
}

bool GUILayoutBox::IsStyled() { return get_style().Get() != GUIStyle::get_none().Get(); }

void GUILayoutBox::AdoptStyle(Ref<GUIStyle> style)
{
    GUILayoutCell::AdoptStyle(style);
    Ref<RectOffset> margin = style->get_margin();
    ownMargin->set_left(margin->get_left());
    ownMargin->set_right(margin->get_right());
    ownMargin->set_top(margin->get_top());
    ownMargin->set_bottom(margin->get_bottom());
}

void GUILayoutBox::ApplyParams(Ref<GUILayoutParamArray> params)
{
    if (params.Get() == nullptr)
        return;
    GUILayoutCell::ApplyParams(params);
    for (int32_t i = 0; i < params->Length(); ++i)
    {
        Ref<GUILayoutParam> param = (*params)[i];
        switch (param->kind)
        {
        case GUILayoutParamKind::FixedWidth:
        case GUILayoutParamKind::MinWidth:
        case GUILayoutParamKind::MaxWidth:
            widthParamSeen = true;
            break;
        case GUILayoutParamKind::FixedHeight:
        case GUILayoutParamKind::MinHeight:
        case GUILayoutParamKind::MaxHeight:
            heightParamSeen = true;
            break;
        case GUILayoutParamKind::Spacing:
            spacing = float(cilnat::Unbox<int32_t>(param->value));
            break;
        default:
            break;
        }
    }
}

void GUILayoutBox::ComputeWidths() { ComputeBoxSizes<kWidthAxis>(*this); }
void GUILayoutBox::ComputeHeights() { ComputeBoxSizes<kHeightAxis>(*this); }

void GUILayoutBox::PlaceHorizontally(float x, float width)
{
    rect.set_x(x);
    rect.set_width(width);
    PlaceBoxCells<kWidthAxis>(*this, x, width);
}

void GUILayoutBox::PlaceVertically(float y, float height)
{
    rect.set_y(y);
    rect.set_height(height);
    PlaceBoxCells<kHeightAxis>(*this, y, height);
}

Ref<GUILayoutCell> GUILayoutBox::NextCell()
{
    if (cursor < cells->Count())
        return (*cells)[cursor++];
    const std::string type =
        System::EnumOps::ToString(Event::get_current()->get_rawType())->ToUtf8();
    cilnat::RaiseFormat<System::ArgumentException>(
        "Getting control %d's position in a group with only %d controls when doing %s", cursor,
        cells->Count(), type.c_str());
}

Rect GUILayoutBox::LastCellRect()
{
    if (cursor == 0)
    {
        Debug::LogError(System::String::New("You cannot call GetLast immediately after beginning a group."));
        return emptyRect;
    }
    if (cursor <= cells->Count())
        return (*cells)[cursor - 1]->rect;
    const std::string type = System::EnumOps::ToString(Event::get_current()->get_type())->ToUtf8();
    char message[200];
    std::snprintf(message, sizeof message, "Getting control %d's position in a group with only %d controls when doing %s",
                  int32_t(cursor), cells->Count(), type.c_str());
    Debug::LogError(System::String::New(message));
    return emptyRect;
}

void GUILayoutBox::AddCell(Ref<GUILayoutCell> cell) { cells->Add(cell); }

Ref<System::String> GUILayoutBox::ToString()
{
    std::string text = GUILayoutCell::ToString()->ToUtf8();
    char label[64];
    std::snprintf(label, sizeof label, " childMinHeight: %g {\n", childMinHeight);
    text += label;
    indent += 4;
    for (int32_t i = 0; i < cells->Count(); ++i)
        text += (*cells)[i]->ToString()->ToUtf8() + "\n";
    indent -= 4;
    text += std::string(size_t(std::max(indent.Get(), 0)), ' ') + "}";
    return System::String::New(text.c_str());
}

// ---- GUIScrollBox ----------------------------------------------------------------------------
GUIScrollBox::GUIScrollBox()
{
    scrollsHorizontally = true;
    scrollsVertically = true;
}

void GUIScrollBox::ComputeWidths()
{
    const float savedMin = minWidth;
    const float savedMax = maxWidth;
    if (scrollsHorizontally)
        minWidth = maxWidth = 0.0f;
    GUILayoutBox::ComputeWidths();
    contentMinWidth = minWidth;
    contentMaxWidth = maxWidth;
    if (scrollsHorizontally)
    {
        minWidth = savedMin != 0.0f ? savedMin : std::min(minWidth, 32.0f);
        if (savedMax != 0.0f)
        {
            maxWidth = savedMax;
            stretchWidth = 0;
        }
    }
}

void GUIScrollBox::PlaceHorizontally(float x, float width)
{
    const float available =
        needsVerticalBar ? width - verticalBarStyle->get_fixedWidth() - float(verticalBarStyle->get_margin()->get_left())
                         : width;
    if (scrollsHorizontally && available < contentMinWidth)
    {
        needsHorizontalBar = true;
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
        GUILayoutBox::PlaceHorizontally(x, contentMinWidth);
        rect.set_width(width);
        clientWidth = contentMinWidth;
        return;
    }
    needsHorizontalBar = false;
    if (scrollsHorizontally)
    {
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
    }
    GUILayoutBox::PlaceHorizontally(x, available);
    rect.set_width(width);
    clientWidth = available;
}

void GUIScrollBox::ComputeHeights()
{
    const float savedMin = minHeight;
    const float savedMax = maxHeight;
    if (scrollsVertically)
        minHeight = maxHeight = 0.0f;
    GUILayoutBox::ComputeHeights();
    contentMinHeight = minHeight;
    contentMaxHeight = maxHeight;
    if (needsHorizontalBar)
    {
        const float bar = horizontalBarStyle->get_fixedHeight() + float(horizontalBarStyle->get_margin()->get_top());
        minHeight += bar;
        maxHeight += bar;
    }
    if (scrollsVertically)
    {
        minHeight = savedMin != 0.0f ? savedMin : std::min(minHeight, 32.0f);
        if (savedMax != 0.0f)
        {
            maxHeight = savedMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollBox::PlaceVertically(float y, float height)
{
    const float available =
        needsHorizontalBar
            ? height - (horizontalBarStyle->get_fixedHeight() + float(horizontalBarStyle->get_margin()->get_top()))
            : height;
    if (scrollsVertically && available < contentMinHeight)
    {
        if (!needsHorizontalBar && !needsVerticalBar)
        {
            // Room for a vertical bar: the content's widths are placed again in what is left.
            clientWidth = rect.get_width() - verticalBarStyle->get_fixedWidth() -
                          float(verticalBarStyle->get_margin()->get_left());
            clientWidth = std::max(clientWidth, contentMinWidth);
            const float width = rect.get_width();
            PlaceHorizontally(rect.get_x(), clientWidth);
            ComputeHeights();
            rect.set_width(width);
        }
        const float savedMin = minHeight;
        const float savedMax = maxHeight;
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
        GUILayoutBox::PlaceVertically(y, contentMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        rect.set_height(height);
        clientHeight = contentMinHeight;
        return;
    }
    if (scrollsVertically)
    {
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
    }
    GUILayoutBox::PlaceVertically(y, available);
    rect.set_height(height);
    clientHeight = available;
}

// ---- GUIWrappingCell -------------------------------------------------------------------------
GUIWrappingCell::GUIWrappingCell(Ref<GUIStyle> style, Ref<GUIContent> content_, Ref<GUILayoutParamArray> params)
{
    Construct(0.0f, 0.0f, 0.0f, 0.0f, style);
    content = cilnat::NewObject<GUIContent>(content_);
    ApplyParams(params);
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWrappingCell::ComputeWidths()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float measuredMin = 0.0f, measuredMax = 0.0f;
    get_style()->CalcMinMaxWidth(content, measuredMin, measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

void GUIWrappingCell::ComputeHeights()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    const float height = get_style()->CalcHeight(content, rect.get_width());
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : height;
}
} // namespace TolvaEngine
