#include "api/rendering/Shader.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
int32_t Shader::PropertyToID(cilnat::Ref<System::String> name)
{
    static constinit api::InternalCall<int32_t(System::Object*)> toID("TolvaEngine.Shader::PropertyToID(System.String)");
    return toID(name.Object());
}
} // namespace TolvaEngine
