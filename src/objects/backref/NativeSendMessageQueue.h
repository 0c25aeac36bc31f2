#pragma once
// Requests from native plug-ins that name a GameObject (by name or "/"-separated path), a
// method and an argument; they are delivered once per frame on the main thread, after the
// end-of-frame delayed calls.
#include <cstdint>
#include <vector>

#include "core/strings/String.h"
#include "core/threads/Mutex.h"

class Object;
struct MonoObject;

// An argument: kind 2 integer, 3 float, 4 string, 5 array; any other kind is no argument.
struct NativeSendMessageValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };
    int32_t kind = kNone;
    int32_t integer = 0;
    float number = 0;
    core::string text{kMemString};
    std::vector<NativeSendMessageValue> elements;

    static NativeSendMessageValue Integer(int32_t v);
    static NativeSendMessageValue Float(float v);
    static NativeSendMessageValue String(const char* chars, size_t length);
    static NativeSendMessageValue Array(std::vector<NativeSendMessageValue> elements);
};

// What delivery needs of the higher layers, installed by the scripting layer at start-up.
class NativeSendMessageServices
{
public:
    virtual ~NativeSendMessageServices() = default;
    // The GameObject of the Transform that GameObject::Find returns for the name or path.
    virtual Object* FindGameObject(const char* nameOrPath) = 0;
    // Calls the method on the GameObject's script behaviours (none on an inactive object);
    // true when at least one received it.
    virtual bool SendScriptingMessage(Object* gameObject, const char* methodName, MonoObject* argument) = 0;
    // Managed values.
    virtual MonoObject* BoxInt32(int32_t value) = 0;
    virtual MonoObject* BoxSingle(float value) = 0;
    virtual MonoObject* NewString(const char* chars, size_t length) = 0;
    virtual MonoObject* NewObjectArray(size_t count) = 0;
    virtual void SetObjectArrayElement(MonoObject* array, size_t index, MonoObject* value) = 0;
};
void SetNativeSendMessageServices(NativeSendMessageServices* services);
NativeSendMessageServices* GetNativeSendMessageServices();

// Values nested deeper than this become null.
inline constexpr int kMaxNativeSendMessageNesting = 10;

class NativeSendMessageQueue
{
public:
    struct Request
    {
        core::string objectName{kMemString};
        core::string methodName{kMemString};
        NativeSendMessageValue argument;
    };

    // Appends a request (any thread).
    void Enqueue(const char* objectName, const char* methodName, NativeSendMessageValue argument);
    // Once per frame on the main thread. The pending requests are taken out under the mutex
    // and delivered outside it, so receivers (and other threads) may queue new requests,
    // which wait for the next delivery.
    void DeliverQueued();
    size_t GetPendingCount() const;

    // The managed form of a value at a nesting level (the argument itself is level 1).
    static MonoObject* ConvertToManaged(NativeSendMessageServices& services, const NativeSendMessageValue& value, int level);

private:
    mutable Mutex m_Mutex;
    std::vector<Request> m_Requests;
};

// Created on first use; destroyed by the clean-up.
NativeSendMessageQueue& GetNativeSendMessageQueue();
void CleanupNativeSendMessageQueue();
