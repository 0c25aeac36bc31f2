// TolvaEngine.Physics2D's queries and collision ignoring: ray casts (one hit, or into the
// script's array), the 3D ray through the 2D world and point overlaps. The filter arrives by
// reference in the managed 28-byte layout, which is the native one; hits are written into the
// managed 40-byte records with the collider converted to its managed object.
#include <cstring>

#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/base/ObjectModel.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/queries/PhysicsQuery2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Step between elements of the script's hit arrays. It comes from the native struct, so the
// managed record has to keep the size of RaycastHit2D.
constexpr int32_t kManagedHitSize = sizeof(RaycastHit2D);
// Splits a hit in two: the bytes before it are plain data with the same layout on both sides, and
// the collider slot itself holds a different kind of pointer on each side.
constexpr size_t kHitColliderOffset = offsetof(RaycastHit2D, m_Collider);

// The script's ray as it arrives by reference: three floats of origin, then three of direction.
// The order of the fields is part of the layout.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};
// Two vectors of three 4-byte floats, 2 * 3 * 4 = 24. Padding or an extra field would make the
// reads through the script's pointer land on the wrong bytes.
static_assert(sizeof(ManagedRay) == 24);

// Writes one native hit over the managed record at the given address. Only the bytes up to the
// collider and the collider slot are written, so a field placed after m_Collider would not reach
// the script.
void ConvertColliderToScripting(const RaycastHit2D& hit, void* managed)
{
    std::memcpy(managed, &hit, kHitColliderOffset);
    // A hit without a collider stores a null reference, so a collider left in the record by an
    // earlier cast does not survive.
    ScriptingObjectPtr wrapper = hit.m_Collider != nullptr ? GetScriptingWrapper(hit.m_Collider) : nullptr;
    std::memcpy(static_cast<char*>(managed) + kHitColliderOffset, &wrapper, sizeof(wrapper));
}

// Answers false while no 2D physics settings exist.
bool Physics2DGetQueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

// One hit: the record is written only when something was hit, so a miss leaves it as the
// script made it. Answers 1 for a hit, else the query's count (0).
int32_t Physics2DRaycast(Vector2f* origin, Vector2f* direction, float distance, ContactFilter2D* filter, void* managedHit)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return 0;
    RaycastHit2D hit{};
    // The buffer is the single local record, hence the capacity of 1.
    const int count = manager->GetPhysicsQuery2D().Raycast(*origin, *direction, distance, *filter, nullptr, false, &hit, 1);
    if (count != 1)
        return count;
    ConvertColliderToScripting(hit, managedHit);
    return 1;
}

// Fills the script's own array from the front and answers the number of hits. With 8 elements and
// 3 hits, elements 0 to 2 are written, 3 to 7 keep what they held, and the script must read only
// the first 3.
int32_t Physics2DRaycastNonAlloc(Vector2f* origin, Vector2f* direction, float distance, ContactFilter2D* filter,
                        ScriptingArrayPtr results)
{
    const uint32_t capacity = ScriptingArrayLength(results);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (capacity == 0 || manager == nullptr)
        return 0;
    // The query writes native hits, whose collider is a native pointer, so they go to a temporary
    // buffer of the same length first and are converted one by one.
    dynamic_array<RaycastHit2D> hits(capacity, kMemTempAlloc);
    const int count = manager->GetPhysicsQuery2D().Raycast(*origin, *direction, distance, *filter, nullptr, false,
                                                           hits.data(), int(capacity));
    // Stays inside both arrays because the query was given the capacity as its limit.
    for (int i = 0; i < count; ++i)
        ConvertColliderToScripting(hits[i], ScriptingArrayElementPtr(results, uint32_t(i), kManagedHitSize));
    return count;
}

// Answers null only when the hit class or the new array is not available. Without a 2D world the
// hit list stays empty and the script gets an array of length 0.
ScriptingArrayPtr Physics2DGetRayIntersectionAll(ManagedRay* ray, float distance, int32_t layerMask)
{
    const ModuleClassTable* table = GetPhysics2DModuleClassTable();
    ScriptingClassPtr klass = table != nullptr ? table->GetClass(Physics2DModuleClass::kRaycastHit2D) : nullptr;
    if (klass == nullptr)
        return nullptr;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->GetPhysicsQuery2D().GetRayIntersection(ray->origin, ray->direction, layerMask, nullptr, hits, distance);
    // The element size given here must be the one used to step through the array below.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, kManagedHitSize, hits.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < hits.size(); ++i)
        ConvertColliderToScripting(hits[i], ScriptingArrayElementPtr(array, uint32_t(i), kManagedHitSize));
    return array;
}

// Like the ray intersection, null means no class or no array, while no world or no overlap gives
// an empty array.
ScriptingArrayPtr Physics2DOverlapPointAll(Vector2f* point, ContactFilter2D* filter)
{
    const ScriptingManager* scripting = GetScriptingManagerPtr();
    ScriptingClassPtr element = scripting != nullptr ? scripting->GetClassForNativeType(TypeOf<Collider2D>()) : nullptr;
    if (element == nullptr)
        return nullptr;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->GetPhysicsQuery2D().OverlapPointAll(*point, *filter, nullptr, found);
    // The elements are references to collider objects, not records, so each takes the size of one
    // pointer.
    ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(ScriptingObjectPtr), found.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetObject(array, uint32_t(i), GetScriptingWrapper(found[i]));
    return array;
}

void Physics2DIgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    // Only missing references raise: a destroyed collider passes as no collider, which the
    // contacts ignore.
    if (collider1 == nullptr)
        RaiseArgumentNullException("collider1");
    // Reached with a valid first reference, so when both are null the error names collider1.
    if (collider2 == nullptr)
        RaiseArgumentNullException("collider2");
    Object* first = NativeObjectOrNull(collider1);
    Object* second = NativeObjectOrNull(collider2);
    // The casts do not check the class, so the managed declaration has to admit only colliders.
    // Without a 2D world the call does nothing, but the argument checks above have still run.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->GetContacts().IgnoreCollision(static_cast<Collider2D*>(first), static_cast<Collider2D*>(second), ignore);
}
} // namespace

// Each string is the managed type and method that the function serves, so it must change together
// with the managed declaration. The INTERNAL_CALL entries take their vectors, filter and ray by
// pointer.
void RegisterPhysics2DQueryBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Physics2D::get_queriesHitTriggers", &Physics2DGetQueriesHitTriggers);
    registrar.Add("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &Physics2DRaycast);
    registrar.Add("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc", &Physics2DRaycastNonAlloc);
    registrar.Add("TolvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", &Physics2DGetRayIntersectionAll);
    registrar.Add("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_OverlapPointAll", &Physics2DOverlapPointAll);
    registrar.Add("TolvaEngine.Physics2D::IgnoreCollision", &Physics2DIgnoreCollision);
}
