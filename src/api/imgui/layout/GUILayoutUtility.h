#pragma once
// TolvaEngine.GUILayoutUtility: one layout record per owner (each behaviour that draws GUI,
// each GUI window). During an owner's Layout event it records the tree of cells and boxes;
// when that event ends it runs the layout passes; during the other events it hands each
// control the rectangle computed for it. Windows whose contents use automatic layout are
// sized through the native window list.
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIOwnerLayout.h"
#include "api/imgui/layout/GUILayoutCell.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
class GUILayoutOwnerState : public System::Object
{
    CIL_CLASS(GUILayoutOwnerState, System::Object)
public:
    // In a stored record the owner's root box; in the current record the innermost open box.
    CIL_FIELD(internal, cilnat::Ref<GUILayoutBox>, activeBox);
    CIL_FIELD(internal, (cilnat::Ref<System::Collections::Generic::Stack<cilnat::Ref<GUILayoutBox>>>), boxStack);
    // The owner's free-standing boxes (areas and window roots), each laid out by itself.
    CIL_FIELD(internal, cilnat::Ref<GUILayoutBox>, windowsBox);

public:
    GUILayoutOwnerState();
};

// What a window laid out by its content needs when its function runs.
class GUILayoutWindowRecord : public System::Object
{
    CIL_CLASS(GUILayoutWindowRecord, System::Object)
public:
    CIL_FIELD(internal, cilnat::Ref<GUI::WindowFunction>, func);
    CIL_FIELD(internal, Rect, screenRect);
    CIL_FIELD(internal, cilnat::Ref<GUILayoutParamArray>, params);
    CIL_FIELD(internal, cilnat::Ref<GUIStyle>, style);

public:
    GUILayoutWindowRecord() {}
    CIL_CONSTRUCTOR(internal, GUILayoutWindowRecord,
                    (cilnat::Ref<GUI::WindowFunction> f, Rect r, cilnat::Ref<GUILayoutParamArray> p, cilnat::Ref<GUIStyle> s))
        : func(f), screenRect(r), params(p), style(s) {}
    // Prepares the window's root box on Layout (rewinds it otherwise), then runs the function.
    CIL_METHOD(internal, void, WindowBody, (int32_t windowID));
};

class GUILayoutUtility : public System::Object
{
    CIL_CLASS(GUILayoutUtility, System::Object)
    using OwnerMap = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<GUILayoutOwnerState>>;

public:
    CIL_STATIC_FIELD(internal, cilnat::Ref<OwnerMap>, ownerStates);
    CIL_STATIC_FIELD(internal, cilnat::Ref<OwnerMap>, windowStates);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUILayoutOwnerState>, current);
    CIL_STATIC_FIELD(internal, Rect, emptyRect);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUIStyle>, s_SpacerStyle);
    CIL_CLASS_CONSTRUCTOR();

public:
    GUILayoutUtility() {}

    // ---- Owner records and layout passes ----
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUILayoutOwnerState>, SelectOwnerState, (int32_t ownerID, bool isWindow));
    CIL_STATIC_METHOD(internal, void, BeginOwnerLayout, (int32_t instanceID));
    CIL_STATIC_METHOD(internal, void, BeginWindowLayout,
                      (int32_t windowID, cilnat::Ref<GUIStyle> style, cilnat::Ref<GUILayoutParamArray> params));
    // Layout kind 1: the root within the screen and its own maximum size.
    CIL_STATIC_METHOD(internal, void, LayoutScreen, ());
    // Layout kind 2: the root fills the screen.
    CIL_STATIC_METHOD(internal, void, LayoutFullArea, ());
    CIL_STATIC_METHOD(internal, void, LayoutFreeBox, (cilnat::Ref<GUILayoutBox> box));
    CIL_STATIC_METHOD(internal, void, LayoutSingleBox, (cilnat::Ref<GUILayoutBox> box));

    // ---- Boxes ----
    // ArgumentException for a type that is not a GUILayoutBox.
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUILayoutBox>, CreateBoxOfType, (cilnat::Ref<System::Type> type));
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUILayoutBox>, BeginBox,
                      (cilnat::Ref<GUIStyle> style, cilnat::Ref<GUILayoutParamArray> params, cilnat::Ref<System::Type> type));
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUILayoutBox>, EndBox, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUILayoutBox>, BeginAreaBox,
                      (cilnat::Ref<GUIStyle> style, cilnat::Ref<System::Type> type));

    // ---- Rect requests ----
    CIL_STATIC_METHOD(internal, Rect, RequestRect,
                      (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, cilnat::Ref<GUILayoutParamArray> params));
    CIL_STATIC_METHOD(internal, Rect, RequestRect,
                      (float minWidth, float maxWidth, float minHeight, float maxHeight, cilnat::Ref<GUIStyle> style,
                       cilnat::Ref<GUILayoutParamArray> params));
    CIL_STATIC_METHOD(public, Rect, RectForContent,
                      (cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, cilnat::Ref<GUILayoutParamArray> params))
    {
        return RequestRect(content, style, params);
    }
    CIL_STATIC_METHOD(public, Rect, RectForSize,
                      (float width, float height, cilnat::Ref<GUIStyle> style, cilnat::Ref<GUILayoutParamArray> params))
    {
        return RequestRect(width, width, height, height, style, params);
    }
    CIL_STATIC_METHOD(public, Rect, LastRect, ());
    // Made on first use; every read turns its width stretch off.
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUIStyle>, get_spacerStyle, ());
    CIL_PROPERTY(spacerStyle, get_spacerStyle, );

    // ---- Window natives ----
    // (0, 0, 0, 0) for an ID without a window.
    CIL_STATIC_METHOD(private, Rect, Internal_GetWindowRect, (int32_t windowID));
    CIL_STATIC_METHOD(private, void, Internal_MoveWindow, (int32_t windowID, Rect r));

private:
    // Drops the records of owners that are gone (see SetGUILayoutOwnerCheck) and of windows
    // no longer in the native window list.
    static void DropRecordsOfGoneOwners();
    static EventType CurrentEventType();
};

// Whether an engine object with this instance ID still exists. The engine installs its
// lookup; without one, behaviour records are kept (window records are still dropped once
// their window is gone).
using GUILayoutOwnerCheck = bool (*)(int32_t instanceID);
void SetGUILayoutOwnerCheck(GUILayoutOwnerCheck check);

// The automatic layout as the GUI passes reach it (GUIOwnerLayout.h).
GUIOwnerLayout& GetAutomaticGUILayout();
} // namespace TolvaEngine
