// TolvaEngine.Canvas, CanvasGroup, CanvasRenderer, RectTransformUtility and
// UISystemProfilerApi: the canvas module's natives. The vertex-stream functions read and
// write the UI library's generic lists through their items array, count and version.
#include <cstdarg>
#include <cstring>

#include "camera/camera/Camera.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/Texture.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasManager.h"
#include "text/canvas/CanvasMaterials.h"
#include "text/canvas/CanvasRectUtility.h"
#include "text/canvas/CanvasRenderer.h"

namespace
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

// For arguments that may be absent, in contrast to the object a method is called on. A null,
// destroyed or wrongly typed argument becomes null and does not raise. Derived types are accepted,
// and the type test is what makes the downcast valid.
template<class T>
T* NativeArgument(ScriptingObjectPtr argument)
{
    Object* o = NativeObjectOrNull(argument);
    return o != nullptr && o->IsDerivedFrom(TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
}

// Turns a missing native object into a script null, so optional results need no test at each
// getter.
ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// The format attribute lets the compiler check the arguments against the format string, and
// noreturn tells it that code after a call is not reached.
[[noreturn]] void RaiseOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseOutOfRange(const char* format, ...)
{
    // The arguments are handed over as a va_list to a function that must not return, because the
    // declaration above promises as much to every caller.
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionFromFormat("ArgumentOutOfRangeException", format, args);
}

// ---- Canvas

Canvas& NativeCanvas(ScriptingObjectPtr self) { return GetNativeOrThrow<Canvas>(self); }

int32_t CanvasGetRenderMode(ScriptingObjectPtr self) { return int32_t(NativeCanvas(self).GetRenderMode()); }
bool CanvasGetIsRootCanvas(ScriptingObjectPtr self) { return NativeCanvas(self).IsRootCanvas(); }
// A canvas with no camera assigned reads as null in script.
ScriptingObjectPtr CanvasGetWorldCamera(ScriptingObjectPtr self) { return WrapperOrNull(NativeCanvas(self).GetWorldCamera()); }
// Read from the root canvas, while the setter below addresses the canvas it was called on. For a
// nested canvas under a root at 2, the getter gives 2 whatever the nested canvas holds itself.
float CanvasGetScaleFactor(ScriptingObjectPtr self) { return NativeCanvas(self).GetRootCanvas().GetScaleFactor(); }
void CanvasSetScaleFactor(ScriptingObjectPtr self, float value) { NativeCanvas(self).SetScaleFactor(value); }
float CanvasGetReferencePixelsPerUnit(ScriptingObjectPtr self)
{
    // Follows the same rule as the scale factor: the root's value is reported for every canvas
    // beneath it.
    return NativeCanvas(self).GetRootCanvas().GetReferencePixelsPerUnit();
}
void CanvasSetReferencePixelsPerUnit(ScriptingObjectPtr self, float value) { NativeCanvas(self).SetReferencePixelsPerUnit(value); }
bool CanvasGetPixelPerfect(ScriptingObjectPtr self) { return NativeCanvas(self).GetPixelPerfect(); }
int32_t CanvasGetRenderOrder(ScriptingObjectPtr self) { return int32_t(NativeCanvas(self).GetRenderOrder()); }
bool CanvasGetOverrideSorting(ScriptingObjectPtr self) { return NativeCanvas(self).GetOverrideSorting(); }
void CanvasSetOverrideSorting(ScriptingObjectPtr self, bool value) { NativeCanvas(self).SetOverrideSorting(value); }
int32_t CanvasGetSortingOrder(ScriptingObjectPtr self) { return NativeCanvas(self).GetSortingOrder(); }
// The stored order is 16 bits: 40000 becomes -25536.
void CanvasSetSortingOrder(ScriptingObjectPtr self, int32_t value) { NativeCanvas(self).SetSortingOrder(int16_t(uint16_t(value))); }
int32_t CanvasGetTargetDisplay(ScriptingObjectPtr self) { return NativeCanvas(self).GetTargetDisplay(); }
int32_t CanvasGetSortingLayerID(ScriptingObjectPtr self) { return NativeCanvas(self).GetSortingLayerID(); }
void CanvasSetSortingLayerID(ScriptingObjectPtr self, int32_t value) { NativeCanvas(self).SetSortingLayerID(value); }
// The root comes back as a reference, so its address is never null and the script always gets a
// wrapper.
ScriptingObjectPtr CanvasGetRootCanvas(ScriptingObjectPtr self) { return WrapperOrNull(&NativeCanvas(self).GetRootCanvas()); }
// A shared material, not one of a particular canvas, hence no object argument. If there is none
// the script gets null.
ScriptingObjectPtr CanvasGetDefaultCanvasMaterial() { return WrapperOrNull(UI::GetDefaultCanvasMaterial()); }
ScriptingObjectPtr CanvasGetETC1SupportedCanvasMaterial() { return WrapperOrNull(UI::GetETC1SupportedCanvasMaterial()); }

// ---- CanvasGroup

CanvasGroup& NativeGroup(ScriptingObjectPtr self) { return GetNativeOrThrow<CanvasGroup>(self); }

float GroupGetAlpha(ScriptingObjectPtr self) { return NativeGroup(self).GetAlpha(); }
// Passed on as it is; no range is imposed here, so any limit on alpha is up to the group.
void GroupSetAlpha(ScriptingObjectPtr self, float value) { NativeGroup(self).SetAlpha(value); }
bool GroupGetInteractable(ScriptingObjectPtr self) { return NativeGroup(self).GetInteractable(); }
void GroupSetInteractable(ScriptingObjectPtr self, bool value) { NativeGroup(self).SetInteractable(value); }
bool GroupGetBlocksRaycasts(ScriptingObjectPtr self) { return NativeGroup(self).GetBlocksRaycasts(); }
bool GroupGetIgnoreParentGroups(ScriptingObjectPtr self) { return NativeGroup(self).GetIgnoreParentGroups(); }

// ---- CanvasRenderer

CanvasRenderer& NativeRenderer(ScriptingObjectPtr self) { return GetNativeOrThrow<CanvasRenderer>(self); }

// Colours and rectangles travel as pointers to the script's structs. The native type must
// therefore have the managed layout, and the pointer is only used during the call.
void RendererSetColor(ScriptingObjectPtr self, const ColorRGBAf* color) { NativeRenderer(self).SetColor(*color); }
void RendererGetColor(ScriptingObjectPtr self, ColorRGBAf* color) { *color = NativeRenderer(self).GetColor(); }
void RendererEnableRectClipping(ScriptingObjectPtr self, const Rectf* rect) { NativeRenderer(self).EnableRectClipping(*rect); }
void RendererDisableRectClipping(ScriptingObjectPtr self) { NativeRenderer(self).DisableRectClipping(); }
void RendererSetHasPopInstruction(ScriptingObjectPtr self, bool value) { NativeRenderer(self).SetHasPopInstruction(value); }
int32_t RendererGetMaterialCount(ScriptingObjectPtr self) { return NativeRenderer(self).GetMaterialCount(); }
void RendererSetMaterialCount(ScriptingObjectPtr self, int32_t count) { NativeRenderer(self).SetMaterialCount(count); }
void RendererSetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Resolved in a statement of its own, so a destroyed renderer raises before the material
    // argument is examined. The other setters that take an object follow the same order.
    CanvasRenderer& renderer = NativeRenderer(self);
    // An argument that is null, destroyed or not a Material reaches the renderer as null; the
    // index goes on unchecked.
    renderer.SetMaterial(NativeArgument<Material>(material), index);
}
void RendererSetPopMaterialCount(ScriptingObjectPtr self, int32_t count) { NativeRenderer(self).SetPopMaterialCount(count); }
void RendererSetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    CanvasRenderer& renderer = NativeRenderer(self);
    renderer.SetPopMaterial(NativeArgument<Material>(material), index);
}
void RendererSetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = NativeRenderer(self);
    // Accepts anything derived from Texture, so scripts are not limited to one kind of texture.
    renderer.SetTexture(NativeArgument<Texture>(texture));
}
void RendererSetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = NativeRenderer(self);
    renderer.SetAlphaTexture(NativeArgument<Texture>(texture));
}
void RendererSetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    CanvasRenderer& renderer = NativeRenderer(self);
    // A script can pass null here without an exception, and the renderer then receives a null
    // mesh.
    renderer.SetMesh(NativeArgument<Mesh>(mesh));
}
void RendererClear(ScriptingObjectPtr self) { NativeRenderer(self).Clear(); }
bool RendererGetCull(ScriptingObjectPtr self) { return NativeRenderer(self).GetCull(); }
void RendererSetCull(ScriptingObjectPtr self, bool value) { NativeRenderer(self).SetCull(value); }
int32_t RendererGetAbsoluteDepth(ScriptingObjectPtr self) { return NativeRenderer(self).GetAbsoluteDepth(); }
bool RendererGetHasMoved(ScriptingObjectPtr self) { return NativeRenderer(self).GetHasMoved(); }

// ---- Vertex streams over managed lists

// UIVertex field offsets.
constexpr int32_t kUIVertexSize = 76;
// The fields lie without gaps: position and normal take 12 bytes each, colour 4, four UV pairs 8
// each from 28 to 59, and the tangent 16 from 60. That ends at 76, the full vertex size.
constexpr size_t kPosition = 0, kNormal = 12, kColor = 24, kUV0 = 28, kTangent = 60;

// A managed List<T>: where its items array, count and version live, and its element size.
class ManagedList
{
public:
    // Does all the checking up front and raises with the parameter's name, so later methods can
    // use the pointers without testing them. It keeps raw pointers into the list object, so an
    // instance is meant to live as a local within one call, while the caller holds the list.
    ManagedList(ScriptingObjectPtr list, const char* parameter, int32_t elementSize)
    {
        if (list == nullptr)
            RaiseArgumentNullException(parameter);
        // The fields are looked up on the list's actual class, so the same code serves lists of
        // any element type.
        ScriptingClassPtr klass = ScriptingObjectGetClass(list);
        ScriptingFieldPtr items = GetGenericListItemsField(klass);
        // Found by name, so these strings must match the private fields of the managed list. If
        // any of the three fields is missing, the argument is rejected as not being a list.
        ScriptingFieldPtr size = ScriptingClassGetFieldFromName(klass, "_size");
        ScriptingFieldPtr version = ScriptingClassGetFieldFromName(klass, "_version");
        if (items == nullptr || size == nullptr || version == nullptr)
            RaiseArgumentException("%s is not a list", parameter);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(ScriptingObjectBytes(list));
        // Points at the field that holds the array, not at the array. Reserve can then put a new
        // array into the list and the script's own object sees it.
        m_Items = reinterpret_cast<ScriptingArrayPtr*>(bytes + ScriptingFieldGetOffset(items));
        m_Size = reinterpret_cast<int32_t*>(bytes + ScriptingFieldGetOffset(size));
        m_Version = reinterpret_cast<int32_t*>(bytes + ScriptingFieldGetOffset(version));
        m_ElementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
        // The element size is taken from the array class, because that is the spacing the elements
        // really have in memory.
        ScriptingClassPtr arrayClass = m_ElementClass != nullptr ? ScriptingArrayClassGet(m_ElementClass, 1) : nullptr;
        // Protects the raw copies below: a list of 8-byte elements given where 12 are expected is
        // refused. The test compares sizes only, so another type of the same size passes.
        if (arrayClass == nullptr || ScriptingArrayClassElementSize(arrayClass) != elementSize)
            RaiseArgumentException("%s has the wrong element type", parameter);
        m_ElementSize = elementSize;
        // A count the items array cannot hold counts as what it holds.
        const uint32_t length = ScriptingArrayLength(*m_Items);
        // The negative case is settled first, which makes the unsigned comparison valid. A count
        // of 10 over an array of 4 becomes 4, and -1 becomes 0, so At never has to look beyond the
        // array for indices below Count().
        m_Count = *m_Size < 0 ? 0 : (uint32_t(*m_Size) > length ? int32_t(length) : *m_Size);
    }

    // The value taken at construction, changed afterwards only by Finish. A Reserve alone does not
    // alter it.
    int32_t Count() const { return m_Count; }
    // Makes no range check of its own; callers keep i from 0 up to but not including Count(). It
    // reads the array through the list's field each time, so it follows an array that Reserve has
    // replaced.
    const uint8_t* At(int32_t i) const
    {
        return static_cast<const uint8_t*>(ScriptingArrayElementPtr(*m_Items, uint32_t(i), m_ElementSize));
    }
    // Makes room for n elements (a new array of exactly n when the items array is shorter).
    uint8_t* Reserve(int32_t n)
    {
        // The old elements are not carried over to a new array, so the caller has to write all n
        // of them. An array that is already long enough is kept: with room for 100 and n of 4, the
        // 100 stay.
        if (ScriptingArrayLength(*m_Items) < uint32_t(n))
            *m_Items = ScriptingArrayNew(m_ElementClass, m_ElementSize, uintptr_t(n));
        // With n of 0 there may be no element 0 to point at, so the result is null. The callers'
        // loops then run zero times and never use it.
        return n > 0 ? static_cast<uint8_t*>(ScriptingArrayElementPtr(*m_Items, 0, m_ElementSize)) : nullptr;
    }
    // To be called after the n elements are written, since it makes them visible as the list's
    // contents. Raising the version is what the managed list does on a change: an enumeration
    // already under way notices it and fails, where it would otherwise carry on over replaced
    // data.
    void Finish(int32_t n)
    {
        *m_Size = n;
        // Keeps the local count in step with the list, so Count() is right after the change as
        // well.
        m_Count = n;
        *m_Version += 1;
    }

private:
    ScriptingArrayPtr* m_Items = nullptr;
    int32_t* m_Size = nullptr;
    int32_t* m_Version = nullptr;
    // Kept for Reserve, which needs it to allocate a replacement array of the same element type.
    ScriptingClassPtr m_ElementClass = nullptr;
    int32_t m_ElementSize = 0;
    // The limited count, which may be lower than what the list itself claims.
    int32_t m_Count = 0;
};

// Opens the eight per-attribute lists together, so splitting and joining check them in the same
// way. An instance must stay where it was built: All points at its own members, and a copy would
// still point into the original.
struct StreamLists
{
    // Members are initialised in this order, so when several arguments are bad, the exception
    // names the first of them in this sequence.
    ManagedList positions, colors, uv0, uv1, uv2, uv3, normals, tangents;
    // The number given to each list is the element size it must have, and it has to agree with
    // that stream's entry in kStreamSizes.
    StreamLists(ScriptingObjectPtr p, ScriptingObjectPtr c, ScriptingObjectPtr t0, ScriptingObjectPtr t1, ScriptingObjectPtr t2,
                ScriptingObjectPtr t3, ScriptingObjectPtr n, ScriptingObjectPtr t)
        : positions(p, "positions", 12), colors(c, "colors", 4), uv0(t0, "uv0S", 8), uv1(t1, "uv1S", 8), uv2(t2, "uv2S", 8),
          uv3(t3, "uv3S", 8), normals(n, "normals", 12), tangents(t, "tangents", 16)
    {
    }
    // This order is not that of the constructor: normals come second here. It must match the two
    // tables below entry for entry, or values would be copied to the wrong offset or with the
    // wrong size.
    ManagedList* All[8] = {&positions, &normals, &colors, &uv0, &uv1, &uv2, &uv3, &tangents};
};
// Where each stream's value sits in a UIVertex and how large it is, in the order of All.
constexpr size_t kStreamOffsets[8] = {kPosition, kNormal, kColor, kUV0, kUV0 + 8, kUV0 + 16, kUV0 + 24, kTangent};
// The sizes add up to 76, the whole vertex, so copying all eight streams leaves no byte of a
// vertex unwritten.
constexpr size_t kStreamSizes[8] = {12, 12, 4, 8, 8, 8, 8, 16};

// Breaks a list of whole vertices into eight parallel lists, one per attribute. Each of them ends
// up with exactly as many elements as there are vertices, whatever it held before.
void SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                  ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                  ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    // All nine lists are opened and checked before any is changed, so a wrong argument raises with
    // every list still as it was.
    ManagedList source(vertices, "verts", kUIVertexSize);
    StreamLists streams(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    const int32_t n = source.Count();
    for (int s = 0; s < 8; ++s)
    {
        ManagedList& list = *streams.All[s];
        // Taken after the list has room, because making room may replace the array. It is null
        // when there are no vertices, and the copy loop then does nothing.
        uint8_t* out = list.Reserve(n);
        // Picks one attribute out of every vertex. For vertex 2 and uv1, it reads 8 bytes at 2 *
        // 76 + 36 = 188 in the source and writes them at 2 * 8 = 16 in the uv1 array.
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(out + size_t(i) * kStreamSizes[s], source.At(i) + kStreamOffsets[s], kStreamSizes[s]);
        // Also runs for an empty source, so each output list is emptied and does not keep old
        // elements.
        list.Finish(n);
    }
}

// Writes the plain sequence 0 to n - 1, so 4 vertices give 0, 1, 2, 3. Given these indices and the
// split streams, CreateUIVertexStreamInternal builds the same vertices again.
void SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    ManagedList source(vertices, "verts", kUIVertexSize);
    ManagedList out(indices, "indices", 4);
    // Only the number of vertices matters here; their contents are not read.
    const int32_t n = source.Count();
    uint8_t* bytes = out.Reserve(n);
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(bytes + size_t(i) * 4, &i, 4);
    out.Finish(n);
}

// The reverse of the split, driven by the index list: one output vertex per index, not per stream
// element. Four-element streams with indices 0, 1, 2, 2, 3, 0 give six vertices, with elements 0
// and 2 copied twice.
void CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                  ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                  ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    ManagedList out(vertices, "verts", kUIVertexSize);
    StreamLists streams(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    ManagedList indexList(indices, "indices", 4);
    // Sets the size of the result. With no indices nothing is checked or copied, and the vertex
    // list ends up empty.
    const int32_t m = indexList.Count();
    // Every index must name an element of every stream before the vertex list changes.
    for (int32_t i = 0; i < m; ++i)
    {
        int32_t index;
        std::memcpy(&index, indexList.At(i), 4);
        // Each stream is tested separately because their lengths may differ. With 4 positions but
        // only 3 normals, index 3 raises even though the position exists. This is the check that
        // At leaves to its callers.
        for (ManagedList* list : streams.All)
            if (index < 0 || index >= list->Count())
                RaiseOutOfRange("Index %d at position %d is outside a stream of %d elements.", index, i, list->Count());
    }
    // The first step that touches the output, placed after the checks so that a bad index leaves
    // the script's vertex list as it was.
    uint8_t* bytes = out.Reserve(m);
    for (int32_t i = 0; i < m; ++i)
    {
        int32_t index;
        std::memcpy(&index, indexList.At(i), 4);
        // Start of output vertex i; the offsets table then places each attribute inside its 76
        // bytes.
        uint8_t* vertex = bytes + size_t(i) * kUIVertexSize;
        // Gathers the eight attributes from the same index of their streams. Together they cover
        // the whole vertex, so nothing from a reused array remains in it.
        for (int s = 0; s < 8; ++s)
            std::memcpy(vertex + kStreamOffsets[s], streams.All[s]->At(index), kStreamSizes[s]);
    }
    // The count may shrink while the array stays: a list of 10 vertices rebuilt from 6 indices
    // reports 6 and keeps its longer array.
    out.Finish(m);
}

// ---- RectTransformUtility

bool RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* point, ScriptingObjectPtr camera)
{
    // Neither object is required at this level: a missing rectangle or camera goes on as null and
    // does not raise. The point, however, is read straight through its pointer.
    return UI::RectangleContainsScreenPoint(NativeArgument<RectTransform>(rect), *point, NativeArgument<Camera>(camera));
}

// Asks for a Transform, so a RectTransform is accepted too. The adjusted point goes to a separate
// result, and the input is declared const.
void PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr transform, ScriptingObjectPtr canvas, Vector2f* result)
{
    *result = UI::PixelAdjustPoint(*point, NativeArgument<Transform>(transform), NativeArgument<Canvas>(canvas));
}

// Stricter than the point version: a plain Transform is not a RectTransform and so arrives as
// null.
void PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf* result)
{
    *result = UI::PixelAdjustRect(NativeArgument<RectTransform>(rect), NativeArgument<Canvas>(canvas));
}

// ---- UISystemProfilerApi: no profiler in this build.

void ProfilerBeginSample(int32_t) {}
// Empty, but still registered below, so that script code which marks samples finds a native
// function to call.
void ProfilerEndSample(int32_t) {}
void ProfilerAddMarker(ScriptingObjectPtr, ScriptingObjectPtr) {}
} // namespace

// Instance entries take the canvas, group or renderer as first argument. The material getters, the
// stream functions, the RectTransformUtility entries and the profiler calls are static and receive
// just their listed arguments.
void RegisterCanvasBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Canvas::get_renderMode", &CanvasGetRenderMode);
    registrar.Add("TolvaEngine.Canvas::get_isRootCanvas", &CanvasGetIsRootCanvas);
    registrar.Add("TolvaEngine.Canvas::get_worldCamera", &CanvasGetWorldCamera);
    registrar.Add("TolvaEngine.Canvas::get_scaleFactor", &CanvasGetScaleFactor);
    registrar.Add("TolvaEngine.Canvas::set_scaleFactor", &CanvasSetScaleFactor);
    registrar.Add("TolvaEngine.Canvas::get_referencePixelsPerUnit", &CanvasGetReferencePixelsPerUnit);
    registrar.Add("TolvaEngine.Canvas::set_referencePixelsPerUnit", &CanvasSetReferencePixelsPerUnit);
    registrar.Add("TolvaEngine.Canvas::get_pixelPerfect", &CanvasGetPixelPerfect);
    registrar.Add("TolvaEngine.Canvas::get_renderOrder", &CanvasGetRenderOrder);
    registrar.Add("TolvaEngine.Canvas::get_overrideSorting", &CanvasGetOverrideSorting);
    registrar.Add("TolvaEngine.Canvas::set_overrideSorting", &CanvasSetOverrideSorting);
    registrar.Add("TolvaEngine.Canvas::get_sortingOrder", &CanvasGetSortingOrder);
    registrar.Add("TolvaEngine.Canvas::set_sortingOrder", &CanvasSetSortingOrder);
    registrar.Add("TolvaEngine.Canvas::get_targetDisplay", &CanvasGetTargetDisplay);
    registrar.Add("TolvaEngine.Canvas::get_sortingLayerID", &CanvasGetSortingLayerID);
    registrar.Add("TolvaEngine.Canvas::set_sortingLayerID", &CanvasSetSortingLayerID);
    registrar.Add("TolvaEngine.Canvas::get_rootCanvas", &CanvasGetRootCanvas);
    registrar.Add("TolvaEngine.Canvas::GetDefaultCanvasMaterial", &CanvasGetDefaultCanvasMaterial);
    registrar.Add("TolvaEngine.Canvas::GetETC1SupportedCanvasMaterial", &CanvasGetETC1SupportedCanvasMaterial);

    registrar.Add("TolvaEngine.CanvasGroup::get_alpha", &GroupGetAlpha);
    registrar.Add("TolvaEngine.CanvasGroup::set_alpha", &GroupSetAlpha);
    registrar.Add("TolvaEngine.CanvasGroup::get_interactable", &GroupGetInteractable);
    registrar.Add("TolvaEngine.CanvasGroup::set_interactable", &GroupSetInteractable);
    registrar.Add("TolvaEngine.CanvasGroup::get_blocksRaycasts", &GroupGetBlocksRaycasts);
    registrar.Add("TolvaEngine.CanvasGroup::get_ignoreParentGroups", &GroupGetIgnoreParentGroups);

    registrar.Add("TolvaEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &RendererSetColor);
    registrar.Add("TolvaEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &RendererGetColor);
    registrar.Add("TolvaEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", &RendererEnableRectClipping);
    registrar.Add("TolvaEngine.CanvasRenderer::DisableRectClipping", &RendererDisableRectClipping);
    registrar.Add("TolvaEngine.CanvasRenderer::set_hasPopInstruction", &RendererSetHasPopInstruction);
    registrar.Add("TolvaEngine.CanvasRenderer::get_materialCount", &RendererGetMaterialCount);
    registrar.Add("TolvaEngine.CanvasRenderer::set_materialCount", &RendererSetMaterialCount);
    registrar.Add("TolvaEngine.CanvasRenderer::SetMaterial", &RendererSetMaterial);
    registrar.Add("TolvaEngine.CanvasRenderer::set_popMaterialCount", &RendererSetPopMaterialCount);
    registrar.Add("TolvaEngine.CanvasRenderer::SetPopMaterial", &RendererSetPopMaterial);
    registrar.Add("TolvaEngine.CanvasRenderer::SetTexture", &RendererSetTexture);
    registrar.Add("TolvaEngine.CanvasRenderer::SetAlphaTexture", &RendererSetAlphaTexture);
    registrar.Add("TolvaEngine.CanvasRenderer::SetMesh", &RendererSetMesh);
    registrar.Add("TolvaEngine.CanvasRenderer::Clear", &RendererClear);
    // The three stream functions take only managed lists, so they need no renderer even though
    // they are listed under CanvasRenderer. Their parameter order must match the managed
    // declaration, because the lists all arrive as the same pointer type and a swap would not be
    // caught by the compiler.
    registrar.Add("TolvaEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &SplitUIVertexStreamsInternal);
    registrar.Add("TolvaEngine.CanvasRenderer::SplitIndicesStreamsInternal", &SplitIndicesStreamsInternal);
    registrar.Add("TolvaEngine.CanvasRenderer::CreateUIVertexStreamInternal", &CreateUIVertexStreamInternal);
    registrar.Add("TolvaEngine.CanvasRenderer::get_cull", &RendererGetCull);
    registrar.Add("TolvaEngine.CanvasRenderer::set_cull", &RendererSetCull);
    registrar.Add("TolvaEngine.CanvasRenderer::get_absoluteDepth", &RendererGetAbsoluteDepth);
    registrar.Add("TolvaEngine.CanvasRenderer::get_hasMoved", &RendererGetHasMoved);

    // The rectangle test returns its answer directly, while the two pixel adjustments store a
    // struct through their last argument.
    registrar.Add("TolvaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint", &RectangleContainsScreenPoint);
    registrar.Add("TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &PixelAdjustPoint);
    registrar.Add("TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect", &PixelAdjustRect);

    registrar.Add("TolvaEngine.UISystemProfilerApi::BeginSample", &ProfilerBeginSample);
    registrar.Add("TolvaEngine.UISystemProfilerApi::EndSample", &ProfilerEndSample);
    registrar.Add("TolvaEngine.UISystemProfilerApi::AddMarker", &ProfilerAddMarker);
}
