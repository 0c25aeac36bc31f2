#pragma once
// TolvaEngine.ProceduralMaterial: a material whose textures a procedural-texture graph makes
// from named inputs. Scripts set the float inputs and ask for the textures to be made again.
#include "api/rendering/Material.h"

namespace TolvaEngine
{
class ProceduralMaterial : public Material
{
    CIL_CLASS(ProceduralMaterial, Material)
public:
    ProceduralMaterial() {}

    CIL_METHOD(public, float, GetProceduralFloat, (cilnat::Ref<System::String> inputName));
    CIL_METHOD(public, void, SetProceduralFloat, (cilnat::Ref<System::String> inputName, float value));
    CIL_METHOD(public, void, RebuildTextures, ());
};
} // namespace TolvaEngine
