/*
 * Holds the serialized settings, axis and button names, repeat timing and the force flag, next to
 * the runtime state that links one frame to the next. The move fields pace repeated navigation and
 * the two mouse positions reveal movement. The protected steps are run by Process in a fixed
 * order, and the results of the first ones decide whether the later navigation steps run. Property
 * setters only store their value, so a change shows the next time a step or query reads it.
 */
#pragma once
// TolvaEngine.UI.StandaloneInputModule: the input module of every ordinary scene. It turns
// touches, or the mouse when there are none, into pointer, drag and scroll events, and the
// navigation axes and submit and cancel buttons into move, submit and cancel events for the
// selected object. Its press and release order is the one every UI control relies on.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/events/PointerInputModuleBase.h"

namespace TolvaEngine::UI
{
// Adds navigation and activation rules to the pointer handling inherited from
// PointerInputModuleBase, which supplies the pointer records and the press, release, move and drag
// steps.
class StandaloneInputModule : public PointerInputModuleBase
{
    CIL_CLASS(StandaloneInputModule, PointerInputModuleBase)
public:
    // The former name of forceModuleActive.
    using MobileActivationObsolete =
        cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("allowActivationOnMobileDevice has been deprecated. Use "
                                                                "forceModuleActive instead (TolvaUpgradable) -> forceModuleActive")>;
    // Unscaled time of the last move sent. Attempts that were held back or had no direction leave
    // it unchanged, so they do not postpone the next repeat.
    CIL_RUNTIME_FIELD(private, float, m_LastMoveTime) = 0.0f;
    // The last move sent, with its raw or snapped axis values. It is not cleared when the axes
    // come to rest; only the sign of its dot product with the new move matters.
    CIL_RUNTIME_FIELD(private, Vector2, m_LastMove);
    // Moves sent in a row in a similar direction: 0 at rest, 1 after the first, when the long
    // delay applies, and higher while repeating.
    CIL_RUNTIME_FIELD(private, int32_t, m_MoveRepeatCount) = 0;
    // The position before the latest Tick; it has meaning only as a pair with m_CurMousePosition.
    CIL_RUNTIME_FIELD(private, Vector2, m_PrevMousePosition);
    CIL_RUNTIME_FIELD(private, Vector2, m_CurMousePosition);
    // What the left mouse pointer hit when ProcessMouse last ran, null if nothing. Frames with
    // touches skip the mouse and so leave the earlier object here.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GameObject>, m_FocusedObject);
    // These four names are passed to the input source on each query, so they must match axes and
    // buttons it knows. The constructor fills in the defaults.
    CIL_FIELD(private, cilnat::Ref<System::String>, m_HorizontalAxisName, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_VerticalAxisName, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_SubmitButtonName, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_CancelButtonName, TolvaEngine::SerializeField);
    // Used as its inverse: 10 moves per second means 0.1 seconds between repeats.
    CIL_FIELD(private, float, m_MovesPerSecond, TolvaEngine::SerializeField) = 10.0f;
    // Seconds between the first move and the second while a direction is held; later repeats
    // follow m_MovesPerSecond.
    CIL_FIELD(private, float, m_RepeatDelaySeconds, TolvaEngine::SerializeField) = 0.5f;
    // Makes the module count as supported without a mouse or touch, and makes it ask for
    // activation whenever the base class allows it. The attribute lets data saved under the former
    // field name still load.
    CIL_FIELD(private, bool, m_ForceActive, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_AllowActivationOnMobileDevice")>);

public:
    // The axes and buttons of the engine's default input settings.
    static constexpr const char* kHorizontalAxis = "Horizontal";
    static constexpr const char* kVerticalAxis = "Vertical";
    static constexpr const char* kSubmitButton = "Submit";
    static constexpr const char* kCancelButton = "Cancel";

    StandaloneInputModule();

    CIL_OVERRIDE_METHOD(public, void, Tick, ());
    CIL_OVERRIDE_METHOD(public, bool, IsSupported, ());
    CIL_OVERRIDE_METHOD(public, bool, WantsActivation, ());
    CIL_OVERRIDE_METHOD(public, void, Activate, ());
    // Pointer records last across frames, so they are dropped here rather than kept while another
    // module handles input.
    CIL_OVERRIDE_METHOD(public, void, Deactivate, ()) { ClearAllPointers(); }
    CIL_OVERRIDE_METHOD(public, void, Process, ());

    // Focus pauses the module only on the desktop families (1 to 3); this platform reports 0.
    CIL_METHOD(private, bool, IgnoresInputWithoutFocus, ());
    // Returns whether the event was used, false without a selection; Process then skips navigation
    // on true.
    CIL_METHOD(protected, bool, SendUpdateToSelection, ());
    CIL_METHOD(protected, bool, SendMoveToSelection, ());
    // Returns false without a selection, before either button is queried.
    CIL_METHOD(protected, bool, SendSubmitToSelection, ());
    // Reads both axes, raising an axis to -1 or 1 in the frame its button goes down.
    CIL_METHOD(protected, Vector2, RawMove, ());
    // False when there are no touches.
    CIL_METHOD(protected, bool, ProcessTouches, ());
    CIL_METHOD(protected, void, ProcessPressAndRelease, (cilnat::Ref<PointerEventInfo> record, bool pressed, bool released));
    // Pointer id 0 is also what Process passes.
    CIL_METHOD(protected, void, ProcessMouse, ()) { ProcessMouse(0); }
    CIL_METHOD(protected, void, ProcessMouse, (int32_t id));
    // Handles press and release only; movement and drag are separate steps in ProcessMouse.
    CIL_METHOD(protected, void, ProcessMouseButton, (cilnat::Ref<MouseButtonFrame> frame));

    CIL_METHOD(public, cilnat::Ref<System::String>, get_horizontalAxisName, ()) { return m_HorizontalAxisName; }
    CIL_METHOD(public, void, set_horizontalAxisName, (cilnat::Ref<System::String> value)) { m_HorizontalAxisName = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_verticalAxisName, ()) { return m_VerticalAxisName; }
    CIL_METHOD(public, void, set_verticalAxisName, (cilnat::Ref<System::String> value)) { m_VerticalAxisName = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_submitButtonName, ()) { return m_SubmitButtonName; }
    CIL_METHOD(public, void, set_submitButtonName, (cilnat::Ref<System::String> value)) { m_SubmitButtonName = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_cancelButtonName, ()) { return m_CancelButtonName; }
    CIL_METHOD(public, void, set_cancelButtonName, (cilnat::Ref<System::String> value)) { m_CancelButtonName = value; }
    CIL_METHOD(public, float, get_movesPerSecond, ()) { return m_MovesPerSecond; }
    // The value is not checked here. A higher one shortens the wait from the very next held frame,
    // as the interval is worked out anew each time.
    CIL_METHOD(public, void, set_movesPerSecond, (float value)) { m_MovesPerSecond = value; }
    CIL_METHOD(public, float, get_repeatDelaySeconds, ()) { return m_RepeatDelaySeconds; }
    CIL_METHOD(public, void, set_repeatDelaySeconds, (float value)) { m_RepeatDelaySeconds = value; }
    CIL_METHOD(public, bool, get_forceModuleActive, ()) { return m_ForceActive; }
    CIL_METHOD(public, void, set_forceModuleActive, (bool value)) { m_ForceActive = value; }
    // Old and new property share m_ForceActive, so setting either one changes both.
    CIL_METHOD(public, bool, get_allowActivationOnMobileDevice, (), MobileActivationObsolete) { return m_ForceActive; }
    CIL_METHOD(public, void, set_allowActivationOnMobileDevice, (bool value), MobileActivationObsolete) { m_ForceActive = value; }
    CIL_METHOD(public, int32_t, get_legacyMode, (),
               cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Mode is no longer needed on input module as it handles both mouse "
                                                                "and keyboard simultaneously.")>)
    {
        return 0;
    }
    // Kept so that existing overrides still compile; Process does not call it.
    CIL_VIRTUAL_METHOD(public, bool, AutoSelectRequested, (),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("This method is no longer checked, overriding it with "
                                                                            "return true does nothing!")>)
    {
        return false;
    }
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_FocusedObject, ()) { return m_FocusedObject; }
    CIL_PROPERTY(horizontalAxisName, get_horizontalAxisName, set_horizontalAxisName);
    CIL_PROPERTY(verticalAxisName, get_verticalAxisName, set_verticalAxisName);
    CIL_PROPERTY(submitButtonName, get_submitButtonName, set_submitButtonName);
    CIL_PROPERTY(cancelButtonName, get_cancelButtonName, set_cancelButtonName);
    CIL_PROPERTY(movesPerSecond, get_movesPerSecond, set_movesPerSecond);
    CIL_PROPERTY(repeatDelaySeconds, get_repeatDelaySeconds, set_repeatDelaySeconds);
    CIL_PROPERTY(forceModuleActive, get_forceModuleActive, set_forceModuleActive);
    CIL_PROPERTY(allowActivationOnMobileDevice, get_allowActivationOnMobileDevice, set_allowActivationOnMobileDevice);
    CIL_PROPERTY(legacyMode, get_legacyMode, );
    CIL_PROPERTY(FocusedObject, get_FocusedObject, );

private:
    // True when the application lacks focus on a platform where that matters.
    bool Paused();
};
} // namespace TolvaEngine::UI
