/*
 * Splits drawing into steps that a subclass overrides one at a time: the texture, the material,
 * the vertices and the native size each have their own virtual method with a base answer. Vertices
 * and material carry separate dirty flags, while layout has a handler list and no flag here. Two
 * OnPopulateMesh overloads and a legacy flag keep an older Mesh path beside the VertexHelper one.
 * The default material, white texture, workspace mesh and vertex helper are static, so graphics
 * share them and a filled helper must be used up before the next graphic fills it.
 */
#pragma once
// TolvaEngine.UI.Graphic: the base of everything that draws on a canvas. A graphic owns no
// geometry between frames: a property change marks it dirty and queues it in the rebuild
// registry; in the render stage it regenerates its mesh in the shared vertex helper, lets the
// mesh modifiers on its object rewrite it and hands mesh, material and texture to its canvas
// renderer. It registers with the graphic registry under its canvas for hit tests, and fades
// its renderer's colour through a colour tween.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/rendering/Texture.h"
#include "api/transforms/RectTransform.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "cilnat/Event.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/MeshHooks.h"
#include "ui/core/Tweens.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/core/VertexHelper.h"

namespace TolvaEngine::UI
{
// UIBehaviourBase brings the engine messages and IRebuildElement the calls the rebuild registry
// makes, so one object is both the component and the queued element.
class Graphic : public UIBehaviourBase, public IRebuildElement
{
    CIL_CLASS(Graphic, UIBehaviourBase, IRebuildElement)
public:
    using Handler = System::Action<>;

    // Data saved under the older name m_Mat still loads into this field. It is protected because
    // subclasses read it directly: Image tests it for null to tell an assigned material from a
    // default one.
    CIL_FIELD(protected, cilnat::Ref<Material>, m_Material, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Mat")>);
    // Goes into the vertices, as Image does for each one it adds, so a new value shows only once
    // the mesh is filled again.
    CIL_FIELD(private, Color, m_Color, TolvaEngine::SerializeField);
    CIL_FIELD(private, bool, m_RaycastTarget, TolvaEngine::SerializeField);

    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_RectTransform);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<CanvasRenderer>, m_CanvasRenderer);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Canvas>, m_Canvas);
    // Kept apart from the material flag, so that one kind of work can be pending without the
    // other.
    CIL_RUNTIME_FIELD(private, bool, m_VerticesDirty);
    CIL_RUNTIME_FIELD(private, bool, m_MaterialDirty);
    // The three events are protected so that a subclass overriding a dirty mark can still raise
    // them.
    CIL_RUNTIME_FIELD(protected, cilnat::Event<Handler>, m_OnLayoutDirty);
    CIL_RUNTIME_FIELD(protected, cilnat::Event<Handler>, m_OnVerticesDirty);
    CIL_RUNTIME_FIELD(protected, cilnat::Event<Handler>, m_OnMaterialDirty);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TweenDriver<ColorTween>>, m_ColorTweenDriver);
    // Subclasses that fill a VertexHelper turn this off in their constructor, as Image does.
    CIL_RUNTIME_FIELD(private, bool, m_LegacyMeshGeneration);

    CIL_STATIC_FIELD(protected, cilnat::Ref<Material>, s_DefaultUIMaterial);
    // White leaves the vertex colour unchanged in a shader that multiplies the two, which makes it
    // the fallback for a graphic without a picture.
    CIL_STATIC_FIELD(protected, cilnat::Ref<Texture2D>, s_SharedWhiteTexture);
    // One mesh serves the graphics in turn, so its contents must not be relied on after another
    // graphic has written to it.
    CIL_STATIC_FIELD(private, cilnat::Ref<Mesh>, s_WorkspaceMesh);
    // May still hold the vertices of the graphic built before; Image's simple and sliced
    // generators therefore clear it before adding their own.
    CIL_STATIC_FIELD(protected, cilnat::Ref<VertexHelper>, s_SharedVertexHelper);

public:
    Graphic();
    CIL_CLASS_CONSTRUCTOR();

    // The workspace mesh's name.
    static constexpr const char* kWorkspaceMeshName = "UI Graphic Workspace Mesh";

    // ---- engine messages ----
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ());
    // Arrives while the old parent is still in place. That is the last moment to look up the old
    // canvas, which is the key this graphic is registered under.
    CIL_OVERRIDE_METHOD(protected, void, OnBeforeTransformParentChanged, ());
    CIL_OVERRIDE_METHOD(protected, void, OnTransformParentChanged, ());
    // An animation writes the serialized fields directly, past the setters. Nothing tells which
    // field changed, so everything is marked.
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ()) { MarkAllDirty(); }
    CIL_OVERRIDE_METHOD(protected, void, OnCanvasHierarchyChanged, ());

    // ---- rebuild element ----
    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage update));
    // Names Component's version explicitly; an unqualified call would find this override and
    // recurse without end.
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    // Lets a holder that knows the element only by its interface tell a destroyed object from a
    // live one.
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

    // ---- properties ----
    CIL_VIRTUAL_METHOD(public, Color, get_color, ()) { return m_Color; }
    CIL_VIRTUAL_METHOD(public, void, set_color, (Color value));
    CIL_VIRTUAL_METHOD(public, bool, get_raycastTarget, ()) { return m_RaycastTarget; }
    // A plain store without a dirty mark, because neither vertices nor material depend on it.
    CIL_VIRTUAL_METHOD(public, void, set_raycastTarget, (bool value)) { m_RaycastTarget = value; }
    CIL_METHOD(protected, bool, get_legacyMeshGeneration, ()) { return m_LegacyMeshGeneration; }
    CIL_METHOD(protected, void, set_legacyMeshGeneration, (bool value)) { m_LegacyMeshGeneration = value; }
    // Asked from the renderer on each call instead of being held, since the value shifts when the
    // canvas orders its renderers again.
    CIL_METHOD(public, int32_t, get_depth, ()) { return get_canvasRenderer()->get_absoluteDepth(); }
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rectTransform, ());
    CIL_METHOD(public, cilnat::Ref<Canvas>, get_canvas, ());
    CIL_METHOD(public, cilnat::Ref<CanvasRenderer>, get_canvasRenderer, ());
    CIL_PROPERTY(color, get_color, set_color);
    CIL_PROPERTY(raycastTarget, get_raycastTarget, set_raycastTarget);
    CIL_PROPERTY(depth, get_depth, );
    CIL_PROPERTY(rectTransform, get_rectTransform, );
    CIL_PROPERTY(canvas, get_canvas, );
    CIL_PROPERTY(canvasRenderer, get_canvasRenderer, );

    // ---- dirty marks ----
    CIL_VIRTUAL_METHOD(public, void, MarkAllDirty, ());
    CIL_VIRTUAL_METHOD(public, void, MarkLayoutDirty, ());
    CIL_VIRTUAL_METHOD(public, void, MarkVerticesDirty, ());
    CIL_VIRTUAL_METHOD(public, void, MarkMaterialDirty, ());

    // ---- materials and texture ----
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Material>, get_defaultMaterial, ());
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Material>, get_material, ());
    CIL_VIRTUAL_METHOD(public, void, set_material, (cilnat::Ref<Material> value));
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Material>, get_renderMaterial, ());
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Texture>, get_mainTexture, ()) { return s_SharedWhiteTexture.Get(); }
    CIL_PROPERTY(defaultMaterial, get_defaultMaterial, );
    CIL_PROPERTY(material, get_material, set_material);
    CIL_PROPERTY(renderMaterial, get_renderMaterial, );
    CIL_PROPERTY(mainTexture, get_mainTexture, );

    // ---- rebuilding ----
    CIL_VIRTUAL_METHOD(protected, void, ApplyMaterial, ());
    CIL_VIRTUAL_METHOD(protected, void, RebuildGeometry, ());
    // The trailing true makes a managed use of this method a compile error, while the Mesh
    // overload of OnPopulateMesh below gives a warning.
    CIL_VIRTUAL_METHOD(protected, void, OnFillVertexBuffer, (cilnat::Ref<System::Object> vbo),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Use OnPopulateMesh instead."), true>);
    CIL_VIRTUAL_METHOD(protected, void, OnPopulateMesh, (cilnat::Ref<Mesh> m),
                       cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Use OnPopulateMesh(VertexHelper vh) instead.")>);
    // The place where a subclass builds its shape. Image calls this base version when it has no
    // sprite.
    CIL_VIRTUAL_METHOD(protected, void, OnPopulateMesh, (cilnat::Ref<VertexHelper> vh));

    // Empty because a plain graphic has no natural size; Image overrides it with its sprite's
    // size.
    CIL_VIRTUAL_METHOD(public, void, SnapToNativeSize, ()) {}
    // Whether the point may hit this graphic: every raycast filter on the way up to the canvas
    // must accept it.
    CIL_VIRTUAL_METHOD(public, bool, Raycast, (Vector2 screenPoint, cilnat::Ref<Camera> eventCamera));

    // The short form fades RGB as well; useAlpha decides whether alpha joins in.
    CIL_VIRTUAL_METHOD(public, void, FadeColor, (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha))
    {
        FadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    CIL_VIRTUAL_METHOD(public, void, FadeColor, (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB));
    // FadeAlpha(0.5, ...) passes the colour (0, 0, 0, 0.5) with useRGB false, which keeps that
    // black out of the tween and leaves RGB alone.
    CIL_VIRTUAL_METHOD(public, void, FadeAlpha, (float alpha, float duration, bool ignoreTimeScale))
    {
        FadeColor(ColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
    }
    CIL_STATIC_METHOD(private, Color, ColorFromAlpha, (float alpha)) { return Color(0.0f, 0.0f, 0.0f, alpha); }

    CIL_METHOD(public, Vector2, PixelAdjustPoint, (Vector2 point));
    // Image takes both its vertices and its hit test from this rectangle, so what is drawn and
    // what is hit stay in step. It can differ slightly from the transform's own rectangle.
    CIL_METHOD(public, Rect, PixelAdjustedRect, ());

    void AddLayoutDirtyHandler(cilnat::Ref<Handler> action) { m_OnLayoutDirty.Add(action); }
    void RemoveLayoutDirtyHandler(cilnat::Ref<Handler> action) { m_OnLayoutDirty.Remove(action); }
    void AddVerticesDirtyHandler(cilnat::Ref<Handler> action) { m_OnVerticesDirty.Add(action); }
    void RemoveVerticesDirtyHandler(cilnat::Ref<Handler> action) { m_OnVerticesDirty.Remove(action); }
    void AddMaterialDirtyHandler(cilnat::Ref<Handler> action) { m_OnMaterialDirty.Add(action); }
    void RemoveMaterialDirtyHandler(cilnat::Ref<Handler> action) { m_OnMaterialDirty.Remove(action); }

    bool VerticesDirty() const { return m_VerticesDirty; }
    bool MaterialDirty() const { return m_MaterialDirty; }
    cilnat::Ref<TweenDriver<ColorTween>> ColorTweenDriver() const { return m_ColorTweenDriver; }
    static cilnat::Ref<Mesh> WorkspaceMesh();
    static cilnat::Ref<VertexHelper> SharedVertexHelper() { return s_SharedVertexHelper.Get(); }

private:
    void FindCanvas();
    void GenerateMesh();
    void GenerateMeshLegacy();
    // The canvas to hide a graphic's adjustments behind: missing, world space, scale 0 or not
    // pixel perfect leave points and rectangles as they are.
    bool PixelAdjustmentOff();
    // Each IMeshModifier on the object, in component order.
    template<class F>
    void ForEachModifier(F call);
};
} // namespace TolvaEngine::UI
