/*
 * Checks who owns what in the notification records and how calendar codes map to names. Received
 * local notifications are copied into a list of records, and destroying a record releases its
 * notification but keeps the record itself. The tests hold an extra reference to each watched
 * object and read its retain count, which shows that a repeated destroy releases nothing more. The
 * received list is shared by the whole process, so the tests that use it clear it first and last.
 */
#include <gtest/gtest.h>

#include "apple/LocalNotification.h"
#include "player/platform/ShellScriptServices.h"
#include "shell/engine/NotificationRecords.h"
#include "shell/engine/ScriptFacingServices.h"

TEST(NotificationRecords, ReceivedLocalNotificationsAreKeptAsCopies)
{
    ClearReceivedLocalNotificationsForTests();
    Retained<LocalNotification> notification = MakeRetained<LocalNotification>();
    notification->Set("alertBody", PropertyList::String("Your crops are ready"));
    // A launch from a notification, then the same one delivered again: two records.
    AddReceivedLocalNotification(*notification);
    AddReceivedLocalNotification(*notification);
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 2u);
    LocalNotificationRecord* first = GetReceivedLocalNotification(0);
    LocalNotificationRecord* second = GetReceivedLocalNotification(1);
    // An index equal to the count is already outside the list and answers null.
    EXPECT_EQ(GetReceivedLocalNotification(2), nullptr);
    ASSERT_NE(first->notification, nullptr);
    // Neither record points at the caller's object or at the other's, so each can be released
    // without regard to the rest.
    EXPECT_NE(first->notification, notification.Get());
    EXPECT_NE(first->notification, second->notification);
    EXPECT_EQ(first->notification->Get("alertBody")->AsString(), "Your crops are ready");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);

    // Destroying a record twice releases its notification once.
    LocalNotification* held = first->notification;
    // Without this extra reference the destroy below would drop the last one, and reading the
    // count afterwards would touch a dead object.
    held->Retain(); // watch the count
    EXPECT_EQ(held->GetRetainCount(), 2);
    DestroyLocalNotificationRecord(first);
    // The cleared pointer is what makes the second destroy harmless: the count stays at 1.
    EXPECT_EQ(first->notification, nullptr);
    EXPECT_EQ(held->GetRetainCount(), 1);
    DestroyLocalNotificationRecord(first);
    EXPECT_EQ(held->GetRetainCount(), 1);
    held->Release();
    DestroyLocalNotificationRecord(nullptr);
    ClearReceivedLocalNotificationsForTests();
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);
}

TEST(NotificationRecords, RemoteRecordReleasesItsObjectOnce)
{
    Retained<LocalNotification> object = MakeRetained<LocalNotification>();
    // The record takes the raw pointer without adding a reference, so the test adds the one that
    // the destroy gives back. The record lives on the stack, so destroying it must not free its
    // memory.
    RemoteNotificationRecord record{"alert", "payload", object.Get()};
    object->Retain(); // the record's reference
    EXPECT_EQ(object->GetRetainCount(), 2);
    DestroyRemoteNotificationRecord(&record);
    EXPECT_EQ(object->GetRetainCount(), 1);
    EXPECT_TRUE(record.first.empty());
    EXPECT_TRUE(record.second.empty());
    DestroyRemoteNotificationRecord(&record);
    EXPECT_EQ(object->GetRetainCount(), 1);
}

TEST(NotificationRecords, CalendarCodes)
{
    EXPECT_STREQ(CalendarIdentifierForCode(0), "NSGregorianCalendar");
    EXPECT_STREQ(CalendarIdentifierForCode(7), "NSRepublicOfChinaCalendar");
    EXPECT_STREQ(CalendarIdentifierForCode(10), "NSISO8601Calendar");
    EXPECT_EQ(CalendarIdentifierForCode(11), nullptr);
    EXPECT_EQ(CalendarIdentifierForCode(-1), nullptr);
    // Every valid code from 0 to 10 must survive the way to its name and back, so no two codes may
    // share a name.
    for (int32_t code = 0; code <= 10; ++code)
        EXPECT_EQ(CalendarCodeForIdentifier(CalendarIdentifierForCode(code)), code);
    EXPECT_EQ(CalendarCodeForIdentifier("NSMartianCalendar"), -1);
    EXPECT_EQ(CalendarCodeForIdentifier(nullptr), -1);
}

TEST(NotificationRecords, AScriptHandleFinalizerEmptiesAReceivedRecordAndLeavesItListed)
{
    ClearReceivedLocalNotificationsForTests();
    // Installed first because the finalizers below are reached through GetShellScriptServices.
    InstallScriptFacingServices();
    Retained<LocalNotification> notification = MakeRetained<LocalNotification>();
    AddReceivedLocalNotification(*notification);
    LocalNotificationRecord* record = GetReceivedLocalNotification(0);
    ASSERT_NE(record, nullptr);
    LocalNotification* held = record->notification;
    ASSERT_NE(held, nullptr);
    held->Retain(); // watch the count
    // Two handles of the same record are finalized: the notification is released once.
    GetShellScriptServices().DestroyLocalNotification(record);
    GetShellScriptServices().DestroyLocalNotification(record);
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    // The address is compared, not just the content: script code may hold this pointer, so the
    // emptied record has to stay in place.
    EXPECT_EQ(GetReceivedLocalNotification(0), record) << "the record stays in the received list";
    EXPECT_EQ(record->notification, nullptr);
    EXPECT_EQ(held->GetRetainCount(), 1);
    held->Release();

    Retained<LocalNotification> object = MakeRetained<LocalNotification>();
    object->Retain(); // the record's reference
    // Making the record adds no reference either. The count goes from 1 to 2 by the Retain above
    // and back to 1 by the two finalizers; a reference taken here would leave it at 2.
    RemoteNotificationRecord* remote = NewRemoteNotificationRecord("alert", "payload", object.Get());
    GetShellScriptServices().DestroyRemoteNotification(remote);
    GetShellScriptServices().DestroyRemoteNotification(remote);
    EXPECT_EQ(object->GetRetainCount(), 1);
    EXPECT_TRUE(remote->first.empty());
    EXPECT_EQ(remote->platformObject, nullptr);
    // The finalizers leave the record's memory to its maker; this test made it.
    remote->~RemoteNotificationRecord();
    // Frees only the memory, which is why the destructor is called by hand just before.
    TOLVA_FREE(kMemDefault, remote);
    RemoveScriptFacingServices();
    ClearReceivedLocalNotificationsForTests();
}
