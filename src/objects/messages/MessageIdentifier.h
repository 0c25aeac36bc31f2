#pragma once
// A named message ("OnTriggerEnter", "OnLayersChanged", ...), declared once as a static
// MessageIdentifier. Every declared message gets a small integer ID at start-up:
// supported-mask messages (option 8) first, then the rest, each group in strcmp order.
#include <cstdint>
#include <vector>

#include "objects/type/RuntimeTypeInfo.h"

class MessageIdentifier
{
public:
    enum Options : int32_t
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,
        kSendToEnabledScriptsOnly = 4,
        kSupportedMessage = 8,
    };

    // Queues the identifier for registration (it is unqueued again when destroyed, so a
    // short-lived identifier never leaves a dangling entry).
    MessageIdentifier(const char* name, int32_t options = kDontSendToScripts, const RuntimeTypeInfo* parameterType = nullptr,
                      const char* scriptParameterName = nullptr);
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    // Checks conflicting declarations and assigns IDs to every queued identifier; the
    // global list is kept for GetMessageByID.
    static void RegisterAllMessages();
    // The same over an explicit list, which is sorted into ID order. Returns the number of
    // option-8 messages.
    static int RegisterMessages(std::vector<MessageIdentifier*>& messages);

    // Every registered identifier in ID order (empty before RegisterAllMessages).
    static const std::vector<MessageIdentifier*>& GetRegisteredMessages();
    static int GetSupportedMessageCount();
    static void CleanupRegisteredMessages();

    const char* messageName;
    const char* scriptParameterName;
    const RuntimeTypeInfo* parameterType;
    int32_t options;
    int32_t messageID;

private:
    MessageIdentifier* m_NextQueued;
    MessageIdentifier* m_PreviousQueued;
};

// The data passed with a message: its type record (null for none) and the value.
struct MessageData
{
    const RuntimeTypeInfo* type = nullptr;
    union
    {
        int32_t intData;
        float floatData;
        bool boolData;
        Object* objectData;
    };
    struct MonoObject* scriptingObjectData = nullptr;

    MessageData() : objectData(nullptr) {}
    void SetInt(const RuntimeTypeInfo* t, int32_t v) { type = t; objectData = nullptr; intData = v; }
    void SetFloat(const RuntimeTypeInfo* t, float v) { type = t; objectData = nullptr; floatData = v; }
    void SetBool(const RuntimeTypeInfo* t, bool v) { type = t; objectData = nullptr; boolData = v; }
    void SetObject(const RuntimeTypeInfo* t, Object* v) { type = t; objectData = v; }
};
