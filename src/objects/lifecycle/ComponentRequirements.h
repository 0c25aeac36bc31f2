#pragma once
// The build-time tables of component rules: which classes a class conflicts with, which it
// requires on its game object, and which may appear several times on one game object. The
// player installs the generated tables; until then the built-in rules below answer (no
// conflicts, no requirements, a single Transform per game object).
#include <vector>

#include "objects/type/RuntimeTypeInfo.h"

class ComponentRequirementTables
{
public:
    virtual ~ComponentRequirementTables() = default;
    virtual void GetConflictingComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out) = 0;
    virtual void GetRequiredComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out) = 0;
    virtual bool AllowsMultipleComponents(const RuntimeTypeInfo* type) = 0;
};

// Null restores the built-in rules.
void SetComponentRequirementTables(ComponentRequirementTables* tables);
ComponentRequirementTables* GetComponentRequirementTables();

void GetConflictingComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out);
void GetRequiredComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out);
bool AllowsMultipleComponents(const RuntimeTypeInfo* type);
