// TolvaEngine.iOS.NotificationHelper: the finalizers of the scripts' notification handles
// hand back the native record the handle held; the shell releases what the record retains
// and frees it. A handle without a record passes null, which frees nothing.
#include "player/platform/ShellScriptServices.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
void DestroyLocalNotificationHandle(void* record) { GetShellScriptServices().DestroyLocalNotification(record); }
void DestroyRemoteNotificationHandle(void* record) { GetShellScriptServices().DestroyRemoteNotification(record); }
} // namespace

void RegisterNotificationHelperBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.iOS.NotificationHelper::DestroyLocal", &DestroyLocalNotificationHandle);
    registrar.Add("TolvaEngine.iOS.NotificationHelper::DestroyRemote", &DestroyRemoteNotificationHandle);
}
