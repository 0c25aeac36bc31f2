#pragma once
// A local notification as the platform delivers it to the application: its properties
// (fire date, alert body and action, sound name, badge number, user info, repeat interval
// and the like) kept as one property-list dictionary under the platform's key names.
#include "apple/PropertyList.h"
#include "apple/RefCounted.h"

class LocalNotification : public RefCounted
{
public:
    explicit LocalNotification(PropertyList properties = PropertyList::MakeDictionary()) : m_Properties(std::move(properties)) {}

    // A new notification with the same properties (the caller owns the reference).
    Retained<LocalNotification> Copy() const { return MakeRetained<LocalNotification>(m_Properties); }

    const PropertyList& GetProperties() const { return m_Properties; }
    const PropertyList* Get(const char* key) const { return m_Properties.Find(key); }
    void Set(const char* key, PropertyList value) { m_Properties.Set(key, std::move(value)); }

private:
    PropertyList m_Properties;
};
