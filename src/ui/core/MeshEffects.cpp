#include "ui/core/MeshEffects.h"

#include <algorithm>

#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// ---- BaseMeshEffect --------------------------------------------------------------------------------

Ref<Graphic> BaseMeshEffect::get_graphic()
{
    if (m_Graphic == nullptr)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::MarkGraphicVerticesDirty()
{
    if (Ref<Graphic> target = get_graphic(); target != nullptr)
        target->MarkVerticesDirty();
}

void BaseMeshEffect::OnEnable()
{
    UIBehaviourBase::OnEnable();
    MarkGraphicVerticesDirty();
}

void BaseMeshEffect::OnDisable()
{
    UIBehaviourBase::OnDisable();
    MarkGraphicVerticesDirty();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    UIBehaviourBase::OnDidApplyAnimationProperties();
    MarkGraphicVerticesDirty();
}

void BaseMeshEffect::ModifyMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>(mesh);
    try
    {
        ModifyMesh(helper);
        helper->WriteToMesh(mesh);
    }
    catch (...)
    {
        helper->ReleaseStreams();
        throw;
    }
    helper->ReleaseStreams();
}

// ---- Shadow ------------------------------------------------------------------------------------------

Shadow::Shadow()
{
    m_EffectColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    m_EffectDistance = Vector2(1.0f, -1.0f);
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphicVerticesDirty();
}

void Shadow::set_effectDistance(Vector2 value)
{
    value.x = std::clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = std::clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    if (Vector2::op_Equality(m_EffectDistance, value))
        return;
    m_EffectDistance = value;
    MarkGraphicVerticesDirty();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphicVerticesDirty();
}

void Shadow::CastShadow(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    const int32_t needed = verts->Count() + end - start;
    if (verts->Capacity() < needed)
        verts->EnsureCapacity(cilnat::ClassOf<UIVertex>(), needed);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vertex = (*verts)[i];
        verts->Add(vertex);
        vertex.position.x += x;
        vertex.position.y += y;
        Color32 tint = color;
        if (m_UseGraphicAlpha)
            tint.a = uint8_t((int32_t(tint.a) * int32_t((*verts)[i].color.a)) / 255);
        vertex.color = tint;
        (*verts)[i] = vertex;
    }
}

void Shadow::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    Ref<VertexList> output = ListPool<UIVertex>::Get();
    vh->GetTriangleStream(output);
    CastShadow(output, Color32::op_Implicit(get_effectColor()), 0, output->Count(), get_effectDistance().x, get_effectDistance().y);
    vh->Clear();
    vh->AddTriangleStream(output);
    ListPool<UIVertex>::Release(output);
}

// ---- Outline ------------------------------------------------------------------------------------------

void Outline::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    Ref<VertexList> verts = ListPool<UIVertex>::Get();
    vh->GetTriangleStream(verts);
    const int32_t count = verts->Count();
    if (verts->Capacity() < count * 5)
        verts->EnsureCapacity(cilnat::ClassOf<UIVertex>(), count * 5);
    const Color32 color = Color32::op_Implicit(get_effectColor());
    const Vector2 d = get_effectDistance();
    CastShadow(verts, color, 0, count, d.x, d.y);
    CastShadow(verts, color, count, count * 2, d.x, -d.y);
    CastShadow(verts, color, count * 2, count * 3, -d.x, d.y);
    CastShadow(verts, color, count * 3, count * 4, -d.x, -d.y);
    vh->Clear();
    vh->AddTriangleStream(verts);
    ListPool<UIVertex>::Release(verts);
}

// ---- PositionAsUV1 ------------------------------------------------------------------------------------------

void PositionAsUV1::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    UIVertex vertex{};
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        vh->ReadVertex(vertex, i);
        vertex.uv1 = Vector2(vertex.position.x, vertex.position.y);
        vh->WriteVertex(vertex, i);
    }
}
} // namespace TolvaEngine::UI
