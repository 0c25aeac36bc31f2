#pragma once
// TolvaEngine.UI.InputModuleBase: the contract of an input module (activation, per-frame
// processing) on the game object of its event system, with what every module shares: the input
// source, the hover walk that sends pointer-enter and pointer-exit along the hierarchy, the
// classification of a move into a navigation direction, and the reusable base and axis records.
#include "api/attributes/RuntimeField.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/events/EventSystem.h"
#include "ui/events/InputSource.h"

namespace TolvaEngine::UI
{
class InputModuleBase : public UIBehaviourBase
{
    CIL_CLASS(InputModuleBase, UIBehaviourBase)
public:
    using ResultList = System::Collections::Generic::List<RaycastResult>;

    CIL_RUNTIME_FIELD(protected, cilnat::Ref<ResultList>, m_RaycastCache);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<AxisEventInfo>, m_AxisInfo);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<EventSystem>, m_System);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<BaseEventInfo>, m_BaseInfo);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<InputSource>, m_SourceOverride);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<InputSource>, m_DefaultSource);

public:
    InputModuleBase();

    // ---- the module contract ----
    CIL_ABSTRACT_METHOD(public, void, Process, ());
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<AxisEventInfo>, AxisInfoFor, (float x, float y, float deadZone));
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<BaseEventInfo>, BaseInfo, ());
    CIL_VIRTUAL_METHOD(public, bool, IsPointerOverObject, (int32_t)) { return false; }
    // Enabled, on an object active in the hierarchy.
    CIL_VIRTUAL_METHOD(public, bool, WantsActivation, ());
    CIL_VIRTUAL_METHOD(public, void, Deactivate, ()) {}
    CIL_VIRTUAL_METHOD(public, void, Activate, ()) {}
    CIL_VIRTUAL_METHOD(public, void, Tick, ()) {}
    CIL_VIRTUAL_METHOD(public, bool, IsSupported, ()) { return true; }

    // The override when one is set, else the object's plain InputSource, added when missing.
    CIL_METHOD(public, cilnat::Ref<InputSource>, get_inputSource, ());
    CIL_METHOD(public, cilnat::Ref<InputSource>, get_inputOverride, ()) { return m_SourceOverride; }
    CIL_METHOD(public, void, set_inputOverride, (cilnat::Ref<InputSource> value)) { m_SourceOverride = value; }
    CIL_METHOD(protected, cilnat::Ref<EventSystem>, get_system, ()) { return m_System; }
    CIL_PROPERTY(inputSource, get_inputSource, );
    CIL_PROPERTY(inputOverride, get_inputOverride, set_inputOverride);
    CIL_PROPERTY(system, get_system, );

    // The first hit whose object is alive; an all-zero result when none is.
    CIL_STATIC_METHOD(protected, RaycastResult, FirstValidRaycast, (cilnat::Ref<ResultList> candidates));
    CIL_STATIC_METHOD(public, NavigationDirection, MoveDirectionOf, (float x, float y)) { return MoveDirectionOf(x, y, 0.6f); }
    CIL_STATIC_METHOD(public, NavigationDirection, MoveDirectionOf, (float x, float y, float deadZone));
    CIL_STATIC_METHOD(protected, cilnat::Ref<GameObject>, CommonAncestor, (cilnat::Ref<GameObject> a, cilnat::Ref<GameObject> b));
    // Exits what the pointer leaves and enters what it comes over, child first, up to the
    // common ancestor of the old and new targets.
    CIL_METHOD(protected, void, UpdateHover, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<GameObject> target));

    // ---- engine messages ----
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
};
} // namespace TolvaEngine::UI
