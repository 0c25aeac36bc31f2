// The classes of "TolvaEngine.Physics2DModule.dll".
#include "api/modules/ScriptApiModules.h"
#include "api/physics2d/Collision2D.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
// Enumerations, classes and structs each go through their own builder call, so a type that changes
// from class to struct must also move from Class to ValueType here.
void RegisterPhysics2DModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    // The same two bits as kSealed in ImageHelpers.h, a header this file does not include.
    const uint32_t sealed = kTypeAttrPublic | kTypeAttrSealed;

    // Enum returns the new class record without values; the AddEnumValue calls that follow fill in
    // names and numbers by hand.
    ClassInfo* bodyType = image.Enum<RigidbodyType2D>("TolvaEngine", "RigidbodyType2D");
    AddEnumValue(bodyType, "Dynamic", 0);
    AddEnumValue(bodyType, "Kinematic", 1);
    AddEnumValue(bodyType, "Static", 2);
    ClassInfo* forceMode = image.Enum<ForceMode2D>("TolvaEngine", "ForceMode2D");
    AddEnumValue(forceMode, "Force", 0);
    AddEnumValue(forceMode, "Impulse", 1);

    // Left unsealed so that the metadata allows derived colliders, whereas the box and polygon
    // colliders are closed.
    image.Class<Collider2D>("TolvaEngine", "Collider2D", kTypeAttrPublic);
    image.Class<BoxCollider2D>("TolvaEngine", "BoxCollider2D", sealed);
    image.Class<PolygonCollider2D>("TolvaEngine", "PolygonCollider2D", sealed);
    image.Class<Rigidbody2D>("TolvaEngine", "Rigidbody2D", sealed);
    image.Class<Joint2D>("TolvaEngine", "Joint2D", kTypeAttrPublic);
    image.Class<DistanceJoint2D>("TolvaEngine", "DistanceJoint2D", sealed);

    image.ValueType<ContactFilter2D>("TolvaEngine", "ContactFilter2D");
    image.ValueType<RaycastHit2D>("TolvaEngine", "RaycastHit2D");
    image.Class<Physics2D>("TolvaEngine", "Physics2D", kTypeAttrPublic);
    image.ValueType<ContactPoint2D>("TolvaEngine", "ContactPoint2D");
    // The sequential flag asks for fields in declaration order, so reordering the members of
    // Collision2D changes its described layout.
    image.Class<Collision2D>("TolvaEngine", "Collision2D", kTypeAttrPublic | kTypeAttrSequentialLayout);
}
} // namespace api
