#pragma once
// The managed side of the player connection to an external development tool: a hidden,
// process-wide script object that keeps the IDs of the connected tools and a table of
// subscriptions by message type. The engine calls its three static entry points (a tool
// connected, a tool disconnected, a message arrived); messages are raised on the persistent
// events of their subscriptions, and one nobody subscribed to is logged as an error.
#include <cstdint>

#include "api/assets/ScriptableObject.h"
#include "api/events/PersistentEvent.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Guid.h"

namespace TolvaEngine::Networking::PlayerConnection
{
// The text logged for a message whose type nobody subscribed to ({0}: the type's GUID).
inline constexpr const char* kNoSubscriberMessage = "No subscriber is listening for player connection messages of type {0}.";

class PlayerMessage : public System::Object
{
    CIL_CLASS(PlayerMessage, System::Object)
public:
    PlayerMessage() {}
    CIL_FIELD(public, int32_t, playerId);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<uint8_t>>, data);
};

// A one-argument persistent event of a player ID.
class PlayerIdEvent : public Events::PersistentEvent1<int32_t>
{
    CIL_CLASS(PlayerIdEvent, Events::PersistentEvent1<int32_t>)
public:
    PlayerIdEvent() {}
};

// A one-argument persistent event of a PlayerMessage (the shared reference body).
class PlayerMessageEvent : public Events::PersistentEvent1<cilnat::Ref<System::Object>>
{
    CIL_CLASS(PlayerMessageEvent, Events::PersistentEvent1<cilnat::Ref<System::Object>>)
public:
    PlayerMessageEvent() {}
};

class MessageSubscription : public System::Object
{
    CIL_CLASS(MessageSubscription, System::Object)
public:
    MessageSubscription();
    CIL_FIELD(public, cilnat::Ref<System::String>, messageTypeId);
    CIL_FIELD(public, int32_t, subscriberCount);
    CIL_FIELD(public, cilnat::Ref<PlayerMessageEvent>, callback);
    // Parsed from messageTypeId on every read (FormatException for text that is no GUID).
    CIL_METHOD(public, System::Guid, get_MessageTypeId, ());
};

class PlayerConnectionEvents : public System::Object
{
    CIL_CLASS(PlayerConnectionEvents, System::Object)
public:
    PlayerConnectionEvents();
    CIL_FIELD(public, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<MessageSubscription>>>, subscriptions);
    CIL_FIELD(public, cilnat::Ref<PlayerIdEvent>, connectedEvent);
    CIL_FIELD(public, cilnat::Ref<PlayerIdEvent>, disconnectedEvent);

    // Raises the message on every subscription of its type, in list order, with one
    // PlayerMessage; logs an error when there is none.
    CIL_METHOD(public, void, InvokeMessageIdSubscribers, (System::Guid messageId, cilnat::Ref<cilnat::Array<uint8_t>> data, int32_t playerId));
};

class PlayerConnection : public ScriptableObject
{
    CIL_CLASS(PlayerConnection, ScriptableObject)
public:
    PlayerConnection();
    CIL_FIELD(internal, cilnat::Ref<PlayerConnectionEvents>, events);
    CIL_FIELD(internal, cilnat::Ref<System::Collections::Generic::List<int32_t>>, connectedPlayers);
    CIL_STATIC_FIELD(private, cilnat::Ref<PlayerConnection>, instance);

public:
    // The one instance; made again when there is none or it was destroyed.
    CIL_STATIC_METHOD(public, cilnat::Ref<PlayerConnection>, get_instance, ());
    CIL_STATIC_METHOD(private, cilnat::Ref<PlayerConnection>, CreateInstance, ());

    // The engine's entry points.
    CIL_STATIC_METHOD(internal, void, ConnectedCallbackInternal, (int32_t playerId));
    CIL_STATIC_METHOD(internal, void, DisconnectedCallback, (int32_t playerId));
    // A size that no signed 64-bit value holds, or more bytes than a managed array holds,
    // raises OverflowException; a size of 0 gives a null payload.
    CIL_STATIC_METHOD(internal, void, MessageCallbackInternal,
                      (void* data, uint64_t size, uint64_t playerId, cilnat::Ref<System::String> messageId));
};
} // namespace TolvaEngine::Networking::PlayerConnection
