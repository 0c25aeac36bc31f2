/*
 * Collects message identifiers in a linked queue as they are constructed, then numbers them.
 * RegisterAllMessages copies the queue into the registered list, and RegisterMessages reports
 * conflicts, sorts the list and writes each position back as the messageID. The queue survives
 * registration, so it can run again and take in identifiers constructed since. Destroying an
 * identifier removes it from both the queue and the registered list.
 */
#include "objects/messages/MessageIdentifier.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// Queued declarations, linked through the identifiers themselves so that static
// identifiers of any unit can queue themselves during static initialisation.
constinit MessageIdentifier* gQueuedHead = nullptr;
// Constant initialisation sets both ends to null before any constructor runs, whichever unit is
// initialised first.
constinit MessageIdentifier* gQueuedTail = nullptr;

// The registered list lives from RegisterAllMessages to CleanupRegisteredMessages; static
// identifiers destroyed at exit find it null.
typedef std::vector<MessageIdentifier*> MessageList;
constinit MessageList* gRegisteredMessages = nullptr;
// Gives GetRegisteredMessages something to refer to while no list exists.
const MessageList kNoMessages;
int gSupportedMessageCount = 0;

// Compares the text, not the addresses: two units may hold the same name at different addresses,
// and the map has to see them as duplicates.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
}

// Appends to the end of the queue. The name pointers are stored as given, so the strings must
// outlive the identifier. The ID stays -1 until registration, which the message handler takes as
// "not registered".
MessageIdentifier::MessageIdentifier(const char* name, int32_t opts, const RuntimeTypeInfo* type, const char* scriptName)
    : messageName(name)
    , scriptParameterName(scriptName)
    , parameterType(type)
    , options(opts)
    , messageID(-1)
    , m_NextQueued(nullptr)
    , m_PreviousQueued(gQueuedTail)
{
    // m_PreviousQueued has already taken the old tail, so the tail may move only after this link
    // is made.
    if (gQueuedTail != nullptr)
        gQueuedTail->m_NextQueued = this;
    else
        gQueuedHead = this;
    gQueuedTail = this;
}

// Closes the gap in the queue, moving the head or tail when this identifier was at an end.
MessageIdentifier::~MessageIdentifier()
{
    if (m_PreviousQueued != nullptr)
        m_PreviousQueued->m_NextQueued = m_NextQueued;
    else if (gQueuedHead == this)
        gQueuedHead = m_NextQueued;
    if (m_NextQueued != nullptr)
        m_NextQueued->m_PreviousQueued = m_PreviousQueued;
    else if (gQueuedTail == this)
        gQueuedTail = m_PreviousQueued;
    // The other identifiers keep the IDs they have.
    if (gRegisteredMessages != nullptr)
        gRegisteredMessages->erase(std::remove(gRegisteredMessages->begin(), gRegisteredMessages->end(), this),
                                   gRegisteredMessages->end());
}

// Conflicts are logged but do not stop registration. Identifiers that share a name are not merged:
// each gets its own ID and is compared with the first one in the list.
int MessageIdentifier::RegisterMessages(std::vector<MessageIdentifier*>& messages)
{
    std::map<const char*, MessageIdentifier*, CStringLess> firstByName;
    for (MessageIdentifier* message : messages)
    {
        auto inserted = firstByName.emplace(message->messageName, message);
        if (inserted.second)
            continue;
        MessageIdentifier* first = inserted.first->second;
        // A differing parameter type and a differing script parameter name are reported
        // one line each.
        const std::string definitions = std::string("There are conflicting definitions of the message: ") +
                                        message->messageName +
                                        ". The parameter of one message has to be the same across all definitions of that message.";
        if (first->parameterType != message->parameterType)
            ErrorString(definitions.c_str());
        if (first->scriptParameterName != message->scriptParameterName)
            ErrorString(definitions.c_str());
        if (first->options != message->options)
        {
            std::string text = std::string("There are conflicting options of the message: ") + message->messageName;
            ErrorString(text.c_str());
        }
    }

    // Sorting by name makes the IDs independent of the order in which units were initialised.
    // OnTriggerEnter (options 1), OnTriggerStay (9) and OnCollisionExit (9) end up as
    // OnCollisionExit 0, OnTriggerStay 1, OnTriggerEnter 2, and the function returns 2.
    // Identifiers with equal names and support keep their order in the list.
    std::stable_sort(messages.begin(), messages.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        bool aSupported = (a->options & kSupportedMessage) != 0;
        bool bSupported = (b->options & kSupportedMessage) != 0;
        if (aSupported != bSupported)
            return aSupported;
        return strcmp(a->messageName, b->messageName) < 0;
    });

    int supported = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        // Registering again can change an ID, so tables indexed by the old ones must be rebuilt.
        messages[i]->messageID = int32_t(i);
        if (messages[i]->options & kSupportedMessage)
            ++supported;
    }
    return supported;
}

void MessageIdentifier::RegisterAllMessages()
{
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = TOLVA_NEW(MessageList, kMemPermanent)();
    MessageList& messages = *gRegisteredMessages;
    // Emptied first, so a repeated registration does not list the queue twice.
    messages.clear();
    for (MessageIdentifier* m = gQueuedHead; m != nullptr; m = m->m_NextQueued)
        messages.push_back(m);
    gSupportedMessageCount = RegisterMessages(messages);
    // The supported-messages masks are 32 bits wide.
    if (gSupportedMessageCount > 32)
        ErrorStringMsg("%d messages ask for a supported-messages bit, but the masks hold 32; the messages beyond have no bit.",
                       gSupportedMessageCount);
}

// Refers to the live list, which later registrations and destroyed identifiers change; a caller
// that needs a stable list takes a copy.
const std::vector<MessageIdentifier*>& MessageIdentifier::GetRegisteredMessages()
{
    return gRegisteredMessages ? *gRegisteredMessages : kNoMessages;
}
int MessageIdentifier::GetSupportedMessageCount() { return gSupportedMessageCount; }

// Leaves the queue and the assigned IDs untouched, so RegisterAllMessages can build the list
// again.
void MessageIdentifier::CleanupRegisteredMessages()
{
    TOLVA_DELETE(gRegisteredMessages, kMemPermanent);
    gSupportedMessageCount = 0;
}
