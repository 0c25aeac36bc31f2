/*
 * Releases the native records behind notification handles: each finalizer hands its handle to
 * FinalizeNativeOwner with DestroyWrapper, which passes the stored address to the helper call of
 * the matching kind.
 */
#include "api/platform/Notifications.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine::iOS
{
void NotificationHelper::DestroyLocal(void* target)
{
    static constinit api::InternalCall<void(void*)> destroy("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)");
    destroy(target);
}

void NotificationHelper::DestroyRemote(void* target)
{
    // Remote records have their own destroy call, so the two helpers are not interchangeable.
    static constinit api::InternalCall<void(void*)> destroy("TolvaEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)");
    destroy(target);
}

void LocalNotification::Finalize() { api::FinalizeNativeOwner(*this, &LocalNotification::DestroyWrapper); }

void RemoteNotification::Finalize() { api::FinalizeNativeOwner(*this, &RemoteNotification::DestroyWrapper); }
} // namespace TolvaEngine::iOS
