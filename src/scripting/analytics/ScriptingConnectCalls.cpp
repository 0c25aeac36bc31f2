/*
 * Forwards the analytics client's session and remote-settings notifications to managed methods,
 * through one static object that the install function registers with the client.
 */
#include "scripting/analytics/ScriptingConnectCalls.h"

#include "online/analytics/TolvaConnectService.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
class ScriptingConnectCalls : public ConnectSessionManagedCalls
{
public:
    void CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, bool newSession) override
    {
        InvokeAnalyticsSessionStateChanged(state, sessionId, elapsed, newSession);
    }

    void CallRemoteSettingsUpdated() override
    {
        const ModuleClassTable* table = GetTolvaConnectModuleClassTable();
        // Without the module's class table the call is built on a null method.
        ScriptingMethodCall call(table != nullptr ? table->GetMethod(TolvaConnectModuleClass::kRemoteSettings_CallOnUpdate) : nullptr);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
};
ScriptingConnectCalls gCalls;
} // namespace

void InstallScriptingConnectCalls() { SetConnectSessionManagedCalls(&gCalls); }

void RemoveScriptingConnectCalls()
{
    // Clears the slot only while it still holds this object, so calls registered by other code
    // stay in place.
    if (&GetConnectSessionManagedCalls() == &gCalls)
        SetConnectSessionManagedCalls(nullptr);
}
