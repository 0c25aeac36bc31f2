#pragma once
// TolvaEngine.GUIUtility: the engine's entry points around each behaviour's GUI pass
// (BeginGUI, EndGUI, EndGUIFromException, the capture calls) and what controls share: control
// IDs, the hot control, per-control state objects, pixels per point, the copy buffer and the
// check that a GUI pass is running. GUIExitException leaves a pass early without an error;
// GUITargetAttribute says which displays a behaviour's GUI method draws on.
#include "api/imgui/GUISkin.h"
#include "api/math/Rect.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
// 1 and every value above 2 can take keyboard focus.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

class GUIExitException : public System::Exception
{
    CIL_CLASS(GUIExitException, System::Exception)
public:
    GUIExitException() {}
};

class GUITargetAttribute : public System::Attribute
{
    CIL_CLASS(GUITargetAttribute, System::Attribute)
public:
    // Bit n set: the method draws on display n.
    CIL_FIELD(internal, int32_t, displayMask) = -1;
    GUITargetAttribute() {}
    CIL_CONSTRUCTOR(public, GUITargetAttribute, (int32_t mask)) : displayMask(mask) {}
    // The display mask of the instance method of that name, or -1 when there is no such
    // method or it carries no GUITargetAttribute.
    CIL_STATIC_METHOD(internal, int32_t, GetGUITargetAttrValue,
                      (cilnat::Ref<System::Type> klass, cilnat::Ref<System::String> methodName));
};

class GUIUtility : public System::Object
{
    CIL_CLASS(GUIUtility, System::Object)
public:
    CIL_STATIC_FIELD(internal, int32_t, skinMode);
    CIL_STATIC_FIELD(internal, int32_t, ownerInstanceID);
    CIL_STATIC_FIELD(internal, cilnat::Ref<System::Action<>>, takeCaptureHandler);
    CIL_STATIC_FIELD(internal, cilnat::Ref<System::Action<>>, removeCaptureHandler);
    CIL_STATIC_FIELD(internal, (cilnat::Ref<System::Func<int32_t, void*, bool>>), processEventHandler);
    CIL_STATIC_FIELD(internal, (cilnat::Ref<System::Func<cilnat::Ref<System::Exception>, bool>>), endContainerHandler);

public:
    GUIUtility() {}

    // ---- Called by the engine ----
    CIL_STATIC_METHOD(internal, void, BeginGUI, (int32_t skinMode, int32_t instanceID, int32_t useGUILayout));
    CIL_STATIC_METHOD(internal, void, EndGUI, (int32_t layoutType));
    // True when the exception only signalled an early exit of the pass.
    CIL_STATIC_METHOD(internal, bool, EndGUIFromException, (cilnat::Ref<System::Exception> exception));
    CIL_STATIC_METHOD(internal, bool, EndContainerGUIFromException, (cilnat::Ref<System::Exception> exception));
    CIL_STATIC_METHOD(internal, bool, ProcessEvent, (int32_t instanceID, void* nativeEventPtr));
    CIL_STATIC_METHOD(internal, void, TakeCapture, ());
    CIL_STATIC_METHOD(internal, void, RemoveCapture, ());
    // An exit exception, possibly wrapped in invocation wrappers.
    CIL_STATIC_METHOD(internal, bool, IsExitException, (cilnat::Ref<System::Exception> exception));

    // ---- For controls ----
    CIL_STATIC_METHOD(public, int32_t, GetControlID, (int32_t hint, FocusType focus));
    CIL_STATIC_METHOD(public, int32_t, GetControlID, (int32_t hint, FocusType focus, Rect position));
    CIL_STATIC_METHOD(public, int32_t, get_hotControl, ());
    CIL_STATIC_METHOD(public, void, set_hotControl, (int32_t value));
    CIL_PROPERTY(hotControl, get_hotControl, set_hotControl);
    // The per-control state object of that type for the ID (a new one when the stored object
    // has another type).
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Object>, ControlStateObject, (cilnat::Ref<System::Type> t, int32_t controlID));
    CIL_STATIC_METHOD(internal, float, get_pixelsPerPoint, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_systemCopyBuffer, ());
    CIL_STATIC_METHOD(public, void, set_systemCopyBuffer, (cilnat::Ref<System::String> value));
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUISkin>, get_defaultSkin, ());
    CIL_STATIC_METHOD(internal, void, set_mouseUsed, (bool value));
    CIL_STATIC_METHOD(internal, int32_t, Internal_GetGUIDepth, ());
    CIL_STATIC_METHOD(internal, void, Internal_ExitGUI, ());
    // Throws ArgumentException outside a GUI pass.
    CIL_STATIC_METHOD(internal, void, RequireGUIDepth, ());
    // Rotates what is drawn afterwards about the point (screen space, through the clip).
    CIL_STATIC_METHOD(public, void, RotateAroundPoint, (float angle, Vector2 point));
    CIL_PROPERTY(pixelsPerPoint, get_pixelsPerPoint, );
    CIL_PROPERTY(systemCopyBuffer, get_systemCopyBuffer, set_systemCopyBuffer);
    CIL_PROPERTY(mouseUsed, , set_mouseUsed);
};
} // namespace TolvaEngine
