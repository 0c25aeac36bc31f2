// TolvaEngine.Collision2D: the contact points a script's collision argument asks for, built
// by the world's contact records from the four objects it stored.
#include <cstring>

#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/contacts/PhysicsContacts2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The managed ContactPoint2D is the engine's record, field for field.
constexpr int kManagedContactPointSize = 56;
// The copy loop moves whole records by this size, so a change to the native struct must stop the
// build here. It checks the total size only; field order and offsets still have to be kept in step
// by hand.
static_assert(sizeof(ContactPoint2DData) == kManagedContactPointSize);

// Tests the type before the cast, so an object of another class becomes null just like an absent
// one, and the contact code never sees a mistyped pointer.
template<class T>
T* NativeOrNull(ScriptingObjectPtr argument)
{
    Object* object = NativeObjectOrNull(argument);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Empty (not null) when there is nothing to list.
ScriptingArrayPtr Collision2DCreateCollisionContacts(ScriptingObjectPtr collider, ScriptingObjectPtr otherCollider,
                                                     ScriptingObjectPtr rigidbody, ScriptingObjectPtr otherRigidbody, bool enabled)
{
    // Null is returned only when the element class is unavailable or the array cannot be created.
    const ModuleClassTable* table = GetPhysics2DModuleClassTable();
    ScriptingClassPtr klass = table != nullptr ? table->GetClass(Physics2DModuleClass::kContactPoint2D) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Without a physics manager this list stays empty, and the script gets a zero-length array.
    dynamic_array<ContactPoint2DData> points(kMemTempAlloc);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->GetContacts().CreateCollisionContacts(NativeOrNull<Collider2D>(collider), NativeOrNull<Collider2D>(otherCollider),
                                                       NativeOrNull<Rigidbody2D>(rigidbody),
                                                       NativeOrNull<Rigidbody2D>(otherRigidbody), enabled, points);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, kManagedContactPointSize, points.size());
    if (array == nullptr)
        return nullptr;
    // The records are copied because the native list ends with this call, while the managed array
    // outlives it. With 56-byte elements, point 2 starts 112 bytes after point 0.
    for (size_t i = 0; i < points.size(); ++i)
        std::memcpy(ScriptingArrayElementPtr(array, uint32_t(i), kManagedContactPointSize), &points[i], kManagedContactPointSize);
    return array;
}
} // namespace

void RegisterCollision2DBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Collision2D::CreateCollisionContacts", &Collision2DCreateCollisionContacts);
}
