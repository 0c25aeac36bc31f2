/*
 * Declares a component whose drawing state is held by the engine: the class has no data members of
 * its own, only methods and the properties that name them. Struct arguments pass through small
 * inline wrappers to private static bindings, while the other setters and getters bind directly.
 * Vertex data takes a separate, static path, where public methods with typed lists forward to
 * private ones taking plain objects. The profiler class consists of static calls only.
 */
#pragma once
// TolvaEngine.CanvasRenderer: what a UI graphic hands the canvas to draw (colour, clipping,
// materials, texture, mesh), and the conversions between a list of UI vertices and per-channel
// lists that the UI library builds its meshes with. TolvaEngine.UISystemProfilerApi: the
// profiler marks around the UI library's rebuild passes, which do nothing in this build.
#include "api/components/Camera.h"
#include "api/rendering/Material.h"
#include "api/rendering/Mesh.h"
#include "api/text/TextGenerator.h"

namespace TolvaEngine
{
class CanvasRenderer : public Component
{
    CIL_CLASS(CanvasRenderer, Component)
public:
    // An alias, not a new type: ListOf<Vector3> is exactly the generic List<Vector3> that script
    // code holds, so lists pass through without conversion.
    template<class T>
    using ListOf = System::Collections::Generic::List<T>;

    CanvasRenderer() {}
    // The by-value parameter is a named copy, so it can bind to the non-const Color& of the
    // binding, and nothing done through that reference reaches the caller's colour.
    CIL_METHOD(public, void, SetColor, (Color color)) { INTERNAL_CALL_SetColor(cilnat::Ref<CanvasRenderer>(this), color); }
    CIL_METHOD(public, Color, GetColor, ());
    // Works on a copy of the rectangle, as SetColor does; changing the original afterwards has no
    // effect on the clipping until this is called again.
    CIL_METHOD(public, void, EnableRectClipping, (Rect rect)) { INTERNAL_CALL_EnableRectClipping(cilnat::Ref<CanvasRenderer>(this), rect); }
    CIL_METHOD(public, void, DisableRectClipping, ());
    CIL_METHOD(public, void, set_hasPopInstruction, (bool value));
    CIL_METHOD(public, int32_t, get_materialCount, ());
    CIL_METHOD(public, void, set_materialCount, (int32_t value));
    CIL_METHOD(public, void, set_popMaterialCount, (int32_t value));
    // The type of the second argument picks the overload: an index sets the material of that slot
    // and nothing else, while a texture also adjusts the slot count and sets the texture.
    CIL_METHOD(public, void, SetMaterial, (cilnat::Ref<Material> material, int32_t index));
    // At least one material slot; material 0 replaced, then the texture set.
    CIL_METHOD(public, void, SetMaterial, (cilnat::Ref<Material> material, cilnat::Ref<Texture> texture));
    CIL_METHOD(public, void, SetPopMaterial, (cilnat::Ref<Material> material, int32_t index));
    CIL_METHOD(public, void, SetTexture, (cilnat::Ref<Texture> texture));
    CIL_METHOD(public, void, SetAlphaTexture, (cilnat::Ref<Texture> texture));
    CIL_METHOD(public, void, SetMesh, (cilnat::Ref<Mesh> mesh));
    CIL_METHOD(public, void, Clear, ());
    CIL_METHOD(public, bool, get_cull, ());
    CIL_METHOD(public, void, set_cull, (bool value));
    CIL_METHOD(public, int32_t, get_absoluteDepth, ());
    CIL_METHOD(public, bool, get_hasMoved, ());
    // The empty getter position makes this property write-only; popMaterialCount is the same, so a
    // caller that needs either value later must remember it.
    CIL_PROPERTY(hasPopInstruction, , set_hasPopInstruction);
    CIL_PROPERTY(materialCount, get_materialCount, set_materialCount);
    CIL_PROPERTY(popMaterialCount, , set_popMaterialCount);
    CIL_PROPERTY(cull, get_cull, set_cull);
    // The empty setter position makes this read-only, as it does for hasMoved; both values come
    // from the engine.
    CIL_PROPERTY(absoluteDepth, get_absoluteDepth, );
    CIL_PROPERTY(hasMoved, get_hasMoved, );

    // The lists must be given in this order. positions and normals share one type, and so do uv0S
    // to uv3S, so swapping two of them compiles and silently mixes the channels.
    CIL_STATIC_METHOD(public, void, SplitUIVertexStreams,
                      (cilnat::Ref<ListOf<UIVertex>> verts, cilnat::Ref<ListOf<Vector3>> positions,
                       cilnat::Ref<ListOf<Color32>> colors, cilnat::Ref<ListOf<Vector2>> uv0S,
                       cilnat::Ref<ListOf<Vector2>> uv1S, cilnat::Ref<ListOf<Vector2>> uv2S,
                       cilnat::Ref<ListOf<Vector2>> uv3S, cilnat::Ref<ListOf<Vector3>> normals,
                       cilnat::Ref<ListOf<Vector4>> tangents, cilnat::Ref<ListOf<int32_t>> indices));
    // The same split without the final index list, for callers that have no use for indices; the
    // full form calls this one first.
    CIL_STATIC_METHOD(public, void, SplitUIVertexStreamsNoIndices,
                      (cilnat::Ref<ListOf<UIVertex>> verts, cilnat::Ref<ListOf<Vector3>> positions,
                       cilnat::Ref<ListOf<Color32>> colors, cilnat::Ref<ListOf<Vector2>> uv0S,
                       cilnat::Ref<ListOf<Vector2>> uv1S, cilnat::Ref<ListOf<Vector2>> uv2S,
                       cilnat::Ref<ListOf<Vector2>> uv3S, cilnat::Ref<ListOf<Vector3>> normals,
                       cilnat::Ref<ListOf<Vector4>> tangents));
    // Parameters mirror SplitUIVertexStreams one for one, but the data flows the other way: the
    // channel lists are the source and verts is the result.
    CIL_STATIC_METHOD(public, void, CreateUIVertexStream,
                      (cilnat::Ref<ListOf<UIVertex>> verts, cilnat::Ref<ListOf<Vector3>> positions,
                       cilnat::Ref<ListOf<Color32>> colors, cilnat::Ref<ListOf<Vector2>> uv0S,
                       cilnat::Ref<ListOf<Vector2>> uv1S, cilnat::Ref<ListOf<Vector2>> uv2S,
                       cilnat::Ref<ListOf<Vector2>> uv3S, cilnat::Ref<ListOf<Vector3>> normals,
                       cilnat::Ref<ListOf<Vector4>> tangents, cilnat::Ref<ListOf<int32_t>> indices));

private:
    // Static with an explicit self, matching the engine's own signature. The reference is input
    // here and output in the getter below.
    CIL_STATIC_METHOD(private, void, INTERNAL_CALL_SetColor, (cilnat::Ref<CanvasRenderer> self, Color& value));
    CIL_STATIC_METHOD(private, void, INTERNAL_CALL_GetColor, (cilnat::Ref<CanvasRenderer> self, Color& value));
    CIL_STATIC_METHOD(private, void, INTERNAL_CALL_EnableRectClipping, (cilnat::Ref<CanvasRenderer> self, Rect& rect));
    // Takes plain objects, so a list of the wrong element type would compile; the public wrappers
    // are what hold callers to the right types.
    CIL_STATIC_METHOD(private, void, SplitUIVertexStreamsInternal,
                      (cilnat::Ref<System::Object> verts, cilnat::Ref<System::Object> positions,
                       cilnat::Ref<System::Object> colors, cilnat::Ref<System::Object> uv0S, cilnat::Ref<System::Object> uv1S,
                       cilnat::Ref<System::Object> uv2S, cilnat::Ref<System::Object> uv3S,
                       cilnat::Ref<System::Object> normals, cilnat::Ref<System::Object> tangents));
    CIL_STATIC_METHOD(private, void, SplitIndicesStreamsInternal, (cilnat::Ref<System::Object> verts, cilnat::Ref<System::Object> indices));
    // Carries the index list as its tenth argument, whereas splitting sends the indices through a
    // binding of their own.
    CIL_STATIC_METHOD(private, void, CreateUIVertexStreamInternal,
                      (cilnat::Ref<System::Object> verts, cilnat::Ref<System::Object> positions,
                       cilnat::Ref<System::Object> colors, cilnat::Ref<System::Object> uv0S, cilnat::Ref<System::Object> uv1S,
                       cilnat::Ref<System::Object> uv2S, cilnat::Ref<System::Object> uv3S,
                       cilnat::Ref<System::Object> normals, cilnat::Ref<System::Object> tangents,
                       cilnat::Ref<System::Object> indices));
};

// Used through its static methods alone; the constructor is private, so ordinary callers cannot
// make an instance.
class UISystemProfilerApi : public System::Object
{
    CIL_CLASS(UISystemProfilerApi, System::Object)
public:
    // The numeric value is what the engine receives, so renumbering or reordering the entries
    // would change the meaning of existing calls.
    enum class SampleType : int32_t
    {
        Layout = 0,
        Render = 1,
    };
    CIL_STATIC_METHOD(public, void, BeginSample, (SampleType type));
    CIL_STATIC_METHOD(public, void, EndSample, (SampleType type));
    // obj is a TolvaEngine::Object, the engine's own base class, and not the System::Object that
    // the bindings use for every reference.
    CIL_STATIC_METHOD(public, void, AddMarker, (cilnat::Ref<System::String> name, cilnat::Ref<TolvaEngine::Object> obj));

private:
    UISystemProfilerApi() {}
};
} // namespace TolvaEngine
