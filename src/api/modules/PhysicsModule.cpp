// The classes of "TolvaEngine.PhysicsModule.dll".
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/physics/Physics.h"
#include "cilnat/Registration.h"

namespace api
{
// Runs from the module table in RegisterScriptApiImages. The flags repeat what the C++
// declarations cannot tell the metadata, so a class that gains subclasses must lose kSealed here.
void RegisterPhysicsModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    EnumWithValues<QueryTriggerInteraction>(image, "TolvaEngine", "QueryTriggerInteraction",
                                            {{"UseGlobal", 0}, {"Ignore", 1}, {"Collide", 2}});
    // Numbers come from the pairs and not from their position: Acceleration stands second but is
    // 5, while Impulse is 1 and VelocityChange is 2. Sorting the list is harmless, renumbering it
    // is not.
    EnumWithValues<ForceMode>(image, "TolvaEngine", "ForceMode",
                              {{"Force", 0}, {"Acceleration", 5}, {"Impulse", 1}, {"VelocityChange", 2}});

    image.Class<Collider>("TolvaEngine", "Collider", kTypeAttrPublic);
    image.Class<BoxCollider>("TolvaEngine", "BoxCollider", kSealed);
    image.Class<CapsuleCollider>("TolvaEngine", "CapsuleCollider", kSealed);
    image.Class<SphereCollider>("TolvaEngine", "SphereCollider", kSealed);
    image.Class<MeshCollider>("TolvaEngine", "MeshCollider", kSealed);
    image.Class<CharacterController>("TolvaEngine", "CharacterController", kTypeAttrPublic);
    image.Class<Rigidbody>("TolvaEngine", "Rigidbody", kSealed);
    image.ValueType<RaycastHit>("TolvaEngine", "RaycastHit");
    // kLayoutClass is public with sequential layout but without the sealed bit;
    // ControllerColliderHit has the same shape, while the contact and hit structs go through
    // ValueType.
    image.Class<Collision>("TolvaEngine", "Collision", kLayoutClass);
    image.ValueType<ContactPoint>("TolvaEngine", "ContactPoint");
    image.Class<ControllerColliderHit>("TolvaEngine", "ControllerColliderHit", kLayoutClass);
    image.Class<Physics>("TolvaEngine", "Physics", kTypeAttrPublic);
}
} // namespace api
