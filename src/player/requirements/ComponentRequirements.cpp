/*
 * Turns tables of class names into per-class sets on the first query. Names are resolved through
 * the type registry, and a require or exclude rule is copied to the rows of derived classes, so a
 * query is one map lookup with no walk up the hierarchy. The sets stay sorted by type pointer,
 * which both the duplicate check and the binary search depend on. The free functions at the end
 * manage the instance and its installation in the object model.
 */
#include "player/requirements/ComponentRequirements.h"

#include <algorithm>
#include <span>

#include "core/memory/MemoryManager.h"
#include "objects/type/TypeManager.h"

namespace
{
struct ClassPair
{
    const char* left;
    const char* right;
};

// The build's (component, required component) pairs, of the classes this program has.
constexpr ClassPair kRequiredComponentPairs[] = {
    {"Camera", "Transform"},
    {"Renderer", "Transform"},
    {"GUIElement", "Transform"},
    {"GUITexture", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"MeshRenderer", "Transform"},
    {"Rigidbody", "Transform"},
    {"Collider", "Transform"},
    {"BoxCollider", "Transform"},
    {"SphereCollider", "Transform"},
    {"MeshCollider", "Transform"},
    {"CapsuleCollider", "Transform"},
    {"CharacterController", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"EdgeCollider2D", "Transform"},
    {"PolygonCollider2D", "Transform"},
    {"CircleCollider2D", "Transform"},
    {"BoxCollider2D", "Transform"},
    {"SpriteMask", "Transform"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"},
    {"Canvas", "RectTransform"},
    {"Joint2D", "Transform"},
    {"Joint2D", "Rigidbody2D"},
    {"AnchoredJoint2D", "Transform"},
    {"AnchoredJoint2D", "Rigidbody2D"},
    {"DistanceJoint2D", "Transform"},
    {"DistanceJoint2D", "Rigidbody2D"},
};

std::span<const ClassPair> GetRequiredComponentPairs() { return kRequiredComponentPairs; }

struct ConflictRule
{
    const char* a;
    const char* b;
    // False fills only the row of `a`: with {"Effector2D", "Rigidbody", false}, a query for
    // Effector2D lists Rigidbody, but a query for Rigidbody does not list Effector2D.
    bool bothWays;
};

constexpr ConflictRule kConflictRules[] = {
    {"MeshFilter", "TextMesh", true},
    {"MeshFilter", "SpriteRenderer", true},
    {"MeshRenderer", "SpriteRenderer", true},
    {"Rigidbody", "Rigidbody2D", true},
    {"Rigidbody", "Collider2D", true},
    {"Rigidbody", "Joint2D", true},
    {"Collider", "Rigidbody2D", true},
    {"Collider", "Collider2D", true},
    {"Collider", "Joint2D", true},
    // At most one effector per game object, and none beside 3D physics.
    {"Effector2D", "Rigidbody", false},
    {"Effector2D", "Collider", false},
    {"Effector2D", "Effector2D", false},
};

constexpr const char* kMultipleAllowed[] = {
    "DistanceJoint2D", "AudioSource", "MonoBehaviour", "BoxCollider", "SphereCollider", "CapsuleCollider",
    "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
};

void InsertSorted(ComponentRequirements::ClassSet& set, const RuntimeTypeInfo* type)
{
    // The first element not below `type` is either `type` itself, a duplicate to drop, or the
    // place where it belongs. Duplicates are normal: a class can get Transform from its own pair
    // and again through a base class. The order is by address, so it says nothing about names and
    // may differ between runs.
    auto at = std::lower_bound(set.begin(), set.end(), type);
    if (at == set.end() || *at != type)
        set.insert(at, type);
}

// Adds `value` to the row of `type` and of every class derived from it.
void AddToClassAndDerived(std::map<const RuntimeTypeInfo*, ComponentRequirements::ClassSet>& table,
                          const RuntimeTypeInfo* type, const RuntimeTypeInfo* value)
{
    std::vector<const RuntimeTypeInfo*> derived;
    FindAllDerivedTypes(type, derived, false);
    // Only the row side is widened to derived classes. The value stays the class named in the
    // rule, so a row that excludes Collider2D holds just that class, and a caller has to test by
    // derivation to catch a BoxCollider2D.
    InsertSorted(table[type], value);
    for (const RuntimeTypeInfo* d : derived)
        InsertSorted(table[d], value);
}

ComponentRequirements* gComponentRequirements = nullptr;
} // namespace

void ComponentRequirements::BuildIfNeeded()
{
    if (m_Built)
        return;
    // Set once and not reset here, so a class registered after the first query gets no rows.
    m_Built = true;
    m_Required.clear();
    m_Conflicting.clear();
    m_MultipleAllowed.clear();
    for (const ClassPair& pair : GetRequiredComponentPairs())
    {
        const RuntimeTypeInfo* component = FindTypeByName(pair.left);
        const RuntimeTypeInfo* required = FindTypeByName(pair.right);
        if (component != nullptr && required != nullptr)
            AddToClassAndDerived(m_Required, component, required);
    }
    for (const ConflictRule& rule : kConflictRules)
    {
        const RuntimeTypeInfo* a = FindTypeByName(rule.a);
        const RuntimeTypeInfo* b = FindTypeByName(rule.b);
        if (a == nullptr || b == nullptr)
            continue;
        AddToClassAndDerived(m_Conflicting, a, b);
        if (rule.bothWays)
            AddToClassAndDerived(m_Conflicting, b, a);
    }
    // Entered for the named class alone, unlike the two tables above: a class derived from a
    // listed one needs its own entry.
    for (const char* name : kMultipleAllowed)
        if (const RuntimeTypeInfo* type = FindTypeByName(name))
            InsertSorted(m_MultipleAllowed, type);
}

const ComponentRequirements::ClassSet& ComponentRequirements::GetRequired(const RuntimeTypeInfo* type)
{
    BuildIfNeeded();
    // operator[] adds an empty row for a class without rules, so there is no not-found case, but
    // the query can change the map. The returned reference survives later insertions, since
    // std::map does not move its elements.
    return m_Required[type];
}

const ComponentRequirements::ClassSet& ComponentRequirements::GetConflicting(const RuntimeTypeInfo* type)
{
    BuildIfNeeded();
    return m_Conflicting[type];
}

bool ComponentRequirements::AllowsMultiple(const RuntimeTypeInfo* type)
{
    BuildIfNeeded();
    return std::binary_search(m_MultipleAllowed.begin(), m_MultipleAllowed.end(), type);
}

void ComponentRequirements::GetConflictingComponentClasses(const RuntimeTypeInfo* type, ClassSet& out)
{
    out = GetConflicting(type);
}

void ComponentRequirements::GetRequiredComponentClasses(const RuntimeTypeInfo* type, ClassSet& out)
{
    out = GetRequired(type);
}

void InitializeComponentRequirements()
{
    if (gComponentRequirements != nullptr)
        return;
    gComponentRequirements = TOLVA_NEW(ComponentRequirements, kMemResource)();
    SetComponentRequirementTables(gComponentRequirements);
}

void CleanupComponentRequirements()
{
    if (gComponentRequirements == nullptr)
        return;
    // Uninstalled before the delete so that the object model keeps no pointer to freed memory.
    // Tables that something else installed meanwhile are left in place.
    if (GetComponentRequirementTables() == gComponentRequirements)
        SetComponentRequirementTables(nullptr);
    TOLVA_DELETE(gComponentRequirements, kMemResource);
}

ComponentRequirements* GetComponentRequirements() { return gComponentRequirements; }
