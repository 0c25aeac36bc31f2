#include "scripting/player/ScriptingCameraEvents.h"

#include "camera/camera/Camera.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
#include "lighting/culling/CullingGroup.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/behaviour/ScriptRenderServices.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The camera's wrapper to the core module's static method; nothing without the method.
void FireCameraEvent(int slot, Camera& camera)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(slot) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.arguments.AddObject(GetScriptingWrapper(&camera));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// A culling group's events to the core module's event method of culling groups, with the
// group's managed object (also for no events; nothing when the object is gone).
void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEventRecord* events, int32_t count)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(CoreModuleClass::kCullingGroup_SendEvents) : nullptr;
    ScriptingObjectPtr managed = group.managedObject.Resolve();
    if (method == nullptr || managed == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.arguments.AddObject(managed);
    call.arguments.AddIntPtr(const_cast<CullingGroupEventRecord*>(events));
    call.arguments.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

class ScriptingCameraEvents final : public CameraScriptEvents
{
public:
    void FireOnPreCull(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPreCull, camera); }
    void FireOnPreRender(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPreRender, camera); }
    void FireOnPostRender(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPostRender, camera); }
    void CallOnRenderObject(Behaviour& behaviour) override
    {
        if (behaviour.Is<MonoBehaviour>())
            static_cast<MonoBehaviour&>(behaviour).RenderObject();
    }
};
ScriptingCameraEvents gEvents;

// Behaviours with "OnRenderObject" join the render manager's list; image filters are
// the camera image filters' (not part of the engine yet), so none is taken.
class RenderManagerScriptServices final : public NullScriptRenderServices
{
public:
    void AddRenderObjectBehaviour(IntrusiveListNode<Behaviour>& node) override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->AddRenderObjectBehaviour(node);
    }
};
RenderManagerScriptServices gRenderServices;
} // namespace

void InstallScriptingCameraEvents()
{
    SetCameraScriptEvents(&gEvents);
    SetScriptRenderServices(&gRenderServices);
    SetCullingGroupEventSender(&SendCullingGroupEvents);
}

void RemoveScriptingCameraEvents()
{
    if (&GetCameraScriptEvents() == &gEvents)
        SetCameraScriptEvents(nullptr);
    if (&GetScriptRenderServices() == &gRenderServices)
        SetScriptRenderServices(nullptr);
    SetCullingGroupEventSender(nullptr);
}
