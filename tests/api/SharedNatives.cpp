#include "SharedNatives.h"

#include "cilnat/RuntimeApi.h"

namespace ApiTests
{
namespace
{
ObjectNameNative gObjectName = nullptr;
InternalLogNative gInternalLog = nullptr;
CreateInstanceFromTypeNative gCreateInstanceFromType = nullptr;
PlayableTypeNative gPlayableType = nullptr;

System::Object* ForwardObjectName(System::Object* self) { return gObjectName(self); }
void ForwardInternalLog(int32_t type, System::Object* text, System::Object* context) { gInternalLog(type, text, context); }
System::Object* ForwardCreateInstanceFromType(System::Object* type) { return gCreateInstanceFromType(type); }
System::Object* ForwardPlayableType(TolvaEngine::Playables::PlayableHandle* handle) { return gPlayableType(handle); }

// Sets the stand-in, registering the forwarder under the binding's name the first time.
template<class F>
void Install(F& slot, F native, const char* name, F forwarder)
{
    if (slot == nullptr)
        RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(forwarder));
    slot = native;
}
} // namespace

void InstallObjectName(ObjectNameNative native)
{
    Install(gObjectName, native, "TolvaEngine.Object::get_name", &ForwardObjectName);
}
void InstallInternalLog(InternalLogNative native)
{
    Install(gInternalLog, native, "TolvaEngine.DebugLogHandler::Internal_Log", &ForwardInternalLog);
}
void InstallCreateInstanceFromType(CreateInstanceFromTypeNative native)
{
    Install(gCreateInstanceFromType, native, "TolvaEngine.ScriptableObject::CreateInstanceFromType",
            &ForwardCreateInstanceFromType);
}
void InstallPlayableType(PlayableTypeNative native)
{
    Install(gPlayableType, native, "TolvaEngine.Playables.PlayableHandle::GetPlayableType_Injected", &ForwardPlayableType);
}
} // namespace ApiTests
