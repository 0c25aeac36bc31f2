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

// Records that a script's notification handle owns until its finalizer hands them back
// (label Default). The remote record takes over the reference it is given.
LocalNotificationRecord* NewLocalNotificationRecord(const LocalNotification& notification);
RemoteNotificationRecord* NewRemoteNotificationRecord(const core::string& first, const core::string& second,
                                                      const RefCounted* retainedPlatformObject);
// What the scripts' NotificationHelper does with a handed-back record: releases what it
// holds, then frees it. Null does nothing.
void FreeLocalNotificationRecord(LocalNotificationRecord* record);
void FreeRemoteNotificationRecord(RemoteNotificationRecord* record);

// The notification API's calendar codes: 0 "NSGregorianCalendar" ... 10 "NSISO8601Calendar".
// Null / -1 for anything else.
const char* CalendarIdentifierForCode(int32_t code);
int32_t CalendarCodeForIdentifier(const char* identifier);

// Drops the received list (tests).
void ClearReceivedLocalNotificationsForTests();
