#pragma once
// TolvaEngine.UI.RaycasterBase and RaycasterRegistry: a raycaster finds what lies under a screen
// position for the event system, which asks every enabled one and sorts all hits. A raycaster
// is in the registry exactly while it is enabled on an active object.
#include "api/components/Camera.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/events/EventRecords.h"

namespace TolvaEngine::UI
{
class RaycasterBase : public UIBehaviourBase
{
    CIL_CLASS(RaycasterBase, UIBehaviourBase)
public:
    using ResultList = System::Collections::Generic::List<RaycastResult>;
    static constexpr int32_t kNoPriority = INT32_MIN;

    RaycasterBase() {}
    // Appends this raycaster's hits for the record's position.
    CIL_ABSTRACT_METHOD(public, void, Raycast, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<ResultList> results));
    // The camera whose screen the positions belong to.
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Camera>, get_raycastCamera, ());
    CIL_VIRTUAL_METHOD(public, int32_t, get_priority, (),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Please use sortOrderPriority and "
                                                                            "renderOrderPriority")>)
    {
        return 0;
    }
    // Consulted only between hits of different raycasters; the base values put this
    // raycaster's hits after those of any raycaster that reports one.
    CIL_VIRTUAL_METHOD(public, int32_t, get_sortOrderPriority, ()) { return kNoPriority; }
    CIL_VIRTUAL_METHOD(public, int32_t, get_renderOrderPriority, ()) { return kNoPriority; }
    CIL_PROPERTY(raycastCamera, get_raycastCamera, );
    CIL_PROPERTY(priority, get_priority, );
    CIL_PROPERTY(sortOrderPriority, get_sortOrderPriority, );
    CIL_PROPERTY(renderOrderPriority, get_renderOrderPriority, );
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
};

class RaycasterRegistry : public System::Object
{
    CIL_CLASS(RaycasterRegistry, System::Object)
public:
    using RaycasterList = System::Collections::Generic::List<cilnat::Ref<RaycasterBase>>;
    CIL_STATIC_FIELD(private, cilnat::Ref<RaycasterList>, s_Raycasters);

public:
    CIL_CLASS_CONSTRUCTOR();
    // Appends when not already present.
    CIL_STATIC_METHOD(public, void, Add, (cilnat::Ref<RaycasterBase> raycaster));
    CIL_STATIC_METHOD(public, void, Remove, (cilnat::Ref<RaycasterBase> raycaster));
    // The list itself, in the order the raycasters were enabled: callers must not change it.
    CIL_STATIC_METHOD(public, cilnat::Ref<RaycasterList>, All, ());
    RaycasterRegistry() {}
};
} // namespace TolvaEngine::UI
