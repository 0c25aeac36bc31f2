#pragma once
// Mesh effects: components beside a graphic that rewrite its freshly generated geometry.
// Shadow draws one offset, tinted copy behind it, Outline four diagonal ones, and
// PositionAsUV1 hands shaders each vertex's local position as its second uv set.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/text/TextGenerator.h"
#include "ui/core/Graphic.h"
#include "ui/core/MeshHooks.h"
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
class BaseMeshEffect : public UIBehaviourBase, public IMeshModifier
{
    CIL_CLASS(BaseMeshEffect, UIBehaviourBase, IMeshModifier)
public:
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Graphic>, m_Graphic);

public:
    BaseMeshEffect() {}
    // The graphic on the same object, found on first use.
    CIL_METHOD(protected, cilnat::Ref<Graphic>, get_graphic, ());
    CIL_PROPERTY(graphic, get_graphic, );

    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ());
    // Wraps the mesh in a vertex helper for the helper form, and writes the result back.
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (cilnat::Ref<Mesh> mesh));
    // The helper form stays abstract: each effect rewrites the helper its own way.
    using IMeshModifier::ModifyMesh;

protected:
    // The graphic regenerates, with or without the effect.
    void MarkGraphicVerticesDirty();
};

class Shadow : public BaseMeshEffect
{
    CIL_CLASS(Shadow, BaseMeshEffect)
public:
    using VertexList = System::Collections::Generic::List<UIVertex>;

    CIL_FIELD(private, Color, m_EffectColor, TolvaEngine::SerializeField);
    CIL_FIELD(private, Vector2, m_EffectDistance, TolvaEngine::SerializeField);
    CIL_FIELD(private, bool, m_UseGraphicAlpha, TolvaEngine::SerializeField);

public:
    // Each component of the distance stays within this.
    static constexpr float kMaxEffectDistance = 600.0f;

    Shadow();
    CIL_METHOD(public, Color, get_effectColor, ()) { return m_EffectColor; }
    CIL_METHOD(public, void, set_effectColor, (Color value));
    CIL_METHOD(public, Vector2, get_effectDistance, ()) { return m_EffectDistance; }
    CIL_METHOD(public, void, set_effectDistance, (Vector2 value));
    CIL_METHOD(public, bool, get_useGraphicAlpha, ()) { return m_UseGraphicAlpha; }
    CIL_METHOD(public, void, set_useGraphicAlpha, (bool value));
    CIL_PROPERTY(effectColor, get_effectColor, set_effectColor);
    CIL_PROPERTY(effectDistance, get_effectDistance, set_effectDistance);
    CIL_PROPERTY(useGraphicAlpha, get_useGraphicAlpha, set_useGraphicAlpha);

    // Moves the vertices [start, end) by (x, y) and tints them, appending unmoved copies, which
    // then draw over the shadow.
    CIL_METHOD(protected, void, CastShadow,
               (cilnat::Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y));
    CIL_METHOD(protected, void, ApplyShadow,
               (cilnat::Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y))
    {
        CastShadow(verts, color, start, end, x, y);
    }
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (cilnat::Ref<VertexHelper> vh));
    using BaseMeshEffect::ModifyMesh;
};

class Outline : public Shadow
{
    CIL_CLASS(Outline, Shadow)
public:
    Outline() {}
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (cilnat::Ref<VertexHelper> vh));
    using Shadow::ModifyMesh;
};

class PositionAsUV1 : public BaseMeshEffect
{
    CIL_CLASS(PositionAsUV1, BaseMeshEffect)
public:
    PositionAsUV1() {}
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (cilnat::Ref<VertexHelper> vh));
    using BaseMeshEffect::ModifyMesh;
};
} // namespace TolvaEngine::UI
