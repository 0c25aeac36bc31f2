#include "scripting/analytics/ScriptingConnectCalls.h"

#include "online/analytics/TolvaConnectService.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"

namespace
{
const char kConnectAssembly[] = "TolvaEngine.TolvaConnectModule.dll";

ScriptingMethodPtr FindStatic(const char* assembly, const char* namespaze, const char* className, const char* methodName, int parameters)
{
    ScriptingClassPtr klass = FindClassInAssembly(assembly, namespaze, className);
    return klass != nullptr ? ScriptingFindMethodByName(klass, methodName, parameters, kScriptingMethodStaticOnly) : nullptr;
}

class ScriptingConnectCalls : public ConnectSessionManagedCalls
{
public:
    void CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, bool newSession) override
    {
        ScriptingMethodPtr method = FindStatic(kConnectAssembly, "TolvaEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged", 4);
        if (method == nullptr)
            return;
        ScriptingMethodCall call(method);
        call.arguments.AddEnum(state);
        call.arguments.AddInt64(sessionId);
        call.arguments.AddInt64(elapsed);
        call.arguments.AddBoolean(newSession);
        ScriptingExceptionPtr exception = nullptr;
        call.logException = false;
        call.Invoke(&exception);
    }

    void CallRemoteSettingsUpdated() override
    {
        ScriptingMethodPtr method = FindStatic("TolvaEngine.dll", "TolvaEngine", "RemoteSettings", "CallOnUpdate", 0);
        if (method == nullptr)
            method = FindStatic(kConnectAssembly, "TolvaEngine", "RemoteSettings", "CallOnUpdate", 0);
        if (method == nullptr)
            return;
        ScriptingMethodCall call(method);
        ScriptingExceptionPtr exception = nullptr;
        call.logException = false;
        call.Invoke(&exception);
    }
};
ScriptingConnectCalls gCalls;
} // namespace

void InstallScriptingConnectCalls() { SetConnectSessionManagedCalls(&gCalls); }

void RemoveScriptingConnectCalls()
{
    if (&GetConnectSessionManagedCalls() == &gCalls)
        SetConnectSessionManagedCalls(nullptr);
}
