#pragma once
// TolvaEngine.GUI: what script code draws its immediate-mode GUI with. The GUI's global state
// (colour, enabled and changed flags, skin, matrix), the simple controls (label, box, buttons,
// toggle, slider, scrollbars), texture drawing, and the containers (groups, scroll areas,
// windows). Every control is one call per event; outside a GUI pass each raises
// ArgumentException.
#include "api/imgui/GUISkin.h"
#include "api/math/Vector4.h"
#include "api/rendering/Material.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/DateTime.h"

namespace TolvaEngine
{
enum class FocusType : int32_t;

// 0 fills the rect, 1 keeps the aspect and cuts the overflow from the texture, 2 keeps the
// aspect and shows all of the texture inside the rect.
enum class TextureScaleMode : int32_t
{
    Stretch = 0,
    Crop = 1,
    Fit = 2,
};

// What one scroll area keeps from one event to the next (found again by its control ID).
class ScrollAreaState : public System::Object
{
    CIL_CLASS(ScrollAreaState, System::Object)
public:
    CIL_FIELD(public, Rect, position);
    CIL_FIELD(public, Rect, visibleRect);
    CIL_FIELD(public, Rect, viewRect);
    CIL_FIELD(public, Vector2, scrollPosition);
    // A wheel scroll to use at the next BeginScrollArea instead of the caller's position.
    CIL_FIELD(public, bool, apply);
    ScrollAreaState() {}
};

class GUI : public System::Object
{
    CIL_CLASS(GUI, System::Object)
public:
    class WindowFunction : public cilnat::TypedDelegate<WindowFunction, void, int32_t>
    {
        CIL_NAMED_DELEGATE(WindowFunction, void, int32_t)
    };

    CIL_STATIC_FIELD(private, float, s_ArrowStep);
    CIL_STATIC_FIELD(private, int32_t, s_ActiveScrollbarID);
    CIL_STATIC_FIELD(private, int32_t, s_BoxHint);
    CIL_STATIC_FIELD(private, int32_t, s_HoldButtonHint);
    CIL_STATIC_FIELD(private, int32_t, s_ToggleHint);
    CIL_STATIC_FIELD(internal, int32_t, s_SliderHint);
    CIL_STATIC_FIELD(private, int32_t, s_GroupHint);
    CIL_STATIC_FIELD(private, int32_t, s_ScrollAreaHint);
    CIL_STATIC_FIELD(private, int32_t, s_TroughSide);
    CIL_STATIC_FIELD(private, System::DateTime, s_NextRepeatTime);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUISkin>, s_CurrentSkin);
    CIL_STATIC_FIELD(internal, cilnat::Ref<System::Collections::Generic::Stack<cilnat::Ref<System::Object>>>,
                     s_ScrollAreaStack);
    CIL_CLASS_CONSTRUCTOR();

    // The fixed control names whose string hashes are the hints, one per control kind.
    static constexpr const char* kBoxControlName = "Box";
    static constexpr const char* kHoldButtonControlName = "HoldButton";
    static constexpr const char* kToggleControlName = "Toggle";
    static constexpr const char* kSliderControlName = "Slider";
    static constexpr const char* kGroupControlName = "BeginGroup";
    static constexpr const char* kScrollAreaControlName = "BeginScrollArea";
    // One wheel notch scrolls this many points.
    static constexpr float kScrollWheelStep = 20.0f;

public:
    GUI() {}

    // ---- Global state ----
    CIL_STATIC_METHOD(public, Color, get_color, ());
    CIL_STATIC_METHOD(public, void, set_color, (Color value));
    CIL_STATIC_METHOD(public, void, set_changed, (bool value));
    CIL_STATIC_METHOD(public, bool, get_enabled, ());
    CIL_STATIC_METHOD(public, void, set_enabled, (bool value));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUISkin>, get_skin, ());
    CIL_STATIC_METHOD(public, void, set_skin, (cilnat::Ref<GUISkin> value));
    // A null or destroyed skin is replaced by the built-in one, which then becomes current.
    CIL_STATIC_METHOD(internal, void, ApplySkin, (cilnat::Ref<GUISkin> skin));
    CIL_STATIC_METHOD(public, Matrix4x4, get_matrix, ());
    CIL_STATIC_METHOD(public, void, set_matrix, (Matrix4x4 value));
    CIL_STATIC_METHOD(internal, bool, get_usePageScrollbars, ());
    CIL_STATIC_METHOD(internal, void, InternalRepaintEditorWindow, ());
    CIL_STATIC_METHOD(internal, int32_t, GetTroughSide, ()) { return s_TroughSide; }
    CIL_STATIC_METHOD(internal, void, SetTroughSide, (int32_t side)) { s_TroughSide = side; }
    CIL_STATIC_METHOD(internal, System::DateTime, GetNextRepeatTime, ()) { return s_NextRepeatTime; }
    CIL_STATIC_METHOD(internal, void, SetNextRepeatTime, (System::DateTime time)) { s_NextRepeatTime = time; }
    CIL_PROPERTY(color, get_color, set_color);
    CIL_PROPERTY(changed, , set_changed);
    CIL_PROPERTY(enabled, get_enabled, set_enabled);
    CIL_PROPERTY(skin, get_skin, set_skin);
    CIL_PROPERTY(matrix, get_matrix, set_matrix);
    CIL_PROPERTY(usePageScrollbars, get_usePageScrollbars, );

    // ---- Controls ----
    CIL_STATIC_METHOD(public, void, Label, (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(public, void, Box, (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(public, bool, Button, (Rect position, cilnat::Ref<System::String> text));
    CIL_STATIC_METHOD(public, bool, Button, (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    // True while the pointer holds the button down inside its rect (at repaint), or when it
    // is released inside it.
    CIL_STATIC_METHOD(internal, bool, HoldButton,
                      (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, FocusType focus));
    CIL_STATIC_METHOD(public, bool, Toggle,
                      (Rect position, bool value, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(public, float, Slider,
                      (Rect position, float value, float size, float start, float end, cilnat::Ref<GUIStyle> slider,
                       cilnat::Ref<GUIStyle> thumb, bool horiz, int32_t id));
    CIL_STATIC_METHOD(public, float, HorizontalScrollbar,
                      (Rect position, float value, float size, float leftValue, float rightValue, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(public, float, VerticalScrollbar,
                      (Rect position, float value, float size, float topValue, float bottomValue, cilnat::Ref<GUIStyle> style));

    // ---- Texture drawing ----
    CIL_STATIC_METHOD(public, void, DrawTexture, (Rect position, cilnat::Ref<Texture> image));
    CIL_STATIC_METHOD(public, void, DrawTexture, (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode));
    CIL_STATIC_METHOD(public, void, DrawTexture,
                      (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend));
    CIL_STATIC_METHOD(public, void, DrawTexture,
                      (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect));
    CIL_STATIC_METHOD(public, void, DrawTexture,
                      (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                       Color color, float borderWidth, float borderRadius));
    CIL_STATIC_METHOD(public, void, DrawTexture,
                      (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                       Color color, Vector4 borderWidths, float borderRadius));
    CIL_STATIC_METHOD(public, void, DrawTexture,
                      (Rect position, cilnat::Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                       Color color, Vector4 borderWidths, Vector4 borderRadiuses));
    // The screen rect and the source rect (texture units) of a texture of that aspect drawn
    // into the rect; an unknown mode leaves both zero.
    CIL_STATIC_METHOD(internal, void, ComputeScaledTextureRects,
                      (Rect position, TextureScaleMode scaleMode, float imageAspect, Rect& outScreenRect, Rect& outSourceRect));
    CIL_STATIC_METHOD(internal, cilnat::Ref<Material>, get_blendMaterial, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<Material>, get_blitMaterial, ());
    CIL_STATIC_METHOD(internal, cilnat::Ref<Material>, get_roundedRectMaterial, ());
    CIL_PROPERTY(blendMaterial, get_blendMaterial, );
    CIL_PROPERTY(blitMaterial, get_blitMaterial, );
    CIL_PROPERTY(roundedRectMaterial, get_roundedRectMaterial, );

    // ---- Groups, scroll areas, windows ----
    CIL_STATIC_METHOD(public, void, BeginGroup, (Rect position)) { BeginClipGroup(position); }
    CIL_STATIC_METHOD(public, void, BeginGroup,
                      (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style))
    {
        BeginClipGroup(position, content, style);
    }
    CIL_STATIC_METHOD(public, void, EndGroup, ()) { EndClipGroup(); }
    CIL_STATIC_METHOD(internal, void, BeginClipGroup, (Rect position));
    CIL_STATIC_METHOD(internal, void, BeginClipGroup,
                      (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(internal, void, BeginClipGroup,
                      (Rect position, cilnat::Ref<GUIContent> content, cilnat::Ref<GUIStyle> style, Vector2 scrollOffset));
    CIL_STATIC_METHOD(internal, void, EndClipGroup, ());
    CIL_STATIC_METHOD(internal, Vector2, BeginScrollArea,
                      (Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                       bool alwaysShowVertical, cilnat::Ref<GUIStyle> horizontalScrollbar,
                       cilnat::Ref<GUIStyle> verticalScrollbar, cilnat::Ref<GUIStyle> background));
    CIL_STATIC_METHOD(internal, void, EndScrollArea, (bool handleScrollWheel));
    CIL_STATIC_METHOD(public, Rect, Window,
                      (int32_t id, Rect clientRect, cilnat::Ref<WindowFunction> func, cilnat::Ref<GUIContent> title,
                       cilnat::Ref<GUIStyle> style));
    CIL_STATIC_METHOD(internal, Rect, WindowWithSkin,
                      (int32_t id, Rect clientRect, cilnat::Ref<WindowFunction> func, cilnat::Ref<GUIContent> title,
                       cilnat::Ref<GUIStyle> style, cilnat::Ref<GUISkin> skin, bool forceRectOnLayout));
    CIL_STATIC_METHOD(private, Rect, Internal_DoWindow,
                      (int32_t id, int32_t instanceID, Rect clientRect, cilnat::Ref<WindowFunction> func,
                       cilnat::Ref<GUIContent> title, cilnat::Ref<GUIStyle> style, cilnat::Ref<GUISkin> skin,
                       bool forceRectOnLayout));
    CIL_STATIC_METHOD(public, void, FocusWindow, (int32_t windowID));
    // Run by the engine for each window: the window's layout group, its skin, its function.
    CIL_STATIC_METHOD(internal, void, CallWindowDelegate,
                      (cilnat::Ref<WindowFunction> func, int32_t id, int32_t instanceID, cilnat::Ref<GUISkin> skin,
                       int32_t forceRect, float width, float height, cilnat::Ref<GUIStyle> style));

private:
    CIL_STATIC_METHOD(private, void, DoLabel, (Rect position, cilnat::Ref<GUIContent> content, void* style));
    CIL_STATIC_METHOD(private, bool, DoButton, (Rect position, cilnat::Ref<GUIContent> content, void* style));
    CIL_STATIC_METHOD(private, bool, DoToggle,
                      (Rect position, int32_t id, bool value, cilnat::Ref<GUIContent> content, void* style));
    CIL_STATIC_METHOD(private, float, ScrollbarCore,
                      (Rect position, float value, float size, float low, float high, cilnat::Ref<GUIStyle> style,
                       cilnat::Ref<GUIStyle> thumb, cilnat::Ref<GUIStyle> decrease, cilnat::Ref<GUIStyle> increase,
                       bool horiz));
    CIL_STATIC_METHOD(private, bool, ScrollbarArrowPressed,
                      (int32_t scrollerID, cilnat::Ref<GUIStyle> style, Rect position));
    // Takes the control IDs a scrollbar takes, without drawing or handling anything.
    static void ReserveScrollbarIDs();
};

// The auto-repeat clock: local wall-clock time. Tests install a source of their own.
System::DateTime GUIRepeatClockNow();
// Null restores the local wall clock.
void SetGUIRepeatClock(System::DateTime (*now)());
// t plus whole milliseconds, in 100 ns ticks.
System::DateTime AddMilliseconds(System::DateTime t, int32_t milliseconds);
} // namespace TolvaEngine
