#pragma once
// TolvaEngine.iOS.LocalNotification and RemoteNotification: the script handles of the
// platform's notifications. The engine makes them with the native notification's address
// filled in, and from then on the handle owns that native record: its finalizer destroys it
// through NotificationHelper, once (a handle without a record passes null, which releases
// nothing). Finalizers run on the main thread at safe points.
#include "cilnat/Class.h"

namespace TolvaEngine::iOS
{
class NotificationHelper : public System::Object
{
    CIL_CLASS(NotificationHelper, System::Object)
public:
    CIL_STATIC_METHOD(internal, void, DestroyLocal, (void* target));
    CIL_STATIC_METHOD(internal, void, DestroyRemote, (void* target));
};

class LocalNotification : public System::Object
{
    CIL_CLASS(LocalNotification, System::Object)
public:
    LocalNotification() {}
    CIL_FIELD(internal, void*, notificationWrapper);

public:
    void Finalize() override;

private:
    void DestroyWrapper() { NotificationHelper::DestroyLocal(notificationWrapper); }
};

class RemoteNotification : public System::Object
{
    CIL_CLASS(RemoteNotification, System::Object)
public:
    RemoteNotification() {}
    CIL_FIELD(internal, void*, notificationWrapper);

public:
    void Finalize() override;

private:
    void DestroyWrapper() { NotificationHelper::DestroyRemote(notificationWrapper); }
};
} // namespace TolvaEngine::iOS

CIL_ASSERT_OFFSET(TolvaEngine::iOS::LocalNotification, notificationWrapper, 16)
CIL_ASSERT_OFFSET(TolvaEngine::iOS::RemoteNotification, notificationWrapper, 16)
