/*
 * Routes native rendering events into managed code, and script components back into the native
 * renderer. The functions that call managed code look up their method in the core module's class
 * table on each call, build a ScriptingMethodCall and invoke it; without the table or the method
 * they return quietly. ScriptingCameraEvents serves the camera side and
 * RenderManagerScriptServices the behaviours' side, each as one static object passed by address.
 * InstallScriptingCameraEvents publishes both, plus the culling sender and the quit callback, and
 * RemoveScriptingCameraEvents withdraws them.
 */
#include "scripting/player/ScriptingCameraEvents.h"

#include "camera/camera/Camera.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "lighting/culling/CullingGroup.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/behaviour/ScriptRenderServices.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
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
    // Invoke stores a managed exception here and the local is not read afterwards, so a throwing
    // callback leaves the native caller to carry on as usual.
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
    // The records go over as a bare address with a count, not as a managed array; nothing here
    // keeps them alive once Invoke has returned.
    call.arguments.AddIntPtr(const_cast<CullingGroupEventRecord*>(events));
    call.arguments.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// The managed render pipeline's loop: the asset's managed object, an array of the cameras'
// wrappers (null for a camera that is gone) and the native context as a pointer.
void CallDoRenderLoop(Object& asset, Camera* const* cameras, int32_t count, void* context)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    if (core == nullptr)
        return;
    ScriptingMethodPtr method = core->GetMethod(CoreModuleClass::kExperimental_Rendering_RenderPipelineManager_DoRenderLoop_Internal);
    ScriptingClassPtr cameraClass = core->GetClass(CoreModuleClass::kCamera);
    if (method == nullptr || cameraClass == nullptr)
        return;
    // A negative count becomes 0 before the cast, since uintptr_t(-1) would ask for the largest
    // possible length. With 3 cameras the array has 3 slots; with 0 or -1 it is empty, the loop
    // below is skipped and the managed method still runs.
    ScriptingArrayPtr array = ScriptingArrayNew(cameraClass, sizeof(void*), uintptr_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, uint32_t(i), cameras[i] != nullptr ? GetScriptingWrapper(cameras[i]) : nullptr);
    ScriptingMethodCall call(method);
    call.arguments.AddObject(GetScriptingWrapper(&asset));
    call.arguments.AddArray(array);
    call.arguments.AddIntPtr(context);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// At quit, while the managed runtime still runs: the pipeline manager lets its asset release
// the pipelines it created (their GPU resources) and forgets both. A managed exception is
// caught and logged by the call.
void CallCleanupRenderPipeline()
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method =
        core != nullptr ? core->GetMethod(CoreModuleClass::kExperimental_Rendering_RenderPipelineManager_CleanupRenderPipeline) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// Holds no fields, so the single instance below can serve all cameras. The three Fire methods
// differ only in the slot they pass to FireCameraEvent.
class ScriptingCameraEvents final : public CameraScriptEvents
{
public:
    // True once the class table exists, which does not promise a particular method: the forwarding
    // functions still check their own slot.
    bool IsScriptingAvailable() override { return GetCoreModuleClassTable() != nullptr; }
    void DoRenderLoop(Object& asset, Camera* const* cameras, int32_t count, void* context) override
    {
        CallDoRenderLoop(asset, cameras, count, context);
    }
    void FireOnPreCull(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPreCull, camera); }
    void FireOnPreRender(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPreRender, camera); }
    void FireOnPostRender(Camera& camera) override { FireCameraEvent(CoreModuleClass::kCamera_FireOnPostRender, camera); }
    void CallOnRenderObject(Behaviour& behaviour) override
    {
        // The cast is valid only after this type check; a behaviour that is not a script is
        // ignored.
        if (behaviour.Is<MonoBehaviour>())
            static_cast<MonoBehaviour&>(behaviour).RenderObject();
    }
    void AddImageFilters(GameObject& gameObject) override
    {
        // The count is read again on each pass, so the index stays in range if the component list
        // changes while filters are being added.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Tolva::Component& component = gameObject.GetComponentAtIndex(i);
            if (!component.Is<MonoBehaviour>())
                continue;
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
            // Both conditions are needed: an enabled behaviour that is not in its manager adds no
            // filter either.
            if (behaviour.GetEnabled() && behaviour.IsAddedToManager())
                behaviour.AddImageFilter();
        }
    }
};
ScriptingCameraEvents gEvents;

// Runs a behaviour's "OnRenderImage" as a camera image filter.
void RunScriptImageFilter(Behaviour* behaviour, Texture* source, RenderTexture* destination)
{
    if (behaviour != nullptr && behaviour->Is<MonoBehaviour>())
        MonoBehaviour::RenderImageFilter(static_cast<MonoBehaviour&>(*behaviour), source, destination);
}

// The filter refers to the behaviour by plain pointer and does not own it, so it has to be removed
// before the behaviour is destroyed.
ImageFilter ToImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, int32_t kind)
{
    ImageFilter filter;
    filter.userData = &behaviour;
    filter.render = &RunScriptImageFilter;
    filter.transformsToLDR = transformsToLDR;
    filter.kind = kind;
    return filter;
}

// Behaviours with "OnRenderObject" join the render manager's list; behaviours with
// "OnRenderImage" become image filters of the camera on their game object.
class RenderManagerScriptServices final : public ScriptRenderServices
{
public:
    void AddRenderObjectBehaviour(IntrusiveListNode<Behaviour>& node) override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->AddRenderObjectBehaviour(node);
    }
    bool AddImageFilter(GameObject& gameObject, const ScriptImageFilter& filter) override
    {
        // False tells the caller that nothing was added, because the object has no camera or the
        // request names no behaviour.
        Camera* camera = gameObject.QueryComponent<Camera>();
        if (camera == nullptr || filter.behaviour == nullptr)
            return false;
        camera->AddImageFilter(ToImageFilter(*filter.behaviour, filter.transformsToLDR, filter.type));
        return true;
    }
    void RemoveImageFilter(GameObject& gameObject, MonoBehaviour& behaviour) override
    {
        // The flag and kind used when the filter was added are not known here, so fixed values are
        // passed. What identifies the filter is the behaviour and the render function; a
        // comparison that also looked at flag or kind would miss filters added with other values.
        if (Camera* camera = gameObject.QueryComponent<Camera>())
            camera->RemoveImageFilter(ToImageFilter(behaviour, false, kImageFilterFinal));
    }
};
RenderManagerScriptServices gRenderServices;
} // namespace

void InstallScriptingCameraEvents()
{
    SetCameraScriptEvents(&gEvents);
    SetScriptRenderServices(&gRenderServices);
    SetCullingGroupEventSender(&SendCullingGroupEvents);
    CallbackArray& quitting = GlobalCallbacks::Get().playerQuitting;
    // Installing twice must not queue the clean-up twice, hence the check before registering.
    if (!quitting.IsRegistered(&CallCleanupRenderPipeline))
        quitting.Register(&CallCleanupRenderPipeline);
}

void RemoveScriptingCameraEvents()
{
    // Clears the slot only while it still points at this file's object, so a different receiver
    // installed in the meantime stays in place. The script render services below follow the same
    // rule.
    if (&GetCameraScriptEvents() == &gEvents)
        SetCameraScriptEvents(nullptr);
    if (&GetScriptRenderServices() == &gRenderServices)
        SetScriptRenderServices(nullptr);
    SetCullingGroupEventSender(nullptr);
    GlobalCallbacks::Get().playerQuitting.Unregister(&CallCleanupRenderPipeline);
}
