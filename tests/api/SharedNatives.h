#pragma once
// Bindings that several suites of the API test program stand in for. A binding resolves its
// native once per process, so a second suite registering its own stand-in under the same
// name would never be called when both run in one process. Each such binding is registered
// once, here, and forwards to the stand-in the running suite installed last.
#include <cstdint>

namespace System
{
class Object;
}
namespace TolvaEngine::Playables
{
struct PlayableHandle;
}

namespace ApiTests
{
using ObjectNameNative = System::Object* (*)(System::Object* self);
using InternalLogNative = void (*)(int32_t type, System::Object* text, System::Object* context);
using CreateInstanceFromTypeNative = System::Object* (*)(System::Object* type);
using PlayableTypeNative = System::Object* (*)(TolvaEngine::Playables::PlayableHandle* handle);

// Each registers the forwarding binding on first use and makes the given stand-in the one
// it calls.
void InstallObjectName(ObjectNameNative native);
void InstallInternalLog(InternalLogNative native);
void InstallCreateInstanceFromType(CreateInstanceFromTypeNative native);
void InstallPlayableType(PlayableTypeNative native);
} // namespace ApiTests
