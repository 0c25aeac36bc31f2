/*
 * Places GUI controls by pairing each one with a layout cell or box, then passing the resulting
 * rectangle to GUI. Text overloads add a content and often a skin style, and end in the InLayout
 * methods. Begin and End calls share the box stack of GUILayoutUtility::current, so they must nest
 * properly. Cells are handed out again by position after the Layout event, so a script has to make
 * the same calls in the same order in each event.
 */
#include "api/imgui/layout/GUIAutoLayout.h"

#include "api/imgui/Event.h"
#include "api/imgui/GUIUtility.h"
#include "api/imgui/layout/GUILayoutUtility.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
Ref<GUILayoutParamArray> OneParam(Ref<GUILayoutParam> param)
{
    Ref<GUILayoutParamArray> params = GUILayoutParamArray::New(1);
    (*params)[0] = param;
    return params;
}

// Compares identities, not contents: another empty content or a copy of the none style does not
// match, and its box is drawn.
bool IsNoneContentAndStyle(Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return content.Get() == Ref<GUIContent>(GUIContent::none).Get() && style.Get() == GUIStyle::get_none().Get();
}
} // namespace

// ---- Controls --------------------------------------------------------------------------------
void GUIAutoLayout::Label(Ref<System::String> text, Params params)
{
    LabelInLayout(GUIContent::TempText(text), GUI::get_skin()->get_label(), params);
}

void GUIAutoLayout::Label(Ref<System::String> text, Ref<GUIStyle> style, Params params)
{
    LabelInLayout(GUIContent::TempText(text), style, params);
}

// The same content and style go to measuring and drawing; with different ones the rectangle would
// not fit what is drawn.
void GUIAutoLayout::LabelInLayout(Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    GUI::Label(GUILayoutUtility::RectForContent(content, style, params), content, style);
}

void GUIAutoLayout::BoxInLayout(Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    GUI::Box(GUILayoutUtility::RectForContent(content, style, params), content, style);
}

bool GUIAutoLayout::Button(Ref<System::String> text, Params params)
{
    return ButtonInLayout(GUIContent::TempText(text), GUI::get_skin()->get_button(), params);
}

bool GUIAutoLayout::ButtonInLayout(Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    return GUI::Button(GUILayoutUtility::RectForContent(content, style, params), content, style);
}

bool GUIAutoLayout::Toggle(bool value, Ref<System::String> text, Params params)
{
    return ToggleInLayout(value, GUIContent::TempText(text), GUI::get_skin()->get_toggle(), params);
}

bool GUIAutoLayout::Toggle(bool value, Ref<System::String> text, Ref<GUIStyle> style, Params params)
{
    return ToggleInLayout(value, GUIContent::TempText(text), style, params);
}

// The rectangle is requested whatever the value is, so switching the toggle does not shift the
// cells of later controls.
bool GUIAutoLayout::ToggleInLayout(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    return GUI::Toggle(GUILayoutUtility::RectForContent(content, style, params), value, content, style);
}

// ---- Spaces ----------------------------------------------------------------------------------
void GUIAutoLayout::AddSpace(float pixels)
{
    GUIUtility::RequireGUIDepth();
    // The gap has size only along the stacking direction: 10 in a column makes a cell 10 high and
    // 0 wide. The fixed parameter sets minimum and maximum alike and clears the stretch, so the
    // gap does not share in surplus space.
    if (GUILayoutUtility::current->activeBox->vertical)
        GUILayoutUtility::RectForSize(0.0f, pixels, GUILayoutUtility::get_spacerStyle(), OneParam(ParamFixedHeight(pixels)));
    else
        GUILayoutUtility::RectForSize(pixels, 0.0f, GUILayoutUtility::get_spacerStyle(), OneParam(ParamFixedWidth(pixels)));
}

// The weight replaces the boxed 1 and must stay an int32_t, the type ApplyParams unboxes. With 100
// pixels of surplus beside one control of stretch 1, the space gets 100 * 10000 / 10001, about
// 99.99. Two such spaces around a control split the surplus evenly and centre it.
void GUIAutoLayout::ElasticSpace()
{
    GUIUtility::RequireGUIDepth();
    Ref<GUILayoutParam> param =
        GUILayoutUtility::current->activeBox->vertical ? ParamStretchHeight(true) : ParamStretchWidth(true);
    // A weight far above any control's, so the space takes the surplus.
    param->value = int32_t(10000);
    GUILayoutUtility::RectForSize(0.0f, 0.0f, GUILayoutUtility::get_spacerStyle(), OneParam(param));
}

// ---- Groups ----------------------------------------------------------------------------------
void GUIAutoLayout::BeginGroupBox(Ref<GUIContent> content, Ref<GUIStyle> style, Params params, bool vertical)
{
    Ref<GUILayoutBox> box = GUILayoutUtility::BeginBox(style, params, System::TypeOps::Of<GUILayoutBox>());
    // Set before any child is added, because AddSpace and ElasticSpace read the active box's
    // orientation to choose their axis.
    box->vertical = vertical;
    // Drawn at once, so the background lies beneath the controls that follow. The plain none pair
    // has nothing to draw.
    if (!IsNoneContentAndStyle(content, style))
        GUI::Box(box->rect, content, style);
}

// With the none style the box passes its children's edge margins outwards instead of insetting
// them, unless a size parameter turns the insets on.
void GUIAutoLayout::BeginRow(Params params) { BeginRow(GUIContent::none, GUIStyle::get_none(), params); }
void GUIAutoLayout::BeginRow(Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    BeginGroupBox(content, style, params, false);
}
// The same call as EndColumn, so matching the end to its begin is left to the caller.
void GUIAutoLayout::EndRow() { GUILayoutUtility::EndBox(); }

void GUIAutoLayout::BeginColumn(Params params) { BeginColumn(GUIContent::none, GUIStyle::get_none(), params); }
void GUIAutoLayout::BeginColumn(Ref<GUIContent> content, Ref<GUIStyle> style, Params params)
{
    BeginGroupBox(content, style, params, true);
}
void GUIAutoLayout::EndColumn() { GUILayoutUtility::EndBox(); }

void GUIAutoLayout::BeginFixedArea(Rect screenRect) { BeginFixedArea(screenRect, GUIContent::none, GUIStyle::get_none()); }

// Reads screenRect only during Layout; other events use the box's stored rectangle, so a moved
// area takes effect at the next Layout.
void GUIAutoLayout::BeginFixedArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    Ref<GUILayoutBox> box = GUILayoutUtility::BeginAreaBox(style, System::TypeOps::Of<GUILayoutBox>());
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        // Cells are placed from 0 because the clip group below makes the area's corner the origin.
        box->startAtOrigin = true;
        box->minWidth = box->maxWidth = screenRect.get_width();
        box->minHeight = box->maxHeight = screenRect.get_height();
        // Takes only the top left corner from screenRect; the size goes to the layout passes
        // through the minimum and maximum above.
        box->rect = Rect::MinMaxRect(screenRect.get_xMin(), screenRect.get_yMin(), box->rect.get_xMax(),
                                     box->rect.get_yMax());
    }
    GUI::BeginClipGroup(box->rect, content, style);
}

void GUIAutoLayout::EndFixedArea()
{
    GUIUtility::RequireGUIDepth();
    if (Event::get_current()->get_type() == EventType::Used)
        return;
    Ref<GUILayoutOwnerState> current = GUILayoutUtility::current;
    current->boxStack->Pop();
    // The enclosing box becomes active again, so later cells join it; one must remain on the stack
    // beneath the area's box.
    current->activeBox = current->boxStack->Peek();
    GUI::EndClipGroup();
}

Vector2 GUIAutoLayout::BeginScrollArea(Vector2 scrollPosition, Params params)
{
    Ref<GUISkin> skin = GUI::get_skin();
    return BeginScrollArea(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), params);
}

Vector2 GUIAutoLayout::BeginScrollArea(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                       Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                                       Ref<GUIStyle> background, Params params)
{
    GUIUtility::RequireGUIDepth();
    // No parameters are passed here: they are applied after the defaults below, which would
    // otherwise overwrite them. A fixed width, for example, has to clear the stretch of 1.
    Ref<GUIScrollBox> box =
        cilnat::Cast<GUIScrollBox>(GUILayoutUtility::BeginBox(background, nullptr, System::TypeOps::Of<GUIScrollBox>()));
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        box->vertical = true;
        box->startAtOrigin = true;
        box->stretchWidth = 1;
        box->stretchHeight = 1;
        box->horizontalBarStyle = horizontalScrollbar;
        box->verticalBarStyle = verticalScrollbar;
        box->needsHorizontalBar = alwaysShowHorizontal;
        // Makes the width placement reserve room for the bar: a 200 wide box with a bar 15 wide
        // and a left margin of 1 leaves 184 for the content.
        box->needsVerticalBar = alwaysShowVertical;
        box->ApplyParams(params);
    }
    // The view rectangle has the size found by placement: content at least 300 wide in a 200 wide
    // box gives a clientWidth of 300. The caller must keep the returned position and pass it in
    // again, or the area does not stay scrolled.
    return GUI::BeginScrollArea(box->rect, scrollPosition, Rect(0.0f, 0.0f, box->clientWidth, box->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
}

void GUIAutoLayout::EndScrollArea(bool handleScrollWheel)
{
    GUILayoutUtility::EndBox();
    GUI::EndScrollArea(handleScrollWheel);
}

// ---- Windows ---------------------------------------------------------------------------------
Rect GUIAutoLayout::Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text,
                           Params params)
{
    return WindowInLayout(id, screenRect, func, GUIContent::TempText(text), GUI::get_skin()->get_window(), params);
}

Rect GUIAutoLayout::WindowInLayout(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<GUIContent> content,
                                   Ref<GUIStyle> style, Params params)
{
    GUIUtility::RequireGUIDepth();
    // Built anew on each call with the current function, rectangle, parameters and style.
    // GUI::Window receives a delegate bound to this record instead of the script's own function.
    Ref<GUILayoutWindowRecord> record = cilnat::NewObject<GUILayoutWindowRecord>(func, screenRect, params, style);
    return GUI::Window(id, screenRect, GUI::WindowFunction::New(record.Get(), &GUILayoutWindowRecord::WindowBody), content,
                       style);
}

// ---- Layout parameters -----------------------------------------------------------------------
Ref<GUILayoutParam> GUIAutoLayout::ParamFixedWidth(float width)
{
    // Boxed as a float because ApplyParams unboxes it as one; it sets minimum and maximum together
    // and clears the stretch.
    return cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::FixedWidth, Ref<System::Object>(width));
}

Ref<GUILayoutParam> GUIAutoLayout::ParamFixedHeight(float height)
{
    return cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::FixedHeight, Ref<System::Object>(height));
}

// Raises the maximum when needed and leaves the stretch alone: a cell of 20 to 50 given 80 becomes
// 80 to 80.
Ref<GUILayoutParam> GUIAutoLayout::ParamMinWidth(float minWidth)
{
    return cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::MinWidth, Ref<System::Object>(minWidth));
}

// Parameters apply in array order and the last one wins: a fixed width followed by this one set to
// true still stretches, while the reverse order does not.
Ref<GUILayoutParam> GUIAutoLayout::ParamStretchWidth(bool expand)
{
    return cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::StretchWidth, Ref<System::Object>(int32_t(expand ? 1 : 0)));
}

// The flag becomes an integer weight, since a box divides its surplus height in proportion to its
// cells' stretch values; 0 takes no share.
Ref<GUILayoutParam> GUIAutoLayout::ParamStretchHeight(bool expand)
{
    return cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::StretchHeight, Ref<System::Object>(int32_t(expand ? 1 : 0)));
}
} // namespace TolvaEngine
