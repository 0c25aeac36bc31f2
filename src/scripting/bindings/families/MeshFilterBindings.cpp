// TolvaEngine.MeshFilter: the mesh property. The getter answers the filter's own copy of its
// mesh (made on first use); the setter names a mesh, or none for null.
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
MeshFilter& NativeFilter(ScriptingObjectPtr self) { return GetNativeOrThrow<MeshFilter>(self); }

namespace MeshFilterScripting
{
ScriptingObjectPtr GetMesh(ScriptingObjectPtr self)
{
    Mesh* mesh = NativeFilter(self).GetInstantiatedMesh();
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}

void SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    MeshFilter& filter = NativeFilter(self);
    Object* mesh = NativeObjectOrNull(value);
    filter.SetSharedMesh(mesh != nullptr && mesh->Is<Mesh>() ? mesh->GetInstanceID() : 0);
}
} // namespace MeshFilterScripting
} // namespace

void RegisterMeshFilterBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.MeshFilter::get_mesh", &MeshFilterScripting::GetMesh);
    registrar.Add("TolvaEngine.MeshFilter::set_mesh", &MeshFilterScripting::SetMesh);
}
