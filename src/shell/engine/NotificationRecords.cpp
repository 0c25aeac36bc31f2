/*
 * Local notifications are copied into heap records whose pointers sit in one process-wide list,
 * read back by index; remote records are allocated likewise but not listed. Emptying and freeing
 * are separate steps: the Destroy functions release what a record holds and leave its memory in
 * place. The calendar functions translate between a code and its position in one name table.
 */
#include "shell/engine/NotificationRecords.h"

#include <cstring>
#include <new>

#include "apple/LocalNotification.h"
#include "core/containers/dynamic_array.h"
#include "core/memory/MemoryManager.h"

namespace
{
dynamic_array<LocalNotificationRecord*>& ReceivedNotifications()
{
    // Constructed on the first call, not during static initialisation.
    static dynamic_array<LocalNotificationRecord*> received(kMemDefault);
    return received;
}

// The position is the code, so a name inserted or moved would change the codes after it.
const char* const kCalendarIdentifiers[] = {
    "NSGregorianCalendar", "NSBuddhistCalendar", "NSChineseCalendar", "NSHebrewCalendar",
    "NSIslamicCalendar", "NSIslamicCivilCalendar", "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
    "NSPersianCalendar", "NSIndianCalendar", "NSISO8601Calendar",
};
const int32_t kCalendarCount = int32_t(sizeof(kCalendarIdentifiers) / sizeof(kCalendarIdentifiers[0]));
} // namespace

void AddReceivedLocalNotification(const LocalNotification& notification)
{
    ReceivedNotifications().push_back(NewLocalNotificationRecord(notification));
}

LocalNotificationRecord* NewLocalNotificationRecord(const LocalNotification& notification)
{
    LocalNotificationRecord* record = static_cast<LocalNotificationRecord*>(
        TOLVA_MALLOC_ALIGNED(kMemDefault, sizeof(LocalNotificationRecord), 16));
    // Detach gives up the copy's reference without releasing it; the record now owns it until
    // DestroyLocalNotificationRecord.
    record->notification = notification.Copy().Detach();
    return record;
}

RemoteNotificationRecord* NewRemoteNotificationRecord(const core::string& first, const core::string& second,
                                                      const RefCounted* retainedPlatformObject)
{
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDefault, sizeof(RemoteNotificationRecord), 16);
    // Built in place because the strings need their constructors run. The pointer is stored
    // without another retain.
    return new (memory) RemoteNotificationRecord{first, second, retainedPlatformObject};
}

uint32_t GetReceivedLocalNotificationCount()
{
    return uint32_t(ReceivedNotifications().size());
}

LocalNotificationRecord* GetReceivedLocalNotification(uint32_t index)
{
    return index < ReceivedNotifications().size() ? ReceivedNotifications()[index] : nullptr;
}

void DestroyLocalNotificationRecord(LocalNotificationRecord* record)
{
    if (record == nullptr || record->notification == nullptr)
        return;
    record->notification->Release();
    record->notification = nullptr;
}

void DestroyRemoteNotificationRecord(RemoteNotificationRecord* record)
{
    if (record == nullptr)
        return;
    if (record->platformObject != nullptr)
        record->platformObject->Release();
    // The null makes a second call skip the release. The strings are emptied by assignment, not
    // destroyed, so the record remains a valid object.
    record->platformObject = nullptr;
    // The second string goes first, then the first.
    record->second = core::string();
    record->first = core::string();
}

const char* CalendarIdentifierForCode(int32_t code)
{
    return code >= 0 && code < kCalendarCount ? kCalendarIdentifiers[code] : nullptr;
}

int32_t CalendarCodeForIdentifier(const char* identifier)
{
    // A null identifier fails the condition before the first comparison and ends at -1.
    for (int32_t i = 0; identifier != nullptr && i < kCalendarCount; ++i)
        if (strcmp(identifier, kCalendarIdentifiers[i]) == 0)
            return i;
    return -1;
}

void ClearReceivedLocalNotificationsForTests()
{
    for (LocalNotificationRecord* record : ReceivedNotifications())
    {
        // Emptying comes before freeing, since TOLVA_FREE alone would not release the
        // notification. Record pointers handed out earlier are invalid from here on.
        DestroyLocalNotificationRecord(record);
        TOLVA_FREE(kMemDefault, record);
    }
    ReceivedNotifications().clear_dealloc();
}
