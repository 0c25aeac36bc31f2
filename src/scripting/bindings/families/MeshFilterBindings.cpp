// TolvaEngine.MeshFilter: the mesh property. The getter answers the filter's own copy of its
// mesh (made on first use); the setter names a mesh, or none for null.
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshFilterScripting.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
MeshFilter& NativeFilter(ScriptingObjectPtr self) { return GetNativeOrThrow<MeshFilter>(self); }

ScriptingObjectPtr Binding_MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshFilterScripting::GetMesh(NativeFilter(self));
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}

void Binding_MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    MeshFilter& filter = NativeFilter(self);
    Object* mesh = NativeObjectOrNull(value);
    MeshFilterScripting::SetMesh(filter, mesh != nullptr && mesh->Is<Mesh>() ? static_cast<Mesh*>(mesh) : nullptr);
}
} // namespace

void RegisterMeshFilterBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.MeshFilter::get_mesh", &Binding_MeshFilter_get_mesh);
    registrar.Add("TolvaEngine.MeshFilter::set_mesh", &Binding_MeshFilter_set_mesh);
}
