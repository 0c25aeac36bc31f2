/*
 * Declares a pointer module whose own state is two mouse positions and a force flag; the pointer
 * records live in the base class. Support and activation are separate questions: the flag answers
 * the first with yes by itself, while activation also needs the base class to agree.
 */
#pragma once
// TolvaEngine.UI.TouchInputModule: the older touch-only module, kept for existing scenes
// (StandaloneInputModule handles touches now). Without touch support it treats the left mouse
// button as a touch.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/events/PointerInputModuleBase.h"

namespace TolvaEngine::UI
{
class TouchInputModule : public PointerInputModuleBase
{
    CIL_CLASS(TouchInputModule, PointerInputModuleBase)
public:
    // The former name of forceModuleActive.
    using StandaloneActivationObsolete =
        cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("allowActivationOnStandalone has been deprecated. Use "
                                                                "forceModuleActive instead (TolvaUpgradable) -> forceModuleActive")>;
    // Both positions are written by Tick alone and matter only when touches are simulated, where
    // their difference signals movement.
    CIL_RUNTIME_FIELD(private, Vector2, m_PrevMousePosition);
    CIL_RUNTIME_FIELD(private, Vector2, m_CurMousePosition);
    // Saved data that still uses the former field name is read into this field through the
    // attribute.
    CIL_FIELD(private, bool, m_ForceActive, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_AllowActivationOnStandalone")>);

public:
    TouchInputModule() {}

    CIL_OVERRIDE_METHOD(public, void, Tick, ());
    CIL_OVERRIDE_METHOD(public, bool, IsSupported, ());
    CIL_OVERRIDE_METHOD(public, bool, WantsActivation, ());
    CIL_OVERRIDE_METHOD(public, void, Process, ());
    // Drops the pointers, so a touch in progress does not carry over to the next activation.
    CIL_OVERRIDE_METHOD(public, void, Deactivate, ()) { ClearAllPointers(); }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    // True when the input source has no touch support, even if the module is forced active.
    CIL_METHOD(private, bool, SimulatesTouches, ());
    // Uses the left button's record as the single touch.
    CIL_METHOD(private, void, ProcessMouseAsTouch, ());
    CIL_METHOD(private, void, ProcessTouches, ());
    CIL_METHOD(protected, void, ProcessPressAndRelease, (cilnat::Ref<PointerEventInfo> record, bool pressed, bool released));

    CIL_METHOD(public, bool, get_forceModuleActive, ()) { return m_ForceActive; }
    // Only stores the flag; IsSupported and WantsActivation see it when they are next called.
    CIL_METHOD(public, void, set_forceModuleActive, (bool value)) { m_ForceActive = value; }
    // Reads the same field as forceModuleActive, so the two cannot differ.
    CIL_METHOD(public, bool, get_allowActivationOnStandalone, (), StandaloneActivationObsolete) { return m_ForceActive; }
    CIL_METHOD(public, void, set_allowActivationOnStandalone, (bool value), StandaloneActivationObsolete)
    {
        m_ForceActive = value;
    }
    CIL_PROPERTY(forceModuleActive, get_forceModuleActive, set_forceModuleActive);
    CIL_PROPERTY(allowActivationOnStandalone, get_allowActivationOnStandalone, set_allowActivationOnStandalone);
};
} // namespace TolvaEngine::UI
