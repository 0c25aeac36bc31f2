#pragma once
// The managed side of the 3D physics messages: the maker of the managed Collision a
// collision message passes to scripts, installed with the scripting services.
#include "scripting/runtime/ScriptingTypes.h"

struct PhysicsContactRecord;
struct RaycastHit;

void InstallScriptingPhysicsCalls();
void RemoveScriptingPhysicsCalls();
// The managed Collision seen from the record's receiver side: the other party's rigid body.
ScriptingObjectPtr CreateScriptingCollision(const PhysicsContactRecord& record);
// A hit as scripts hold it: the same 48 bytes, the collider replaced by its wrapper.
void ConvertRaycastHitToScripting(const RaycastHit& hit, void* managedHit);
// Clears the collider of a script's hit record (the record of a cast that finds nothing).
void ClearScriptingRaycastHitCollider(void* managedHit);
// A managed RaycastHit array of the hits, or null without the physics module's class.
ScriptingArrayPtr ConvertRaycastHitsToScripting(const RaycastHit* hits, size_t count);
