// The managed side of script-fed download handlers: the pump hands each chunk to the
// wrapper's "ReceiveData" (a byte array and its length) and an announced length to its
// "ReceiveContentLength", when the wrapper's class has them.
#include "scripting/player/ScriptingPlayerCalls.h"

#include <cstring>

#include "online/web/ScriptDownloadHandler.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The two calls treat an absent method differently: without ReceiveContentLength the answer is
// true, as the announcement is optional, but without ReceiveData it is false, as nobody took the
// bytes.
class ManagedScriptDownloadHandlerCalls : public ScriptDownloadHandlerCalls
{
public:
    bool ReceiveContentLength(ScriptingObjectPtr wrapper, int32_t length) override
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallByName(wrapper, "ReceiveContentLength");
        if (call.method == nullptr)
            return true;
        call.arguments.AddInt(length);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        return exception == nullptr;
    }

    bool ReceiveData(ScriptingObjectPtr wrapper, const uint8_t* bytes, uint32_t length) override
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallByName(wrapper, "ReceiveData");
        static ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
        if (call.method == nullptr || byteClass == nullptr)
            return false;
        // Each chunk gets a new managed array, so a script may keep it after the native buffer has
        // been reused.
        ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, length);
        if (array == nullptr)
            return false;
        if (length != 0)
            memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes, length);
        call.arguments.AddArray(array);
        // Equals the array's own length, because the array is made to fit the chunk exactly.
        call.arguments.AddInt(int32_t(length));
        ScriptingExceptionPtr exception = nullptr;
        // The chunk counts as accepted only when the script returns true and throws nothing; an
        // exception overrides whatever value came back.
        const bool accepted = call.InvokeBool(&exception);
        return exception == nullptr && accepted;
    }
};
ManagedScriptDownloadHandlerCalls gScriptDownloadHandlerCalls;
} // namespace

void InstallScriptDownloadHandlerCalls() { SetScriptDownloadHandlerCalls(&gScriptDownloadHandlerCalls); }
void RemoveScriptDownloadHandlerCalls()
{
    // Clears the registration only while it is still this object, so a later one is not removed by
    // mistake.
    if (GetScriptDownloadHandlerCalls() == &gScriptDownloadHandlerCalls)
        SetScriptDownloadHandlerCalls(nullptr);
}
