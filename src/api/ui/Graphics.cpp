/*
 * Static engine calls for debug drawing, the instancing limit and GUI texture draws, none of which
 * passes an instance.
 */
#include "api/ui/Graphics.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
void Gizmos::DrawWireSphere(Vector3 center, float radius)
{
    static constinit api::InternalCall<void(Vector3*, float)> draw(
        "TolvaEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(TolvaEngine.Vector3&,System.Single)");
    // The centre goes by address of the local copy, the radius by value.
    draw(&center, radius);
}
void Gizmos::set_color(Color value)
{
    static constinit api::InternalCall<void(Color*)> set("TolvaEngine.Gizmos::INTERNAL_set_color(TolvaEngine.Color&)");
    set(&value);
}

void Graphics::ClassConstructor()
{
    // Runs in the class constructor, so the field is a stored copy and later reads make no engine
    // call.
    maxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount();
}
int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()");
    return get();
}
void Graphics::Internal_DrawTexture(Internal_DrawTextureArguments& arguments)
{
    static constinit api::InternalCall<void(Internal_DrawTextureArguments*)> draw(
        "TolvaEngine.Graphics::Internal_DrawTexture(TolvaEngine.Internal_DrawTextureArguments&)");
    // Hands over the caller's own record, not a copy, so its field layout must match the asserted
    // offsets.
    draw(&arguments);
}
} // namespace TolvaEngine
