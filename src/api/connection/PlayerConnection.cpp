/*
 * Receives the engine's connect, disconnect and message callbacks and passes them on to script
 * listeners. Each static entry point goes through get_instance, so the first callback creates the
 * shared object if no script has done so. Connects and disconnects update the ID list and then
 * raise an event, while a message is copied into a managed array and dispatched by its type's
 * GUID.
 */
#include "api/connection/PlayerConnection.h"

#include <cstring>
#include <limits>

#include "api/formatting/TextFormat.h"
#include "api/logging/Debug.h"

namespace TolvaEngine::Networking::PlayerConnection
{
using cilnat::Ref;
using System::Collections::Generic::List;

// messageTypeId is not set here. It must hold GUID text before a message is dispatched, since the
// scan parses it for every entry.
MessageSubscription::MessageSubscription() : subscriberCount(0), callback(cilnat::NewObject<PlayerMessageEvent>()) {}

System::Guid MessageSubscription::get_MessageTypeId() { return System::Guid::Parse(messageTypeId); }

PlayerConnectionEvents::PlayerConnectionEvents()
    : subscriptions(List<Ref<MessageSubscription>>::New()), connectedEvent(cilnat::NewObject<PlayerIdEvent>()),
      disconnectedEvent(cilnat::NewObject<PlayerIdEvent>())
{
}

void PlayerConnectionEvents::InvokeMessageIdSubscribers(System::Guid messageId, Ref<cilnat::Array<uint8_t>> data, int32_t playerId)
{
    // Matches are collected before any callback runs, so a callback that adds or removes
    // subscriptions cannot disturb this loop or the list being raised.
    Ref<List<Ref<MessageSubscription>>> selected = List<Ref<MessageSubscription>>::New();
    for (int32_t i = 0; i < subscriptions->Count(); ++i)
    {
        Ref<MessageSubscription> subscription = (*subscriptions)[i];
        if (subscription->get_MessageTypeId() == messageId)
            selected->Add(subscription);
    }
    if (selected->Count() == 0)
    {
        Ref<cilnat::Array<Ref<System::Object>>> arguments = cilnat::Array<Ref<System::Object>>::New(1);
        (*arguments)[0] = Ref<System::Object>(messageId);
        Debug::LogError(TextFormat::Format(System::String::New(kNoSubscriberMessage), arguments));
        return;
    }
    // All matching subscriptions get this same object, so a change one callback makes to it is
    // visible to the next.
    Ref<PlayerMessage> message = cilnat::NewObject<PlayerMessage>();
    message->playerId = playerId;
    message->data = data;
    for (int32_t i = 0; i < selected->Count(); ++i)
        (*selected)[i]->callback->Invoke(Ref<System::Object>(message));
}

PlayerConnection::PlayerConnection()
    : events(cilnat::NewObject<PlayerConnectionEvents>()), connectedPlayers(List<int32_t>::New())
{
}

Ref<PlayerConnection> PlayerConnection::get_instance()
{
    // The engine's equality also treats a destroyed object as null, which a plain pointer test
    // would miss.
    if (TolvaEngine::Object::op_Equality(instance.Get(), nullptr))
        return CreateInstance();
    return instance.Get();
}

Ref<PlayerConnection> PlayerConnection::CreateInstance()
{
    Ref<PlayerConnection> made = ScriptableObject::CreateInstance<PlayerConnection>();
    instance = made;
    made->set_hideFlags(HideFlags::HideAndDontSave);
    return made;
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    // The ID is listed before the event is raised, so listeners already find it in
    // connectedPlayers. Duplicates are not filtered: connecting ID 3 twice leaves two entries, and
    // one disconnect removes one of them.
    get_instance()->connectedPlayers->Add(playerId);
    get_instance()->events->connectedEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    // The result of Remove is ignored, so the event is raised even for an ID that was not listed.
    get_instance()->connectedPlayers->Remove(playerId);
    get_instance()->events->disconnectedEvent->Invoke(playerId);
}

void PlayerConnection::MessageCallbackInternal(void* data, uint64_t size, uint64_t playerId, Ref<System::String> messageId)
{
    Ref<cilnat::Array<uint8_t>> payload;
    if (size != 0)
    {
        // The payload becomes one managed array: a size no signed 64-bit value (or no array)
        // holds is refused before anything is read.
        if (size > uint64_t(std::numeric_limits<int64_t>::max()) || size > uint64_t(std::numeric_limits<int32_t>::max()))
            cilnat::RaiseOverflowException();
        if (data == nullptr)
            cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "data");
        // The narrowing is exact after the check above: 2147483647 passes, 2147483648 has already
        // raised.
        payload = cilnat::Array<uint8_t>::New(int32_t(size));
        std::memcpy(payload->Data(), data, size_t(size));
    }
    // If this call creates the instance, its subscription table is empty and the message ends in
    // the logged error.
    Ref<PlayerConnectionEvents> connectionEvents = get_instance()->events;
    connectionEvents->InvokeMessageIdSubscribers(System::Guid::Parse(messageId), payload, int32_t(playerId));
}
} // namespace TolvaEngine::Networking::PlayerConnection
