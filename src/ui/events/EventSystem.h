#pragma once
// TolvaEngine.UI.EventSystem: drives UI input. Every frame the current system (the first one
// enabled) ticks the input modules on its object, picks the one that should run and lets it
// process input. It owns the selection, sending deselect and select when it changes, and finds
// what lies under a pointer by asking every enabled raycaster and sorting all their hits into
// one order, best first.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/events/EventRecords.h"

namespace TolvaEngine::UI
{
class InputModuleBase;

class EventSystem : public UIBehaviourBase
{
    CIL_CLASS(EventSystem, UIBehaviourBase)
public:
    using ModuleList = System::Collections::Generic::List<cilnat::Ref<InputModuleBase>>;
    using SystemList = System::Collections::Generic::List<cilnat::Ref<EventSystem>>;
    using ResultList = System::Collections::Generic::List<RaycastResult>;

    CIL_RUNTIME_FIELD(private, cilnat::Ref<ModuleList>, m_Modules);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<InputModuleBase>, m_ActiveModule);
    CIL_FIELD(private, cilnat::Ref<GameObject>, m_InitialSelection, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Selected")>);
    CIL_FIELD(private, bool, m_NavigationEnabled, TolvaEngine::SerializeField) = true;
    CIL_FIELD(private, int32_t, m_DragThresholdPixels, TolvaEngine::SerializeField) = 5;
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GameObject>, m_Selection);
    CIL_RUNTIME_FIELD(private, bool, m_AppFocused) = true;
    CIL_RUNTIME_FIELD(private, bool, m_Selecting);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<BaseEventInfo>, m_SharedEventInfo);

    // Enabled systems in the order they were enabled; the front one is current.
    CIL_STATIC_FIELD(private, cilnat::Ref<SystemList>, s_Systems);

public:
    EventSystem();
    CIL_CLASS_CONSTRUCTOR();

    CIL_STATIC_METHOD(public, cilnat::Ref<EventSystem>, get_current, ());
    // Moves an enabled system to the front; anything else is ignored.
    CIL_STATIC_METHOD(public, void, set_current, (cilnat::Ref<EventSystem> value));
    CIL_PROPERTY(current, get_current, set_current);
    // Best hit first: camera depth, raycaster priorities, sorting layer and order, drawing
    // depth, distance, then the order the hits were appended in.
    CIL_STATIC_METHOD(public, int32_t, CompareRaycastResults, (RaycastResult a, RaycastResult b));

    CIL_METHOD(public, bool, get_navigationEnabled, ()) { return m_NavigationEnabled; }
    CIL_METHOD(public, void, set_navigationEnabled, (bool value)) { m_NavigationEnabled = value; }
    CIL_METHOD(public, int32_t, get_dragThresholdPixels, ()) { return m_DragThresholdPixels; }
    CIL_METHOD(public, void, set_dragThresholdPixels, (int32_t value)) { m_DragThresholdPixels = value; }
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_initialSelection, ()) { return m_InitialSelection; }
    CIL_METHOD(public, void, set_initialSelection, (cilnat::Ref<GameObject> value)) { m_InitialSelection = value; }
    CIL_METHOD(public, cilnat::Ref<InputModuleBase>, get_activeModule, ()) { return m_ActiveModule; }
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_currentSelectedGameObject, ()) { return m_Selection; }
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_lastSelectedGameObject, (),
               cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("lastSelectedGameObject is no longer supported")>)
    {
        return nullptr;
    }
    CIL_METHOD(public, bool, get_appFocused, ()) { return m_AppFocused; }
    CIL_METHOD(public, bool, get_isSelecting, ()) { return m_Selecting; }
    CIL_METHOD(public, cilnat::Ref<BaseEventInfo>, get_sharedEventInfo, ());
    CIL_PROPERTY(navigationEnabled, get_navigationEnabled, set_navigationEnabled);
    CIL_PROPERTY(dragThresholdPixels, get_dragThresholdPixels, set_dragThresholdPixels);
    CIL_PROPERTY(initialSelection, get_initialSelection, set_initialSelection);
    CIL_PROPERTY(activeModule, get_activeModule, );
    CIL_PROPERTY(currentSelectedGameObject, get_currentSelectedGameObject, );
    CIL_PROPERTY(lastSelectedGameObject, get_lastSelectedGameObject, );
    CIL_PROPERTY(appFocused, get_appFocused, );
    CIL_PROPERTY(isSelecting, get_isSelecting, );
    CIL_PROPERTY(sharedEventInfo, get_sharedEventInfo, );

    // Deselect to the old selection, then select to the new one, with the given record. Refused
    // with an error while a selection change is being delivered.
    CIL_METHOD(public, void, SetSelectedGameObject, (cilnat::Ref<GameObject> selected, cilnat::Ref<BaseEventInfo> record));
    CIL_METHOD(public, void, SetSelectedGameObject, (cilnat::Ref<GameObject> selected))
    {
        SetSelectedGameObject(selected, get_sharedEventInfo());
    }
    // The enabled input modules of this object, in component order.
    CIL_METHOD(public, void, RefreshModules, ());
    // Every enabled raycaster's hits for the record's position, sorted best first.
    CIL_METHOD(public, void, CollectRaycasts, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<ResultList> results));
    CIL_METHOD(public, bool, IsPointerOverObject, ()) { return IsPointerOverObject(-1); }
    CIL_METHOD(public, bool, IsPointerOverObject, (int32_t pointerId));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    // ---- engine messages ----
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_METHOD(internal, void, Update, ());
    CIL_METHOD(internal, void, OnApplicationFocus, (bool hasFocus)) { m_AppFocused = hasFocus; }

private:
    void TickAllModules();
    void SwitchModule(const cilnat::Ref<InputModuleBase>& module);
    static cilnat::Ref<SystemList> Systems();
};
} // namespace TolvaEngine::UI
