/*
 * Passes a name to the engine's shader bindings and returns either the integer ID or the found
 * shader as a typed Ref; no result is cached here, so repeated calls ask again.
 */
#include "api/rendering/Shader.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
int32_t Shader::PropertyToID(cilnat::Ref<System::String> name)
{
    static constinit api::InternalCall<int32_t(System::Object*)> toID("TolvaEngine.Shader::PropertyToID(System.String)");
    return toID(name.Object());
}

cilnat::Ref<Shader> Shader::Find(cilnat::Ref<System::String> name)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> find("TolvaEngine.Shader::Find(System.String)");
    return cilnat::Ref<Shader>::FromObject(find(name.Object()));
}
} // namespace TolvaEngine
