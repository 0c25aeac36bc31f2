#pragma once
// The per-component hooks a graphic consults: mesh modifiers rewrite its geometry after it was
// generated, material filters pass its material through in component order.
#include "api/rendering/Material.h"
#include "api/rendering/Mesh.h"
#include "cilnat/Class.h"

namespace TolvaEngine::UI
{
class VertexHelper;

class IMeshModifier : public cilnat::Interface
{
    CIL_INTERFACE(IMeshModifier)
public:
    // The Mesh form of the legacy generation path.
    CIL_ABSTRACT_METHOD(public, void, ModifyMesh, (cilnat::Ref<Mesh> mesh));
    CIL_ABSTRACT_METHOD(public, void, ModifyMesh, (cilnat::Ref<VertexHelper> verts));
};

class IMaterialFilter : public cilnat::Interface
{
    CIL_INTERFACE(IMaterialFilter)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Material>, FilterMaterial, (cilnat::Ref<Material> baseMaterial));
};
} // namespace TolvaEngine::UI
