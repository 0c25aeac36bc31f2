/*
 * Forwards script calls on a canvas renderer to the engine. Each binding pairs a static
 * InternalCall with the text of an engine method's signature; instance bindings pass the renderer
 * first, then objects as plain object pointers, Color and Rect by address, and numbers and flags
 * by value. No renderer state is kept on this side, so a getter asks the engine on every call. The
 * public vertex-stream methods take typed lists and hand them to private bindings that see only
 * objects. The profiler bindings at the end are static and pass no instance.
 */
#include "api/ui/CanvasRenderer.h"

#include <algorithm>

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ObjectRef = Ref<System::Object>;

// The engine call returns nothing and writes through a reference, so a local receives the colour
// and is then returned by value.
Color CanvasRenderer::GetColor()
{
    // Value-initialised, so the reference handed on never points at indeterminate contents.
    Color color{};
    INTERNAL_CALL_GetColor(Ref<CanvasRenderer>(this), color);
    return color;
}

// The engine-side method is static, so the renderer is an ordinary first argument and its type
// appears in the signature text before the colour.
void CanvasRenderer::INTERNAL_CALL_SetColor(Ref<CanvasRenderer> self, Color& value)
{
    // The template's parameter types must agree with the signature text position by position; the
    // text is only a string to the compiler, which cannot catch a mismatch. One static binding
    // serves all renderers, and constinit makes the build fail if its construction would need
    // run-time code.
    static constinit api::InternalCall<void(System::Object*, Color*)> set(
        "TolvaEngine.CanvasRenderer::INTERNAL_CALL_SetColor(TolvaEngine.CanvasRenderer,TolvaEngine.Color&)");
    set(self.Object(), &value);
}

void CanvasRenderer::INTERNAL_CALL_GetColor(Ref<CanvasRenderer> self, Color& value)
{
    // Same C++ type as the setter's binding, but here the Color is the output; only the signature
    // text tells the two apart.
    static constinit api::InternalCall<void(System::Object*, Color*)> get(
        "TolvaEngine.CanvasRenderer::INTERNAL_CALL_GetColor(TolvaEngine.CanvasRenderer,TolvaEngine.Color&)");
    get(self.Object(), &value);
}

void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(Ref<CanvasRenderer> self, Rect& rect)
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> enable(
        "TolvaEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(TolvaEngine.CanvasRenderer,TolvaEngine.Rect&)");
    // Passes the address of the caller's Rect. EnableRectClipping supplies its own by-value
    // parameter, which lives until this call returns.
    enable(self.Object(), &rect);
}

void CanvasRenderer::DisableRectClipping()
{
    // For an instance method the text leaves the renderer out: the parentheses are empty, yet the
    // call still takes the object as its one argument.
    static constinit api::InternalCall<void(System::Object*)> disable("TolvaEngine.CanvasRenderer::DisableRectClipping()");
    disable(this);
}

void CanvasRenderer::set_hasPopInstruction(bool value)
{
    // Parameter types are spelt with their full runtime names in the text: System.Boolean for bool
    // here, System.Int32 for int32_t below.
    static constinit api::InternalCall<void(System::Object*, bool)> set(
        "TolvaEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)");
    set(this, value);
}

int32_t CanvasRenderer::get_materialCount()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.CanvasRenderer::get_materialCount()");
    return get(this);
}

void CanvasRenderer::set_materialCount(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.CanvasRenderer::set_materialCount(System.Int32)");
    set(this, value);
}

void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.CanvasRenderer::set_popMaterialCount(System.Int32)");
    set(this, value);
}

void CanvasRenderer::SetMaterial(Ref<Material> material, int32_t index)
{
    // The two parameters in the text become three in the call, because the renderer itself comes
    // first.
    static constinit api::InternalCall<void(System::Object*, System::Object*, int32_t)> set(
        "TolvaEngine.CanvasRenderer::SetMaterial(TolvaEngine.Material,System.Int32)");
    set(this, material.Object(), index);
}

// Convenience form built from the single-purpose calls; the order matters, since slot 0 must be
// counted before it is written.
void CanvasRenderer::SetMaterial(Ref<Material> material, Ref<Texture> texture)
{
    // Raises the count to one but never lowers it: a count of 0 becomes 1, while a count of 3 is
    // written back as 3, so further slots stay counted.
    set_materialCount(std::max(1, get_materialCount()));
    // The literal 0 is an exact match for int32_t, so this picks the indexed overload and does not
    // recurse into this one.
    SetMaterial(material, 0);
    SetTexture(texture);
}

// Takes an index like the indexed SetMaterial but, unlike the texture overload, does not touch any
// count; the caller sets popMaterialCount separately.
void CanvasRenderer::SetPopMaterial(Ref<Material> material, int32_t index)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, int32_t)> set(
        "TolvaEngine.CanvasRenderer::SetPopMaterial(TolvaEngine.Material,System.Int32)");
    set(this, material.Object(), index);
}

void CanvasRenderer::SetTexture(Ref<Texture> texture)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.CanvasRenderer::SetTexture(TolvaEngine.Texture)");
    set(this, texture.Object());
}

void CanvasRenderer::SetAlphaTexture(Ref<Texture> texture)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.CanvasRenderer::SetAlphaTexture(TolvaEngine.Texture)");
    set(this, texture.Object());
}

void CanvasRenderer::SetMesh(Ref<Mesh> mesh)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.CanvasRenderer::SetMesh(TolvaEngine.Mesh)");
    set(this, mesh.Object());
}

void CanvasRenderer::Clear()
{
    static constinit api::InternalCall<void(System::Object*)> clear("TolvaEngine.CanvasRenderer::Clear()");
    clear(this);
}

bool CanvasRenderer::get_cull()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.CanvasRenderer::get_cull()");
    return get(this);
}

void CanvasRenderer::set_cull(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.CanvasRenderer::set_cull(System.Boolean)");
    set(this, value);
}

int32_t CanvasRenderer::get_absoluteDepth()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.CanvasRenderer::get_absoluteDepth()");
    return get(this);
}

bool CanvasRenderer::get_hasMoved()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.CanvasRenderer::get_hasMoved()");
    return get(this);
}

// Splits in two engine calls: first the nine-list vertex split shared with the NoIndices form,
// then the index list on its own. Both read the same verts.
void CanvasRenderer::SplitUIVertexStreams(Ref<ListOf<UIVertex>> verts, Ref<ListOf<Vector3>> positions,
                                          Ref<ListOf<Color32>> colors, Ref<ListOf<Vector2>> uv0S, Ref<ListOf<Vector2>> uv1S,
                                          Ref<ListOf<Vector2>> uv2S, Ref<ListOf<Vector2>> uv3S, Ref<ListOf<Vector3>> normals,
                                          Ref<ListOf<Vector4>> tangents, Ref<ListOf<int32_t>> indices)
{
    SplitUIVertexStreamsNoIndices(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    // The index binding receives only the source and the index list, so the channel lists are not
    // involved in this step.
    SplitIndicesStreamsInternal(ObjectRef(verts), ObjectRef(indices));
}

void CanvasRenderer::SplitUIVertexStreamsNoIndices(Ref<ListOf<UIVertex>> verts, Ref<ListOf<Vector3>> positions,
                                          Ref<ListOf<Color32>> colors, Ref<ListOf<Vector2>> uv0S, Ref<ListOf<Vector2>> uv1S,
                                          Ref<ListOf<Vector2>> uv2S, Ref<ListOf<Vector2>> uv3S, Ref<ListOf<Vector3>> normals,
                                          Ref<ListOf<Vector4>> tangents)
{
    // Converting to ObjectRef drops the element types, so from here on only the argument position
    // tells the engine which list is which.
    SplitUIVertexStreamsInternal(ObjectRef(verts), ObjectRef(positions), ObjectRef(colors), ObjectRef(uv0S), ObjectRef(uv1S),
                                 ObjectRef(uv2S), ObjectRef(uv3S), ObjectRef(normals), ObjectRef(tangents));
}

// The opposite direction to the split, done in a single engine call that takes the indices
// together with the channels; verts still comes first.
void CanvasRenderer::CreateUIVertexStream(Ref<ListOf<UIVertex>> verts, Ref<ListOf<Vector3>> positions,
                                          Ref<ListOf<Color32>> colors, Ref<ListOf<Vector2>> uv0S, Ref<ListOf<Vector2>> uv1S,
                                          Ref<ListOf<Vector2>> uv2S, Ref<ListOf<Vector2>> uv3S, Ref<ListOf<Vector3>> normals,
                                          Ref<ListOf<Vector4>> tangents, Ref<ListOf<int32_t>> indices)
{
    CreateUIVertexStreamInternal(ObjectRef(verts), ObjectRef(positions), ObjectRef(colors), ObjectRef(uv0S), ObjectRef(uv1S),
                                 ObjectRef(uv2S), ObjectRef(uv3S), ObjectRef(normals), ObjectRef(tangents), ObjectRef(indices));
}

void CanvasRenderer::SplitUIVertexStreamsInternal(ObjectRef verts, ObjectRef positions, ObjectRef colors, ObjectRef uv0S,
                                                  ObjectRef uv1S, ObjectRef uv2S, ObjectRef uv3S, ObjectRef normals,
                                                  ObjectRef tangents)
{
    using O = System::Object*;
    // Nine pointers for nine System.Object entries in the text. Adding or removing a channel means
    // changing both, along with the argument list of the call.
    static constinit api::InternalCall<void(O, O, O, O, O, O, O, O, O)> split(
        "TolvaEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,"
        "System.Object,System.Object,System.Object,System.Object,System.Object)");
    split(verts.Object(), positions.Object(), colors.Object(), uv0S.Object(), uv1S.Object(), uv2S.Object(), uv3S.Object(),
          normals.Object(), tangents.Object());
}

void CanvasRenderer::SplitIndicesStreamsInternal(ObjectRef verts, ObjectRef indices)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> split(
        "TolvaEngine.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)");
    // Static on the engine side, so no renderer is passed; the first object is the vertex list.
    split(verts.Object(), indices.Object());
}

void CanvasRenderer::CreateUIVertexStreamInternal(ObjectRef verts, ObjectRef positions, ObjectRef colors, ObjectRef uv0S,
                                                  ObjectRef uv1S, ObjectRef uv2S, ObjectRef uv3S, ObjectRef normals,
                                                  ObjectRef tangents, ObjectRef indices)
{
    using O = System::Object*;
    // Ten pointers, one more than the split binding, because the index list travels in the same
    // call.
    static constinit api::InternalCall<void(O, O, O, O, O, O, O, O, O, O)> create(
        "TolvaEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,"
        "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)");
    create(verts.Object(), positions.Object(), colors.Object(), uv0S.Object(), uv1S.Object(), uv2S.Object(), uv3S.Object(),
           normals.Object(), tangents.Object(), indices.Object());
}

void UISystemProfilerApi::BeginSample(SampleType type)
{
    // The slash in the text marks SampleType as nested in UISystemProfilerApi. The enum crosses as
    // its underlying int32_t, so Layout arrives as 0 and Render as 1.
    static constinit api::InternalCall<void(int32_t)> begin(
        "TolvaEngine.UISystemProfilerApi::BeginSample(TolvaEngine.UISystemProfilerApi/SampleType)");
    begin(int32_t(type));
}

void UISystemProfilerApi::EndSample(SampleType type)
{
    static constinit api::InternalCall<void(int32_t)> end(
        "TolvaEngine.UISystemProfilerApi::EndSample(TolvaEngine.UISystemProfilerApi/SampleType)");
    // Converted as in BeginSample, so a matching pair sends the same number.
    end(int32_t(type));
}

void UISystemProfilerApi::AddMarker(Ref<System::String> name, Ref<TolvaEngine::Object> obj)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> mark(
        "TolvaEngine.UISystemProfilerApi::AddMarker(System.String,TolvaEngine.Object)");
    // Both the string and the engine object cross as System::Object pointers, with no text
    // conversion on this side.
    mark(name.Object(), obj.Object());
}
} // namespace TolvaEngine
