#pragma once
// TolvaEngine.GUIAutoLayout: GUI controls placed without rectangles. Each call asks the layout
// utility for a rectangle (recording a cell during Layout, handing out the computed one
// later) and draws the matching GUI control in it; rows, columns, fixed areas, scroll areas
// and windows open layout boxes the same way. Layout parameters come from the Param
// factories and are passed as an optional array (null for none).
#include "api/imgui/GUI.h"
#include "api/imgui/layout/GUILayoutCell.h"

namespace TolvaEngine
{
class GUIAutoLayout : public System::Object
{
    CIL_CLASS(GUIAutoLayout, System::Object)
    using Params = cilnat::Ref<GUILayoutParamArray>;

public:
    GUIAutoLayout() {}

    // ---- Controls ----
    CIL_STATIC_METHOD(public, void, Label, (cilnat::Ref<System::String> text, Params params));
    CIL_STATIC_METHOD(public, void, Label, (cilnat::Ref<System::String> text, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, void, LabelInLayout, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, void, Box, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params))
    {
        BoxInLayout(content, style, params);
    }
    CIL_STATIC_METHOD(public, void, BoxInLayout, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, bool, Button, (cilnat::Ref<System::String> text, Params params));
    CIL_STATIC_METHOD(public, bool, ButtonInLayout, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, bool, Toggle, (bool value, cilnat::Ref<System::String> text, Params params));
    CIL_STATIC_METHOD(public, bool, Toggle,
                      (bool value, cilnat::Ref<System::String> text, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, bool, Toggle,
                      (bool value, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params))
    {
        return ToggleInLayout(value, content, style, params);
    }
    CIL_STATIC_METHOD(public, bool, ToggleInLayout,
                      (bool value, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));

    // ---- Spaces ----
    // A gap of that many points along the active box.
    CIL_STATIC_METHOD(public, void, AddSpace, (float pixels));
    // A gap that takes the surplus along the active box.
    CIL_STATIC_METHOD(public, void, ElasticSpace, ());

    // ---- Groups ----
    CIL_STATIC_METHOD(public, void, BeginRow, (Params params));
    CIL_STATIC_METHOD(public, void, BeginRow, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, void, EndRow, ());
    CIL_STATIC_METHOD(public, void, BeginColumn, (Params params));
    CIL_STATIC_METHOD(public, void, BeginColumn, (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params));
    CIL_STATIC_METHOD(public, void, EndColumn, ());
    CIL_STATIC_METHOD(public, void, BeginFixedArea, (Rect screenRect));
    CIL_STATIC_METHOD(public, void, BeginFixedArea, (Rect screenRect, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(public, void, EndFixedArea, ());
    CIL_STATIC_METHOD(public, Vector2, BeginScrollArea, (Vector2 scrollPosition, Params params));
    CIL_STATIC_METHOD(public, Vector2, BeginScrollArea,
                      (Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                       cilnat::Ref<GUIStyle> horizontalScrollbar, cilnat::Ref<GUIStyle> verticalScrollbar,
                       cilnat::Ref<GUIStyle> background, Params params));
    CIL_STATIC_METHOD(public, void, EndScrollArea, ()) { EndScrollArea(true); }
    CIL_STATIC_METHOD(internal, void, EndScrollArea, (bool handleScrollWheel));

    // ---- Windows ----
    CIL_STATIC_METHOD(public, Rect, Window,
                      (int32_t id, Rect screenRect, cilnat::Ref<GUI::WindowFunction> func, cilnat::Ref<System::String> text,
                       Params params));
    CIL_STATIC_METHOD(public, Rect, WindowInLayout,
                      (int32_t id, Rect screenRect, cilnat::Ref<GUI::WindowFunction> func, cilnat::Ref<GUIContent> content,
                       cilnat::Ref<GUIStyle> style, Params params));

    // ---- Layout parameters ----
    CIL_STATIC_METHOD(public, cilnat::Ref<GUILayoutParam>, ParamFixedWidth, (float width));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUILayoutParam>, ParamFixedHeight, (float height));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUILayoutParam>, ParamMinWidth, (float minWidth));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUILayoutParam>, ParamStretchWidth, (bool expand));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUILayoutParam>, ParamStretchHeight, (bool expand));

private:
    static void BeginGroupBox(cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Params params, bool vertical);
};
} // namespace TolvaEngine
