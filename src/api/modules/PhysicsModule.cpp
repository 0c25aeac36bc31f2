// The classes of "TolvaEngine.PhysicsModule.dll".
#include "api/modules/ScriptApiModules.h"
#include "api/physics/Physics.h"
#include "cilnat/Registration.h"

namespace api
{
void RegisterPhysicsModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    const uint32_t kSealed = kTypeAttrPublic | kTypeAttrSealed;

    ClassInfo* query = image.Enum<QueryTriggerInteraction>("TolvaEngine", "QueryTriggerInteraction");
    AddEnumValue(query, "UseGlobal", 0);
    AddEnumValue(query, "Ignore", 1);
    AddEnumValue(query, "Collide", 2);
    ClassInfo* forceMode = image.Enum<ForceMode>("TolvaEngine", "ForceMode");
    AddEnumValue(forceMode, "Force", 0);
    AddEnumValue(forceMode, "Acceleration", 5);
    AddEnumValue(forceMode, "Impulse", 1);
    AddEnumValue(forceMode, "VelocityChange", 2);

    image.Class<Collider>("TolvaEngine", "Collider", kTypeAttrPublic);
    image.Class<BoxCollider>("TolvaEngine", "BoxCollider", kSealed);
    image.Class<CapsuleCollider>("TolvaEngine", "CapsuleCollider", kSealed);
    image.Class<SphereCollider>("TolvaEngine", "SphereCollider", kSealed);
    image.Class<MeshCollider>("TolvaEngine", "MeshCollider", kSealed);
    image.Class<CharacterController>("TolvaEngine", "CharacterController", kTypeAttrPublic);
    image.Class<Rigidbody>("TolvaEngine", "Rigidbody", kSealed);
    image.ValueType<RaycastHit>("TolvaEngine", "RaycastHit");
    image.Class<Collision>("TolvaEngine", "Collision", kTypeAttrPublic | kTypeAttrSequentialLayout);
    image.ValueType<ContactPoint>("TolvaEngine", "ContactPoint");
    image.Class<ControllerColliderHit>("TolvaEngine", "ControllerColliderHit", kTypeAttrPublic | kTypeAttrSequentialLayout);
    image.Class<Physics>("TolvaEngine", "Physics", kTypeAttrPublic);
}
} // namespace api
