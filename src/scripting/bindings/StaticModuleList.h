#pragma once
// The start-up module list: the statically linked engine modules, each registering its
// three callbacks (one that does nothing, its initialise and its clean-up callback) with the
// module callback record. ModuleCallbacks' InitializeModules runs the list once (install it
// with SetGeneratedModuleList). A module whose engine area is not built registers empty
// callbacks and leaves its module interface absent until its area registers real ones.
#include <span>

struct ModuleCallbacks;

struct StaticModuleEntry
{
    const char* name; // null for the modules that write no name
    void (*registerModule)(ModuleCallbacks& callbacks);
};

std::span<const StaticModuleEntry> GetStaticModuleList();
void RegisterStaticModules(ModuleCallbacks& callbacks);

// The JSON serialization module is built above this layer and installs its registration here;
// null puts back the empty one.
void SetJSONSerializationModuleRegistration(void (*registerModule)(ModuleCallbacks& callbacks));
