#include "scripting/player/ScriptingCameraEvents.h"

#include "camera/camera/Camera.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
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
}

void RemoveScriptingCameraEvents()
{
    if (&GetCameraScriptEvents() == &gEvents)
        SetCameraScriptEvents(nullptr);
    if (&GetScriptRenderServices() == &gRenderServices)
        SetScriptRenderServices(nullptr);
}
