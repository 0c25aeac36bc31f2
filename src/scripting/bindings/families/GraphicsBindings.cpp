// TolvaEngine.Graphics: the limits the scripts' draw calls must respect.
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
// Instances one instanced mesh draw may carry.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

int32_t GetMaxDrawMeshInstanceCount() { return kMaxDrawMeshInstanceCount; }
} // namespace

void RegisterGraphicsBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", &GetMaxDrawMeshInstanceCount);
}
