// TolvaEngine.Collider2D and BoxCollider2D: trigger and effector flags, the offset, the
// attached body and the box size. Vector2 passes through a pointer (two floats).
#include "core/math/Vector2f.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Each binding turns the managed object into its native collider and then makes one call on it, so
// the collider holds all the state and nothing is cached here. The flag, offset and body functions
// go through the Collider2D lookup below, while the box size pair looks up a BoxCollider2D
// directly. A self that the lookup rejects raises before the collider is touched. The functions
// are local to this unit and are reached through the names registered at the end.
Collider2D& NativeCollider2D(ScriptingObjectPtr self) { return GetNativeOrThrow<Collider2D>(self); }

bool Collider2DGetIsTrigger(ScriptingObjectPtr self) { return NativeCollider2D(self).GetIsTrigger(); }
void Collider2DSetIsTrigger(ScriptingObjectPtr self, bool value) { NativeCollider2D(self).SetIsTrigger(value); }
bool Collider2DGetUsedByEffector(ScriptingObjectPtr self) { return NativeCollider2D(self).GetUsedByEffector(); }
void Collider2DSetUsedByEffector(ScriptingObjectPtr self, bool value) { NativeCollider2D(self).SetUsedByEffector(value); }
// The lookup runs before the store, so a rejected self leaves the caller's vector unwritten. The
// pointer must refer to a live Vector2f, for reading in the setter and for writing here.
void Collider2DGetOffset(ScriptingObjectPtr self, Vector2f* value) { *value = NativeCollider2D(self).GetOffset(); }
void Collider2DSetOffset(ScriptingObjectPtr self, Vector2f* value) { NativeCollider2D(self).SetOffset(*value); }
ScriptingObjectPtr Collider2DGetAttachedRigidbody(ScriptingObjectPtr self)
{
    // A collider may have no body, and the script then gets null; a wrapper is asked for only when
    // there is a body.
    Rigidbody2D* body = NativeCollider2D(self).GetAttachedRigidbody(true);
    return body != nullptr ? GetScriptingWrapper(body) : nullptr;
}
// The size calls need the derived type, so a general collider lookup would not do.
void Collider2DGetBoxSize(ScriptingObjectPtr self, Vector2f* value) { *value = GetNativeOrThrow<BoxCollider2D>(self).GetSize(); }
void Collider2DSetBoxSize(ScriptingObjectPtr self, Vector2f* value) { GetNativeOrThrow<BoxCollider2D>(self).SetSize(*value); }
} // namespace

void RegisterCollider2DBindings(BindingRegistrar& registrar)
{
    // The names ending in _Injected are the ones whose Vector2 travels by pointer; flags and the
    // body travel by value.
    registrar.Add("TolvaEngine.Collider2D::get_isTrigger", &Collider2DGetIsTrigger);
    registrar.Add("TolvaEngine.Collider2D::set_isTrigger", &Collider2DSetIsTrigger);
    registrar.Add("TolvaEngine.Collider2D::get_usedByEffector", &Collider2DGetUsedByEffector);
    registrar.Add("TolvaEngine.Collider2D::set_usedByEffector", &Collider2DSetUsedByEffector);
    registrar.Add("TolvaEngine.Collider2D::get_offset_Injected", &Collider2DGetOffset);
    registrar.Add("TolvaEngine.Collider2D::set_offset_Injected", &Collider2DSetOffset);
    registrar.Add("TolvaEngine.Collider2D::get_attachedRigidbody", &Collider2DGetAttachedRigidbody);
    registrar.Add("TolvaEngine.BoxCollider2D::get_size_Injected", &Collider2DGetBoxSize);
    registrar.Add("TolvaEngine.BoxCollider2D::set_size_Injected", &Collider2DSetBoxSize);
}
