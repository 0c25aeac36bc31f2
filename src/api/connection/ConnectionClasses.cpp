#include "api/connection/ConnectionClasses.h"

#include "api/connection/PlayerConnection.h"
#include "cilnat/Registration.h"

namespace api
{
namespace
{
using namespace cilnat;
using namespace TolvaEngine::Networking::PlayerConnection;

// The events derive from closed classes of PersistentEvent`1, which exist only once their
// argument's class is registered: their parents are resolved when the registry is finalised.
ClassInfo* PlayerIdEventParent() { return TolvaEngine::Events::PersistentEvent1<int32_t>::CilClosedClass(); }
ClassInfo* PlayerMessageEventParent()
{
    return TolvaEngine::Events::PersistentEvent1<Ref<System::Object>>::CilClosedClassOf(ClassSlot<PlayerMessage>());
}

void ParentClosedOver(ClassInfo* klass, ClassInfo* (*parent)())
{
    klass->parent = nullptr;
    klass->parentResolver = parent;
}
} // namespace

void RegisterPlayerConnectionClasses(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.Networking.PlayerConnection";
    const uint32_t kSerializable = kTypeAttrPublic | kTypeAttrSerializable;
    image.Class<PlayerMessage>(space, "PlayerMessage", kTypeAttrPublic);
    ParentClosedOver(image.Class<PlayerIdEvent>(space, "PlayerIdEvent", kSerializable).Class(), &PlayerIdEventParent);
    ParentClosedOver(image.Class<PlayerMessageEvent>(space, "PlayerMessageEvent", kSerializable).Class(), &PlayerMessageEventParent);
    image.Class<MessageSubscription>(space, "MessageSubscription", kSerializable);
    image.Class<PlayerConnectionEvents>(space, "PlayerConnectionEvents", kSerializable);
    image.Class<PlayerConnection>(space, "PlayerConnection", kTypeAttrPublic);
}
} // namespace api
