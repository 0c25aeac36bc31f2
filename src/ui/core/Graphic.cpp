/*
 * Draws one UI element: it keeps track of what is out of date, queues itself with
 * CanvasRebuildRegistry and, when Rebuild is called, sends a new mesh or material to its
 * CanvasRenderer. Mark methods set flags and register; Rebuild does the work and clears the flags.
 * Meshes are built in a vertex helper and a workspace mesh shared by all graphics, so each build
 * must start by replacing what the previous one left. The engine messages keep the cached canvas
 * and the GraphicRegistry entry in step with the hierarchy, while Raycast and FadeColor stand
 * apart from rebuilding.
 */
#include "ui/core/Graphic.h"

#include "api/objects/GameObject.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/System/Reflection.h"
#include "ui/core/GraphicRegistry.h"
#include "ui/core/ObjectPool.h"
#include "ui/core/PropertySetter.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

// Starts on the legacy mesh route; RebuildGeometry takes the VertexHelper route only once
// m_LegacyMeshGeneration is cleared.
Graphic::Graphic()
{
    m_Color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_RaycastTarget = true;
    if (m_ColorTweenDriver.Get() == nullptr)
        m_ColorTweenDriver = TweenDriver<ColorTween>::New();
    m_ColorTweenDriver->Init(Ref<MonoBehaviour>(this));
    m_LegacyMeshGeneration = true;
}

// One helper serves every graphic, so its contents are good only until the next graphic builds its
// mesh.
void Graphic::ClassConstructor() { s_SharedVertexHelper = cilnat::NewObject<VertexHelper>(); }

// A single scratch mesh for all graphics: it is filled and passed to the renderer within one
// build, and nothing may count on its contents afterwards.
Ref<Mesh> Graphic::WorkspaceMesh()
{
    // Made again when something destroyed it.
    if (TolvaEngine::Object::op_Equality(s_WorkspaceMesh.Get(), nullptr))
    {
        Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
        mesh->set_name(System::String::New(kWorkspaceMeshName));
        mesh->set_hideFlags(HideFlags::HideAndDontSave);
        s_WorkspaceMesh = mesh;
    }
    return s_WorkspaceMesh.Get();
}

// ---- cached components ------------------------------------------------------------------------

Ref<RectTransform> Graphic::get_rectTransform()
{
    // A plain null test: the cached transform is fetched once.
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (m_CanvasRenderer == nullptr)
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    return m_CanvasRenderer;
}

// Searches only while nothing is cached. The hierarchy messages reset the cache to null, so the
// next access looks again.
Ref<Canvas> Graphic::get_canvas()
{
    if (m_Canvas == nullptr)
        FindCanvas();
    return m_Canvas;
}

// Takes the first active and enabled canvas in the list, and clears the cache when there is none
// at all. The list is borrowed from a pool and must be given back.
void Graphic::FindCanvas()
{
    Ref<System::Collections::Generic::List<Ref<Canvas>>> list = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, list);
    if (list->Count() == 0)
        m_Canvas = nullptr;
    else
        for (int32_t i = 0; i < list->Count(); ++i)
            if ((*list)[i]->get_isActiveAndEnabled())
            {
                m_Canvas = (*list)[i];
                break;
            }
    ListPool<Ref<Canvas>>::Release(list);
}

// ---- properties and dirty marks -----------------------------------------------------------------

void Graphic::set_color(Color value)
{
    // The colour is written into the vertices, so a change needs new geometry but neither a new
    // layout nor a new material.
    if (PropertySetter::AssignColor(m_Color, value))
        MarkVerticesDirty();
}

void Graphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

// Marks made while inactive are dropped here and in the two methods below; OnEnable makes up for
// them by marking everything.
void Graphic::MarkLayoutDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    m_OnLayoutDirty.Raise();
}

void Graphic::MarkVerticesDirty()
{
    if (!IsActive())
        return;
    // Vertices and material have separate flags but share one queue entry, so marking both leads
    // to one Rebuild call per stage that redoes both.
    m_VerticesDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<IRebuildElement>(this));
    m_OnVerticesDirty.Raise();
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<IRebuildElement>(this));
    m_OnMaterialDirty.Raise();
}

Ref<Material> Graphic::get_defaultMaterial()
{
    if (TolvaEngine::Object::op_Equality(s_DefaultUIMaterial.Get(), nullptr))
        s_DefaultUIMaterial = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUIMaterial.Get();
}

Ref<Material> Graphic::get_material() { return m_Material != nullptr ? m_Material : get_defaultMaterial(); }

// Null is allowed and brings back the default material through get_material.
void Graphic::set_material(Ref<Material> value)
{
    if (TolvaEngine::Object::op_Equality(m_Material, value))
        return;
    m_Material = value;
    MarkMaterialDirty();
}

// The filters form a chain in component order, each receiving the previous one's result: with
// filters A and B the renderer gets B(A(material)).
Ref<Material> Graphic::get_renderMaterial()
{
    Ref<Material> material = get_material();
    Ref<ComponentList> filters = ListPool<Ref<Component>>::Get();
    GetComponents(System::TypeOps::Of<IMaterialFilter>(), filters);
    for (int32_t i = 0; i < filters->Count(); ++i)
        material = cilnat::Cast<IMaterialFilter>((*filters)[i])->FilterMaterial(material);
    ListPool<Ref<Component>>::Release(filters);
    return material;
}

// ---- rebuilding ----------------------------------------------------------------------------------

void Graphic::Rebuild(CanvasUpdateStage update)
{
    // Only the BeforeRender stage does work. A culled graphic returns with its flags still set, so
    // the pending work is kept for a later Rebuild.
    const bool culled = get_canvasRenderer()->get_cull();
    if (update != CanvasUpdateStage::BeforeRender || culled)
        return;
    // Geometry always goes before material.
    if (m_VerticesDirty)
    {
        RebuildGeometry();
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        ApplyMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::ApplyMaterial()
{
    if (!IsActive())
        return;
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Asks for a single material slot before slot 0 is filled.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_renderMaterial(), 0);
    renderer->SetTexture(get_mainTexture());
}

void Graphic::RebuildGeometry()
{
    if (m_LegacyMeshGeneration)
        GenerateMeshLegacy();
    else
        GenerateMesh();
}

// Hands each IMeshModifier on this object to the callback, in component order. The callback
// chooses the ModifyMesh overload, which lets both mesh routes share the loop.
template<class F>
void Graphic::ForEachModifier(F call)
{
    Ref<ComponentList> modifiers = ListPool<Ref<Component>>::Get();
    GetComponents(System::TypeOps::Of<IMeshModifier>(), modifiers);
    for (int32_t i = 0; i < modifiers->Count(); ++i)
        call(cilnat::Cast<IMeshModifier>((*modifiers)[i]));
    ListPool<Ref<Component>>::Release(modifiers);
}

namespace
{
// Refuses negative sizes only: 0 by 50 passes, -1 by 50 does not.
bool HasArea(const Ref<RectTransform>& rect)
{
    if (rect == nullptr)
        return false;
    const Rect r = rect->get_rect();
    return r.get_width() >= 0.0f && r.get_height() >= 0.0f;
}
} // namespace

// Modifiers run even after the helper was merely cleared, so they must cope with an empty one. The
// mesh is written last so that it includes their changes.
void Graphic::GenerateMesh()
{
    Ref<VertexHelper> helper = s_SharedVertexHelper.Get();
    if (HasArea(get_rectTransform()))
        OnPopulateMesh(helper);
    else
        helper->Clear();
    ForEachModifier([&](const Ref<IMeshModifier>& modifier) { modifier->ModifyMesh(helper); });
    Ref<Mesh> mesh = WorkspaceMesh();
    helper->WriteToMesh(mesh);
    get_canvasRenderer()->SetMesh(mesh);
}

// Here the modifiers work on the mesh itself, after it has been filled, instead of on the vertex
// helper.
void Graphic::GenerateMeshLegacy()
{
    Ref<Mesh> mesh = WorkspaceMesh();
    if (HasArea(get_rectTransform()))
        OnPopulateMesh(mesh);
    else
        mesh->Clear();
    ForEachModifier([&](const Ref<IMeshModifier>& modifier) { modifier->ModifyMesh(mesh); });
    get_canvasRenderer()->SetMesh(mesh);
}

void Graphic::OnFillVertexBuffer(Ref<System::Object>)
{
    // Replaced by OnPopulateMesh(VertexHelper); kept so old overrides still have a slot.
}

// Links the legacy route to the VertexHelper overload, so a class that overrides only that one is
// drawn correctly on both routes.
void Graphic::OnPopulateMesh(Ref<Mesh> m)
{
    OnPopulateMesh(s_SharedVertexHelper.Get());
    s_SharedVertexHelper.Get()->WriteToMesh(m);
}

void Graphic::OnPopulateMesh(Ref<VertexHelper> vh)
{
    const Rect r = PixelAdjustedRect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    const Color32 c = Color32::op_Implicit(get_color());
    // The shared helper may still hold another graphic's vertices.
    vh->Clear();
    vh->AddVertex(Vector3(x0, y0, 0.0f), c, Vector2(0.0f, 0.0f));
    vh->AddVertex(Vector3(x0, y1, 0.0f), c, Vector2(0.0f, 1.0f));
    vh->AddVertex(Vector3(x1, y1, 0.0f), c, Vector2(1.0f, 1.0f));
    vh->AddVertex(Vector3(x1, y0, 0.0f), c, Vector2(1.0f, 0.0f));
    // The two triangles share the diagonal between vertices 0 and 2 and run the same way round, so
    // both halves face the same side.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// ---- pixel adjustment ------------------------------------------------------------------------------

bool Graphic::PixelAdjustmentOff()
{
    // The null test must come first, as the others call into the canvas. A scale factor of 0 also
    // turns adjustment off.
    Ref<Canvas> c = get_canvas();
    return c == nullptr || c->get_renderMode() == RenderMode::WorldSpace || c->get_scaleFactor() == 0.0f || !c->get_pixelPerfect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    if (PixelAdjustmentOff())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), get_canvas());
}

Rect Graphic::PixelAdjustedRect()
{
    if (PixelAdjustmentOff())
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), get_canvas());
}

// ---- engine messages --------------------------------------------------------------------------------

void Graphic::OnEnable()
{
    UIBehaviourBase::OnEnable();
    // The canvas has to be found before registering, because the registry entry is made under it.
    FindCanvas();
    GraphicRegistry::RegisterGraphic(m_Canvas, Ref<Graphic>(this));
    if (TolvaEngine::Object::op_Equality(s_SharedWhiteTexture.Get(), nullptr))
        s_SharedWhiteTexture = Texture2D::get_whiteTexture();
    MarkAllDirty();
}

// Undoes OnEnable: the graphic leaves the registry and the rebuild queues, and its renderer is
// emptied. Layout is marked directly through LayoutRebuildTask, since MarkLayoutDirty returns
// early for a graphic that is not active.
void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphic(m_Canvas, Ref<Graphic>(this));
    CanvasRebuildRegistry::UnregisterForRebuild(Ref<IRebuildElement>(this));
    if (Ref<CanvasRenderer> renderer = get_canvasRenderer(); renderer != nullptr)
        renderer->Clear();
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIBehaviourBase::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // Allowed even during the layout stages: the graphic queue is not running yet, so the new
    // geometry is built in the same pass.
    MarkVerticesDirty();
    // While the layout stages run, the layout is what changed the rectangle.
    if (!CanvasRebuildRegistry::IsLayoutRebuildRunning())
        MarkLayoutDirty();
}

// Runs while m_Canvas still names the old canvas, the one whose registry entry must go.
// OnTransformParentChanged then registers under the new one.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::UnregisterGraphic(m_Canvas, Ref<Graphic>(this));
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    UIBehaviourBase::OnTransformParentChanged();
    // Cleared even when inactive, so a later get_canvas cannot return the canvas of the former
    // parent.
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    GraphicRegistry::RegisterGraphic(m_Canvas, Ref<Graphic>(this));
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    Ref<Canvas> previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    // The registry entry moves only when the search ends at a different canvas; otherwise the
    // existing entry stays as it is.
    if (TolvaEngine::Object::op_Inequality(previous, m_Canvas))
    {
        GraphicRegistry::UnregisterGraphic(previous, Ref<Graphic>(this));
        if (IsActive())
            GraphicRegistry::RegisterGraphic(m_Canvas, Ref<Graphic>(this));
    }
}

// ---- hit filtering and fades ----------------------------------------------------------------------------

bool Graphic::Raycast(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Ref<ComponentList> components = ListPool<Ref<Component>>::Get();
    bool ignoreParentGroups = false;
    bool continueUp = true;
    bool accepted = true;
    // Climbs from this transform towards the root until a filter refuses, the root is passed or a
    // canvas with its own sorting has been handled.
    for (Ref<Transform> t = get_transform(); accepted && t.Get() != nullptr; t = continueUp ? t->get_parent() : nullptr)
    {
        t->GetComponents(System::TypeOps::Of<Component>(), components);
        for (int32_t i = 0; i < components->Count(); ++i)
        {
            Ref<Component> component = (*components)[i];
            Ref<Canvas> canvas = cilnat::As<Canvas>(component);
            // Stops the climb only after this object: its remaining components are still asked.
            if (canvas.Get() != nullptr && canvas->get_overrideSorting())
                continueUp = false;
            Ref<IRaycastFilter> filter = cilnat::As<IRaycastFilter>(component);
            if (filter.Object() == nullptr)
                continue;
            if (Ref<CanvasGroup> group = cilnat::As<CanvasGroup>(component); group.Get() != nullptr)
            {
                // Once a group asks to ignore its parents, later groups are skipped, but that
                // group itself is still asked, and so are filters that are not groups.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = group->get_ignoreParentGroups();
            }
            if (!filter->AcceptsRaycast(screenPoint, eventCamera))
            {
                accepted = false;
                break;
            }
        }
    }
    ListPool<Ref<Component>>::Release(components);
    return accepted;
}

// Fades the renderer's colour and leaves m_Color alone, so no mesh is rebuilt while the fade runs.
void Graphic::FadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    // All four channels are compared, even when only some are to fade. If they already match, a
    // fade still under way is stopped so that it cannot move the colour off the target.
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a)
    {
        m_ColorTweenDriver->StopTween();
        return;
    }
    ColorTween tween{};
    // Both flags give All, only useRGB gives ColorOnly and only useAlpha gives AlphaOnly; the case
    // with neither has already returned.
    tween.set_mode(useRGB && useAlpha ? ColorTweenMode::All : (useRGB ? ColorTweenMode::ColorOnly : ColorTweenMode::AlphaOnly));
    tween.set_duration(duration);
    tween.set_startColor(renderer->GetColor());
    tween.set_endColor(targetColor);
    tween.set_ignoreTimeScale(ignoreTimeScale);
    // Each change of the tween goes straight to the renderer's SetColor.
    tween.AddOnChangedListener(Events::EventCallback1<Color>::New(renderer.Get(), &CanvasRenderer::SetColor));
    m_ColorTweenDriver->StartTween(tween);
}
} // namespace TolvaEngine::UI
