/*
 * Forwards float inputs and rebuild requests to the engine, keeping no state on this side.
 */
#include "api/rendering/ProceduralMaterial.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

// The name goes over as a managed string object, with no check here that it is null or names an
// existing input.
float ProceduralMaterial::GetProceduralFloat(Ref<System::String> inputName)
{
    static constinit api::InternalCall<float(System::Object*, System::Object*)> get(
        "TolvaEngine.ProceduralMaterial::GetProceduralFloat(System.String)");
    return get(this, inputName.Object());
}

void ProceduralMaterial::SetProceduralFloat(Ref<System::String> inputName, float value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, float)> set(
        "TolvaEngine.ProceduralMaterial::SetProceduralFloat(System.String,System.Single)");
    set(this, inputName.Object(), value);
}

// A separate call from SetProceduralFloat, which itself requests no rebuild, so several inputs can
// be set before one rebuild.
void ProceduralMaterial::RebuildTextures()
{
    static constinit api::InternalCall<void(System::Object*)> rebuild("TolvaEngine.ProceduralMaterial::RebuildTextures()");
    rebuild(this);
}
} // namespace TolvaEngine
