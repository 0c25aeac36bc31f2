// TolvaEngine.ProceduralMaterial: float inputs and rebuilds of procedural materials. A material
// frozen with its source data released raises InvalidOperationException instead.
#include <string>

#include "graphics/procedural/ProceduralMaterial.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"

namespace
{
// Scripts reach a native procedural material through this throwing lookup. The calls that change
// it then pass a frozen check before they touch it, while reading a float goes straight to the
// material. Names arrive as managed strings and are converted to UTF-8 for the duration of the
// native call.
ProceduralMaterial& GetNativeProceduralMaterialOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<ProceduralMaterial>(self); }

void RaiseIfProceduralMaterialFrozen(const ProceduralMaterial& material, const char* method)
{
    std::string message;
    // CheckIfFrozen writes the text, using the method name it is given. The text goes through "%s"
    // so that a percent sign in it is not read as a format.
    if (material.CheckIfFrozen(method, &message))
        RaiseInvalidOperationException("%s", message.c_str());
}

float GetProceduralFloat(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    return GetNativeProceduralMaterialOrThrow(self).GetProceduralFloat(ScriptingStringToUtf8(name).c_str());
}

void SetProceduralFloat(ScriptingObjectPtr self, ScriptingObjectPtr name, float value)
{
    ProceduralMaterial& material = GetNativeProceduralMaterialOrThrow(self);
    // Comes before the name is converted and the value stored, so a frozen material keeps its
    // inputs.
    RaiseIfProceduralMaterialFrozen(material, "SetProceduralFloat");
    material.SetProceduralFloat(ScriptingStringToUtf8(name).c_str(), value);
}

void RebuildTextures(ScriptingObjectPtr self)
{
    ProceduralMaterial& material = GetNativeProceduralMaterialOrThrow(self);
    RaiseIfProceduralMaterialFrozen(material, "RebuildTextures");
    material.RebuildTextures();
}
} // namespace

void RegisterProceduralMaterialBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.ProceduralMaterial::GetProceduralFloat", &GetProceduralFloat);
    registrar.Add("TolvaEngine.ProceduralMaterial::SetProceduralFloat", &SetProceduralFloat);
    registrar.Add("TolvaEngine.ProceduralMaterial::RebuildTextures", &RebuildTextures);
}
