#pragma once
// Questions about a managed class that its attributes answer (required components, default
// execution order, the parent class that disallows multiple inclusion), asked of the
// managed AttributeHelperEngine. Created by engine start-up, freed at shutdown.
#include "scripting/runtime/ScriptingTypes.h"

class ManagedAttributeManager
{
public:
    // The returned System.Type as a class, or null.
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const;
    // The returned array of System.Type objects, or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass) const;
    // 0 when the call raised.
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const;
};

void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
// Null outside start-up and shutdown.
ManagedAttributeManager* GetManagedAttributeManagerPtr();
