#include "objects/lifecycle/ComponentRequirements.h"


namespace
{
ComponentRequirementTables* gTables = nullptr;
}

void SetComponentRequirementTables(ComponentRequirementTables* tables) { gTables = tables; }
ComponentRequirementTables* GetComponentRequirementTables() { return gTables; }

void GetConflictingComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out)
{
    out.clear();
    if (gTables != nullptr)
        gTables->GetConflictingComponentClasses(type, out);
}

void GetRequiredComponentClasses(const RuntimeTypeInfo* type, std::vector<const RuntimeTypeInfo*>& out)
{
    out.clear();
    if (gTables != nullptr)
        gTables->GetRequiredComponentClasses(type, out);
}

bool AllowsMultipleComponents(const RuntimeTypeInfo* type)
{
    if (gTables != nullptr)
        return gTables->AllowsMultipleComponents(type);
    // Without tables nothing is single-instance here; the one-Transform rule is enforced
    // when the component is added.
    (void)type;
    return true;
}
