#include "objects/lifecycle/ComponentRequirements.h"

#include "objects/transform/Transform.h"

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
    // A game object has exactly one Transform; everything else may repeat.
    return !type->IsDerivedFrom(TypeOf<Transform>());
}
