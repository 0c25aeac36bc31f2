#pragma once
// The engine's bookkeeping of notifications: the local notifications the application has
// received (kept for the scripts' notification API for the life of the process), the
// native halves of the scripts' notification wrappers and the calendar code tables of the
// notification API. Main thread only.
#include <cstdint>

#include "core/strings/String.h"

class LocalNotification;
class RefCounted;

// One received local notification: a retained copy of it, or null once released.
struct LocalNotificationRecord
{
    LocalNotification* notification;
};

// The native side of a script's remote notification, held in the wrapper's own memory:
// two strings and one reference to the platform's object.
struct RemoteNotificationRecord
{
    core::string first;
    core::string second;
    const RefCounted* platformObject; // retained; null once released
};

// Keeps a copy of the notification.
void AddReceivedLocalNotification(const LocalNotification& notification);
uint32_t GetReceivedLocalNotificationCount();
// Null past the end.
LocalNotificationRecord* GetReceivedLocalNotification(uint32_t index);

// Releases what a record holds. A record released twice releases its object once.
void DestroyLocalNotificationRecord(LocalNotificationRecord* record);
void DestroyRemoteNotificationRecord(RemoteNotificationRecord* record);

// Records behind the scripts' notification handles (label Default, 16-byte aligned). They
// live for the process: a handle's finalizer only empties its record (Destroy...Record), so
// any other holder of the same record finds it cleared. The remote record takes over the
// reference it is given.
LocalNotificationRecord* NewLocalNotificationRecord(const LocalNotification& notification);
RemoteNotificationRecord* NewRemoteNotificationRecord(const core::string& first, const core::string& second,
                                                      const RefCounted* retainedPlatformObject);

// The notification API's calendar codes: 0 "NSGregorianCalendar" ... 10 "NSISO8601Calendar".
// Null / -1 for anything else.
const char* CalendarIdentifierForCode(int32_t code);
int32_t CalendarCodeForIdentifier(const char* identifier);

// Drops the received list (tests).
void ClearReceivedLocalNotificationsForTests();
