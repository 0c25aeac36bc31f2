#pragma once
// Named notices posted to whoever observes them. A post runs every observer of the name on
// the posting thread, in the order they were added; an observer removed during a post (by
// itself or by an earlier observer) is not called afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apple/PropertyList.h"

struct Notification
{
    std::string name;
    const void* object = nullptr;
    PropertyList userInfo;
};

class NotificationCenter
{
public:
    typedef std::function<void(const Notification&)> Handler;

    // The process-wide centre.
    static NotificationCenter& GetDefault();

    // An observer is identified by its address; it may observe several names.
    void AddObserver(const void* observer, const std::string& name, Handler handler);
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    bool IsObserving(const void* observer, const std::string& name) const;
    void Post(const std::string& name, const void* object = nullptr, PropertyList userInfo = PropertyList());

    // A notice a listener may answer: its bit in the listener's mask of answered notices,
    // the notice's name and the method that hears it.
    template<class Listener>
    struct Binding
    {
        uint32_t bit;
        const char* name;
        void (Listener::*method)(const Notification&);
    };
    // Adds the listener as observer of each notice of the table whose bit is answered.
    template<class Listener, size_t N>
    void AddAnsweredObservers(Listener* listener, uint32_t answered, const Binding<Listener> (&table)[N])
    {
        for (const Binding<Listener>& binding : table)
            if (answered & binding.bit)
                AddObserver(listener, binding.name, [listener, method = binding.method](const Notification& n) { (listener->*method)(n); });
    }

private:
    struct Entry
    {
        uint64_t id;
        const void* observer;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    bool IsRegistered(uint64_t id) const;

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    uint64_t m_NextId = 1;
};
