/*
 * Turns handler registrations into per-class tables and delivers messages through them. For the
 * global handler the order is CreateMessageHandler, Initialize to number the messages, the
 * Register calls, then ResolveCallbacks. Before that last step both counts are zero, so
 * HasMessageCallback answers false and the send functions deliver nothing. A send tests the bit
 * for class and message first, then HandleMessage picks the function from the class's row. Rows
 * are found by runtime type index and entries by message ID, so renumbering either means building
 * the tables again.
 */
#include "objects/messages/MessageHandler.h"

#include <algorithm>

#include "core/containers/dynamic_array.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/base/Object.h"
#include "objects/type/TypeManager.h"

namespace
{
// Null until CreateMessageHandler. The send and query functions below treat null as "nobody
// handles this"; GetMessageHandler does not test it.
MessageHandler* gMessageHandler = nullptr;
}

// Copies the global list once registration has sorted it, so a message's position in m_Messages
// equals its ID. The pointers are borrowed: the identifiers must stay alive while the handler uses
// them.
void MessageHandler::Initialize(const RuntimeTypeRegistry* registry, const RuntimeTypeInfo* rootType)
{
    m_Registry = registry;
    m_RootType = rootType;
    MessageIdentifier::RegisterAllMessages();
    m_Messages = MessageIdentifier::GetRegisteredMessages();
}

void MessageHandler::Initialize(const RuntimeTypeRegistry* registry, const RuntimeTypeInfo* rootType, std::vector<MessageIdentifier*> messages)
{
    m_Registry = registry;
    m_RootType = rootType;
    // Registration sorts and numbers the list in place, so it has to come before the move into
    // m_Messages.
    MessageIdentifier::RegisterMessages(messages);
    m_Messages = std::move(messages);
}

// Writes into the class's own row only; derived classes receive the handler when ResolveCallbacks
// runs. Registering the same class and message again replaces the earlier handler.
void MessageHandler::RegisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message,
                                             MessageHandlerFunction handler, const RuntimeTypeInfo* parameterType)
{
    // An unregistered message still has ID -1, which would become a huge index once cast to
    // size_t.
    if (classType == nullptr || classType->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || message.messageID < 0)
    {
        ErrorStringMsg("Message handler for %s registered on a class without a runtime type index or before message IDs were assigned.",
                       message.messageName);
        return;
    }
    size_t rows = classType->runtimeTypeIndex;
    // Sizes the table for the root's whole tree at once, so later registrations rarely regrow it.
    // With root index 0, descendantCount 5 and class index 2, rows becomes 4 and the table gets 5
    // entries; class index 7 would give 8.
    if (m_RootType != nullptr && m_RootType->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
        rows = std::max<size_t>(rows, size_t(m_RootType->runtimeTypeIndex) + m_RootType->descendantCount - 1);
    if (m_Classes.size() < rows + 1)
        m_Classes.resize(rows + 1);
    // Taken after the resize, which can move the rows and would leave an earlier reference
    // dangling.
    ClassMessageCallbacks& row = m_Classes[classType->runtimeTypeIndex];
    size_t id = size_t(message.messageID);
    // A row reaches just to its highest registered ID, so readers check the size before indexing.
    // Both vectors grow together, and null marks a message without a handler.
    if (row.callbacks.size() < id + 1)
    {
        row.callbacks.resize(id + 1, nullptr);
        row.parameterTypes.resize(id + 1, nullptr);
    }
    row.callbacks[id] = handler;
    row.parameterTypes[id] = parameterType;
}

// The generic handler has no ID of its own, so this can run before messages are numbered. The
// class does need its runtime type index; without one the call is dropped silently.
void MessageHandler::RegisterAllMessagesCallback(const RuntimeTypeInfo* classType, MessageHandlerFunction genericHandler,
                                                 CanHandleMessageFunction canHandle)
{
    if (classType == nullptr || classType->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    if (m_Classes.size() < size_t(classType->runtimeTypeIndex) + 1)
        m_Classes.resize(size_t(classType->runtimeTypeIndex) + 1);
    ClassMessageCallbacks& row = m_Classes[classType->runtimeTypeIndex];
    row.genericHandler = genericHandler;
    row.canHandle = canHandle;
}

// Runs after all registrations: first it fills each row from the base classes, then it derives the
// bit matrix from the finished rows. A handler registered later changes a row but not the matrix,
// so a message whose bit is clear stays undelivered.
void MessageHandler::ResolveCallbacks()
{
    // Every class of the root's tree gets a row, so classes that registered nothing still
    // inherit their bases' handlers.
    if (m_RootType != nullptr && m_RootType->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
    {
        size_t rows = size_t(m_RootType->runtimeTypeIndex) + m_RootType->descendantCount;
        if (m_Classes.size() < rows)
            m_Classes.resize(rows);
    }
    // Inheritance: nearer bases win over farther ones, the class's own entries over all.
    for (size_t i = 0; i < m_Classes.size(); ++i)
    {
        // Without a registry, or for an index that has no type, the row keeps just its own
        // entries.
        const RuntimeTypeInfo* type = m_Registry ? m_Registry->GetRuntimeTypeByIndex(uint32_t(i)) : nullptr;
        if (type == nullptr)
            continue;
        ClassMessageCallbacks& row = m_Classes[i];
        // Walks from the nearest base to the farthest and fills empty entries only, which is what
        // makes the nearer handler win. The result does not depend on whether a base's row was
        // filled before this one, because the walk visits the farther bases itself.
        for (const RuntimeTypeInfo* base = type->base; base != nullptr; base = base->base)
        {
            if (base->runtimeTypeIndex >= m_Classes.size())
                continue;
            const ClassMessageCallbacks& baseRow = m_Classes[base->runtimeTypeIndex];
            if (row.callbacks.size() < baseRow.callbacks.size())
            {
                row.callbacks.resize(baseRow.callbacks.size(), nullptr);
                row.parameterTypes.resize(baseRow.callbacks.size(), nullptr);
            }
            for (size_t k = 0; k < baseRow.callbacks.size(); ++k)
            {
                if (row.callbacks[k] == nullptr)
                {
                    row.callbacks[k] = baseRow.callbacks[k];
                    row.parameterTypes[k] = baseRow.parameterTypes[k];
                }
            }
            // The two functions are inherited as a pair, so canHandle stays matched to the generic
            // handler it was registered with.
            if (row.genericHandler == nullptr)
            {
                row.genericHandler = baseRow.genericHandler;
                row.canHandle = baseRow.canHandle;
            }
        }
    }

    m_ClassCount = int(m_Classes.size());
    m_MessageCount = int(m_Messages.size());
    size_t bits = size_t(m_ClassCount) * size_t(m_MessageCount);
    // Rounds up to whole 32-bit words and clears them: 10 classes and 7 messages need 70 bits, so
    // 3 words.
    m_Handles.assign((bits + 31) / 32, 0u);

    for (int j = 0; j < m_ClassCount; ++j)
    {
        const ClassMessageCallbacks& row = m_Classes[size_t(j)];
        for (int k = 0; k < m_MessageCount; ++k)
        {
            const MessageIdentifier* message = m_Messages[size_t(k)];
            bool ownHandler = size_t(k) < row.callbacks.size() && row.callbacks[size_t(k)] != nullptr;
            // A generic handler counts just for messages with the kSendToScripts bit. Options of
            // 12 (8 + 4) lack it, so such a message needs a handler of its own.
            bool set = ownHandler || (row.genericHandler != nullptr && (message->options & MessageIdentifier::kSendToScripts));
            if (ownHandler)
            {
                const RuntimeTypeInfo* handlerType = row.parameterTypes[size_t(k)];
                // A handler registered with a null parameter type skips this check. On a mismatch
                // the bit stays clear, even when the class also has a generic handler, so the
                // function is not called with data of another type.
                if (handlerType != nullptr && handlerType != message->parameterType)
                {
                    ErrorStringMsg("The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter type: %s != %s.",
                                   message->messageName, j, handlerType->className,
                                   message->parameterType ? message->parameterType->className : "null");
                    set = false;
                }
            }
            if (set)
            {
                // One message's classes lie side by side. With 10 classes, class 3 and message 4
                // give bit 3 + 10 * 4 = 43, which is bit 11 of word 1.
                size_t bit = size_t(j) + size_t(m_ClassCount) * size_t(k);
                m_Handles[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
}

const MessageIdentifier* MessageHandler::GetMessageByID(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_Messages.size())
        return nullptr;
    return m_Messages[size_t(messageID)];
}

// Does not consult the bit matrix, so callers test HasMessageCallback first. Without that test a
// handler with a mismatched parameter type would run, and a generic handler would get messages not
// meant for scripts.
void MessageHandler::HandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message, MessageData& data) const
{
    if (classIndex >= m_Classes.size() || message.messageID < 0)
        return;
    const ClassMessageCallbacks& row = m_Classes[classIndex];
    size_t id = size_t(message.messageID);
    MessageHandlerFunction handler = id < row.callbacks.size() ? row.callbacks[id] : nullptr;
    if (handler == nullptr)
        handler = row.genericHandler;
    if (handler != nullptr)
        handler(receiver, message.messageID, data);
}

// Stricter than the bit test: a set bit that rests on a generic handler is confirmed by asking
// canHandle about this receiver. A class without canHandle answers false here, though a send would
// still call its generic handler.
bool MessageHandler::WillHandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message) const
{
    if (!HasMessageCallback(classIndex, message.messageID))
        return false;
    const ClassMessageCallbacks& row = m_Classes[classIndex];
    size_t id = size_t(message.messageID);
    if (id < row.callbacks.size() && row.callbacks[id] != nullptr)
        return true;
    if (row.genericHandler != nullptr && (message.options & MessageIdentifier::kSendToScripts) && row.canHandle != nullptr)
    {
        // The question is asked before there is anything to send, so canHandle sees data with a
        // null type and null value.
        MessageData empty;
        return row.canHandle(receiver, message.messageID, empty);
    }
    return false;
}

// Zeroing the counts makes HasMessageCallback return false before it would index the emptied
// matrix.
void MessageHandler::Cleanup()
{
    m_Messages.clear();
    m_Handles.clear();
    m_Classes.clear();
    m_ClassCount = 0;
    m_MessageCount = 0;
    m_RootType = nullptr;
    m_Registry = nullptr;
}

// Requires CreateMessageHandler to have run, since the pointer is dereferenced unchecked.
MessageHandler& GetMessageHandler() { return *gMessageHandler; }

// A second call keeps the existing handler and its registrations.
void CreateMessageHandler()
{
    if (gMessageHandler == nullptr)
        gMessageHandler = TOLVA_NEW(MessageHandler, kMemPermanent)();
}

void DestroyMessageHandler()
{
    TOLVA_DELETE(gMessageHandler, kMemPermanent);
}

// Delivers to this one object, without the restriction warning that the receiver-list functions
// give.
void Object::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (gMessageHandler == nullptr)
        return;
    uint32_t classIndex = GetRuntimeTypeIndex();
    if (gMessageHandler->HasMessageCallback(classIndex, message.messageID))
        gMessageHandler->HandleMessage(this, classIndex, message, data);
}

// The warning appears here only when there is no handler; otherwise the overload gives it, so one
// send warns once.
void SendMessageToReceivers(const MessageReceiverList& receivers, const MessageIdentifier& message, MessageData& data)
{
    if (gMessageHandler == nullptr)
    {
        if (GetExecutionRestrictions() & kDisableSendMessage)
            WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
        return;
    }
    SendMessageToReceivers(*gMessageHandler, receivers, message, data);
}

void SendMessageToReceivers(const MessageHandler& handler, const MessageReceiverList& receivers, const MessageIdentifier& message,
                            MessageData& data)
{
    if (GetExecutionRestrictions() & kDisableSendMessage)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    // A handler may add, remove or destroy components, or destroy the list's owner. The count
    // is read again after every delivery, so components added by a handler are reached. When
    // the list moved under the receiver just served (an entry at or before it went away), the
    // walk starts over and skips the receivers already served, known by instance ID.
    int32_t inlineIDs[16];
    dynamic_array<int32_t> delivered(kMemTempAlloc);
    // Starts as an empty array over the stack buffer, with room for 16 IDs.
    delivered.assign_external(inlineIDs, inlineIDs, inlineIDs + 16);
    bool rescanning = false;
    size_t i = 0;
    while (i < receivers.GetReceiverCount())
    {
        // A copy, because the handler may change the list while the message is being delivered.
        const MessageReceiver r = receivers.GetReceiver(i);
        if (r.receiver == nullptr || !handler.HasMessageCallback(r.classIndex, message.messageID))
        {
            ++i;
            continue;
        }
        // Read before delivery: afterwards the receiver may be destroyed, and its ID is the only
        // way left to recognise it.
        const int32_t id = r.receiver->GetInstanceID();
        if (rescanning && std::find(delivered.begin(), delivered.end(), id) != delivered.end())
        {
            ++i;
            continue;
        }
        // Recorded on the first walk too, since a restart can become necessary after any delivery.
        delivered.push_back(id);
        handler.HandleMessage(r.receiver, r.classIndex, message, data);
        // Has to come before any other read of the list, whose owner the handler may have
        // destroyed.
        if (!receivers.IsAlive())
            return;
        // The same ID at the same index means nothing shifted, so the walk can go on.
        if (i < receivers.GetReceiverCount() && receivers.GetReceiver(i).receiver != nullptr &&
            receivers.GetReceiver(i).receiver->GetInstanceID() == id)
        {
            ++i;
            continue;
        }
        // Take the list A, B, C where B's handler removes A. Index 1 now holds C, so the walk
        // restarts, skips B by its ID and reaches C. Simply advancing to index 2 would have missed
        // C.
        rescanning = true;
        i = 0;
    }
}

bool MessageHandler::AnyClassHandles(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount || m_ClassCount == 0)
        return false;
    // The message's row of the bit matrix: whole words first, then the loose bits at its ends.
    size_t bit = size_t(m_ClassCount) * size_t(messageID);
    // With 100 classes, message 1 owns bits 100 to 199: bits 100 to 127 are tested singly, 128 to
    // 191 as two words, and 192 to 199 singly. Testing whole words at the ends would pick up bits
    // of neighbouring messages.
    const size_t end = bit + size_t(m_ClassCount);
    for (; bit < end && (bit & 31) != 0; ++bit)
        if ((m_Handles[bit >> 5] >> (bit & 31)) & 1u)
            return true;
    for (; bit + 32 <= end; bit += 32)
        if (m_Handles[bit >> 5] != 0)
            return true;
    for (; bit < end; ++bit)
        if ((m_Handles[bit >> 5] >> (bit & 31)) & 1u)
            return true;
    return false;
}

// An unregistered message has ID -1 and gives false.
bool CanAnyObjectHandleMessage(const MessageIdentifier& message)
{
    return gMessageHandler != nullptr && gMessageHandler->AnyClassHandles(message.messageID);
}

// Stops at the first receiver that agrees, so canHandle may not be asked for the rest.
bool WillReceiversHandleMessage(const MessageReceiverList& receivers, const MessageIdentifier& message)
{
    if (gMessageHandler == nullptr)
        return false;
    for (size_t i = 0; i < receivers.GetReceiverCount(); ++i)
    {
        MessageReceiver r = receivers.GetReceiver(i);
        if (gMessageHandler->WillHandleMessage(r.receiver, r.classIndex, message))
            return true;
    }
    return false;
}
