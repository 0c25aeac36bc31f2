#pragma once
// Which class handles which message. Native classes register a handler per message; script
// classes register one generic handler that receives every message sent to scripts.
// ResolveCallbacks folds in the handlers of base classes and builds a bit matrix, so
// delivering a message to a game object costs one bit test per component.
//
// Main thread only: built during start-up, read-only after ResolveCallbacks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/messages/MessageIdentifier.h"

class Object;
class RuntimeTypeRegistry;

typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageID, MessageData& data);

struct ClassMessageCallbacks
{
    std::vector<MessageHandlerFunction> callbacks;
    std::vector<const RuntimeTypeInfo*> parameterTypes;
    MessageHandlerFunction genericHandler = nullptr;
    CanHandleMessageFunction canHandle = nullptr;
};

class MessageHandler
{
public:
    // Stores the root type and registers every queued message (global list).
    void Initialize(const RuntimeTypeRegistry* registry, const RuntimeTypeInfo* rootType);
    // The same with an explicit list of identifiers, registered here.
    void Initialize(const RuntimeTypeRegistry* registry, const RuntimeTypeInfo* rootType, std::vector<MessageIdentifier*> messages);

    void RegisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message, MessageHandlerFunction handler,
                                 const RuntimeTypeInfo* parameterType);
    void RegisterAllMessagesCallback(const RuntimeTypeInfo* classType, MessageHandlerFunction genericHandler,
                                     CanHandleMessageFunction canHandle);
    void ResolveCallbacks();

    bool HasMessageCallback(uint32_t classIndex, int messageID) const
    {
        if (classIndex >= uint32_t(m_ClassCount) || messageID < 0 || messageID >= m_MessageCount)
            return false;
        size_t bit = size_t(classIndex) + size_t(m_ClassCount) * size_t(messageID);
        return (m_Handles[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Whether any class has a handler for the message (a script class counts: its generic
    // handler may take it). False means no object can receive it.
    bool AnyClassHandles(int messageID) const;
    const MessageIdentifier* GetMessageByID(int messageID) const;
    void HandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message, MessageData& data) const;
    // Whether an object of this class would really handle the message (own handler, or the
    // generic handler for a script message when canHandle agrees).
    bool WillHandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message) const;

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }
    void Cleanup();

private:
    const RuntimeTypeRegistry* m_Registry = nullptr;
    const RuntimeTypeInfo* m_RootType = nullptr;
    std::vector<MessageIdentifier*> m_Messages;
    std::vector<uint32_t> m_Handles;
    std::vector<ClassMessageCallbacks> m_Classes;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
};

MessageHandler& GetMessageHandler();
void CreateMessageHandler();
void DestroyMessageHandler();

// One receiver of a game object's component list: the class index cached with the
// component and the component itself.
struct MessageReceiver
{
    uint32_t classIndex;
    Object* receiver;
};

// The component list a game object delivers to. The count is read again after every
// delivery, so components added by a handler are reached. A handler may destroy the list's
// owner: IsAlive answers whether the list may still be read.
class MessageReceiverList
{
public:
    virtual ~MessageReceiverList() = default;
    virtual size_t GetReceiverCount() const = 0;
    virtual MessageReceiver GetReceiver(size_t index) const = 0;
    virtual bool IsAlive() const = 0;
};

// The game object's SendMessageAny: warns when the SendMessage restriction is set and
// delivers anyway.
void SendMessageToReceivers(const MessageReceiverList& receivers, const MessageIdentifier& message, MessageData& data);
void SendMessageToReceivers(const MessageHandler& handler, const MessageReceiverList& receivers, const MessageIdentifier& message,
                            MessageData& data);
// Whether any object at all could receive the message (false without a message handler).
bool CanAnyObjectHandleMessage(const MessageIdentifier& message);
// The game object's WillHandleMessage.
bool WillReceiversHandleMessage(const MessageReceiverList& receivers, const MessageIdentifier& message);
