#include "files/modules/ModuleCallbacks.h"

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"

namespace
{
ModuleCallbacks* gModuleCallbacks = nullptr;
ModuleListFunction gModuleList = nullptr;

void CleanupModuleCallbacks(void*) { ReleaseModuleCallbacks(); }
RegisterRuntimeInitializeAndCleanup gModuleCallbacksHolder(nullptr, &CleanupModuleCallbacks, 0);
} // namespace

ModuleCallbacks* GetModuleCallbacks()
{
    if (gModuleCallbacks == nullptr)
        gModuleCallbacks = TOLVA_NEW_ALIGNED(ModuleCallbacks, kMemManager, 16)();
    return gModuleCallbacks;
}

void ReleaseModuleCallbacks()
{
    if (gModuleCallbacks != nullptr)
        TOLVA_DELETE(gModuleCallbacks, kMemManager);
}

void SetGeneratedModuleList(ModuleListFunction function) { gModuleList = function; }

void RegisterModuleCallbacks(ModuleCallbacks& callbacks, CallbackArray::CallbackFunction second,
                             CallbackArray::CallbackFunction initialize, CallbackArray::CallbackFunction cleanup)
{
    callbacks.second.Register(second);
    callbacks.initialize.Register(initialize);
    callbacks.cleanup.Register(cleanup);
}

void InitializeModules(ModuleCallbacks& callbacks)
{
    if (callbacks.modulesInitialized)
        return;
    if (gModuleList != nullptr)
        gModuleList(callbacks);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    callbacks.registration.Invoke(callbacks);
    callbacks.modulesInitialized = true;
}

void RunModuleInitializeCallbacks(ModuleCallbacks& callbacks)
{
    InitializeModules(callbacks);
    callbacks.initialize.Invoke();
}

void RunModuleCleanupCallbacks(ModuleCallbacks& callbacks)
{
    InitializeModules(callbacks);
    callbacks.cleanup.Invoke();
}
