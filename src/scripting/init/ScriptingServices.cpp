/*
 * Plugs the scripting layer into the lower engine layers and unplugs it again. Two of the services
 * are implemented here: one raises the managed completion event of an asynchronous operation, the
 * other walks the managed heap for the unused-asset collection. A walk starts with Begin, takes
 * roots through AddRoot and Finish, and ends with Release, reporting instance IDs through the
 * callback that Begin was given. The walk's state sits in one shared object, so only one walk can
 * be in progress at a time.
 */
#include "scripting/physics/ScriptingPhysicsCalls.h"
#include "scripting/init/ScriptingServices.h"

#include "files/preload/AsyncOperation.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "scripting/animation/ScriptingAnimationCalls.h"
#include "scripting/audio/ScriptingAudioCalls.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/imgui/ScriptingGUICalls.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/online/ScriptingNetworkCalls.h"
#include "scripting/physics2d/ManagedCollision2D.h"
#include "scripting/player/ScriptingPlayerCalls.h"
#include "scripting/playables/ScriptingPlayableBridge.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/services/ManagedAttributeManager.h"
#include "scripting/services/ScriptComponents.h"
#include "scripting/services/ScriptingGraphicsCalls.h"
#include "scripting/services/ScriptingRectTransformCalls.h"
#include "scripting/services/ScriptMessages.h"
#include "scripting/textasset/TextAsset.h"
#include "scripting/text/ScriptingTextCalls.h"

namespace
{
// The managed AsyncOperation's completion event.
class ManagedAsyncOperationCompletion : public AsyncOperationScriptingServices
{
public:
    void InvokeCompletion(MonoObject* wrapper) override
    {
        // The method is looked up for each completion, and the wrapper becomes the object it is
        // called on. An exception from the managed handlers ends in the local below and does not
        // reach the asynchronous operation.
        const ModuleClassTable* core = GetCoreModuleClassTable();
        ScriptingMethodPtr method = core != nullptr ? core->GetMethod(CoreModuleClass::kAsyncOperation_InvokeCompletionEvent) : nullptr;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(wrapper, method);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
};

// Reports the engine objects managed code still reaches: every wrapper of an engine object
// reachable from the static fields and the script roots.
class ManagedHeapWalk : public ManagedHeapLivenessWalk
{
public:
    void Begin(void (*report)(int32_t instanceID, void* collector), void* collector) override
    {
        // ReportBatch reads both fields through the `this` handed to the runtime below, so they
        // are set before the walk begins.
        m_Report = report;
        m_Collector = collector;
        const ModuleClassTable* core = GetCoreModuleClassTable();
        ScriptingClassPtr engineObject = core != nullptr ? core->GetClass(CoreModuleClass::kObject) : nullptr;
        // Without the managed engine-object class there is no state, and AddRoot, Finish and
        // Release then do nothing: the walk reports no object.
        m_State = engineObject != nullptr ? ScriptingLivenessBegin(engineObject, kBatch, &ReportBatch, this, nullptr, nullptr)
                                          : nullptr;
    }
    void AddRoot(Object* scriptBehaviour) override
    {
        if (m_State == nullptr || scriptBehaviour == nullptr)
            return;
        // A behaviour without a live managed object adds no root here, but its coroutines are
        // still visited below.
        if (ScriptingObjectPtr root = scriptBehaviour->GetScriptingHandle().Resolve())
            ScriptingLivenessFromRoot(root, m_State);
        // A running coroutine's enumerator (its frame's locals and parameters) is held only
        // by the native record's handle, which the statics do not reach.
        if (!scriptBehaviour->Is<MonoBehaviour>())
            return;
        // The list links nodes embedded in the records, and `owner` leads from a node back to its
        // Coroutine. An enumerator handle that resolves to null is skipped.
        IntrusiveList<Coroutine>& coroutines = static_cast<MonoBehaviour*>(scriptBehaviour)->GetCoroutines();
        for (auto* node = coroutines.begin(); node != coroutines.end(); node = node->next)
            if (ScriptingObjectPtr enumerator = node->owner->enumerator.Resolve())
                ScriptingLivenessFromRoot(enumerator, m_State);
    }
    // The statics; script roots keep arriving while the collector scans native objects.
    void Finish() override
    {
        if (m_State != nullptr)
            ScriptingLivenessFromStatics(m_State);
    }
    void Release() override
    {
        // The state ends here and not in Finish, because roots may still arrive between the two.
        // Clearing the pointer turns a repeated Release, or an AddRoot before the next Begin, into
        // a no-op.
        if (m_State != nullptr)
            ScriptingLivenessEnd(m_State);
        m_State = nullptr;
    }

private:
    // Each object is reported as soon as it is found, so the collector scans what it
    // references while the walk goes on.
    static constexpr int kBatch = 1;
    // The runtime takes a plain function pointer, so this is static and finds its walk through
    // userData.
    static void ReportBatch(RuntimeObject** objects, int count, void* userData)
    {
        ManagedHeapWalk* self = static_cast<ManagedHeapWalk*>(userData);
        for (int i = 0; i < count; ++i)
        {
            // An object whose instance ID is 0 is passed over; the collector receives nonzero IDs
            // only.
            const int32_t id = ScriptingObjectGetInstanceID(FromRuntimeObject(objects[i]));
            if (id != 0)
                self->m_Report(id, self->m_Collector);
        }
    }
    // Null while no walk is in progress, and also when Begin could not start one.
    ScriptingLivenessState* m_State = nullptr;
    void (*m_Report)(int32_t, void*) = nullptr;
    void* m_Collector = nullptr;
};

// Both are installed by address, so they need static storage: the lower layers keep using them
// until the pointers are set back to null.
ManagedAsyncOperationCompletion gAsyncCompletion;
ManagedHeapWalk gHeapWalk;
} // namespace

void InstallScriptingServices()
{
    // The handle services go in first and come out last in RemoveScriptingServices, so they are
    // present while the others are installed and removed. Each entry here has its counterpart
    // there; a new service needs a line in both.
    InstallScriptingHandleServices();
    SetAsyncOperationScriptingServices(&gAsyncCompletion);
    SetManagedHeapLivenessWalk(&gHeapWalk);
    InstallScriptingPlayerManagedCalls();
    InstallScriptingAudioCalls();
    InstallScriptMessageServices();
    InstallScriptComponentServices();
    // Created after the script message and component services, and destroyed before they are
    // removed.
    CreateManagedAttributeManager();
    InstallScriptingPlayableBridge();
    InstallScriptingAnimationCalls();
    InstallScriptingLegacyAnimationCalls();
    InstallScriptingPhysicsCalls();
    InstallManagedCollision2DFactory();
    InstallScriptingGraphicsCalls();
    InstallScriptingRectTransformCalls();
    InstallScriptingGUICalls();
    InstallScriptingTextCalls();
    InstallScriptingNetworkCalls();
}

void RemoveScriptingServices()
{
    // Roughly the reverse of the installation, though not line by line: the graphics,
    // RectTransform, GUI, text and physics entries come out in an order of their own.
    RemoveScriptingNetworkCalls();
    RemoveScriptingRectTransformCalls();
    RemoveScriptingGraphicsCalls();
    RemoveScriptingGUICalls();
    RemoveScriptingTextCalls();
    RemoveScriptingPhysicsCalls();
    RemoveManagedCollision2DFactory();
    RemoveScriptingAnimationCalls();
    RemoveScriptingLegacyAnimationCalls();
    RemoveScriptingPlayableBridge();
    DestroyManagedAttributeManager();
    RemoveScriptComponentServices();
    RemoveScriptMessageServices();
    RemoveScriptingAudioCalls();
    RemoveScriptingPlayerManagedCalls();
    // Passing null withdraws the two objects defined above; they are not destroyed and can be
    // installed again.
    SetManagedHeapLivenessWalk(nullptr);
    SetAsyncOperationScriptingServices(nullptr);
    RemoveScriptingHandleServices();
}

void RegisterScriptingClasses()
{
    // Each class registers itself through its own static function, so a further engine class of
    // this library needs a line here.
    MonoManager::RegisterClass();
    TextAsset::RegisterClass();
    MonoScript::RegisterClass();
    MonoBehaviour::RegisterClass();
}
