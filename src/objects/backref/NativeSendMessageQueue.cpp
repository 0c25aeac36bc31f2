/*
 * Holds messages that any thread queues for game objects and hands them to the scripting layer in
 * the order they were queued. Enqueue copies the names and moves the argument into a list under
 * the mutex; DeliverQueued swaps that list out, finds each target, turns the argument into managed
 * objects and sends it. The managed side is reached through one global services pointer, so it has
 * to be installed before delivery: without it a message ends as a log line.
 */
#include "objects/backref/NativeSendMessageQueue.h"

#include <mutex>
#include <utility>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
NativeSendMessageServices* gNativeSendMessageServices = nullptr;
NativeSendMessageQueue* gNativeSendMessageQueue = nullptr;
} // namespace

NativeSendMessageValue NativeSendMessageValue::Integer(int32_t v)
{
    NativeSendMessageValue r;
    r.kind = kInteger;
    r.integer = v;
    return r;
}

NativeSendMessageValue NativeSendMessageValue::Float(float v)
{
    NativeSendMessageValue r;
    r.kind = kFloat;
    r.number = v;
    return r;
}

NativeSendMessageValue NativeSendMessageValue::String(const char* chars, size_t length)
{
    NativeSendMessageValue r;
    r.kind = kString;
    // A null pointer gives an empty string, whatever the length says. The kind stays kString, so
    // the receiver still gets a string argument rather than none.
    if (chars != nullptr)
        r.text.assign(chars, length);
    return r;
}

NativeSendMessageValue NativeSendMessageValue::Array(std::vector<NativeSendMessageValue> elements)
{
    NativeSendMessageValue r;
    r.kind = kArray;
    r.elements = std::move(elements);
    return r;
}

void SetNativeSendMessageServices(NativeSendMessageServices* services)
{
    gNativeSendMessageServices = services;
}

NativeSendMessageServices* GetNativeSendMessageServices()
{
    return gNativeSendMessageServices;
}

void NativeSendMessageQueue::Enqueue(const char* objectName, const char* methodName, NativeSendMessageValue argument)
{
    Request request;
    request.objectName = objectName != nullptr ? objectName : "";
    request.methodName = methodName != nullptr ? methodName : "";
    request.argument = std::move(argument);
    // The request is complete before the lock is taken, so copying the names does not hold up
    // other threads.
    Mutex::AutoLock lock(m_Mutex);
    m_Requests.push_back(std::move(request));
}

size_t NativeSendMessageQueue::GetPendingCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Requests.size();
}

MonoObject* NativeSendMessageQueue::ConvertToManaged(NativeSendMessageServices& services, const NativeSendMessageValue& value,
                                                     int level)
{
    // The argument is level 1, so levels 1 to 10 are converted. An array at level 10 is still
    // created, but its elements are at level 11 and become null, which also bounds the recursion.
    if (level > kMaxNativeSendMessageNesting)
        return nullptr;
    switch (value.kind)
    {
        case NativeSendMessageValue::kInteger: return services.BoxInt32(value.integer);
        case NativeSendMessageValue::kFloat: return services.BoxSingle(value.number);
        case NativeSendMessageValue::kString: return services.NewString(value.text.c_str(), value.text.size());
        case NativeSendMessageValue::kArray:
        {
            MonoObject* array = services.NewObjectArray(value.elements.size());
            if (array == nullptr)
                return nullptr;
            for (size_t i = 0; i < value.elements.size(); ++i)
                services.SetObjectArrayElement(array, i, ConvertToManaged(services, value.elements[i], level + 1));
            return array;
        }
        default: return nullptr;
    }
}

void NativeSendMessageQueue::DeliverQueued()
{
    // The pass takes the whole batch under the mutex and delivers without it: a receiver (or
    // another thread) that queues a request then neither deadlocks on the mutex nor changes
    // the batch being delivered; its request waits for the next frame.
    std::vector<Request> requests;
    {
        Mutex::AutoLock lock(m_Mutex);
        requests.swap(m_Requests);
    }
    if (requests.empty())
        return;
    NativeSendMessageServices* services = gNativeSendMessageServices;
    for (const Request& request : requests)
    {
        // With no services installed the target is null and the request takes the not-found path,
        // so the code after this check can dereference services.
        Object* gameObject = services != nullptr ? services->FindGameObject(request.objectName.c_str()) : nullptr;
        if (gameObject == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", request.objectName.c_str());
            continue;
        }
        // A value without an argument kind converts to null, and the message is still sent.
        MonoObject* argument = ConvertToManaged(*services, request.argument, 1);
        if (!services->SendScriptingMessage(gameObject, request.methodName.c_str(), argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", request.objectName.c_str(),
                         request.methodName.c_str());
    }
    // The requests (strings and nested arrays) go with the local vector.
}

NativeSendMessageQueue& GetNativeSendMessageQueue()
{
    // Producers may be on any thread; the first use creates the queue once.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (gNativeSendMessageQueue == nullptr)
        gNativeSendMessageQueue = TOLVA_NEW(NativeSendMessageQueue, kMemManager)();
    return *gNativeSendMessageQueue;
}

void CleanupNativeSendMessageQueue()
{
    // Requests still pending go with the queue undelivered. GetNativeSendMessageQueue hands out a
    // plain reference, so nobody may still be using one here.
    TOLVA_DELETE(gNativeSendMessageQueue, kMemManager);
}
