#pragma once
// The process-wide record of the modules' start-up and shut-down callbacks. Each module's
// registration routine adds its callbacks; InitializeModules runs every routine once.
#include "core/callbacks/CallbackArray.h"

struct ModuleCallbacks
{
    CallbackArray initialize;     // run by the engine initialisation without graphics
    CallbackArray second;         // one entry per module; nothing runs this list
    CallbackArray cleanup;        // run by the player clean-up
    CallbackArrayWithArg<ModuleCallbacks&> registration; // run by InitializeModules
    bool modulesInitialized = false;
};

ModuleCallbacks* GetModuleCallbacks();
// Frees the record (the runtime clean-up does this at shutdown).
void ReleaseModuleCallbacks();

// The build's list of statically linked modules: calls every registration routine in a
// fixed order. Installed by the generated module list; none means no modules.
typedef void (*ModuleListFunction)(ModuleCallbacks& callbacks);
void SetGeneratedModuleList(ModuleListFunction function);

// Adds a module's three callbacks in the order the record expects: second list,
// initialise list, clean-up list.
void RegisterModuleCallbacks(ModuleCallbacks& callbacks, CallbackArray::CallbackFunction second,
                             CallbackArray::CallbackFunction initialize, CallbackArray::CallbackFunction cleanup);

void InitializeModules(ModuleCallbacks& callbacks);

// The two fixed points of the engine's life: the start-up without graphics initialises the
// modules and runs their initialise callbacks; the player clean-up runs their clean-up
// callbacks. Both initialise the modules first (nothing happens when that was done), so the
// clean-up list is complete even after a start-up that stopped early.
void RunModuleInitializeCallbacks(ModuleCallbacks& callbacks);
void RunModuleCleanupCallbacks(ModuleCallbacks& callbacks);
