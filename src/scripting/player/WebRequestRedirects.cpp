// The new URL of a followed redirect comes from the managed "RedirectTo", which resolves a
// relative "Location" against the current URL as the scripts' own requests do.
#include "scripting/player/ScriptingPlayerCalls.h"

#include "online/web/TolvaWebRequest.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
class ManagedRedirectResolver : public WebRequestRedirectResolver
{
public:
    void* CurrentScriptingDomain() override { return ScriptingDomainGet(); }

    std::string RedirectTo(const std::string& url, const std::string& location) override
    {
        const ModuleClassTable* table = GetTolvaWebRequestModuleClassTable();
        ScriptingMethodPtr method =
            table != nullptr ? table->GetMethod(TolvaWebRequestModuleClass::kTolvaEngineInternal_WebRequestUtils_RedirectTo) : nullptr;
        // Without the web-request module the connection's absolute URL is taken as it is.
        if (method == nullptr)
            return location;
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
        ScriptingMethodCall call(method);
        call.arguments.AddString(url.c_str());
        call.arguments.AddString(location.c_str());
        call.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingStringPtr result = call.InvokeString(&exception);
        DetachScriptingThreadIfNeeded();
        if (exception != nullptr)
        {
            LogScriptingException(exception, 0, "TolvaWebRequest redirect failed: ", false);
            return std::string();
        }
        return ScriptingStringToUtf8(result).c_str();
    }
};
ManagedRedirectResolver gRedirectResolver;
} // namespace

void InstallWebRequestRedirectResolver() { SetWebRequestRedirectResolver(&gRedirectResolver); }
void RemoveWebRequestRedirectResolver() { SetWebRequestRedirectResolver(nullptr); }
