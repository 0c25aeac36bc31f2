#pragma once
// The built-in rules on which component classes require, exclude or may repeat which others
// on one game object, as the component operations of the object model ask for them. The
// rules name classes; only classes registered with the type registry take part, so a rule
// naming a class this program lacks never takes effect. The tables are built by the first
// query (the type registry is complete by then) and answer sets sorted by class identity.
//
// One instance lives from the runtime initialisation to the runtime clean-up and is installed
// as the object model's tables while it exists. Main thread only.
#include <map>
#include <vector>

#include "objects/lifecycle/ComponentRequirements.h"

class ComponentRequirements : public ComponentRequirementTables
{
public:
    typedef std::vector<const RuntimeTypeInfo*> ClassSet;

    const ClassSet& GetRequired(const RuntimeTypeInfo* type);
    const ClassSet& GetConflicting(const RuntimeTypeInfo* type);
    bool AllowsMultiple(const RuntimeTypeInfo* type);
    bool IsBuilt() const { return m_Built; }

    void GetConflictingComponentClasses(const RuntimeTypeInfo* type, ClassSet& out) override;
    void GetRequiredComponentClasses(const RuntimeTypeInfo* type, ClassSet& out) override;
    bool AllowsMultipleComponents(const RuntimeTypeInfo* type) override { return AllowsMultiple(type); }

private:
    void BuildIfNeeded();

    std::map<const RuntimeTypeInfo*, ClassSet> m_Required;
    std::map<const RuntimeTypeInfo*, ClassSet> m_Conflicting;
    ClassSet m_MultipleAllowed;
    bool m_Built = false;
};

// The runtime static: created and installed / uninstalled and destroyed. Null outside.
void InitializeComponentRequirements();
void CleanupComponentRequirements();
ComponentRequirements* GetComponentRequirements();
