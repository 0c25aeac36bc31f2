/*
 * Keeps observers in one list, in the order they were added, and calls those that match a posted
 * name. The mutex guards the list but is not held while handlers run, so a handler may add or
 * remove observers or post again.
 */
#include "apple/NotificationCenter.h"

#include <algorithm>
#include <memory>

NotificationCenter& NotificationCenter::GetDefault()
{
    static NotificationCenter* center = new NotificationCenter(); // lives to process end
    return *center;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Ids are not reused, so they tell apart two registrations of the same observer and name.
    // Adding the same pair twice makes two entries, and both are called.
    m_Entries.push_back(Entry{m_NextId++, observer, name, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer; }),
                    m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                    m_Entries.end());
}

bool NotificationCenter::IsObserving(const void* observer, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

bool NotificationCenter::IsRegistered(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::Post(const std::string& name, const void* object, PropertyList userInfo)
{
    // Sharing the handler keeps it alive while it runs, even if it removes its own entry.
    // Observers added during the post are not in this list and wait for the next one.
    std::vector<std::pair<uint64_t, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& e : m_Entries)
            if (e.name == name)
                targets.emplace_back(e.id, e.handler);
    }
    const Notification notification{name, object, std::move(userInfo)};
    for (const auto& [id, handler] : targets)
        if (IsRegistered(id))
            (*handler)(notification);
}
